/*
 * Character tests and counters over UTF-16 code units, used on glosses and transcriptions. There
 * are two notions of blank: the general one stops at U+0020, while the syllable routines also
 * treat U+3000 as blank. FirstSyllable is built on IsToneMarkChar, and CountSyllables peels
 * FirstSyllable off the front again and again.
 */
#include "base/comm/Unit_Comm.h"

namespace lirra::comm {

namespace {
bool isBlankChar(QChar c)
{
    // Covers NUL and every control character, not only space, tab and line breaks.
    return c.unicode() <= 0x20;
}

// Blank for the syllable routines: spaces, tabs and the ideographic space.
bool isSyllableBlank(QChar c)
{
    return c.unicode() <= 0x20 || c.unicode() == 0x3000;
}

bool onlySyllableBlanks(const QString& s)
{
    for (QChar c : s)
        if (!isSyllableBlank(c))
            return false;
    return true;
}
} // namespace

QString trimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && isBlankChar(text.at(b)))
        ++b;
    while (e > b && isBlankChar(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

bool IsBlankText(const QString& text)
{
    for (QChar c : text)
        if (!isBlankChar(c))
            return false;
    return true;
}

const QString& forbiddenFileChars()
{
    static const QString set = QStringLiteral("/|\\*?<>\":\n\r");
    return set;
}

bool FindBadFileChar(const QString& gloss, QChar* bad)
{
    // The outer loop runs over the set, not over the gloss. For "a:b*c" the answer is therefore
    // '*', because it comes before ':' in the set.
    for (QChar c : forbiddenFileChars()) {
        if (gloss.contains(c)) {
            if (bad)
                *bad = c;
            return false;
        }
    }
    return true;
}

QString cleanGloss(const QString& gloss)
{
    QString s;
    s.reserve(gloss.size());
    for (QChar c : gloss)
        if (c.unicode() >= 0x20)
            s += c;
    return trimBlanks(s);
}

bool IsToneMarkChar(QChar c)
{
    switch (c.unicode()) {
    case 0x00B9: case 0x00B2: case 0x00B3: case 0x2074: case 0x2075: case 0x2076:
    case 0x2077: case 0x2078: case 0x2079: case 0x2070:
    case 0x0020: case 0x0332: case 0x3000:
        return true;
    default:
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    }
}

int CountSubStr(const QString& sub, const QString& text)
{
    if (sub.isEmpty())
        return 0;
    QString s = text;
    const qsizetype before = s.size();
    // A removal can join text into a new occurrence, and that is counted too: removing "ab" at
    // index 1 of "aabb" leaves "ab", so the count is 2.
    for (qsizetype at = s.indexOf(sub); at >= 0; at = s.indexOf(sub))
        s.remove(at, sub.size());
    return int((before - s.size()) / sub.size());
}

QString FirstSyllable(const QString& transcription)
{
    const QString& s = transcription;
    if (s.isEmpty() || onlySyllableBlanks(s))
        return QStringLiteral("0");
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A syllable ends at the last tone mark of its first run of tone marks: "pa31 ta55" gives
        // "pa31 ". A leading "0" or blank is a syllable by itself.
        if (IsToneMarkChar(s.at(i)) && (i + 1 == s.size() || !IsToneMarkChar(s.at(i + 1))))
            return s.left(i + 1);
    }
    return s;
}

int CountSyllables(const QString& transcription)
{
    // Stops on an empty remainder rather than on the "0" sentinel, so that a
    // transcription starting with the digit 0 still counts.
    QString s = transcription;
    int count = 0;
    // The remainder here is never blank, so FirstSyllable never returns the sentinel and each pass
    // removes at least one unit. For " pa31", the first piece " " is not counted and "pa31" is,
    // giving 1.
    while (!s.isEmpty() && !onlySyllableBlanks(s)) {
        const QString f = FirstSyllable(s);
        s.remove(0, f.size());
        if (!onlySyllableBlanks(f))
            ++count;
    }
    return count;
}

} // namespace lirra::comm
