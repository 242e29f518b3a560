// Generates data/survey_vocabulary.tsv (ID, Phrase): the basic-vocabulary
// survey list, from the hand-compiled source tools/survey_vocabulary.txt
// (one concept per line, grouped under "# field" lines; "##" starts a comment).
//
//   cd tools && node gen-vocabulary.mjs
//
// The generator refuses duplicates, half-width brackets and characters that
// cannot stand in a file name (a concept becomes an entry's gloss, and the
// gloss is part of its recording's file name).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const DATA = path.join(HERE, '..', 'data');
const lines = fs.readFileSync(path.join(HERE, 'survey_vocabulary.txt'), 'utf8').split('\n');

const rows = [];
const seen = new Set();
const fields = [];
lines.forEach((raw, i) => {
  const line = raw.trim();
  if (!line) return;
  if (line.startsWith('#')) {
    if (/^# \S+$/.test(line)) fields.push(line.slice(2));
    return;
  }
  const where = `survey_vocabulary.txt:${i + 1}`;
  if (/[\\/:*?"<>|()\t]/.test(line)) throw new Error(`${where}: "${line}" has a character a gloss cannot hold`);
  if (seen.has(line)) throw new Error(`${where}: "${line}" is listed twice`);
  seen.add(line);
  rows.push([rows.length + 1, line]);
});
if (rows.length < 1500) throw new Error(`only ${rows.length} concepts`);

fs.writeFileSync(path.join(DATA, 'survey_vocabulary.tsv'), [['ID', 'Phrase'], ...rows].map((r) => r.join('\t')).join('\n') + '\n');
fs.writeFileSync(path.join(DATA, 'survey_vocabulary.PROVENANCE'), `survey_vocabulary.tsv: the basic-vocabulary survey list (ID, Phrase), ID 1..${rows.length}.

Source: tools/survey_vocabulary.txt, compiled for Lirra (no outside source): ${rows.length} concepts in
${fields.length} semantic fields (${fields.join('、')}), in Standard Chinese, with a usage hint in
full-width brackets where the word alone is ambiguous (人（一般指称）).
Regenerate: cd tools && node gen-vocabulary.mjs
`);
console.log(`${rows.length} concepts in ${fields.length} fields`);
