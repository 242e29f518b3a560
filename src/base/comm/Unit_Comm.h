#pragma once
// Small text routines shared by the windows and commands: blank tests, the
// file-name character check, the tone-mark character set, substring and
// syllable counting. A "character" is one UTF-16 code unit.

#include <QString>

namespace lirra::comm {

// Removes leading and trailing characters up to U+0020 (never U+3000, which is
// a tone mark in transcriptions).
QString trimBlanks(const QString& text);

// True when nothing but characters up to U+0020 remains.
bool IsBlankText(const QString& text);

// The 11 characters a gloss may not contain because it becomes part of a file
// name, in the order they are checked.
const QString& forbiddenFileChars();

// True when the gloss has none of the forbidden characters; otherwise false,
// with the first one found (in the set's order) in *bad.
bool FindBadFileChar(const QString& gloss, QChar* bad = nullptr);

// A gloss as it may be stored: every control character (below U+0020: tab,
// line breaks and the rest, which a file name cannot hold) removed, then
// blanks trimmed from both ends. A gloss names its recording file.
QString cleanGloss(const QString& gloss);

// The 23 characters that end a syllable: superscript and plain digits, space,
// combining low line, ideographic space.
bool IsToneMarkChar(QChar c);

// How often `sub` occurs, counting as the old routine did: remove the first
// occurrence again and again. An empty `sub` occurs 0 times.
int CountSubStr(const QString& sub, const QString& text);

// The leading syllable with its run of tone marks; "0" for an empty or blank text.
QString FirstSyllable(const QString& transcription);

// Number of syllables; pieces that are only blanks are not counted.
int CountSyllables(const QString& transcription);

} // namespace lirra::comm
