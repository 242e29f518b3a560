/*
 * Cuts syllables, initials and finals by character classes taken from the shared PhoneticTables
 * instance. locateSyllable finds where the final and the tone begin; cutInitial and cutFinal group
 * characters into components (a letter with its modifiers or diacritics, and the low half of a
 * surrogate pair with its high half) and choose one component as the core, returning only index
 * ranges. SplitInitial, SplitFinal and SplitSyllable copy those ranges out as texts, and the last
 * two turn a missing nucleus into a failure that carries one of the two message texts.
 */
#include "phonology/Splitting.h"

#include "phonology/PhoneticTables.h"

#include <QVarLengthArray>

namespace lirra::phonology {

namespace {

using T = PhoneticTables;

// A half-open range [begin, end) covering one initial component.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

QString piece(QStringView s, qsizetype begin, qsizetype end)
{
    // Equal bounds give a null QString, not an empty one, so parts that are not there are null.
    return begin < end ? s.mid(begin, end - begin).toString() : QString();
}

// The second half of a surrogate pair: it belongs to the character before it
// and is never cut from it.
bool continuesPair(QStringView s, qsizetype i)
{
    return i > 0 && s[i].isLowSurrogate() && s[i - 1].isHighSurrogate();
}

} // namespace

bool IsVowelLetter(QChar c)
{
    return T::instance().is(c, T::kVowelLetter);
}

bool IsToneMark(QChar c)
{
    return T::instance().is(c, T::kToneMark);
}

SyllablePositions locateSyllable(QStringView s)
{
    const auto& t = T::instance();
    SyllablePositions r;
    const qsizetype n = s.size();
    r.v = n;
    r.p = n;
    // The scan stops only at the first vowel letter; a syllabic mark found on the way sets v
    // without stopping it.
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint8_t cls = t.classes(s[i]);
        if (cls & T::kSyllabicMark) {
            // The mark makes the consonant before it (past any other
            // diacritics) the carrier of the syllable; a later vowel letter
            // still takes over.
            for (qsizetype j = i - 1; j >= 0; --j) {
                if (!t.is(s[j], T::kVowelDiacritic)) {
                    // When the carrier is the low half of a surrogate pair, v steps back to its
                    // high half so that the character stays whole.
                    r.v = continuesPair(s, j) ? j - 1 : j;
                    r.found = true;
                    break;
                }
            }
        } else if (cls & T::kVowelLetter) {
            r.v = i;
            r.found = true;
            break;
        }
    }
    // The tone starts at the first tone mark anywhere in s, even one that comes before v.
    for (qsizetype i = 0; i < n; ++i) {
        if (t.is(s[i], T::kToneMark)) {
            r.p = i;
            break;
        }
    }
    if (r.found) {
        r.iniEnd = r.v;
        // max keeps the final's length from going negative when a tone mark comes before v; fn is
        // then empty. Example "ta⁵⁵": v 1, p 2, so ini "t", fn "a", pt "⁵⁵".
        r.fnEnd = std::max(r.v, r.p);
    } else {
        // Without a carrier everything before the tone is the initial and the final is empty; with
        // no tone mark either, v, p, iniEnd and fnEnd all equal the size of s.
        r.v = r.p;
        r.iniEnd = r.p;
        r.fnEnd = r.p;
    }
    return r;
}

InitialCut cutInitial(QStringView ini)
{
    const auto& t = T::instance();
    const qsizetype n = ini.size();
    const InitialCut whole{0, n};
    // Short initials stay whole, leaving Pre and Post empty: one character, a unit pair, a letter
    // followed by one modifier, or a unit pair followed by a modifier.
    if (n <= 1)
        return whole;
    if (n == 2 && (t.isUnitInitial(ini[0], ini[1]) || t.is(ini[1], T::kInitialModifier)))
        return whole;
    if (n == 3 && t.isUnitInitial(ini[0], ini[1]) && t.is(ini[2], T::kInitialModifier))
        return whole;

    // A pre-initial mark in first position, and any modifier with nothing
    // before it to modify (pre-aspiration written as a modifier), stay before
    // the first component: they end up in the pre-initial.
    QVarLengthArray<Span, 8> comps;
    // i starts past a leading pre-initial mark, so that mark never joins a component.
    qsizetype i = t.is(ini[0], T::kPreInitialMark) ? 1 : 0;
    qsizetype merged = -1;  // index of the component that received the last merge
    for (; i < n; ++i) {
        const QChar c = ini[i];
        // A low surrogate joins the component that ends just before it.
        if (continuesPair(ini, i) && !comps.isEmpty() && comps.back().end == i) {
            comps.back().end = i + 1;
            continue;
        }
        if (t.is(c, T::kInitialModifier)) {
            // A modifier extends the component before it; with no component yet it is skipped and
            // so falls into the pre-initial.
            if (!comps.isEmpty())
                comps.back().end = i + 1;
            continue;
        }
        if (!comps.isEmpty()) {
            Span& last = comps.back();
            // Only a single-character component merges with the next letter into a unit initial,
            // so a component already lengthened by a modifier or a merge never merges again;
            // merged keeps the last merge.
            if (last.end - last.begin == 1 && t.isUnitInitial(ini[last.begin], c)) {
                last.end = i + 1;
                merged = comps.size() - 1;
                continue;
            }
        }
        comps.append(Span{i, i + 1});
    }

    // Only marks and modifiers were seen: the whole text is basic.
    if (comps.isEmpty())
        return whole;
    // A single component is basic; marks before it are pre-initial and anything after it is
    // post-initial.
    if (comps.size() == 1)
        return InitialCut{comps[0].begin, comps[0].end};

    qsizetype b = 0;
    if (merged >= 0) {
        // A unit initial built from two letters (an affricate) is the core of
        // the cluster, wherever it stands.
        b = merged;
    } else {
        // The manner class of each component's first character decides: when all are equal, the
        // second of two or the third of three is basic; otherwise the first component of the
        // lowest class is, because ties keep the earlier one.
        QVarLengthArray<int, 8> cls;
        for (const Span& c : comps)
            cls.append(t.manner(ini[c.begin]));
        const bool allEqual = std::all_of(cls.begin(), cls.end(), [&](int x) { return x == cls[0]; });
        if (allEqual && comps.size() == 2)
            b = 1;
        else if (allEqual && comps.size() == 3)
            b = 2;
        else
            for (qsizetype k = 1; k < cls.size(); ++k)
                if (cls[k] < cls[b])
                    b = k;
    }
    return InitialCut{comps[b].begin, comps[b].end};
}

FinalCut cutFinal(QStringView fn)
{
    const auto& t = T::instance();
    const qsizetype n = fn.size();
    // An empty final splits into four empty parts.
    if (n == 0)
        return FinalCut{FinalCut::Split, 0, 0, 0};

    // Component kinds: a vowel letter with its diacritics, one marked non-syllabic, a vowel or
    // consonant carrying a syllabic mark, a plain consonant, or a mark with no carrier.
    enum Kind { Vowel, NonSyllabic, SyllabicVowel, SyllabicConsonant, Consonant, Stray };
    struct Comp {
        qsizetype begin, end;
        Kind kind;
    };
    QVarLengthArray<Comp, 12> comps;
    // vowelCount adds one per vowel letter and subtracts one per non-syllabic mark.
    int vowelCount = 0;
    bool nucleus = false;
    bool syllabicVowel = false;
    bool firstConsonantTaken = false;   // only the first consonant character may set it
    qsizetype firstConsonant = -1;

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fn[i];
        const std::uint8_t cls = t.classes(c);
        if (continuesPair(fn, i) && !comps.isEmpty() && comps.back().end == i) {
            comps.back().end = i + 1;
            continue;
        }
        if (cls & T::kVowelLetter) {
            comps.append(Comp{i, i + 1, Vowel});
            ++vowelCount;
            nucleus = true;
        } else if (cls & (T::kVowelDiacritic | T::kNonSyllabicMark)) {
            if (comps.isEmpty()) {
                // A mark with nothing to carry it: kept, but it is neither a
                // nucleus nor a consonant.
                comps.append(Comp{i, i + 1, Stray});
                continue;
            }
            Comp& last = comps.back();
            last.end = i + 1;
            // The non-syllabic mark is tested first, so a character in both classes makes its
            // carrier non-syllabic.
            if (cls & T::kNonSyllabicMark) {
                last.kind = NonSyllabic;
                --vowelCount;
            } else if (cls & T::kSyllabicMark) {
                nucleus = true;
                if (t.is(fn[last.begin], T::kVowelLetter)) {
                    last.kind = SyllabicVowel;
                    syllabicVowel = true;
                } else {
                    last.kind = SyllabicConsonant;
                    // A syllabic consonant belongs to the nucleus, so it stops being the first
                    // consonant; firstConsonantTaken stays set, so no later consonant takes its
                    // place.
                    firstConsonant = -1;
                }
            } else {
                // A plain diacritic sets its carrier's kind to Vowel without changing vowelCount.
                last.kind = Vowel;
            }
        } else {
            comps.append(Comp{i, i + 1, Consonant});
            if (!firstConsonantTaken) {
                firstConsonantTaken = true;
                firstConsonant = comps.size() - 1;
            }
        }
    }

    if (!nucleus)
        return FinalCut{FinalCut::NoNucleus, 0, 0, 0};

    const qsizetype last = comps.size() - 1;
    // The component of the given kind whose first character has the smallest closeness value; ties
    // keep the earliest, and -1 means none.
    auto lowestCloseness = [&](Kind kind) -> qsizetype {
        qsizetype best = -1;
        for (qsizetype k = 0; k <= last; ++k)
            if (comps[k].kind == kind
                && (best < 0 || t.closeness(fn[comps[k].begin]) < t.closeness(fn[comps[best].begin])))
                best = k;
        return best;
    };
    auto firstOfKind = [&](Kind kind) -> qsizetype {
        for (qsizetype k = 0; k <= last; ++k)
            if (comps[k].kind == kind)
                return k;
        return -1;
    };
    // Main component m; glides and tail around it.
    auto aroundMain = [&](qsizetype m) {
        FinalCut r{FinalCut::Split, comps[m].begin, comps[m].end, comps[m].end};
        // A main component at the end leaves glide after and tail empty. Otherwise the tail starts
        // at the next component if that is the first consonant, else it is the last component
        // alone, with everything between as glide after. Example: components a, u, n with a as
        // main give GlideAfter "u" and tail "n".
        if (m == last)
            return FinalCut{FinalCut::Split, comps[m].begin, comps[m].end, n};
        if (m + 1 == firstConsonant)
            r.tailBegin = comps[m + 1].begin;
        else
            r.tailBegin = comps[last].begin;
        return r;
    };

    // Several counted vowels and no syllabic vowel: the one with the lowest closeness is main.
    if (vowelCount > 1 && !syllabicVowel)
        return aroundMain(lowestCloseness(Vowel));
    if (syllabicVowel) {
        // With a syllabic vowel the main part runs from the start to the first consonant and the
        // tail from there on; with no such consonant the whole final is main.
        if (firstConsonant < 0)
            return FinalCut{FinalCut::Split, 0, n, n};
        const qsizetype c = comps[firstConsonant].begin;
        return FinalCut{FinalCut::Split, 0, c, c};
    }
    if (vowelCount == 1) {
        const qsizetype m = firstOfKind(Vowel);
        if (m >= 0)
            return aroundMain(m);
    }
    if (vowelCount == 0) {
        // With no counted vowel a syllabic consonant is main: everything before it is glide
        // before, everything after it glide after, and the tail is empty.
        const qsizetype m = firstOfKind(SyllabicConsonant);
        if (m >= 0)
            return FinalCut{FinalCut::Split, comps[m].begin, comps[m].end, n};
        // No syllabic consonant either (for example only non-syllabic
        // vowels): the most open vowel-like component carries the final.
        qsizetype v = lowestCloseness(Vowel);
        if (v < 0)
            v = lowestCloseness(NonSyllabic);
        if (v >= 0)
            return aroundMain(v);
    }
    // A nucleus was seen, but none of the cases above chose a main component.
    return FinalCut{FinalCut::Unsplit, 0, 0, 0};
}

InitialParts SplitInitial(QStringView ini)
{
    const InitialCut c = cutInitial(ini);
    return InitialParts{piece(ini, 0, c.basicBegin), piece(ini, c.basicBegin, c.basicEnd),
                        piece(ini, c.basicEnd, ini.size())};
}

namespace {
FinalParts finalParts(QStringView fn, const FinalCut& c)
{
    // Unsplit and NoNucleus both give four null parts.
    if (c.status != FinalCut::Split)
        return {};
    return FinalParts{piece(fn, 0, c.mainBegin), piece(fn, c.mainBegin, c.mainEnd),
                      piece(fn, c.mainEnd, c.tailBegin), piece(fn, c.tailBegin, fn.size())};
}

bool blank(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}
} // namespace

Result<FinalParts> SplitFinal(QStringView fn, const EntryRef& entry)
{
    // Only a missing nucleus fails; an Unsplit final succeeds with four null parts.
    const FinalCut c = cutFinal(fn);
    if (c.status == FinalCut::NoNucleus)
        return fail(noFinalInEntryMessage(entry).toStdString());
    return finalParts(fn, c);
}

Result<SyllableParts> SplitSyllable(QStringView s, const EntryRef& entry)
{
    const SyllablePositions pos = locateSyllable(s);
    if (!pos.found)
        return fail(noFinalInSyllableMessage(s).toStdString());
    SyllableParts r;
    const QStringView ini = s.left(pos.iniEnd);
    const QStringView fn = s.mid(pos.v, pos.fnEnd - pos.v);
    r.ini = ini.toString();
    r.initial = SplitInitial(ini);
    r.fn = fn.toString();
    // A final made only of spaces or control characters is not cut, and its four parts stay null.
    if (!blank(fn)) {
        auto f = SplitFinal(fn, entry);
        if (!f)
            return fail(f.error());
        r.final = std::move(*f);
    }
    r.pt = s.mid(pos.p).toString();
    return r;
}

QString noFinalInEntryMessage(const EntryRef& entry)
{
    // Names the entry by its id and quotes its transcription between the spaced quotation marks.
    return QStringLiteral(" 第 ") + entry.id.toString() + QStringLiteral(" 个词条的记音 \" ") + entry.ph
        + QStringLiteral(" \"中根本没有韵母，无法切分，即将跳过该词条，请及时修改！");
}

QString noFinalInSyllableMessage(QStringView syllable)
{
    return QStringLiteral("请检查此记音，该音节 ") + syllable.toString() + QStringLiteral(" 没有韵母！");
}

} // namespace lirra::phonology
