#include "refdata/MiddleChineseTable.h"

#include "refdata/TsvResource.h"

#include <QHash>

#include <string_view>
#include <unordered_map>

namespace lirra::refdata {
namespace {

struct Table {
    std::vector<MiddleChineseRow> rows;
    MiddleChineseSections sections;
    QHash<char32_t, int> firstRow;   // code point -> index of its first row
};

// The code point of a text that is exactly one character, else nullopt.
std::optional<char32_t> singleCodePoint(const QString& text)
{
    if (text.size() == 1 && !text[0].isSurrogate())
        return text[0].unicode();
    if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return std::nullopt;
}

// Parses the table in one pass over the text. The values repeat from a
// vocabulary of a hundred or so, and a character has up to a dozen rows:
// interning every field keeps 35 000 rows to one allocation per distinct text.
Table loadTable()
{
    Table t;
    const QString text = detail::readTsvText(QStringLiteral("middle_chinese.tsv"));
    std::unordered_map<std::u16string_view, QString> interned;   // keys view the values' own data
    auto intern = [&interned](std::u16string_view v) -> QString {
        if (auto it = interned.find(v); it != interned.end())
            return it->second;
        QString s = QString::fromUtf16(v.data(), static_cast<qsizetype>(v.size()));
        const std::u16string_view key(reinterpret_cast<const char16_t*>(s.utf16()), v.size());
        interned.emplace(key, s);
        return s;
    };

    // Generous guesses at the sizes spare rehashing and reallocation.
    const size_t expectedRows = static_cast<size_t>(text.size() / 7);
    t.rows.reserve(expectedRows);
    t.firstRow.reserve(static_cast<qsizetype>(expectedRows));
    interned.reserve(expectedRows);

    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    size_t pos = all.find(u'\n');   // the header line
    pos = pos == std::u16string_view::npos ? all.size() : pos + 1;
    bool sawFull = false;
    bool sawSimplified = false;
    int lineNo = 1;
    while (pos < all.size()) {
        size_t end = all.find(u'\n', pos);
        if (end == std::u16string_view::npos)
            end = all.size();
        const std::u16string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (line.empty())
            continue;
        const int here = static_cast<int>(t.rows.size());
        if (line == u"#common") {
            continue;
        } else if (line == u"#full") {
            t.sections.commonEnd = here;
            sawFull = true;
            continue;
        } else if (line == u"#simplified") {
            t.sections.fullEnd = here;
            sawSimplified = true;
            continue;
        }
        std::u16string_view f[7];
        size_t start = 0;
        int n = 0;
        for (; n < 7; ++n) {
            const size_t tab = line.find(u'\t', start);
            f[n] = line.substr(start, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - start);
            if (tab == std::u16string_view::npos) {
                ++n;
                break;
            }
            start = tab + 1;
        }
        if (n != 7 || line.find(u'\t', start) != std::u16string_view::npos)
            qFatal("middle_chinese.tsv, line %d: expected 7 fields", lineNo);
        MiddleChineseRow row{intern(f[0]), intern(f[1]), intern(f[2]), intern(f[3]),
                             intern(f[4]), intern(f[5]), intern(f[6])};
        const auto cp = singleCodePoint(row.character);
        if (!cp)
            qFatal("middle_chinese.tsv, line %d: not one character", lineNo);
        if (!t.firstRow.contains(*cp))   // the first row of a character wins
            t.firstRow.insert(*cp, here);
        t.rows.push_back(std::move(row));
    }
    if (!sawFull || !sawSimplified)
        qFatal("middle_chinese.tsv: section markers missing");
    return t;
}

const Table& table()
{
    static const Table t = loadTable();   // thread-safe one-time initialisation
    return t;
}

} // namespace

const std::vector<MiddleChineseRow>& middleChineseRows()
{
    return table().rows;
}

MiddleChineseSections middleChineseSections()
{
    return table().sections;
}

int FindMiddleChineseRow(const QString& text)
{
    const auto cp = singleCodePoint(text);
    if (!cp)
        return -1;
    return table().firstRow.value(*cp, -1);
}

MidValues MiddleChineseValues(int row)
{
    const MiddleChineseRow& r = table().rows.at(static_cast<size_t>(row));
    return MidValues{r.initial, r.openness, r.rhyme, r.group, r.tone, r.division};
}

std::optional<MidValues> MiddleChineseValues(const QString& text)
{
    const int row = FindMiddleChineseRow(text);
    if (row < 0)
        return std::nullopt;
    return MiddleChineseValues(row);
}

} // namespace lirra::refdata
