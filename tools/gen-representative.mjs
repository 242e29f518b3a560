// Generates data/representative_characters.tsv (id, chr): the representative
// characters of a site's sound system, in the order a survey records them.
// Reads data/middle_chinese.tsv (run gen-middle-chinese.mjs first) and
// Unihan (Debian unicode-data) for character frequencies.
//
//   cd tools && node gen-representative.mjs
//
// Rule. Candidates are the common characters (section 1 of the table), each
// with the position of its first reading. Characters are picked greedily: each
// pick covers at least one still-uncovered feature of the lowest tier that has
// any, and maximises (features it covers) × (1 + log10(frequency + 1) / 3), so
// coverage is weighed against commonness (Unihan kHanyuPinlu counts).
//   tier 1: the initial, the rhyme group, the tone class (平上去入 × 清/濁);
//   tier 2: the rhyme, and the rhyme group × openness × division;
//   tier 3: the initial × tone, and the rhyme × division × openness.
// The first 152 picks (the set the restricted segmentation run uses) cover
// every tier-1 feature that a common character has; picking goes on until no
// candidate adds a feature.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadUnihan, variantChars, unicodeDataVersion } from './lib/unihan.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const DATA = path.join(HERE, '..', 'data');
const CORE_SIZE = 152;

const VOICELESS = new Set('幫滂非敷端透知徹精清心莊初生章昌書見溪影曉');
const lines = fs.readFileSync(path.join(DATA, 'middle_chinese.tsv'), 'utf8').trim().split('\n').slice(1)
  .filter((l) => !l.startsWith('#')).map((l) => l.split('\t'));

// Section 1 gives the common characters; their first row with a rhyme group
// (section 2) gives the group of the same first reading.
const common = [];
const firstFull = new Map();
for (const [c, initial, rhyme, group, tone, openness, division] of lines) {
  if (group === '') {
    if (!common.includes(c)) common.push(c);
  } else if (!firstFull.has(c)) {
    firstFull.set(c, { initial, rhyme, group, tone, openness, division });
  }
}

const U = loadUnihan(['kHanyuPinlu', 'kSimplifiedVariant', 'kTraditionalVariant']);
const pinluCount = (c) => (U.get('kHanyuPinlu').get(c) ?? '').split(' ').reduce((s, e) => s + Number((/\((\d+)\)/.exec(e) ?? [0, 0])[1]), 0);
// A character's own count, else that of a simplified form that stands for it alone.
const frequency = (c) => pinluCount(c) || variantChars(U.get('kSimplifiedVariant').get(c))
  .filter((s) => s !== c && variantChars(U.get('kTraditionalVariant').get(s)).length === 1)
  .reduce((sum, s) => sum + pinluCount(s), 0);

const candidates = common.filter((c) => firstFull.has(c)).map((c) => {
  const v = firstFull.get(c);
  const toneClass = v.tone + (VOICELESS.has(v.initial) ? '清' : '濁');
  return {
    c,
    freq: frequency(c),
    sameInBothScripts: variantChars(U.get('kSimplifiedVariant').get(c)).every((s) => s === c),
    tiers: [
      [`i:${v.initial}`, `g:${v.group}`, `t:${toneClass}`],
      [`r:${v.rhyme}`, `god:${v.group}${v.openness}${v.division}`],
      [`it:${v.initial}${v.tone}`, `rdo:${v.rhyme}${v.division}${v.openness}`],
    ],
  };
});

const covered = new Set();
const gain = (cand) => cand.tiers.map((t) => t.filter((f) => !covered.has(f)).length);
const picked = [];
let pool = [...candidates];
for (;;) {
  const gains = pool.map((cand) => ({ cand, g: gain(cand) }));
  const tier = [0, 1, 2].find((t) => gains.some((e) => e.g[t] > 0));
  if (tier === undefined) break;
  // Coverage weighed against commonness: a character twice as useful may be
  // about ten times rarer.
  // A character written alike in both scripts is preferred a little: word
  // lists in simplified characters find it as well.
  const value = (e) => e.g[tier] * (1 + Math.log10(e.cand.freq + 1) / 3) * (e.cand.sameInBothScripts ? 1.25 : 1);
  let best = null;
  for (const e of gains) {
    if (e.g[tier] === 0) continue;
    if (!best || value(e) > value(best) || (value(e) === value(best) && e.g.slice(tier + 1).join() > best.g.slice(tier + 1).join())) best = e;
  }
  if (!best) break;
  picked.push(best.cand.c);
  best.cand.tiers.flat().forEach((f) => covered.add(f));
  pool = pool.filter((x) => x !== best.cand);
}

const tier1 = new Set(candidates.flatMap((c) => c.tiers[0]));
const coreCovered = new Set(candidates.filter((c) => picked.slice(0, CORE_SIZE).includes(c.c)).flatMap((c) => c.tiers[0]));
const missing = [...tier1].filter((f) => !coreCovered.has(f));
if (missing.length) throw new Error(`the first ${CORE_SIZE} do not cover ${missing.join(' ')}`);
if (picked.length < CORE_SIZE) throw new Error(`only ${picked.length} characters picked`);

fs.writeFileSync(path.join(DATA, 'representative_characters.tsv'), ['id\tchr', ...picked.map((c, i) => `${i + 1}\t${c}`)].join('\n') + '\n');
fs.writeFileSync(path.join(DATA, 'representative_characters.PROVENANCE'), `representative_characters.tsv: representative characters (id, chr), id 1..${picked.length} in order.

Built from data/middle_chinese.tsv (see its note) and Unihan kHanyuPinlu from Debian
unicode-data ${unicodeDataVersion()} (Unicode License).
Regenerate: cd tools && node gen-representative.mjs   (after gen-middle-chinese.mjs)

Rule: candidates are the common characters (section 1), each with the position of its
first reading. Greedy picks: while a tier-1 feature is uncovered, the candidate with the
largest (uncovered tier-1 features) × (1 + log10(frequency + 1) / 3), × 1.25 for a
character written alike in traditional and simplified script; then the same for tier 2,
then tier 3. Frequency: Unihan kHanyuPinlu count of the character or of the
simplified form that stands for it alone.
  tier 1: initial, rhyme group, tone class (平上去入 × voiceless/voiced initial);
  tier 2: rhyme; rhyme group × openness × division;
  tier 3: initial × tone; rhyme × division × openness.
The first ${CORE_SIZE} (the restricted segmentation run keeps YXNum < 153) cover all ${tier1.size}
tier-1 features present among common characters; picking stops when no candidate adds one.
Characters are in the traditional forms of the survey character list.
`);
console.log(`${picked.length} characters; tier-1 features ${tier1.size}, all covered within the first ${CORE_SIZE}`);
const core = picked.slice(0, CORE_SIZE);
const neutral = core.filter((c) => variantChars(U.get('kSimplifiedVariant').get(c)).every((s) => s === c)).length;
console.log(`first ${CORE_SIZE}: ${neutral} written alike in both scripts`);
console.log(core.join(''));
