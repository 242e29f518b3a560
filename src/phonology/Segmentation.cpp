/*
 * Turns one entry's transcription into syllable rows for the syllable table. SegmentTranscription
 * walks the text with the shared FirstSyllable, strips leading control characters from each piece
 * and passes it to splitRow, which fills every column from locateSyllable, cutInitial and
 * cutFinal; it also joins the tone parts into ptList. segmentEntry adds the per-entry decisions,
 * checked in a fixed order: copied columns too wide, blank text, Chinese text, nothing cut, a
 * split value too wide, ptList too wide, and only then Segmented. Column widths come from
 * syllableColumnWidth and are looked up once into function-local statics.
 */
#include "phonology/Segmentation.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/Splitting.h"
#include "phonology/SyllableTable.h"

namespace lirra::phonology {

namespace {

// True when every character is a space or a control character (code ≤ 0x20); an empty view counts
// as blank too.
bool blank(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

// Copies s[begin, end) through the raw data pointer; equal bounds give a zero-length text.
QString piece(QStringView s, qsizetype begin, qsizetype end)
{
    return QString(s.data() + begin, end - begin);
}

// Unlike SplitSyllable, a syllable with no vowel letter or syllabic mark still gives a row:
// locateSyllable then makes everything before the tone the initial, the final is empty and
// hasVowel is false. Example "ta⁵⁵": ini "t", fn "a", pt "⁵⁵", inifn "ta".
SyllableRow splitRow(const QString& s, int syid)
{
    SyllableRow r;
    r.syid = syid;
    r.syllable = s;
    const SyllablePositions pos = locateSyllable(s);
    r.hasVowel = pos.found;
    const QStringView ini = QStringView(s).left(pos.iniEnd);
    const QStringView fn = QStringView(s).mid(pos.v, pos.fnEnd - pos.v);
    r.ini = ini.toString();
    r.fn = fn.toString();
    r.pt = s.mid(pos.p);
    r.inifn = r.ini + r.fn;

    // The three initial parts cover it exactly: PreIni + BasicIni + PostIni equals ini.
    const InitialCut ic = cutInitial(ini);
    r.PreIni = piece(ini, 0, ic.basicBegin);
    r.BasicIni = piece(ini, ic.basicBegin, ic.basicEnd);
    r.PostIni = piece(ini, ic.basicEnd, ini.size());

    // A final found here always has its nucleus (it starts at a vowel letter
    // or carries a syllabic mark); an unsplittable one keeps four empty parts.
    const FinalCut fc = fn.isEmpty() ? FinalCut{FinalCut::Unsplit, 0, 0, 0} : cutFinal(fn);
    if (fc.status == FinalCut::Split) {
        r.GlideBefore = piece(fn, 0, fc.mainBegin);
        r.MainVowel = piece(fn, fc.mainBegin, fc.mainEnd);
        r.GlideAfter = piece(fn, fc.mainEnd, fc.tailBegin);
        r.tailVowel = piece(fn, fc.tailBegin, fn.size());
    } else {
        r.GlideBefore = r.MainVowel = r.GlideAfter = r.tailVowel = QLatin1String("");
    }
    // Example: GlideBefore "u", MainVowel "a", GlideAfter "" and tailVowel "n" give MainGlideA "a"
    // and TailGlideB "n+u"; an unsplit final gives TailGlideB "+".
    r.MainGlideA = r.MainVowel + r.GlideAfter;
    r.TailGlideB = r.tailVowel + QLatin1Char('+') + r.GlideBefore;
    return r;
}

bool fits(const QString& value, int width)
{
    // Width counts UTF-16 code units (QString::size), so a character outside the Basic
    // Multilingual Plane counts twice.
    return value.size() <= width;
}

// One split column to check: the SyllableRow member holding its value, the column name reported,
// and its width.
struct WidthCheck {
    QString SyllableRow::*member;
    const char* column;
    int width;
};

// The split values and the widths of their columns, looked up once.
const std::array<WidthCheck, 14>& rowWidths()
{
    // Built once on first use as a static local; the 0 widths are overwritten from
    // syllableColumnWidth before use. The array order is the order in which firstTooWide reports.
    static const std::array<WidthCheck, 14> checks = [] {
        std::array<WidthCheck, 14> c = {{
            {&SyllableRow::syllable, "syllable", 0},      {&SyllableRow::ini, "ini", 0},
            {&SyllableRow::fn, "fn", 0},                  {&SyllableRow::MainGlideA, "MainGlideA", 0},
            {&SyllableRow::GlideBefore, "GlideBefore", 0}, {&SyllableRow::MainVowel, "MainVowel", 0},
            {&SyllableRow::GlideAfter, "GlideAfter", 0},  {&SyllableRow::tailVowel, "tailVowel", 0},
            {&SyllableRow::PreIni, "PreIni", 0},          {&SyllableRow::BasicIni, "BasicIni", 0},
            {&SyllableRow::PostIni, "PostIni", 0},        {&SyllableRow::TailGlideB, "TailGlideB", 0},
            {&SyllableRow::pt, "pt", 0},                  {&SyllableRow::inifn, "inifn", 0},
        }};
        for (WidthCheck& w : c)
            w.width = syllableColumnWidth(QLatin1String(w.column));
        return c;
    }();
    return checks;
}

QString tooWideText(const char* column, int width)
{
    // Example: column "ini" with width 10 gives "ini (10)", the text that ends up in
    // EntrySegmentation::tooWide.
    return QStringLiteral("%1 (%2)").arg(QLatin1String(column)).arg(width);
}

// The first value of the row that is wider than its column, or an empty text.
QString firstTooWide(const SyllableRow& r)
{
    for (const WidthCheck& w : rowWidths())
        if (!fits(r.*(w.member), w.width))
            return tooWideText(w.column, w.width);
    return {};
}

QString copiedTooWide(const QString& ph, const CopiedColumns& c)
{
    // names, widths and values are parallel arrays of nine, so the transcription comes first and
    // middleChinese[0]…[5] line up with MidIni…MidDeng.
    static const char* const names[] = {"ph", "phrase", "Notes", "MidIni", "MidKaiHe",
                                        "MidYun", "MidShe", "MidDiao", "MidDeng"};
    static const std::array<int, 9> widths = [] {
        std::array<int, 9> w{};
        for (int i = 0; i < 9; ++i)
            w[i] = syllableColumnWidth(QLatin1String(names[i]));
        return w;
    }();
    const QString* values[] = {&ph, &c.phrase, &c.notes, &c.middleChinese[0], &c.middleChinese[1],
                               &c.middleChinese[2], &c.middleChinese[3], &c.middleChinese[4], &c.middleChinese[5]};
    for (int i = 0; i < 9; ++i)
        if (!fits(*values[i], widths[i]))
            return tooWideText(names[i], widths[i]);
    return {};
}

// A row of an entry that is not segmented: split is false and every text column stays empty;
// callers pass syid 0 where no syllable number should be written.
SyllableRow copiedOnlyRow(int syid)
{
    SyllableRow r;
    r.syid = syid;
    r.split = false;
    return r;
}

} // namespace

TranscriptionSegmentation SegmentTranscription(const QString& transcription)
{
    TranscriptionSegmentation out;
    qsizetype pos = 0;
    while (pos < transcription.size()) {
        const QStringView rest = QStringView(transcription).mid(pos);
        // Trailing spaces and control characters end the scan without adding a row.
        if (blank(rest))
            break;
        const QString restText = rest.toString();
        QString s = comm::FirstSyllable(restText);
        // "0" also stands for "nothing left" (only ideographic spaces remain).
        if (s == QLatin1String("0") && !restText.startsWith(QLatin1Char('0')))
            break;
        // pos advances before stripping, so control characters in front of the syllable are
        // consumed even though they are dropped from it.
        pos += s.size();
        qsizetype lead = 0;
        while (lead < s.size() && s.at(lead).unicode() < 0x20)
            ++lead;
        if (lead > 0)
            s.remove(0, lead);

        // syid counts from 1 in the order the syllables occur.
        SyllableRow row = splitRow(s, int(out.rows.size()) + 1);
        if (!row.hasVowel)
            ++out.vowelless;
        // Tones are joined with "-", one per row, empty ones included: pts "⁵⁵" and "³³" give
        // "⁵⁵-³³", and "⁵⁵" followed by "" gives "⁵⁵-".
        if (!out.rows.isEmpty())
            out.ptList += QLatin1Char('-');
        out.ptList += row.pt;
        out.rows.append(std::move(row));
    }
    // With no rows ptList is still a null QString; it is made an empty, non-null text.
    if (out.ptList.isNull())
        out.ptList = QLatin1String("");
    return out;
}

bool isChineseCharacter(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
}

bool containsChinese(const QString& text)
{
    for (QChar c : text)
        if (isChineseCharacter(c))
            return true;
    return false;
}

EntrySegmentation segmentEntry(const QString& ph, const CopiedColumns& copied)
{
    EntrySegmentation e;
    // Copied columns are checked before anything else, so an entry with a transcription or copied
    // value too wide is listed with no rows at all.
    if (const QString wide = copiedTooWide(ph, copied); !wide.isEmpty()) {
        e.outcome = EntrySegmentation::TooWide;
        e.listed = true;
        e.tooWide = wide;
        return e;
    }
    // A blank transcription is not listed: one copied-only row with syid 1.
    if (comm::IsBlankText(ph)) {
        e.outcome = EntrySegmentation::Blank;
        e.rows.append(copiedOnlyRow(1));
        return e;
    }
    if (containsChinese(ph)) {
        e.outcome = EntrySegmentation::Chinese;
        e.listed = true;
        e.rows.append(copiedOnlyRow(0));
        return e;
    }

    TranscriptionSegmentation t = SegmentTranscription(ph);
    if (t.rows.isEmpty()) {
        // Only ideographic spaces: nothing to cut, as for a blank transcription.
        e.outcome = EntrySegmentation::Blank;
        e.rows.append(copiedOnlyRow(1));
        return e;
    }
    // Rows are checked in order; the first value too wide keeps only the rows before it, and when
    // that is the first syllable the entry keeps one copied-only row with syid 0.
    for (qsizetype i = 0; i < t.rows.size(); ++i) {
        if (const QString wide = firstTooWide(t.rows[i]); !wide.isEmpty()) {
            e.outcome = EntrySegmentation::TooWide;
            e.listed = true;
            e.tooWide = wide;
            e.rows = t.rows.mid(0, i);
            if (e.rows.isEmpty())
                e.rows.append(copiedOnlyRow(0));
            return e;
        }
    }
    // A ptList too wide for the word table keeps every row, but e.ptList stays empty.
    if (!fits(t.ptList, kWordPtListWidth)) {
        e.outcome = EntrySegmentation::TooWide;
        e.listed = true;
        e.tooWide = QStringLiteral("ptList (%1)").arg(kWordPtListWidth);
        e.rows = std::move(t.rows);
        return e;
    }
    e.outcome = EntrySegmentation::Segmented;
    // A segmented entry is listed only when some syllable had no vowel letter or syllabic mark.
    e.listed = t.vowelless > 0;
    e.rows = std::move(t.rows);
    e.ptList = std::move(t.ptList);
    return e;
}

} // namespace lirra::phonology
