#pragma once
// Cutting one syllable into initial, final and tone, the initial into
// pre-initial, basic initial and post-initial, and the final into glide
// before, main vowel, glide after and tail. Used by segmentation and by the
// bulk corrections; pure functions of their text over the phonetic tables.
//
// Stages of a syllable s (positions are 0-based here):
//   1. locateSyllable: v = the first vowel letter (a syllabic mark seen before
//      it points v at the consonant that carries it), p = the first tone mark;
//      ini = s[0, v), fn = s[v, p), pt = s[p, end).
//   2. SplitInitial(ini): components built left to right; a merged unit
//      initial, or else the component of the lowest manner class, is basic.
//   3. SplitFinal(fn): components with kinds; the nucleus is chosen by the
//      vowel count and closeness; glides and tail are what lies around it.
//
// Usage:
//   auto parts = SplitSyllable(u"tsʰuan⁵¹");
//   if (!parts) show(parts.error());   // the text the user sees
//   else parts->initial.BasicIni;      // "tsʰ"
//
// Every part is a contiguous piece of its input, so the cut functions return
// index ranges and the QString functions copy them out only at the end.

#include "common/Result.h"

#include <QString>
#include <QStringView>
#include <QVariant>

namespace lirra::phonology {

bool IsVowelLetter(QChar c);
// A member of the shared tone-mark characters (digits, superscript digits,
// space, U+0332, U+3000).
bool IsToneMark(QChar c);

// The entry a message names: the one whose transcription is being split.
struct EntryRef {
    QVariant id;
    QString ph;
};

struct SyllablePositions {
    qsizetype v = 0;      // start of the final (== p when there is none)
    qsizetype p = 0;      // start of the tone (size of s when there is none)
    bool found = false;   // a vowel letter or a syllabic consonant was found
    qsizetype iniEnd = 0; // end of the initial: v when found, p otherwise
    qsizetype fnEnd = 0;  // end of the final: p when found and p > v, else v
};
SyllablePositions locateSyllable(QStringView s);

// Pre = [0, basicBegin), Basic = [basicBegin, basicEnd), Post = [basicEnd, size).
struct InitialCut {
    qsizetype basicBegin = 0;
    qsizetype basicEnd = 0;
};
InitialCut cutInitial(QStringView ini);

// Glide before = [0, mainBegin), main vowel = [mainBegin, mainEnd),
// glide after = [mainEnd, tailBegin), tail = [tailBegin, size).
struct FinalCut {
    enum Status {
        Split,       // the four parts cover the final
        Unsplit,     // a nucleus exists but no main component: four empty parts
        NoNucleus,   // no vowel and no syllabic consonant
    };
    Status status = Split;
    qsizetype mainBegin = 0;
    qsizetype mainEnd = 0;
    qsizetype tailBegin = 0;
};
FinalCut cutFinal(QStringView fn);

struct InitialParts {
    QString PreIni, BasicIni, PostIni;
};
struct FinalParts {
    QString GlideBefore, MainVowel, GlideAfter, TailVowel;
};
struct SyllableParts {
    QString ini;
    InitialParts initial;
    QString fn;
    FinalParts final;
    QString pt;
};

InitialParts SplitInitial(QStringView ini);
// No result for a final without nucleus: the message names `entry`.
Result<FinalParts> SplitFinal(QStringView fn, const EntryRef& entry = {});
// No result for a syllable without vowel letter and syllabic mark.
Result<SyllableParts> SplitSyllable(QStringView s, const EntryRef& entry = {});

// The texts of the two refusals.
QString noFinalInEntryMessage(const EntryRef& entry);
QString noFinalInSyllableMessage(QStringView syllable);

} // namespace lirra::phonology
