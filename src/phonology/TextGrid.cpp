/*
 * Reads and writes Praat TextGrid text files, and provides the tier helpers used to build them.
 * Reading decodes the bytes, breaks the text into numbers, quoted strings and <flags>, and walks
 * those tokens with Reader in the format's fixed order, so the long layout (with names) and the
 * short layout (values only) read the same way. Writing produces either layout as UTF-8, with
 * numbers in their shortest round-trip form. TgTier::addInterval and closeAt build interval tiers
 * without gaps from spans given in time order.
 */
#include "phonology/TextGrid.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <variant>

namespace lirra::phonology {

namespace {

QString quoted(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// One datum of a TextGrid text file: Praat's reader sees only numbers, quoted
// strings and <flags>; everything else (names, "=", "[3]:") is commentary.
struct Token {
    // For Number, number holds the value; for Flag it is 1 for <exists> and 0 for any other flag.
    // text holds the string, or the word as written.
    enum Kind { Number, String, Flag } kind;
    double number = 0;
    QString text;
};

Result<QList<Token>> tokenize(const QString& s)
{
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Control characters, the space and the no-break space separate tokens.
    auto space = [](QChar c) { return c.unicode() <= 0x20 || c == QChar(0xA0); };
    while (i < n) {
        const QChar c = s[i];
        if (space(c)) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            QString text;
            ++i;
            for (;;) {
                if (i >= n)
                    return fail("TextGrid 文件里有一个没有结束的引号。");
                if (s[i] == QLatin1Char('"')) {
                    // A doubled quote is one literal quote; a single quote ends the string.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            out.append({Token::String, 0, text});
        } else if (c == QLatin1Char('!')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('[')) {
            while (i < n && s[i] != QLatin1Char(']'))
                ++i;
            ++i;
        } else if (c == QLatin1Char('<')) {
            const qsizetype from = i;
            while (i < n && s[i] != QLatin1Char('>'))
                ++i;
            const QString flag = s.mid(from + 1, i - from - 1);
            ++i;
            // <exists> gives a Flag of 1 and <absent> a Flag of 0, which readTextGrid reads as the
            // tiers? value.
            out.append({Token::Flag, flag == QLatin1String("exists") ? 1.0 : 0.0, flag});
        } else {
            const qsizetype from = i;
            while (i < n && !space(s[i]) && s[i] != QLatin1Char('"'))
                ++i;
            const QString word = s.mid(from, i - from);
            bool ok = false;
            const double v = word.toDouble(&ok);
            // A word that is not a finite number, such as "xmin", "=" or "size", gives no token;
            // "1.5" gives 1.5.
            if (ok && std::isfinite(v))
                out.append({Token::Number, v, word});
            // Other words are the long format's names and signs.
        }
    }
    return out;
}

class Reader {
public:
    explicit Reader(const QList<Token>& t) : t_(t) {}
    bool atEnd() const { return i_ >= t_.size(); }
    Result<double> number(const char* what)
    {
        // A flag is accepted where a number is wanted, which is how "tiers?" gets 1 or 0; only a
        // string or the end of the tokens fails.
        if (atEnd() || t_[i_].kind == Token::String)
            return fail(std::string("TextGrid 文件在“") + what + "”处不完整或格式不对。");
        return t_[i_++].number;
    }
    Result<QString> string(const char* what)
    {
        if (atEnd() || t_[i_].kind != Token::String)
            return fail(std::string("TextGrid 文件在“") + what + "”处不完整或格式不对。");
        return t_[i_++].text;
    }

private:
    // The Reader keeps a reference, so the token list must outlive it.
    const QList<Token>& t_;
    qsizetype i_ = 0;
};

QString decode(const QByteArray& bytes)
{
    auto from = [&](QStringConverter::Encoding e, int skip) {
        QStringDecoder d(e, QStringConverter::Flag::Stateless);
        return QString(d(QByteArrayView(bytes).sliced(skip)));
    };
    // A leading mark selects UTF-16 big-endian, UTF-16 little-endian or UTF-8 and is skipped.
    // Without one, UTF-8 is tried, and Latin-1 is used when the bytes are not valid UTF-8.
    if (bytes.startsWith("\xFE\xFF"))
        return from(QStringConverter::Utf16BE, 2);
    if (bytes.startsWith("\xFF\xFE"))
        return from(QStringConverter::Utf16LE, 2);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return from(QStringConverter::Utf8, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = utf8(bytes);
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(bytes);
}

} // namespace

QString shortestNumber(double v)
{
    // Zero is handled apart, so -0.0 is also written as "0".
    if (v == 0)
        return QStringLiteral("0");
    char buf[64];
    // to_chars with no format argument gives the shortest text that reads back to the same double,
    // so 0.1 is written "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

void TgTier::addInterval(double from, double to, const QString& text)
{
    // The next interval starts where the last one ended (or at the tier's xmin), so the intervals
    // stay contiguous.
    const double last = intervals.isEmpty() ? xmin : intervals.last().xmax;
    // A span that starts before the previous end is trimmed to begin there, and one left with no
    // length is dropped. With the last end at 1.0, addInterval(0.8, 1.2) adds 1.0–1.2, and
    // addInterval(0.5, 0.9) adds nothing.
    from = std::max(from, last);
    if (to <= from)
        return;
    // A gap before `from` is filled with an empty interval.
    if (from > last)
        intervals.append({last, from, QString()});
    intervals.append({from, to, text});
    // xmax only grows and never shrinks.
    xmax = std::max(xmax, to);
}

void TgTier::closeAt(double end)
{
    const double last = intervals.isEmpty() ? xmin : intervals.last().xmax;
    // A tier that already reaches past `end` keeps its intervals, and xmax is still raised to at
    // least `end`.
    if (end > last)
        intervals.append({last, end, QString()});
    xmax = std::max(xmax, end);
}

const TgInterval* TgTier::labelled(int k) const
{
    // k counts only labelled intervals, from 0. The k-th non-empty interval is returned, or null
    // when there are fewer.
    for (const TgInterval& i : intervals)
        if (!i.text.isEmpty() && k-- == 0)
            return &i;
    return nullptr;
}

const TgTier* TextGrid::tier(const QString& name) const
{
    // When names repeat, the first tier with the name is returned.
    for (const TgTier& t : tiers)
        if (t.name == name)
            return &t;
    return nullptr;
}

QByteArray writeTextGrid(const TextGrid& g)
{
    QString o;
    const QString nl = QStringLiteral("\n");
    auto num = shortestNumber;
    o += QStringLiteral("File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\n");
    o += QStringLiteral("xmin = ") + num(g.xmin) + QStringLiteral(" \n");
    o += QStringLiteral("xmax = ") + num(g.xmax) + QStringLiteral(" \n");
    // With no tiers, only <absent> is written; readTextGrid reads that back as a grid with no
    // tiers.
    if (g.tiers.isEmpty()) {
        o += QStringLiteral("tiers? <absent> \n");
        return o.toUtf8();
    }
    o += QStringLiteral("tiers? <exists> \n");
    o += QStringLiteral("size = %1 \n").arg(g.tiers.size());
    o += QStringLiteral("item []: \n");
    for (int t = 0; t < g.tiers.size(); ++t) {
        const TgTier& tier = g.tiers[t];
        // The long layout numbers items, intervals and points from 1.
        o += QStringLiteral("    item [%1]:\n").arg(t + 1);
        o += QStringLiteral("        class = ") + quoted(tier.intervalTier ? QStringLiteral("IntervalTier") : QStringLiteral("TextTier")) + QStringLiteral(" \n");
        o += QStringLiteral("        name = ") + quoted(tier.name) + QStringLiteral(" \n");
        o += QStringLiteral("        xmin = ") + num(tier.xmin) + QStringLiteral(" \n");
        o += QStringLiteral("        xmax = ") + num(tier.xmax) + QStringLiteral(" \n");
        if (tier.intervalTier) {
            o += QStringLiteral("        intervals: size = %1 \n").arg(tier.intervals.size());
            for (int i = 0; i < tier.intervals.size(); ++i) {
                const TgInterval& in = tier.intervals[i];
                o += QStringLiteral("        intervals [%1]:\n").arg(i + 1);
                o += QStringLiteral("            xmin = ") + num(in.xmin) + QStringLiteral(" \n");
                o += QStringLiteral("            xmax = ") + num(in.xmax) + QStringLiteral(" \n");
                o += QStringLiteral("            text = ") + quoted(in.text) + QStringLiteral(" \n");
            }
        } else {
            o += QStringLiteral("        points: size = %1 \n").arg(tier.points.size());
            for (int i = 0; i < tier.points.size(); ++i) {
                const TgPoint& p = tier.points[i];
                o += QStringLiteral("        points [%1]:\n").arg(i + 1);
                o += QStringLiteral("            number = ") + num(p.time) + QStringLiteral(" \n");
                o += QStringLiteral("            mark = ") + quoted(p.mark) + QStringLiteral(" \n");
            }
        }
    }
    // The output is UTF-8 with no leading mark, which decode reads as UTF-8.
    return o.toUtf8();
}

QByteArray writeTextGridShort(const TextGrid& g)
{
    // The short layout holds the same values in the same order as the long one, one per line and
    // without names; readTextGrid reads both, because names never become tokens.
    QStringList l = {QStringLiteral("File type = \"ooTextFile\""), QStringLiteral("Object class = \"TextGrid\""), QString(),
                     shortestNumber(g.xmin), shortestNumber(g.xmax),
                     g.tiers.isEmpty() ? QStringLiteral("<absent>") : QStringLiteral("<exists>")};
    if (!g.tiers.isEmpty())
        l << QString::number(g.tiers.size());
    for (const TgTier& t : g.tiers) {
        l << quoted(t.intervalTier ? QStringLiteral("IntervalTier") : QStringLiteral("TextTier")) << quoted(t.name)
          << shortestNumber(t.xmin) << shortestNumber(t.xmax);
        if (t.intervalTier) {
            l << QString::number(t.intervals.size());
            for (const TgInterval& i : t.intervals)
                l << shortestNumber(i.xmin) << shortestNumber(i.xmax) << quoted(i.text);
        } else {
            l << QString::number(t.points.size());
            for (const TgPoint& p : t.points)
                l << shortestNumber(p.time) << quoted(p.mark);
        }
    }
    return (l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

Result<TextGrid> readTextGrid(const QByteArray& bytes)
{
    auto tokens = tokenize(decode(bytes));
    if (!tokens)
        return fail(tokens.error());
    Reader r(*tokens);
    auto fileType = r.string("File type");
    auto objectClass = r.string("Object class");
    // startsWith also accepts a file type with more text after ooTextFile.
    if (!fileType || !fileType->startsWith(QLatin1String("ooTextFile")) || !objectClass
        || *objectClass != QLatin1String("TextGrid"))
        return fail("不是 Praat 的 TextGrid 文本文件。");
    TextGrid g;
    auto xmin = r.number("xmin");
    auto xmax = r.number("xmax");
    if (!xmin || !xmax)
        return fail(xmin ? xmax.error() : xmin.error());
    g.xmin = *xmin;
    g.xmax = *xmax;
    // A file that ends after xmax is read as a grid with no tiers.
    if (r.atEnd())
        return g;
    auto exists = r.number("tiers?");
    if (!exists)
        return fail(exists.error());
    // A value of 0 comes from <absent> or from any flag other than <exists>.
    if (*exists == 0)
        return g;
    auto size = r.number("size");
    if (!size)
        return fail(size.error());
    // size is truncated to int, and a size of zero or less reads no tiers.
    for (int t = 0; t < int(*size); ++t) {
        TgTier tier;
        auto cls = r.string("class");
        auto name = r.string("name");
        auto a = r.number("xmin");
        auto b = r.number("xmax");
        auto count = r.number("size");
        // All five header values are read before any is checked, so the error names the tier and
        // not the field.
        if (!cls || !name || !a || !b || !count)
            return fail(QStringLiteral("TextGrid 文件的第 %1 层不完整。").arg(t + 1).toStdString());
        tier.name = *name;
        tier.xmin = *a;
        tier.xmax = *b;
        // The class must match exactly. Each interval is read as xmin, xmax and text, with no
        // check of order or overlap.
        if (*cls == QLatin1String("IntervalTier")) {
            for (int i = 0; i < int(*count); ++i) {
                auto x0 = r.number("xmin");
                auto x1 = r.number("xmax");
                auto text = r.string("text");
                if (!x0 || !x1 || !text)
                    return fail(QStringLiteral("TextGrid 文件的“%1”层第 %2 段不完整。").arg(tier.name).arg(i + 1).toStdString());
                tier.intervals.append({*x0, *x1, *text});
            }
        } else if (*cls == QLatin1String("TextTier")) {
            tier.intervalTier = false;
            for (int i = 0; i < int(*count); ++i) {
                auto x = r.number("number");
                auto mark = r.string("mark");
                if (!x || !mark)
                    return fail(QStringLiteral("TextGrid 文件的“%1”层第 %2 点不完整。").arg(tier.name).arg(i + 1).toStdString());
                tier.points.append({*x, *mark});
            }
        } else {
            // Any other class ends the read with an error rather than skipping the tier.
            return fail(QStringLiteral("TextGrid 文件的第 %1 层类型“%2”不认识。").arg(t + 1).arg(*cls).toStdString());
        }
        g.tiers.append(tier);
    }
    return g;
}

} // namespace lirra::phonology
