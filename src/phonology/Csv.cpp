/*
 * Writes CSV records into UTF-8 byte buffers and parses a whole file back into records of text
 * fields. Both writers separate fields with commas, pass each field through appendField, and end
 * the record with CRLF. appendField quotes a field only when it holds a comma, a double quote, CR
 * or LF. readCsv decodes the bytes once and runs a small state machine over the characters. The
 * state is whether a quoted field is open and whether a closing quote was just seen. Commas end
 * fields and line breaks end records.
 */
#include "phonology/Csv.h"

namespace lirra::phonology {

namespace {

void appendField(QByteArray& out, QStringView field)
{
    // One scan decides quoting, so plain fields are copied with no extra work.
    bool quote = false;
    for (QChar c : field)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out += field.toUtf8();
        return;
    }
    QByteArray v = field.toUtf8();
    // Quotes are doubled inside the quoted form: a"b is written as "a""b".
    v.replace("\"", "\"\"");
    out += '"';
    out += v;
    out += '"';
}

} // namespace

void appendCsvRecord(QByteArray& out, std::initializer_list<QStringView> fields)
{
    bool first = true;
    for (QStringView f : fields) {
        if (!first)
            out += ',';
        first = false;
        appendField(out, f);
    }
    out += "\r\n";
}

QByteArray csvRecord(const QStringList& fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        appendField(out, fields[i]);
    }
    return out + "\r\n";
}

Result<QList<QStringList>> readCsv(const QByteArray& bytes)
{
    // A leading UTF-8 BOM (EF BB BF) is dropped before decoding, so it never becomes part of the
    // first field.
    const QString s = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, afterQuote = false, any = false;
    auto endField = [&] {
        record << field;
        field.clear();
        afterQuote = false;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // any marks that the current record has begun, so a file ending in a line break gets no
        // empty record at the end.
        any = true;
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote yields one literal quote; a single quote closes
                // the field.
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one break; a lone CR or LF also ends a record. An empty line gives a
            // record with one empty field.
            if (c == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                ++i;
            endField();
            records << record;
            record.clear();
            any = false;
        } else if (afterQuote) {
            // The number reported is the record's position, which can differ from the physical
            // line when quoted fields span lines.
            return fail(QStringLiteral("CSV 第 %1 行：引号后面还有文字。").arg(records.size() + 1).toStdString());
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted)
        return fail(QStringLiteral("CSV 第 %1 行：引号没有结束。").arg(records.size() + 1).toStdString());
    // The last record is kept even without a final line break.
    if (any) {
        endField();
        records << record;
    }
    return records;
}

} // namespace lirra::phonology
