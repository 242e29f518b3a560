// Pinyin helpers: tone-marked syllables (Unihan) and numbered syllables
// (CC-CEDICT) are both brought to one key "initial|final|tone", with ü
// written as "v" and the neutral tone as 5.

const MARKS = {
  ā: ['a', 1], á: ['a', 2], ǎ: ['a', 3], à: ['a', 4],
  ē: ['e', 1], é: ['e', 2], ě: ['e', 3], è: ['e', 4],
  ī: ['i', 1], í: ['i', 2], ǐ: ['i', 3], ì: ['i', 4],
  ō: ['o', 1], ó: ['o', 2], ǒ: ['o', 3], ò: ['o', 4],
  ū: ['u', 1], ú: ['u', 2], ǔ: ['u', 3], ù: ['u', 4],
  ǖ: ['v', 1], ǘ: ['v', 2], ǚ: ['v', 3], ǜ: ['v', 4], ü: ['v', 0],
  ḿ: ['m', 2], ń: ['n', 2], ň: ['n', 3], ǹ: ['n', 4], ê: ['e', 0],
};

// "xíng" -> "xing2"; returns null for anything that is not one syllable.
export function markedToNumbered(s) {
  let base = '';
  let tone = 5;
  for (const ch of s.normalize('NFC').toLowerCase()) {
    if (MARKS[ch]) {
      base += MARKS[ch][0];
      if (MARKS[ch][1]) tone = MARKS[ch][1];
    } else if (/[a-z]/.test(ch)) {
      base += ch;
    } else {
      return null;
    }
  }
  return base ? base + tone : null;
}

// CC-CEDICT "lu:4" / "lv4" / "xing2" -> "lv4"; "r5" stays.
export function cedictToNumbered(s) {
  const t = s.toLowerCase().replace('u:', 'v');
  return /^[a-z]+[1-5]$/.test(t) ? t : null;
}

const INITIALS = ['zh', 'ch', 'sh', 'b', 'p', 'm', 'f', 'd', 't', 'n', 'l', 'g', 'k', 'h', 'j', 'q', 'x', 'r', 'z', 'c', 's', 'y', 'w'];

// "xing2" -> { initial: 'x', final: 'ing', tone: 2 }; y and w count as no
// initial, and the final is written in full ("you2" -> final 'iou').
export function splitNumbered(p) {
  const tone = Number(p.slice(-1));
  const syl = p.slice(0, -1);
  let initial = '';
  for (const i of INITIALS) {
    if (syl.startsWith(i) && syl.length > i.length) {
      initial = i;
      break;
    }
  }
  let final = syl.slice(initial.length);
  // Spell the final out in full: y/w carry the medial, j q x + u is ü.
  if (initial === 'y') final = final.startsWith('i') ? final : final.startsWith('u') ? 'v' + final.slice(1) : 'i' + final;
  else if (initial === 'w') final = final === 'u' ? 'u' : 'u' + final;
  else if (['j', 'q', 'x'].includes(initial) && final.startsWith('u')) final = 'v' + final.slice(1);
  final = { iu: 'iou', ui: 'uei', un: 'uen' }[final] ?? final;
  if (initial === 'y' || initial === 'w') initial = '';
  return { initial, final, tone };
}

// Alphabetical sort key of a numbered syllable: letters (ü after u), then tone.
export function sortKey(p) {
  if (!p) return '~';
  return p.slice(0, -1).replace(/v/g, 'u~') + '\u0001' + p.slice(-1);
}
