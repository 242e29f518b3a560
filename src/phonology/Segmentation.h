#pragma once
// Segmentation of one entry's transcription into syllable rows, without a
// database: SegmentTranscription cuts the text into syllables and splits each
// one; segmentEntry adds what the site run decides per entry (blank or
// Chinese transcriptions, values wider than their columns). The site runs in
// C_CheckCutSYD write the result; the command line prints it.
//
// Usage:
//   const EntrySegmentation e = segmentEntry(u"ta⁵⁵ pa³³"_s);
//   e.rows.size() == 2; e.ptList == u"⁵⁵ -³³"; e.listed == false

#include <QList>
#include <QString>

#include <array>

namespace lirra::phonology {

// One syllable as it goes into the syllable table.
struct SyllableRow {
    int syid = 0;             // 1-based number within the entry
    QString syllable;         // the syllable, tone marks included
    QString ini, fn, pt, inifn;
    QString PreIni, BasicIni, PostIni;
    QString GlideBefore, MainVowel, GlideAfter, tailVowel;
    QString MainGlideA;       // MainVowel + GlideAfter
    QString TailGlideB;       // tailVowel + "+" + GlideBefore
    bool hasVowel = false;    // false: stored with an empty final, the entry is listed
    // False for the row of an entry that was not segmented (blank or Chinese
    // transcription, or a first syllable too wide to store): only the copied
    // columns and, when syid > 0, syid are written; the rest stays NULL.
    // Computed values of a split row are stored as text even when empty.
    bool split = true;
};

struct TranscriptionSegmentation {
    QList<SyllableRow> rows;
    QString ptList;           // the tones in order, joined by "-"
    int vowelless = 0;        // syllables without vowel letter or syllabic mark
};

// Cuts the transcription into syllables with the shared FirstSyllable and
// splits each. Control characters (tab, line break) in front of a syllable
// separate it from the one before and are not part of its initial.
TranscriptionSegmentation SegmentTranscription(const QString& transcription);

// True for a character of the unified ideographs block U+4E00…U+9FA5: a
// transcription holding one is Chinese text, not IPA.
bool isChineseCharacter(QChar c);
bool containsChinese(const QString& text);

// The columns an entry copies into each of its syllable rows.
struct CopiedColumns {
    QString phrase, notes;
    std::array<QString, 6> middleChinese;  // MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng
};

// What the site run does with one entry.
struct EntrySegmentation {
    enum Outcome {
        Blank,      // nothing to segment: one row, syid 1
        Chinese,    // not segmented, listed: one row with the copied columns only
        Segmented,  // rows as cut; listed when a syllable has no vowel
        TooWide,    // a value does not fit its column: the rows before it stay, listed
    };
    Outcome outcome = Blank;
    QList<SyllableRow> rows;  // the rows to store (for TooWide, those before the failure)
    QString ptList;           // for Segmented: the tone sequence for the word table
    bool listed = false;
    QString tooWide;          // for TooWide: "column (width)" of the first value that did not fit
};

EntrySegmentation segmentEntry(const QString& ph, const CopiedColumns& copied = {});

} // namespace lirra::phonology
