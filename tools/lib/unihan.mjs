// Reads the Unihan database that Debian's unicode-data package installs
// (/usr/share/unicode/Unihan_*.txt.bz2) and hands out the fields the
// reference-data generators need, keyed by the character itself.
import { execFileSync } from 'node:child_process';

const UNIHAN_DIR = process.env.UNIHAN_DIR || '/usr/share/unicode';

export function unicodeDataVersion() {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', 'unicode-data'], { encoding: 'utf8' }).trim();
  } catch {
    return 'unknown';
  }
}

function readBz2(name) {
  return execFileSync('bzcat', [`${UNIHAN_DIR}/Unihan_${name}.txt.bz2`], {
    encoding: 'utf8',
    maxBuffer: 512 * 1024 * 1024,
  });
}

const cpToChar = (u) => String.fromCodePoint(parseInt(u.slice(2), 16));

// Returns Map<field, Map<char, value>> for the requested fields.
export function loadUnihan(fields) {
  const wanted = new Set(fields);
  const out = new Map(fields.map((f) => [f, new Map()]));
  for (const file of ['Readings', 'Variants', 'DictionaryLikeData', 'OtherMappings']) {
    for (const line of readBz2(file).split('\n')) {
      if (!line.startsWith('U+')) continue;
      const [cp, field, value] = line.split('\t');
      if (wanted.has(field)) out.get(field).set(cpToChar(cp), value);
    }
  }
  return out;
}

// "U+4E7E U+5E72<kFenn" -> ['乾', '干']
export function variantChars(value) {
  if (!value) return [];
  return value.split(' ').map((v) => cpToChar(v.split('<')[0]));
}
