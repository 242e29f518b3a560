/*
 * Corrects the transcriptions of one survey site's entries and keeps an undo journal for the
 * corrections. modifyElement replaces one element (an initial, a final, initial plus final, a tone
 * sequence or a syllable) wherever it matches: findHits picks the entries, each entry's PH is cut
 * into syllables and must agree with its stored syllable rows, the new text is spliced in and
 * segmented again to prove it, and only then are the word and syllable tables written. modifyWhole
 * replaces one entry's whole transcription, reusing, inserting and deleting syllable rows. Both
 * write inside one transaction and, before committing, record in the journal the entries' images
 * from before the change and a digest of the rows after it; undoLast restores the site's newest
 * record only while the rows still match it. Site wraps the two tables and a per-correction cache
 * of prepared statements that Journal and the correction steps share.
 */
#include "phonology/Correction.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Segmentation.h"
#include "phonology/Splitting.h"
#include "phonology/SyllableTable.h"
#include "store/SqlBatch.h"
#include "store/SqlRows.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

// How many corrections of one site the journal keeps.
constexpr int kJournalDepth = 20;
// The width a word row's PH may have; checkEntryWidths counts it in UTF-16 units, so a correction
// whose new PH reaches 256 units is refused before anything is written.
constexpr int kWordPhWidth = 255;

// Wraps a Qt message as this module's error type, converting it to std::string on the way.
Error failText(const QString& text)
{
    return fail(text.toStdString());
}

// Uses the driver's own message, and a fixed text when that is empty, so a failed statement never
// yields an empty error.
Error sqlError(const QSqlQuery& q)
{
    const QString text = q.lastError().text();
    return failText(text.isEmpty() ? QStringLiteral("数据库错误") : text);
}

// The short key stored in the journal's Kind column for an element correction; a
// whole-transcription change writes "whole" itself instead.
QString kindKey(CheckKind kind)
{
    switch (kind) {
    case CheckKind::Initial: return QStringLiteral("ini");
    case CheckKind::Final: return QStringLiteral("fn");
    case CheckKind::IniFn: return QStringLiteral("inifn");
    case CheckKind::Tone: return QStringLiteral("pt");
    case CheckKind::Syllable: return QStringLiteral("syllable");
    case CheckKind::SyllableRow: return QStringLiteral("row");
    }
    return {};
}

// Only the ASCII space and the ideographic space U+3000 count as blanks here, the same two that
// matchCondition strips before comparing.
bool isBlankMark(QChar c)
{
    return c == QChar(u' ') || c == QChar(u'\u3000');
}

// The blanks that end a syllable or tone ("ta⁵⁵ " of "ta⁵⁵ ka³¹").
QString trailingBlanks(const QString& s)
{
    // Steps back over blanks from the end, so "ka³¹  " yields its last two spaces, a text with no
    // trailing blank yields an empty string and a text made only of blanks yields the whole text.
    qsizetype i = s.size();
    while (i > 0 && isBlankMark(s.at(i - 1)))
        --i;
    return s.mid(i);
}

// Keeps the separator that followed the old text: old "ta⁵⁵ " with value "ka" gives "ka ", so the
// replaced syllable stays apart from the next one; a value that already ends in a blank is
// returned unchanged.
QString withTrailingBlanks(const QString& value, const QString& old)
{
    if (!value.isEmpty() && isBlankMark(value.back()))
        return value;
    return value + trailingBlanks(old);
}

// True for an empty view and for one made only of controls and the ASCII space (code 0x20 or
// below); the ideographic space lies above that and counts as text here.
bool blankText(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

// Where each syllable of a transcription lies, cut exactly as segmentation
// cuts it (control characters in front of a syllable are not part of it).
struct Span {
    qsizetype begin = 0, end = 0;
};
// Walks t one syllable at a time with comm::FirstSyllable; each span ends where that syllable's
// text ends and begins after any control characters at its front, so replacing a span keeps those
// controls. The walk stops on a blank rest, an empty answer, or an answer of "0" for text that
// does not itself start with '0'. modifyElement uses the spans only when their count equals
// SegmentTranscription's row count.
QList<Span> syllableSpans(const QString& t)
{
    QList<Span> spans;
    qsizetype pos = 0;
    while (pos < t.size()) {
        const QStringView rest = QStringView(t).mid(pos);
        if (blankText(rest))
            break;
        const QString restText = rest.toString();
        const QString s = comm::FirstSyllable(restText);
        if (s == QLatin1String("0") && !restText.startsWith(QLatin1Char('0')))
            break;
        if (s.isEmpty())
            break;
        qsizetype lead = 0;
        while (lead < s.size() && s.at(lead).unicode() < 0x20)
            ++lead;
        // pos advances by the whole FirstSyllable text, so consecutive spans leave no gap in t
        // except the leading controls each one skips.
        spans.append({pos + lead, pos + s.size()});
        pos += s.size();
    }
    return spans;
}

// --- value images for the undo journal --------------------------------------
//
// The journal keeps, per entry, the word row's written columns as a JSON
// object ({"PH":…,"ptList":…,"sel":…}, QJsonDocument's compact form) and the
// entry's syllable rows before the change as one JSON array of rows, each row
// an array of its values in the column order the journal entry names
// (UndoJournal.SyColumns): integers as numbers, text as strings, a real
// number as {"r": x}. Of the rows after the change only a digest is kept:
// undo needs nothing of them but to see that they still stand.
//
// Journals written by earlier builds hold every row as an object keyed by
// column name, and the full after image; undo reads both forms.

char hexDigit(unsigned u)
{
    // The lowercase hex digit of a value 0 to 15: 9 gives '9', 11 gives 'b'.
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

// The JSON escape of a quote, a backslash or a control character u (< 0x20).
template <class Out>
void appendEscape(Out& out, unsigned u)
{
    out += '\\';
    switch (u) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case 0x08: out += 'b'; break;
    case 0x0C: out += 'f'; break;
    case 0x0A: out += 'n'; break;
    case 0x0D: out += 'r'; break;
    case 0x09: out += 't'; break;
    default:
        out += "u00";
        out += hexDigit(u >> 4);
        out += hexDigit(u & 0xF);
    }
}

// Writes the UTF-16 text straight as UTF-8 inside a JSON string, escaping only the quote, the
// backslash and controls, so no QJsonDocument is built per value of the bound arrays.
void appendJsonString(QByteArray& out, QStringView s)
{
    out += '"';
    const char16_t* p = s.utf16();
    const char16_t* const end = p + s.size();
    while (p != end) {
        const char16_t u = *p++;
        // ASCII takes one byte as it is, unless it has to be escaped.
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out += char(u);
                continue;
            }
            appendEscape(out, u);
            continue;
        }
        char32_t c = u;
        // A high surrogate followed by a low one is one code point above U+FFFF and takes four
        // UTF-8 bytes below.
        if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(u, *p++);
        else if (QChar::isSurrogate(u)) {
            // A lone surrogate has no UTF-8 form: QJsonDocument escapes it.
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigit((u >> shift) & 0xF);
            continue;
        }
        // The lead byte carries the top bits and each continuation byte six more; the last
        // continuation byte is added after the branches for every length. For U+4E2D "中": E0|4
        // gives E4, 80|38 gives B8, then 80|2D gives AD.
        if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
        }
        out += char(0x80 | (c & 0x3F));
    }
    out += '"';
}

// One value of a parts array bound to json_each in modifyElement: NULL becomes null, integers and
// bools a number (true is 1), a double the {"r":x} object, text a JSON string and any other type
// its toString() text.
void appendImageValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out += "null";
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        out += QByteArray::number(v.toLongLong());
        return;
    case QMetaType::Double:
        // Rare (syllable times): QJsonDocument's own number format.
        out += QJsonDocument(QJsonObject{{QStringLiteral("r"), v.toDouble()}}).toJson(QJsonDocument::Compact);
        return;
    case QMetaType::QString:
        appendJsonString(out, *static_cast<const QString*>(v.constData()));
        return;
    default:
        appendJsonString(out, v.toString());
    }
}

// Images equal as text, or as JSON (one written by an older build may differ
// in form only).
bool sameImage(const QString& a, const QString& b)
{
    // Compares text first, which is enough for images written by this build, then falls back to
    // comparing parsed JSON, which ignores spacing and key order; a text that does not parse as
    // JSON matches only an identical text.
    if (a == b)
        return true;
    const QJsonDocument x = QJsonDocument::fromJson(a.toUtf8());
    return !x.isNull() && x == QJsonDocument::fromJson(b.toUtf8());
}

// The SQL expression reading one column's value back from an image object
// (`json` an SQL expression): the inverse of appendImageValue. Column names
// are the syllable table's own (letters, digits, "_").
QString imageValue(const QString& json, const QString& column)
{
    // Keeps only ASCII letters, digits and '_' of the column name so it can sit inside the quoted
    // JSON path. For json "u.WordBefore" and column "PH" the expression reads '$."PH".r' when the
    // value there is an object (a real written as {"r":x}) and '$."PH"' otherwise, so a number,
    // text or JSON null comes back as the SQL value it was.
    QString key;
    for (QChar c : column)
        if ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('_'))
            key += c;
    const QString path = QStringLiteral("'$.\"%1\"'").arg(key);
    return QStringLiteral("CASE json_type(%1, %2) WHEN 'object' THEN %1 ->> '$.\"%3\".r' ELSE %1 ->> %2 END")
        .arg(json, path, key);
}

// One value of a stored row as SQLite holds it: read, compared and bound
// again without passing through UTF-16 or QVariant.
using CellType = store::SqlRows::Type;
// A stored value with its SQLite storage class; only the field of its class is filled and the
// others keep their defaults, so the defaulted == holds exactly when class and value agree.
struct Cell {
    CellType type = CellType::Null;
    qint64 integer = 0;
    double real = 0;
    std::string text;   // UTF-8, as stored (most fit in the string itself: no allocation)
    bool operator==(const Cell&) const = default;
};
using CellRow = QList<Cell>;

// Copies column col of the query's current row, text as its stored UTF-8 bytes.
Cell cellAt(const store::SqlRows& q, int col)
{
    Cell c;
    c.type = q.type(col);
    switch (c.type) {
    case CellType::Null: break;
    case CellType::Integer: c.integer = q.integer(col); break;
    case CellType::Real: c.real = q.real(col); break;
    case CellType::Text: {
        const QByteArrayView v = q.utf8(col);
        c.text.assign(v.data(), size_t(v.size()));
        break;
    }
    }
    return c;
}

// Classifies a value about to be written the way cellAt reads it back, so modifyElement can
// compare new parts with stored ones: bool and integer types become Integer, double Real, a null
// QVariant Null and everything else Text from toString().
Cell cellOf(const QVariant& v)
{
    Cell c;
    if (v.isNull())
        return c;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        c.type = CellType::Integer;
        c.integer = v.toLongLong();
        break;
    case QMetaType::Double:
        c.type = CellType::Real;
        c.real = v.toDouble();
        break;
    default:
        c.type = CellType::Text;
        c.text = v.toString().toStdString();
    }
    return c;
}

// UTF-8 text as a JSON string: only the quote, the backslash and control
// characters are escaped, every other byte is kept as it is.
// The journal's texts are built in a std::string: QByteArray's appends are
// calls into the library, and an image appends a few pieces per value.
using Text = std::string;

// Bytes from 0x80 up pass untouched, so multi-byte UTF-8 is copied as it is; plain bytes are
// appended in runs between escapes, so a"b becomes "a\"b".
void appendJsonUtf8(Text& out, QByteArrayView s)
{
    out += '"';
    qsizetype plain = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(s[i]);
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(s.data() + plain, size_t(i - plain));
        plain = i + 1;
        appendEscape(out, u);
    }
    out.append(s.data() + plain, size_t(s.size() - plain));
    out += '"';
}

// Twenty-four bytes hold any qint64 in decimal with its sign, so to_chars cannot run short here.
void appendInteger(Text& out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Written as {"r":x}, e.g. 2.5 gives {"r":2.5}, which CellReader::cell and imageValue both
// recognise as a real rather than an integer.
void appendReal(Text& out, double v)
{
    // The shortest text that reads back as the same double.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out += "{\"r\":";
    out.append(buf, r.ptr);
    out += '}';
}

// Writes exactly the forms CellReader::cell reads back: null, a bare integer, {"r":x} or a JSON
// string.
void appendCell(Text& out, const Cell& c)
{
    switch (c.type) {
    case CellType::Null: out += "null"; return;
    case CellType::Integer: appendInteger(out, c.integer); return;
    case CellType::Real: appendReal(out, c.real); return;
    case CellType::Text: appendJsonUtf8(out, QByteArrayView(c.text.data(), qsizetype(c.text.size()))); return;
    }
}

// The same text as appendCell(cellAt(q, col)), without the copy.
void appendColumn(Text& out, const store::SqlRows& q, int col)
{
    // Must stay byte for byte equal to appendCell(cellAt(q, col)): syImages writes the after image
    // with this one and undo digests rowsImage() output, so any difference would make every undo
    // look like a later change.
    switch (q.type(col)) {
    case CellType::Null: out += "null"; return;
    case CellType::Integer: appendInteger(out, q.integer(col)); return;
    case CellType::Real: appendReal(out, q.real(col)); return;
    case CellType::Text: appendJsonUtf8(out, q.utf8(col)); return;
    }
}

// An entry's syllable rows as the journal writes them: [[v, …], …].
Text rowsImage(const QList<CellRow>& rows)
{
    // Two rows (1, "ta") and (2, NULL) give [[1,"ta"],[2,null]]; no rows give []. undoLast digests
    // this text over the rows it reads and compares it with the digest of syImages' text taken
    // when the correction was written, so brackets and separators must match syImages' own.
    Text out = "[";
    for (qsizetype r = 0; r < rows.size(); ++r) {
        out += r > 0 ? ",[" : "[";
        for (qsizetype i = 0; i < rows[r].size(); ++i) {
            if (i > 0)
                out += ',';
            appendCell(out, rows[r][i]);
        }
        out += ']';
    }
    out += ']';
    return out;
}

// What the journal keeps of the rows after a change.
QByteArray imageDigest(const Text& image)
{
    // The SHA-1 of the image as 40 lowercase hex characters; a changed value, an added or removed
    // row or a reordered column changes it.
    return QCryptographicHash::hash(QByteArrayView(image.data(), qsizetype(image.size())), QCryptographicHash::Sha1)
        .toHex();
}

// Column names as a JSON array of strings, e.g. ["ID","syid"], stored once per journal record in
// SyColumns.
QByteArray namesImage(const QList<QByteArray>& names)
{
    Text out = "[";
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonUtf8(out, names[i]);
    }
    out += ']';
    return QByteArray::fromStdString(out);
}

// Reads what rowsImage() and namesImage() write.
class CellReader {
public:
    // A strict reader of the journal's own texts: no whitespace between tokens is accepted and a
    // malformed text makes the method return false; the bytes are viewed, not copied.
    explicit CellReader(QByteArrayView text) : s_(text) {}

    // Reads [[v,…],…] into out; an inner [] gives an empty row and the whole text must be
    // consumed, so trailing bytes make it fail.
    bool rows(QList<CellRow>& out)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return atEnd();
        do {
            CellRow row;
            if (!take('['))
                return false;
            if (!take(']')) {
                do {
                    Cell c;
                    if (!cell(c))
                        return false;
                    row.append(std::move(c));
                } while (take(','));
                if (!take(']'))
                    return false;
            }
            out.append(std::move(row));
        } while (take(','));
        return take(']') && atEnd();
    }

    // An earlier build's image: [{"column": value, …}, …].
    bool objects(QList<std::pair<QList<QByteArray>, CellRow>>& out)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return atEnd();
        do {
            QList<QByteArray> names;
            CellRow row;
            if (!take('{'))
                return false;
            if (!take('}')) {
                do {
                    std::string name;
                    Cell c;
                    if (!string(name) || !take(':') || !cell(c))
                        return false;
                    names.append(QByteArray::fromStdString(name));
                    row.append(std::move(c));
                } while (take(','));
                if (!take('}'))
                    return false;
            }
            out.append({names, row});
        } while (take(','));
        return take(']') && atEnd();
    }

    // Reads SyColumns' ["name",…] array.
    bool names(QList<QByteArray>& out)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return atEnd();
        do {
            std::string name;
            if (!string(name))
                return false;
            out.append(QByteArray::fromStdString(name));
        } while (take(','));
        return take(']') && atEnd();
    }

private:
    bool atEnd() const { return i_ == s_.size(); }
    // Consumes the byte only when it is c, so a failed take leaves the position where it was for
    // the next try.
    bool take(char c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    static void appendUtf8(std::string& out, char32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    // Needs four characters left and all four read as hex in either case: "00e9" gives 0xE9, while
    // "00g9" stops after two digits and fails.
    bool hex4(char32_t& u)
    {
        if (i_ + 4 > s_.size())
            return false;
        unsigned v = 0;
        const auto r = std::from_chars(s_.data() + i_, s_.data() + i_ + 4, v, 16);
        if (r.ptr != s_.data() + i_ + 4)
            return false;
        u = char32_t(v);
        i_ += 4;
        return true;
    }
    // Plain bytes are copied in runs; on a backslash the run so far is flushed and the escape
    // decoded. A string that ends before its closing quote, or an unknown escape, returns false.
    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        qsizetype plain = i_;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c != '"' && c != '\\') {
                ++i_;
                continue;
            }
            out.append(s_.data() + plain, size_t(i_ - plain));
            ++i_;
            if (c == '"')
                return true;
            if (i_ >= s_.size())
                return false;
            switch (s_[i_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t u = 0;
                if (!hex4(u))
                    return false;
                if (QChar::isHighSurrogate(u) && s_.sliced(i_).startsWith("\\u")) {
                    i_ += 2;
                    char32_t low = 0;
                    if (!hex4(low) || !QChar::isLowSurrogate(low))
                        return false;
                    u = QChar::surrogateToUcs4(char16_t(u), char16_t(low));
                }
                appendUtf8(out, u);
                break;
            }
            default: return false;
            }
            plain = i_;
        }
        return false;
    }
    // The first byte picks the kind: 'n' must start null, '"' a string, '{' must start {"r": and
    // hold a double; anything else is read as a decimal integer, which may be negative. A fraction
    // outside {"r":…}, such as 3.5, reads as 3 and then fails at '.', since rows() expects ',' or
    // ']' next.
    bool cell(Cell& c)
    {
        if (i_ >= s_.size())
            return false;
        const char* const begin = s_.data() + i_;
        const char* const end = s_.data() + s_.size();
        switch (s_[i_]) {
        case 'n':
            if (!s_.sliced(i_).startsWith("null"))
                return false;
            i_ += 4;
            c.type = CellType::Null;
            return true;
        case '"':
            c.type = CellType::Text;
            return string(c.text);
        case '{': {
            if (!s_.sliced(i_).startsWith("{\"r\":"))
                return false;
            i_ += 5;
            // from_chars for double in its general format accepts both 2.5 and 1e-3, the forms
            // appendReal can write.
            const auto r = std::from_chars(s_.data() + i_, end, c.real);
            if (r.ec != std::errc())
                return false;
            i_ = r.ptr - s_.data();
            c.type = CellType::Real;
            return take('}');
        }
        default: {
            const auto r = std::from_chars(begin, end, c.integer);
            if (r.ec != std::errc() || r.ptr == begin)
                return false;
            i_ = r.ptr - s_.data();
            c.type = CellType::Integer;
            return true;
        }
        }
    }

    // A view only: the bytes belong to the caller and must live as long as the reader is used.
    QByteArrayView s_;
    // Read position in s_; the methods only ever move it forward.
    qsizetype i_ = 0;
};

// The syllable rows of some entries as they stand: every column.
struct SyRows {
    QList<QByteArray> columns;
    QHash<qint64, QList<CellRow>> byEntry;   // in syRecNo order
};

// A JSON array of integers, bound as one value and read by json_each().
QString idArray(const QList<qint64>& ids)
{
    // {3, 17} gives "[3,17]"; an empty list gives "[]", for which the IN (SELECT value FROM
    // json_each(?)) filters select no row.
    QByteArray out = "[";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(ids[i]);
    }
    out += ']';
    return QString::fromLatin1(out);
}

// The word-table row of an entry as a correction reads and writes it.
struct WordRow {
    // rowid addresses the word row in later updates; the other fields hold the column's value, or
    // NULL where the word table lacks an optional column.
    qint64 rowid = 0;
    QVariant ph, ptList, sel, yxNum, phrase, notes;
    // In kMiddleChinese's order, matching hasMc_ in Site.
    std::array<QVariant, 6> middleChinese;
};

// Optional word-table columns: Site probes each, wordRows reads NULL for a missing one, and
// modifyWhole copies their values onto the syllable rows it inserts.
const char* const kMiddleChinese[] = {"MidIni", "MidKaiHe", "MidYun", "MidShe", "MidDiao", "MidDeng"};

// The parts of a syllable row that segmentation writes, in setPartsSql()'s order.
const QLatin1StringView kPartColumns[] = {
    QLatin1StringView("syllable"),   QLatin1StringView("ini"),        QLatin1StringView("fn"),
    QLatin1StringView("MainGlideA"), QLatin1StringView("GlideBefore"), QLatin1StringView("MainVowel"),
    QLatin1StringView("GlideAfter"), QLatin1StringView("tailVowel"),  QLatin1StringView("PreIni"),
    QLatin1StringView("BasicIni"),   QLatin1StringView("PostIni"),    QLatin1StringView("TailGlideB"),
    QLatin1StringView("pt"),         QLatin1StringView("inifn"),
};

// One stored syllable row of an entry.
struct StoredRow {
    qint64 syRecNo = 0;
    // A QVariant because unsegmented rows hold NULL here; storedRows puts such rows last.
    QVariant syid;
    QString syllable, pt;
};

// An entry as the journal keys it, and its before or after image.
struct EntryKey {
    // The word row is addressed by rowid and its syllable rows by the entry ID, so the journal
    // keeps both.
    qint64 id = 0, rowid = 0;
};
struct EntryImage {
    QString word;     // the word row's written columns ("{}": no row)
    QByteArray sy;    // every column of every syllable row of the entry (rowsImage)
};
struct Images {
    QByteArray columns;          // the syllable rows' columns (namesImage)
    QList<EntryImage> entries;   // in the keys' order
};

// Reads and writes one site's two tables, with the statements a correction needs.
class Site {
public:
    // Resolves the two table names once and probes the optional word columns once, so every later
    // SELECT can read NULL in place of an absent column.
    Site(store::TDataModuleAllUse& db, const QString& site) : db_(db), check_(db, site)
    {
        word_ = db.storedTableName(site);
        sy_ = check_.syllableTable();
        hasYx_ = !word_.isEmpty() && db.fieldPresent(word_, QStringLiteral("YXNum"));
        for (int i = 0; i < 6; ++i)
            hasMc_[i] = !word_.isEmpty() && db.fieldPresent(word_, QLatin1String(kMiddleChinese[i]));
    }

    // Must succeed before any read or write through the Site: it refuses a missing word table and
    // an unsegmented site, and returns ensureRecordNumbers()' result, on which every syRecNo-keyed
    // statement here relies.
    Result<void> ready()
    {
        if (word_.isEmpty() || !db_.tablePresent(word_))
            return failText(QStringLiteral("找不到语言点“%1”。").arg(check_.site()));
        if (!check_.segmented())
            return failText(kMsgNoSyllableTable);
        return check_.ensureRecordNumbers();
    }

    // Quoted for splicing into SQL; syName() stays unquoted because it is bound as a value against
    // sqlite_sequence.
    QString word() const { return quoteIdent(word_); }
    QString sy() const { return quoteIdent(sy_); }
    const QString& syName() const { return sy_; }

    // Runs a statement prepared once per correction: the per-entry statements
    // repeat hundreds of times, and parsing them anew each time cost more than
    // running them.
    Result<QSqlQuery*> run(const QString& sql, const QVariantList& values) const
    {
        // Statements are cached by their SQL text for the Site's lifetime. The returned query is
        // the cached one, so its rows must be read before the same SQL runs again; finish() first
        // closes whatever the previous run left open. Values bind by position.
        auto it = cache_.find(sql);
        if (it == cache_.end()) {
            auto q = std::make_shared<QSqlQuery>(db_.database());
            q->setForwardOnly(true);
            if (!q->prepare(sql))
                return sqlError(*q);
            it = cache_.insert(sql, q);
        }
        QSqlQuery& q = **it;
        q.finish();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            return sqlError(q);
        return &q;
    }

    // For statements whose rows are not wanted: the cached query is finished at once so it holds
    // no open result.
    Result<void> exec(const QString& sql, const QVariantList& values) const
    {
        auto q = run(sql, values);
        if (!q)
            return fail(q.error());
        (*q)->finish();
        return {};
    }

    // Runs a statement through the engine's own interface, without Qt's
    // per-value binding and row cache.
    Result<void> execRaw(const QString& sql, const QVariantList& values) const
    {
        // The statement is stepped to its end because an UPDATE or DELETE does its work while
        // being stepped; errors met while stepping show in lastError().
        store::SqlRows q(db_.database());
        if (auto r = q.run(sql, values); !r)
            return r;
        while (q.next()) {
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return {};
    }

    // The word rows of the entries (the first row of an ID), in one statement.
    Result<QHash<qint64, WordRow>> wordRows(const QList<qint64>& ids) const
    {
        // Positions are fixed whatever the table holds: 0 ID, 1 rowid, 2 PH, 3 ptList, 4 sel, 5
        // Phrase, 6 Notes, 7 YXNum, 8 to 13 the middle-Chinese columns, with NULL standing in for
        // absent ones.
        QString cols = QStringLiteral("ID, rowid, PH, ptList, sel, Phrase, Notes");
        cols += hasYx_ ? QStringLiteral(", YXNum") : QStringLiteral(", NULL");
        for (int i = 0; i < 6; ++i)
            cols += hasMc_[i] ? QStringLiteral(", ") + QLatin1String(kMiddleChinese[i]) : QStringLiteral(", NULL");
        store::SqlRows q(db_.database());
        if (auto r = q.run(QStringLiteral("SELECT %1 FROM %2 WHERE ID IN (SELECT value FROM json_each(?)) ORDER BY rowid")
                               .arg(cols, word()),
                           {idArray(ids)});
            !r)
            return fail(r.error());
        QHash<qint64, WordRow> rows;
        while (q.next()) {
            const qint64 id = q.integer(0);
            // Rows come by rowid, so for an ID with several word rows the lowest rowid is kept and
            // the rest skipped; an ID with no word row is absent from the result.
            if (rows.contains(id))
                continue;
            WordRow& w = rows[id];
            w.rowid = q.integer(1);
            w.ph = q.value(2);
            w.ptList = q.value(3);
            w.sel = q.value(4);
            w.phrase = q.value(5);
            w.notes = q.value(6);
            w.yxNum = q.value(7);
            for (int i = 0; i < 6; ++i)
                w.middleChinese[i] = q.value(8 + i);
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return rows;
    }

    // The entries' syllable rows: segmented ones by syid, then any other.
    Result<QHash<qint64, QList<StoredRow>>> storedRows(const QList<qint64>& ids) const
    {
        // Within an entry, rows with a syid come first in syid order (syid IS NULL is 0 for them),
        // then rows without one; modifyElement expects row i of a segmented entry to hold syid
        // i+1.
        store::SqlRows q(db_.database());
        if (auto r = q.run(QStringLiteral("SELECT ID, syRecNo, syid, syllable, pt FROM %1 "
                                          "WHERE ID IN (SELECT value FROM json_each(?)) "
                                          "ORDER BY ID, syid IS NULL, syid, syRecNo")
                               .arg(sy()),
                           {idArray(ids)});
            !r)
            return fail(r.error());
        QHash<qint64, QList<StoredRow>> rows;
        while (q.next())
            rows[q.integer(0)].append({q.integer(1), q.value(2), q.text(3), q.text(4)});
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return rows;
    }

    // The parts of some syllable rows as stored (kPartColumns' order), by record number.
    Result<QHash<qint64, std::array<Cell, 14>>> storedParts(const QList<qint64>& recNos) const
    {
        // Indexed like kPartColumns, so index i matches partValues' i-th value and bit i of
        // modifyElement's mask; a record number with no row is absent.
        store::SqlRows q(db_.database());
        if (auto r = q.run(QStringLiteral("SELECT syRecNo, %2 FROM %1 WHERE syRecNo IN (SELECT value FROM json_each(?))")
                               .arg(sy(), QStringList(std::begin(kPartColumns), std::end(kPartColumns)).join(u", ")),
                           {idArray(recNos)});
            !r)
            return fail(r.error());
        QHash<qint64, std::array<Cell, 14>> out;
        while (q.next()) {
            std::array<Cell, 14>& parts = out[q.integer(0)];
            for (int i = 0; i < 14; ++i)
                parts[i] = cellAt(q, 1 + i);
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return out;
    }

    // The journal's images of the entries' word rows as they stand, by rowid.
    Result<QHash<qint64, QString>> wordImages(const QList<EntryKey>& keys) const
    {
        // Each image is {"PH":…,"ptList":…,"sel":…} written with appendCell; a rowid with no row
        // is absent and callers put "{}" in its place. One buffer is reused across rows.
        QList<qint64> rowids;
        for (const EntryKey& k : keys)
            rowids.append(k.rowid);
        store::SqlRows q(db_.database());
        if (auto r = q.run(QStringLiteral("SELECT rowid, PH, ptList, sel FROM %1 WHERE rowid IN (SELECT value FROM json_each(?))")
                               .arg(word()),
                           {idArray(rowids)});
            !r)
            return fail(r.error());
        QHash<qint64, QString> words;
        Text text;
        while (q.next()) {
            text = "{\"PH\":";
            appendCell(text, cellAt(q, 1));
            text += ",\"ptList\":";
            appendCell(text, cellAt(q, 2));
            text += ",\"sel\":";
            appendCell(text, cellAt(q, 3));
            text += '}';
            words.insert(q.integer(0), QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return words;
    }

    // Starts the read of every column of the entries' syllable rows (one
    // statement, by entry and syRecNo); names the columns and gives the ID's.
    Result<int> readSyRows(store::SqlRows& q, const QList<EntryKey>& keys, QList<QByteArray>& columns) const
    {
        // SELECT * keeps every column, syRecNo included, so undo can restore columns this code
        // never names; the names are taken before stepping, so they are known even when no row
        // matches. Returns the ID column's position, or -1 when the table has none.
        QList<qint64> ids;
        for (const EntryKey& k : keys)
            ids.append(k.id);
        if (auto r = q.run(QStringLiteral("SELECT * FROM %1 WHERE ID IN (SELECT value FROM json_each(?)) ORDER BY ID, syRecNo")
                               .arg(sy()),
                           {idArray(ids)});
            !r)
            return fail(r.error());
        int idColumn = -1;
        for (int i = 0; i < q.columnCount(); ++i) {
            columns.append(q.columnName(i).toUtf8());
            if (columns.back() == "ID")
                idColumn = i;
        }
        return idColumn;
    }

    // Every column of the entries' syllable rows, in one statement.
    Result<SyRows> syRows(const QList<EntryKey>& keys) const
    {
        // Whole cells per row, for undo's comparison and restoring; syImages is the path that
        // writes straight to text.
        store::SqlRows q(db_.database());
        SyRows out;
        const auto started = readSyRows(q, keys, out.columns);
        if (!started)
            return fail(started.error());
        const int n = q.columnCount(), idColumn = *started;
        while (q.next()) {
            CellRow row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.append(cellAt(q, i));
            out.byEntry[q.integer(idColumn)].append(std::move(row));
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        return out;
    }

    // The entries' syllable rows as journal images (rowsImage()'s text), read
    // straight into the text.
    struct SyImages {
        QList<QByteArray> columns;
        QHash<qint64, Text> byEntry;
    };
    Result<SyImages> syImages(const QList<EntryKey>& keys) const
    {
        // Rows arrive ordered by ID, so one entry's rows are contiguous and the text pointer is
        // looked up afresh only when the ID changes, right after the hash insertion that could
        // move earlier entries.
        store::SqlRows q(db_.database());
        SyImages out;
        const auto started = readSyRows(q, keys, out.columns);
        if (!started)
            return fail(started.error());
        const int n = q.columnCount(), idColumn = *started;
        qint64 lastId = 0;
        Text* text = nullptr;
        while (q.next()) {
            const qint64 id = q.integer(idColumn);
            if (!text || id != lastId) {
                text = &out.byEntry[id];
                lastId = id;
            }
            *text += text->empty() ? "[[" : ",[";
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    *text += ',';
                appendColumn(*text, q, i);
            }
            *text += ']';
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
        for (Text& t : out.byEntry)
            t += ']';
        return out;
    }

    // A NULL YXNum, which includes a word table without that column, counts as inside the
    // representative set.
    bool outsideRepresentative(const WordRow& w) const
    {
        return !w.yxNum.isNull() && w.yxNum.toLongLong() >= kRepresentativeLimit;
    }

    store::TDataModuleAllUse& db_;
    CheckSYD check_;
    QString word_, sy_;
    bool hasYx_ = false;
    std::array<bool, 6> hasMc_{};
    // Mutable so the const readers can prepare and cache statements; shared_ptr so the hash can
    // copy its entries while each query stays in one place.
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> cache_;
};

// The widths a syllable row's parts must fit.
QString tooWideMessage(const QString& column, const QString& value, int width)
{
    // The refusal for an over-wide value, naming the column, the value and the width.
    return QStringLiteral("“%1”的值“%2”超过了 %3 个字符，未作修改。").arg(column, value).arg(width);
}

// Checks the fourteen parts a syllable row writes against syllableColumnWidth(); a width of 0 or
// less means no check. If ini allowed 8 characters, a new initial of 9 would refuse the whole
// correction.
Result<void> checkRowWidths(const SyllableRow& r)
{
    const std::pair<const char*, const QString*> values[] = {
        {"syllable", &r.syllable},     {"ini", &r.ini},             {"fn", &r.fn},
        {"MainGlideA", &r.MainGlideA}, {"GlideBefore", &r.GlideBefore}, {"MainVowel", &r.MainVowel},
        {"GlideAfter", &r.GlideAfter}, {"tailVowel", &r.tailVowel}, {"PreIni", &r.PreIni},
        {"BasicIni", &r.BasicIni},     {"PostIni", &r.PostIni},     {"TailGlideB", &r.TailGlideB},
        {"pt", &r.pt},                 {"inifn", &r.inifn},
    };
    // The widths once: looking each name up per row showed in a profile.
    static const std::array<int, std::size(values)> widths = [&values] {
        // Filled once, on the first call; later calls only index it.
        std::array<int, std::size(values)> w{};
        for (std::size_t i = 0; i < std::size(values); ++i)
            w[i] = syllableColumnWidth(QLatin1String(values[i].first));
        return w;
    }();
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto& [column, value] = values[i];
        if (widths[i] > 0 && value->size() > widths[i])
            return failText(tooWideMessage(QLatin1String(column), *value, widths[i]));
    }
    return {};
}

// Sizes in UTF-16 units, against the word table's PH and ptList widths.
Result<void> checkEntryWidths(const QString& ph, const QString& ptList)
{
    if (ph.size() > kWordPhWidth)
        return failText(tooWideMessage(QStringLiteral("PH"), ph, kWordPhWidth));
    if (ptList.size() > kWordPtListWidth)
        return failText(tooWideMessage(QStringLiteral("ptList"), ptList, kWordPtListWidth));
    return {};
}

// The parts statement of a syllable row, bound in this order.
const QString& setPartsSql()
{
    // modifyWhole binds the fourteen values of partValues() and then the syRecNo of its WHERE
    // clause, fifteen in all.
    static const QString sql = QStringLiteral(
        "syllable = ?, ini = ?, fn = ?, MainGlideA = ?, GlideBefore = ?, MainVowel = ?, GlideAfter = ?, "
        "tailVowel = ?, PreIni = ?, BasicIni = ?, PostIni = ?, TailGlideB = ?, pt = ?, inifn = ?");
    return sql;
}

// Always fourteen values in kPartColumns' order. A row that was not split (modifyWhole's row for a
// blank transcription) gives a typed NULL text in every part; a split row gives an empty string
// where a part is null, so its columns are never NULL.
QVariantList partValues(const SyllableRow& r)
{
    QVariantList v;
    for (const QString* s : {&r.syllable, &r.ini, &r.fn, &r.MainGlideA, &r.GlideBefore, &r.MainVowel,
                             &r.GlideAfter, &r.tailVowel, &r.PreIni, &r.BasicIni, &r.PostIni, &r.TailGlideB,
                             &r.pt, &r.inifn}) {
        if (!r.split)
            v << QVariant(QMetaType(QMetaType::QString));
        else
            v << (s->isNull() ? QString(QLatin1String("")) : *s);
    }
    return v;
}

// A null QString binds as a NULL of text type; an empty but non-null string stays ''.
QVariant textOrNull(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// The journal: created on first use, one entry per correction.
class Journal {
public:
    // Holds the Site by reference and uses its database and statements, so it must not outlive it.
    explicit Journal(Site& site) : site_(site) {}

    // Creates the journal table (one row per correction) and the rows table (one row per entry,
    // indexed by JournalID) on first use. A journal table without SyColumns gets the column added;
    // its existing rows keep NULL there, which undoLast reads as the earlier image form.
    Result<void> ensureTables()
    {
        store::TDataModuleAllUse& db = site_.db_;
        if (!db.tablePresent(kUndoJournalTable)) {
            if (auto r = db.exec(QStringLiteral(
                    "CREATE TABLE %1 (JournalID INTEGER PRIMARY KEY AUTOINCREMENT, Site TEXT, Kind TEXT, "
                    "FromText TEXT, ToText TEXT, Entries INTEGER, Rows INTEGER, SySeq INTEGER, Created TEXT, "
                    "SyColumns TEXT)")
                                     .arg(quoteIdent(kUndoJournalTable)));
                !r)
                return r;
        } else if (!db.fieldPresent(kUndoJournalTable, QStringLiteral("SyColumns"))) {
            // A journal of an earlier build: its entries keep their own form.
            if (auto r = db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN SyColumns TEXT").arg(quoteIdent(kUndoJournalTable)));
                !r)
                return r;
        }
        if (!db.tablePresent(kUndoRowsTable)) {
            if (auto r = db.exec(QStringLiteral("CREATE TABLE %1 (JournalID INTEGER, EntryID INTEGER, WordRowid INTEGER, "
                                                "WordBefore TEXT, WordAfter TEXT, SyBefore TEXT, SyAfter TEXT)")
                                     .arg(quoteIdent(kUndoRowsTable)));
                !r)
                return r;
            if (auto r = db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (JournalID)")
                                     .arg(quoteIdent(kUndoRowsTable + QStringLiteral("_JournalID")),
                                          quoteIdent(kUndoRowsTable)));
                !r)
                return r;
        }
        return {};
    }

    // The syllable table's AUTOINCREMENT counter as sqlite_sequence holds it before the change; it
    // is stored as SySeq so undo can set the counter back.
    Result<QVariant> sequence() const
    {
        auto seq = site_.db_.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {site_.syName()});
        if (!seq)
            return fail(seq.error());
        return *seq;
    }

    // Before the change: the entries' images.
    Result<Images> before(const QList<EntryKey>& keys) const
    {
        // Must run before the correction's first write. Keys with no word row get "{}" and keys
        // with no syllable rows "[]", so every key has an image, in keys' order, which write()
        // relies on when it pairs before.entries[i] with keys[i].
        auto words = site_.wordImages(keys);
        if (!words)
            return fail(words.error());
        auto rows = site_.syImages(keys);
        if (!rows)
            return fail(rows.error());
        Images out;
        out.columns = namesImage(rows->columns);
        out.entries.reserve(keys.size());
        for (const EntryKey& k : keys)
            out.entries.append({words->value(k.rowid, QStringLiteral("{}")),
                                QByteArray::fromStdString(rows->byEntry.value(k.id, "[]"))});
        return out;
    }

    // After the change, in its transaction: the entries' word rows and a
    // digest of their syllable rows now, beside the images taken before.
    Result<qint64> write(const QString& site, const QString& kind, const QString& from, const QString& to,
                         int entries, int rows, const QVariant& seq, const QList<EntryKey>& keys,
                         const Images& before)
    {
        store::TDataModuleAllUse& db = site_.db_;
        // The header row goes first so last_insert_rowid() on the same connection names it; then
        // the after state is read, one rows-table row is written per key, and older records are
        // pruned.
        if (auto r = site_.execRaw(QStringLiteral("INSERT INTO %1 (Site, Kind, FromText, ToText, Entries, Rows, SySeq, "
                                                  "Created, SyColumns) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                       .arg(quoteIdent(kUndoJournalTable)),
                                   {site, kind, from, to, entries, rows, seq,
                                    QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                    QString::fromUtf8(before.columns)});
            !r)
            return fail(r.error());
        auto id = db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
        if (!id)
            return fail(id.error());
        const qint64 journal = id->toLongLong();
        // Read after the correction's writes and inside its transaction, so these images show what
        // undo must still find.
        auto words = site_.wordImages(keys);
        if (!words)
            return fail(words.error());
        auto after = site_.syImages(keys);
        if (!after)
            return fail(after.error());
        store::SqlBatch insert(db.database());
        if (auto r = insert.prepare(QStringLiteral("INSERT INTO %1 (JournalID, EntryID, WordRowid, WordBefore, WordAfter, "
                                                   "SyBefore, SyAfter) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                        .arg(quoteIdent(kUndoRowsTable)));
            !r)
            return fail(r.error());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString wordAfter = words->value(keys[i].rowid, QStringLiteral("{}"));
            // Only the digest of the after rows is stored; undoLast compares it with the digest of
            // the rows it then reads.
            const QByteArray syAfter = imageDigest(after->byEntry.value(keys[i].id, "[]"));
            insert.bindInt(0, journal);
            insert.bindInt(1, keys[i].id);
            insert.bindInt(2, keys[i].rowid);
            insert.bindText(3, before.entries[i].word);
            insert.bindText(4, wordAfter);
            insert.bindUtf8(5, before.entries[i].sy);
            insert.bindUtf8(6, syAfter);
            if (insert.run() != store::SqlBatch::Outcome::Done)
                return failText(insert.lastError());
        }
        // Older corrections of the site beyond the journal's depth are let go.
        if (auto r = site_.execRaw(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %2 WHERE Site = ? "
                                                  "ORDER BY JournalID DESC LIMIT -1 OFFSET %3)")
                                       .arg(quoteIdent(kUndoRowsTable), quoteIdent(kUndoJournalTable))
                                       .arg(kJournalDepth),
                                   {site});
            !r)
            return fail(r.error());
        // Headers beyond the depth go last, since the previous statement finds their rows through
        // them. With 21 records for a site, OFFSET 20 picks the oldest one, whose rows and header
        // both go.
        if (auto r = site_.execRaw(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %1 WHERE Site = ? "
                                                  "ORDER BY JournalID DESC LIMIT -1 OFFSET %2)")
                                       .arg(quoteIdent(kUndoJournalTable))
                                       .arg(kJournalDepth),
                                   {site});
            !r)
            return fail(r.error());
        return journal;
    }

private:
    Site& site_;
};

// --- one element ---------------------------------------------------------------

// N checked character by character, as the window refuses it.
Result<void> validate(CheckKind kind, const QString& from, const QString& to)
{
    // A tone value must keep the separator count: from "55-31", "33-21" passes but "33" fails with
    // kMsgToneCountDiffers, and only tone marks and '-' may appear.
    if (kind == CheckKind::Tone) {
        if (to.count(QLatin1Char('-')) != from.count(QLatin1Char('-')))
            return failText(kMsgToneCountDiffers);
        for (QChar c : to)
            if (!IsToneMark(c) && c != QLatin1Char('-'))
                return failText(kMsgToneHasOther);
        return {};
    }
    // Syllable kinds take one syllable only; the per-character checks then depend on the kind, and
    // Chinese characters are refused last for every kind, so a value breaking both rules gets the
    // kind's message.
    if ((kind == CheckKind::Syllable || kind == CheckKind::SyllableRow) && comm::CountSyllables(to) >= 2)
        return failText(kMsgSingleSyllableOnly);
    for (QChar c : to) {
        switch (kind) {
        case CheckKind::Initial:
            if (IsToneMark(c) || IsVowelLetter(c))
                return failText(kMsgInitialHasToneOrVowel);
            break;
        case CheckKind::Final:
            if (IsToneMark(c))
                return failText(kMsgFinalHasTone);
            break;
        case CheckKind::IniFn:
            if (IsToneMark(c))
                return failText(kMsgIniFnHasTone);
            break;
        default:
            break;
        }
    }
    // The window's checks run one after the other, each over the whole value.
    for (QChar c : to)
        if (isChineseCharacter(c))
            return failText(nonTranscriptionCharacterMessage(c));
    return {};
}

// The SQL condition that finds the element's rows (syllable table; word table
// for tone sequences) and its bound value.
std::pair<QString, QVariant> matchCondition(CheckKind kind, const QString& from)
{
    // Tones and syllables match with both kinds of blank removed from the stored column and the
    // typed value passed through elementKey(); initials, finals and initial-plus-final match the
    // column exactly.
    const QString keyed = QStringLiteral("replace(replace(%1, ' ', ''), '\u3000', '') = ?");
    switch (kind) {
    case CheckKind::Initial: return {QStringLiteral("ini = ?"), from};
    case CheckKind::Final: return {QStringLiteral("fn = ?"), from};
    case CheckKind::IniFn: return {QStringLiteral("inifn = ?"), from};
    case CheckKind::Tone: return {keyed.arg(QStringLiteral("ptList")), elementKey(from)};
    case CheckKind::Syllable:
    case CheckKind::SyllableRow: return {keyed.arg(QStringLiteral("syllable")), elementKey(from)};
    }
    return {};
}

struct Hits {
    QList<qint64> entries;                 // in list order, each once
    QHash<qint64, QSet<int>> syids;        // the matched syllables (empty for tone sequences)
    QList<SkippedEntry> notFound;
};

// Finds the entries and syllables the element occurs in. Tone sequences are searched in the word
// table's ptList, the rest in the syllable table's segmented rows (syid not NULL); the Ticked
// scope adds sel <> 0 on whichever table is searched. The %3 left in the SQL takes the per-target
// narrowing, or nothing.
Result<Hits> findHits(const Site& site, const CorrectionRequest& req)
{
    Hits hits;
    const bool tone = req.kind == CheckKind::Tone;
    auto [cond, value] = matchCondition(req.kind, req.from);
    QString where = QStringLiteral("WHERE ") + cond;
    if (!tone)
        where += QStringLiteral(" AND syid IS NOT NULL");
    if (req.scope == CorrectionScope::Ticked)
        where += QStringLiteral(" AND sel <> 0");
    const QString sql = tone ? QStringLiteral("SELECT ID, 0 FROM %1 %2 %3 ORDER BY rowid").arg(site.word(), where)
                             : QStringLiteral("SELECT ID, syid FROM %1 %2 %3 ORDER BY syid, ID, syRecNo").arg(site.sy(), where);
    // Appends an entry the first time one of its rows is seen and collects its matched syids (none
    // for tones); returns whether the query gave any row at all.
    auto add = [&](QSqlQuery& q) {
        bool any = false;
        while (q.next()) {
            any = true;
            const qint64 id = q.value(0).toLongLong();
            if (!hits.syids.contains(id))
                hits.entries.append(id);
            QSet<int>& s = hits.syids[id];
            if (!tone)
                s.insert(q.value(1).toInt());
        }
        return any;
    };
    // A Current scope, a single-row syllable correction or given targets search target by target;
    // a narrowed search without targets is refused.
    const bool narrowed = req.scope == CorrectionScope::Current || req.kind == CheckKind::SyllableRow
                          || !req.targets.isEmpty();
    if (!narrowed) {
        auto q = site.run(sql.arg(QString()), {value});
        if (!q)
            return fail(q.error());
        add(**q);
        return hits;
    }
    if (req.targets.isEmpty())
        return failText(kMsgNoSuchEntry);
    for (const CorrectionTarget& t : req.targets) {
        QString narrow = QStringLiteral("AND ID = ?");
        // A target whose syid is positive narrows a non-tone search to that one syllable; a target
        // giving no row is reported as not-found while the others still count.
        QVariantList values = {value, t.id};
        if (t.syid > 0 && !tone) {
            narrow += QStringLiteral(" AND +syid = ?");  // the ID index, not the syid one
            values << t.syid;
        }
        auto q = site.run(sql.arg(narrow), values);
        if (!q)
            return fail(q.error());
        if (!add(**q))
            hits.notFound.append({t.id, QStringLiteral("not-found")});
    }
    return hits;
}

// What a correction does to one entry.
struct EntryPlan {
    // before is the PH as read; ph and ptList are the entry's new ones.
    qint64 id = 0;
    WordRow word;
    QString before, ph, ptList;
    QList<SyllableRow> rows;      // the entry's rows after the change, syid 1…n
    QSet<int> changed;            // syids whose parts change
    QSet<int> untick;             // syids whose sel is cleared
    QHash<int, qint64> recNo;     // syid → syRecNo of the entry's rows
};

} // namespace

QString nonTranscriptionCharacterMessage(QChar c)
{
    return QStringLiteral(" 您要修改的记音中包含非记音字符 \"") + c + QStringLiteral("\" ，无法替换，请修改！");
}

QString cannotSplitMessage(CheckKind kind, const QString& value)
{
    // A single-row syllable correction is named as a syllable correction in the warning.
    const QString name = kind == CheckKind::SyllableRow ? checkKindName(CheckKind::Syllable) : checkKindName(kind);
    return QStringLiteral("警告：") + name + QStringLiteral("\" ") + value
           + QStringLiteral(" \"无法切分，请检查您的记音是否正确！");
}

QString wholeChangeDoneMessage(qint64 milliseconds)
{
    return QStringLiteral(" 修改完毕！（用时： ") + QString::number(double(milliseconds) / 1000.0)
           + QStringLiteral(" 秒）");
}

// Messages beginning with the warning prefix get the warning caption, all others the notice
// caption.
QString messageCaption(const std::string& message)
{
    return QString::fromStdString(message).startsWith(QStringLiteral("警告：")) ? QStringLiteral("警告错误")
                                                                             : QStringLiteral("提示");
}

// Moves the list selection back by the ticked rows processed, less one, and keeps it inside the
// list: remembered 5 with 2 processed gives 4, with none processed stays 5, and with 3 rows in the
// list either is clamped to 2; an empty list gives -1.
int listRowAfterModify(int remembered, int processedTicked, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    const int row = processedTicked > 0 ? remembered - processedTicked + 1 : remembered;
    return std::clamp(row, 0, rowCount - 1);
}

// Keeps the site name as given; each correction opens its own Site and so its own statement cache.
Correction::Correction(store::TDataModuleAllUse& db, QString site) : db_(db), site_(std::move(site)) {}

// Replaces one element in every matched entry. Nothing is written until every entry has been
// planned and checked; then word rows, changed syllable parts, the syllable rows' PH copies and
// the journal record are written in one transaction. A dry run returns the same counts and changes
// without opening it.
Result<CorrectionResult> Correction::modifyElement(const CorrectionRequest& req)
{
    const CheckKind kind = req.kind;
    const bool syllableKind = kind == CheckKind::Syllable || kind == CheckKind::SyllableRow;
    // Blanks around a syllable value are trimmed, since withTrailingBlanks puts back the separator
    // the old syllable had.
    const QString to = syllableKind ? comm::trimBlanks(req.to) : req.to;
    if (auto r = validate(kind, req.from, to); !r)
        return fail(r.error());

    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    CorrectionResult result;
    // Replacing a value by itself returns an empty result with no search and no journal record.
    if (to == req.from)
        return result;

    auto hits = findHits(site, req);
    if (!hits)
        return fail(hits.error());
    result.skipped = hits->notFound;

    // The new value split as the window splits it. A refusal names the value
    // typed: segmentation's no-final message names an entry's transcription,
    // which here is not the text at fault.
    QString newIniFn;
    QStringList tones;
    switch (kind) {
    // The split decides whether the value is accepted; for initial-plus-final and syllables it
    // also yields newIniFn, which the check after re-segmentation expects: ini "t" and fn "a"
    // would give "ta".
    case CheckKind::Final:
        if (auto f = SplitFinal(to); !f)
            return failText(cannotSplitMessage(kind, to));
        break;
    case CheckKind::IniFn:
    case CheckKind::Syllable:
    case CheckKind::SyllableRow: {
        auto s = SplitSyllable(to);
        if (!s)
            return failText(locateSyllable(to).found ? cannotSplitMessage(kind, to) : noFinalInSyllableMessage(to));
        newIniFn = s->ini + s->fn;
        break;
    }
    case CheckKind::Tone:
        // "55-31" gives ["55", "31"], one tone per syllable; validate() has already held the count
        // to that of the old value.
        tones = to.split(QLatin1Char('-'));
        break;
    default:
        break;
    }

    // The entries' rows, read once for all of them.
    auto words = site.wordRows(hits->entries);
    if (!words)
        return fail(words.error());
    auto storedByEntry = site.storedRows(hits->entries);
    if (!storedByEntry)
        return fail(storedByEntry.error());

    QList<EntryPlan> plans;
    for (qint64 id : hits->entries) {
        const auto w = words->constFind(id);
        // A syllable row whose ID has no word row is skipped as not-found.
        if (w == words->constEnd()) {
            result.skipped.append({id, QStringLiteral("not-found")});
            continue;
        }
        // With onlyRepresentative set, entries with YXNum at or above kRepresentativeLimit are
        // skipped and reported.
        if (req.onlyRepresentative && site.outsideRepresentative(*w)) {
            result.skipped.append({id, QStringLiteral("not-representative")});
            continue;
        }
        EntryPlan plan;
        plan.id = id;
        plan.word = *w;
        plan.before = plan.word.ph.toString();

        // The stored rows must be what the entry's PH cuts into.
        const QList<StoredRow> noRows;
        const QList<StoredRow>* stored = &noRows;
        if (const auto it = storedByEntry->constFind(id); it != storedByEntry->constEnd())
            stored = &*it;
        // The entry takes part only if its PH, cut by SegmentTranscription and by syllableSpans,
        // gives as many syllables as there are stored rows, and stored row i has syid i+1 and the
        // same syllable text; a tone sequence must also have one tone per syllable. Any other
        // entry is skipped as out-of-step while the rest go on.
        const TranscriptionSegmentation old = SegmentTranscription(plan.before);
        const QList<Span> spans = syllableSpans(plan.before);
        bool inStep = !old.rows.isEmpty() && old.rows.size() == stored->size() && spans.size() == old.rows.size();
        for (qsizetype i = 0; inStep && i < stored->size(); ++i) {
            const StoredRow& r = stored->at(i);
            inStep = !r.syid.isNull() && r.syid.toInt() == i + 1 && r.syllable == old.rows[i].syllable;
        }
        if (inStep && kind == CheckKind::Tone && old.rows.size() != tones.size())
            inStep = false;
        if (!inStep) {
            result.skipped.append({id, QStringLiteral("out-of-step")});
            continue;
        }
        // syid to record number, used to address the changed rows when writing.
        for (const StoredRow& r : *stored)
            plan.recNo.insert(r.syid.toInt(), r.syRecNo);

        // Only the changed syllables are replaced, from the last one back.
        const QSet<int> targets = kind == CheckKind::Tone ? QSet<int>() : hits->syids.value(id);
        QStringList newSyllables;
        QString ph = plan.before;
        // Going backwards keeps the spans valid: they were measured on the old PH, and replacing
        // syllable 2 before syllable 1 leaves syllable 1's offsets alone, while the other order
        // would shift syllable 2 by the length difference.
        for (qsizetype i = old.rows.size() - 1; i >= 0; --i) {
            const int syid = int(i) + 1;
            const SyllableRow& r = old.rows[i];
            const bool changes = kind == CheckKind::Tone || targets.contains(syid);
            if (!changes)
                continue;
            const SyllablePositions pos = locateSyllable(r.syllable);
            QString s;
            switch (kind) {
            // Each kind keeps the parts of the old syllable it does not touch: an initial keeps
            // the text from iniEnd on, a final keeps the initial and the text from p on,
            // initial-plus-final keeps the text from p on, a tone keeps the text before p and the
            // old tone's trailing blanks, and a syllable keeps only the old trailing blanks.
            case CheckKind::Initial: s = to + r.syllable.mid(pos.iniEnd); break;
            case CheckKind::Final: s = r.syllable.left(pos.iniEnd) + to + r.syllable.mid(pos.p); break;
            case CheckKind::IniFn: s = newIniFn + r.syllable.mid(pos.p); break;
            case CheckKind::Tone: s = r.syllable.left(pos.p) + withTrailingBlanks(tones[i], r.pt); break;
            case CheckKind::Syllable:
            case CheckKind::SyllableRow: s = withTrailingBlanks(to, r.syllable); break;
            }
            ph.replace(spans[i].begin, spans[i].end - spans[i].begin, s);
            plan.changed.insert(syid);
        }

        // Re-segmenting the new PH must give back every syllable as intended.
        const TranscriptionSegmentation now = SegmentTranscription(ph);
        bool back = now.rows.size() == old.rows.size();
        for (qsizetype i = 0; back && i < now.rows.size(); ++i) {
            const SyllableRow& n = now.rows[i];
            const SyllableRow& o = old.rows[i];
            if (!plan.changed.contains(int(i) + 1)) {
                back = n.syllable == o.syllable;
                continue;
            }
            back = n.hasVowel || !o.hasVowel;
            switch (kind) {
            case CheckKind::Initial: back = back && n.ini == to && n.fn == o.fn && n.pt == o.pt; break;
            case CheckKind::Final: back = back && n.ini == o.ini && n.fn == to && n.pt == o.pt; break;
            case CheckKind::IniFn: back = back && n.inifn == newIniFn && n.pt == o.pt; break;
            case CheckKind::Tone: back = back && n.inifn == o.inifn && elementKey(n.pt) == elementKey(tones[i]); break;
            case CheckKind::Syllable:
            case CheckKind::SyllableRow: back = back && elementKey(n.syllable) == elementKey(to); break;
            }
        }
        if (!back)
            return failText(cannotSplitMessage(kind, to));
        // Only changed rows are width-checked, as unchanged ones keep their stored parts; then the
        // entry's new PH and ptList.
        for (const SyllableRow& r : now.rows)
            if (plan.changed.contains(r.syid))
                if (auto x = checkRowWidths(r); !x)
                    return fail(x.error());
        if (auto x = checkEntryWidths(ph, now.ptList); !x)
            return fail(x.error());

        plan.ph = ph;
        plan.ptList = now.ptList;
        plan.rows = now.rows;
        // A tone correction unticks every syllable of the entry; other kinds untick the changed
        // syllables unless the scope is Current, which leaves sel as it was.
        if (kind == CheckKind::Tone) {
            for (const SyllableRow& r : now.rows)
                plan.untick.insert(r.syid);
        } else if (req.scope != CorrectionScope::Current) {
            plan.untick = plan.changed;
        }
        plans.append(plan);
    }

    // Counts come from the plans, so skipped entries are not counted.
    for (const EntryPlan& p : plans) {
        result.changed.append({p.id, p.before, p.ph, p.ptList, int(p.changed.size())});
        ++result.entries;
        result.rows += int(p.changed.size());
    }
    if (req.dryRun || plans.isEmpty())
        return result;

    // Every failure from here returns before tx.commit(), so the correction's writes only stand
    // together with its journal record.
    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    Journal journal(site);
    if (auto r = journal.ensureTables(); !r)
        return fail(r.error());
    // The counter is read before any write and stored with the record.
    auto seq = journal.sequence();
    if (!seq)
        return fail(seq.error());
    QList<EntryKey> keys;
    for (const EntryPlan& p : plans)
        keys.append({p.id, p.word.rowid});
    // The before images must be taken ahead of the first UPDATE below.
    auto images = journal.before(keys);
    if (!images)
        return fail(images.error());

    QList<qint64> changedRecNos;
    for (const EntryPlan& p : plans)
        for (int syid : p.changed)
            changedRecNos.append(p.recNo.value(syid));
    // The changed rows' parts as stored, to find which columns really differ.
    auto storedParts = site.storedParts(changedRecNos);
    if (!storedParts)
        return fail(storedParts.error());

    // Three statements for all entries, each reading its rows from one bound
    // JSON array: a statement per entry and row cost more than the writing.
    QByteArray wordValues = "[", phs = "[";
    QMap<quint32, QByteArray> parts;   // changed parts (bit i: column i) → their rows
    for (const EntryPlan& p : plans) {
        const QString ptList = p.ptList;
        for (QByteArray* out : {&wordValues, &phs}) {
            if (out->size() > 1)
                *out += ',';
            *out += '[';
            *out += QByteArray::number(out == &wordValues ? p.word.rowid : p.id);
            *out += ',';
            appendJsonString(*out, p.ph);
            *out += ',';
            if (ptList.isNull())
                *out += "null";
            else
                appendJsonString(*out, ptList);
            *out += ']';
        }
        // Only the parts that differ from the stored ones are written: an
        // index over a column set to the value it had is rewritten all the same.
        for (const SyllableRow& r : p.rows) {
            if (!p.changed.contains(r.syid))
                continue;
            const QVariantList values = partValues(r);
            const auto old = storedParts->constFind(p.recNo.value(r.syid));
            quint32 mask = 0;
            // A row missing from storedParts gets all fourteen bits. For a row where only ini and
            // inifn differ, bits 1 and 13 give mask 0x2002, and every row with that mask shares
            // one array.
            for (int i = 0; i < 14; ++i)
                if (old == storedParts->constEnd() || cellOf(values[i]) != (*old)[i])
                    mask |= 1u << i;
            // Each element is [syRecNo, the changed parts in column order, untick flag]: for mask
            // 0x2002 that is syRecNo, the new ini, the new inifn, then 1 to untick or 0 to leave
            // sel.
            QByteArray& out = parts[mask];
            out += out.isEmpty() ? "[[" : ",[";
            out += QByteArray::number(p.recNo.value(r.syid));
            for (int i = 0; i < 14; ++i) {
                if (!(mask & (1u << i)))
                    continue;
                out += ',';
                appendImageValue(out, values[i]);
            }
            out += p.untick.contains(r.syid) ? ",1]" : ",0]";
        }
    }
    wordValues += ']';
    phs += ']';
    // Every planned entry's word row gets the new PH and ptList and has sel cleared, whatever the
    // scope; ->> turns JSON null into NULL.
    if (auto r = site.execRaw(QStringLiteral("UPDATE %1 SET PH = j.value ->> 1, ptList = j.value ->> 2, sel = 0 "
                                          "FROM json_each(?) AS j WHERE %1.rowid = j.value ->> 0")
                               .arg(site.word()),
                           {QString::fromUtf8(wordValues)});
        !r)
        return fail(r.error());
    // The syllable rows by record number, one statement per set of changed
    // parts (an untick leaves a NULL mark alone).
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        // Positions follow the element's layout: 0 is syRecNo, the set parts take 1 onward in
        // column order and at ends as the untick flag. For mask 0x2002 the SET reads ini from 1
        // and inifn from 2 and the flag sits at 3; a mask of 0 updates only sel.
        QString set;
        int at = 1;
        for (int i = 0; i < 14; ++i)
            if (it.key() & (1u << i))
                set += QStringLiteral("%1 = j.value ->> %2, ").arg(kPartColumns[i]).arg(at++);
        it.value() += ']';
        if (auto r = site.execRaw(QStringLiteral("UPDATE %1 SET %2sel = CASE WHEN j.value ->> %3 AND sel <> 0 THEN 0 ELSE sel END "
                                                 "FROM json_each(?) AS j WHERE %1.syRecNo = j.value ->> 0")
                                      .arg(site.sy(), set)
                                      .arg(at),
                                  {QString::fromUtf8(it.value())});
            !r)
            return fail(r.error());
    }
    // Every syllable row of an entry carries the entry's PH and ptList, so unchanged syllables are
    // updated too.
    if (auto r = site.execRaw(QStringLiteral("UPDATE %1 SET ph = j.value ->> 1, ptList = j.value ->> 2 "
                                          "FROM json_each(?) AS j WHERE %1.ID = j.value ->> 0")
                               .arg(site.sy()),
                           {QString::fromUtf8(phs)});
        !r)
        return fail(r.error());
    // Written after all changes, so its after images and digests see them.
    auto journalId = journal.write(site_, kindKey(kind), req.from, to, result.entries, result.rows, *seq, keys, *images);
    if (!journalId)
        return fail(journalId.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    result.undo = *journalId;
    return result;
}

// Replaces one entry's whole transcription. Every syllable is split and width-checked before
// writing; then the entry's rows are reused by syid, new rows inserted, surplus rows deleted, PH
// and ptList copied to both tables and the journal written, all in one transaction.
Result<WholeChangeResult> Correction::modifyWhole(qint64 id, const QString& text, bool dryRun)
{
    QElapsedTimer clock;
    clock.start();
    const QString wt = comm::trimBlanks(text);
    for (QChar c : wt)
        if (isChineseCharacter(c))
            return failText(nonTranscriptionCharacterMessage(c));

    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    auto words = site.wordRows({id});
    if (!words)
        return fail(words.error());
    // kMsgNoSuchEntry when the ID has no word row.
    if (!words->contains(id))
        return failText(kMsgNoSuchEntry);
    const WordRow word = words->value(id);

    // Every syllable is split before anything is written.
    QList<SyllableRow> rows;
    QString ptList;
    // A blank transcription keeps one unsplit row with syid 1, whose parts become NULL, and a null
    // ptList that is written as NULL.
    if (comm::IsBlankText(wt)) {
        SyllableRow blank;
        blank.syid = 1;
        blank.split = false;
        rows.append(blank);
    } else {
        TranscriptionSegmentation seg = SegmentTranscription(wt);
        for (const SyllableRow& r : seg.rows) {
            // A syllable without a vowel refuses the change, naming that syllable.
            if (!r.hasVowel)
                return failText(noFinalInSyllableMessage(r.syllable));
            if (auto x = checkRowWidths(r); !x)
                return fail(x.error());
        }
        rows = seg.rows;
        ptList = seg.ptList;
    }
    if (auto x = checkEntryWidths(wt, ptList); !x)
        return fail(x.error());

    auto storedByEntry = site.storedRows({id});
    if (!storedByEntry)
        return fail(storedByEntry.error());
    const QList<StoredRow> stored = storedByEntry->value(id);
    // Row k is the first stored row with syid k; every other row goes.
    QHash<int, qint64> reuse;
    QList<qint64> remove;
    for (const StoredRow& r : stored) {
        const int syid = r.syid.isNull() ? 0 : r.syid.toInt();
        if (syid >= 1 && syid <= rows.size() && !reuse.contains(syid))
            reuse.insert(syid, r.syRecNo);
        else
            remove.append(r.syRecNo);
    }

    WholeChangeResult result;
    result.id = id;
    result.before = word.ph.toString();
    result.ph = wt;
    result.ptList = ptList;
    result.updated = int(reuse.size());
    result.added = int(rows.size() - reuse.size());
    result.removed = int(remove.size());
    // A dry run still reports the time taken and the message.
    if (dryRun) {
        result.ms = clock.elapsed();
        result.message = wholeChangeDoneMessage(result.ms);
        return result;
    }

    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    Journal journal(site);
    if (auto r = journal.ensureTables(); !r)
        return fail(r.error());
    auto seq = journal.sequence();
    if (!seq)
        return fail(seq.error());
    const QList<EntryKey> keys = {{id, word.rowid}};
    auto images = journal.before(keys);
    if (!images)
        return fail(images.error());

    // Twenty-eight columns: eighteen named here, the six middle-Chinese ones and four more; one
    // mark per comma plus one, in the order the values below are appended.
    QString insertCols = QStringLiteral("ID, syid, syllable, ini, fn, MainGlideA, GlideBefore, MainVowel, GlideAfter, "
                                        "tailVowel, PreIni, BasicIni, PostIni, TailGlideB, pt, inifn, phrase, Notes");
    for (const char* m : kMiddleChinese)
        insertCols += QStringLiteral(", ") + QLatin1String(m);
    insertCols += QStringLiteral(", IsConfirm, sel, ph, ptList");
    QStringList marks;
    for (qsizetype i = 0, n = insertCols.count(QLatin1Char(',')) + 1; i < n; ++i)
        marks << QStringLiteral("?");
    // A reused row keeps its record number and gets only its parts rewritten; a new row copies the
    // word row's phrase, notes and middle-Chinese values and starts with IsConfirm and sel at 0.
    for (const SyllableRow& r : rows) {
        if (reuse.contains(r.syid)) {
            QVariantList values = partValues(r);
            values << reuse.value(r.syid);
            if (auto x = site.exec(QStringLiteral("UPDATE %1 SET %2 WHERE syRecNo = ?").arg(site.sy(), setPartsSql()), values);
                !x)
                return fail(x.error());
            continue;
        }
        QVariantList values = {id, r.syid};
        values += partValues(r);
        values << word.phrase << word.notes;
        for (const QVariant& m : word.middleChinese)
            values << m;
        values << 0 << 0 << wt << textOrNull(ptList);
        if (auto x = site.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(site.sy(), insertCols, marks.join(QStringLiteral(", "))),
                              values);
            !x)
            return fail(x.error());
    }
    // Rows not reused are deleted by record number.
    for (qint64 recNo : remove)
        if (auto x = site.exec(QStringLiteral("DELETE FROM %1 WHERE syRecNo = ?").arg(site.sy()), {recNo}); !x)
            return fail(x.error());
    // The transcription and ptList are copied onto every syllable row of the entry, the new ones
    // included.
    if (auto x = site.exec(QStringLiteral("UPDATE %1 SET ph = ?, ptList = ? WHERE ID = ?").arg(site.sy()),
                          {wt, textOrNull(ptList), id});
        !x)
        return fail(x.error());
    if (auto x = site.exec(QStringLiteral("UPDATE %1 SET PH = ?, ptList = ? WHERE rowid = ?").arg(site.word()),
                          {wt, textOrNull(ptList), word.rowid});
        !x)
        return fail(x.error());
    // Recorded as one entry whose row count is the new syllable count.
    auto journalId = journal.write(site_, QStringLiteral("whole"), result.before, wt, 1, int(rows.size()), *seq, keys,
                                   *images);
    if (!journalId)
        return fail(journalId.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    result.undo = *journalId;
    result.ms = clock.elapsed();
    result.message = wholeChangeDoneMessage(result.ms);
    return result;
}

// Reverses the site's newest journal record. It refuses when any logged entry has changed since,
// judged by the word image and the after digest (or the full after image in the earlier form);
// otherwise it restores word rows, deletes rows the correction added, restores changed values of
// rows that stood, reinserts removed rows, puts the AUTOINCREMENT counter back and deletes the
// record, all in one transaction.
Result<UndoResult> Correction::undoLast()
{
    Site site(db_, site_);
    if (auto r = site.ready(); !r)
        return fail(r.error());
    if (!db_.tablePresent(kUndoJournalTable) || !db_.tablePresent(kUndoRowsTable))
        return failText(kMsgNothingToUndo);
    // Without the SyColumns column the query reads NULL in its place, which marks the earlier
    // image form.
    const QString columnsField = db_.fieldPresent(kUndoJournalTable, QStringLiteral("SyColumns"))
                                     ? QStringLiteral("SyColumns")
                                     : QStringLiteral("NULL");
    auto last = db_.query(QStringLiteral("SELECT JournalID, Kind, FromText, ToText, Entries, Rows, SySeq, %2 FROM %1 "
                                         "WHERE Site = ? ORDER BY JournalID DESC LIMIT 1")
                              .arg(quoteIdent(kUndoJournalTable), columnsField),
                          {site_});
    if (!last)
        return fail(last.error());
    if (!last->next())
        return failText(kMsgNothingToUndo);
    UndoResult result;
    result.undone = last->value(0).toLongLong();
    result.kind = last->value(1).toString();
    result.from = last->value(2).toString();
    result.to = last->value(3).toString();
    result.entries = last->value(4).toInt();
    result.rows = last->value(5).toInt();
    const QVariant seq = last->value(6);
    // Journals of earlier builds have no column list: their images are objects.
    const bool earlierForm = last->value(7).isNull();
    QList<QByteArray> columns;
    // A column list that does not parse refuses the undo before the transaction opens.
    if (!earlierForm && !CellReader(last->value(7).toString().toUtf8()).names(columns))
        return failText(QStringLiteral("无法撤销：撤销记录已损坏。"));
    // Finishing the header query releases it before the transaction begins.
    last->finish();

    store::Transaction tx(db_.database());
    if (!tx.started())
        return failText(tx.error());
    struct Logged {
        EntryKey key;
        QString wordAfter;
        QByteArray syBefore, syAfter;
    };
    QList<Logged> logged;
    QList<EntryKey> keys;
    {
        store::SqlRows q(db_.database());
        if (auto r = q.run(QStringLiteral("SELECT EntryID, WordRowid, WordAfter, SyBefore, SyAfter FROM %1 "
                                          "WHERE JournalID = ? ORDER BY rowid")
                               .arg(quoteIdent(kUndoRowsTable)),
                           {result.undone});
            !r)
            return fail(r.error());
        while (q.next()) {
            // Logged rows are read in the order they were written, which is the keys' order.
            logged.append({{q.integer(0), q.integer(1)}, q.text(2), q.utf8(3).toByteArray(), q.utf8(4).toByteArray()});
            keys.append(logged.back().key);
        }
        if (!q.lastError().isEmpty())
            return failText(q.lastError());
    }

    // An entry changed since (by hand, a later edit or a new segmentation)
    // would lose that change: the undo is refused.
    auto words = site.wordImages(keys);
    if (!words)
        return fail(words.error());
    auto now = site.syRows(keys);
    if (!now)
        return fail(now.error());
    // The rows of an image of an earlier build, as (column, value) rows.
    auto readEarlier = [](const QByteArray& text, QList<std::pair<QList<QByteArray>, CellRow>>& out) {
        if (CellReader(text).objects(out))
            return true;
        // Any other form of the same JSON.
        out.clear();
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        if (!doc.isArray())
            return false;
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            QList<QByteArray> names;
            CellRow cells;
            for (auto it = o.begin(); it != o.end(); ++it) {
                const QJsonValue j = it.value();
                names.append(it.key().toUtf8());
                cells.append(cellOf(j.isObject()   ? QVariant(j.toObject().value(QStringLiteral("r")).toDouble())
                                    : j.isDouble() ? QVariant(qint64(j.toInteger()))
                                    : j.isString() ? QVariant(j.toString())
                                                   : QVariant()));
            }
            out.append({names, cells});
        }
        return true;
    };
    // The rows of an entry as they stand, as (column, value) rows ordered by column.
    auto byName = [&now](const QList<CellRow>& rows) {
        QList<QList<std::pair<QByteArray, Cell>>> out;
        for (const CellRow& r : rows) {
            QList<std::pair<QByteArray, Cell>> named;
            for (qsizetype i = 0; i < r.size(); ++i)
                named.append({now->columns[i], r[i]});
            std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            out.append(named);
        }
        return out;
    };
    for (const Logged& l : logged) {
        const QList<CellRow> rows = now->byEntry.value(l.key.id);
        // A missing word row reads as "{}", which matches the record of an entry that had none.
        bool same = sameImage(words->value(l.key.rowid, QStringLiteral("{}")), l.wordAfter);
        if (same && !earlierForm) {
            // The current form needs the syllable table to have exactly the recorded column list
            // and the rows now to digest to the recorded after digest, so a column added since
            // refuses the undo.
            same = now->columns == columns && imageDigest(rowsImage(rows)) == l.syAfter;
        } else if (same) {
            // Earlier records hold the full after image as objects; both sides are compared with
            // columns sorted by name, row by row in the order each holds them.
            QList<std::pair<QList<QByteArray>, CellRow>> after;
            same = readEarlier(l.syAfter, after);
            QList<QList<std::pair<QByteArray, Cell>>> afterRows;
            for (const auto& [names, cells] : after) {
                QList<std::pair<QByteArray, Cell>> named;
                for (qsizetype i = 0; i < names.size(); ++i)
                    named.append({names[i], cells[i]});
                std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                afterRows.append(named);
            }
            same = same && afterRows == byName(rows);
        }
        if (!same)
            return failText(QStringLiteral("无法撤销：词条 %1 在这次修改之后又有改动。").arg(l.key.id));
    }

    // The word rows go back in one statement, read by SQLite's JSON functions
    // straight from the journal.
    const QString rowsTable = quoteIdent(kUndoRowsTable);
    // Entries whose before image is "{}", which had no word row, are left alone; imageValue()
    // reads each restored value out of WordBefore, a real from its {"r":x} form.
    if (auto r = site.execRaw(QStringLiteral("UPDATE %1 SET PH = %3, ptList = %4, sel = %5 FROM %2 AS u "
                                             "WHERE u.JournalID = ? AND %1.rowid = u.WordRowid AND u.WordBefore <> '{}'")
                                  .arg(site.word(), rowsTable,
                                       imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("PH")),
                                       imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("ptList")),
                                       imageValue(QStringLiteral("u.WordBefore"), QStringLiteral("sel"))),
                              {result.undone});
        !r)
        return fail(r.error());

    // The syllable rows: each row that stands now and stood before gets back
    // the values that differ (its other columns and their indexes are left
    // alone), rows the correction added go, rows it removed come back.
    QHash<QString, std::shared_ptr<store::SqlBatch>> statements;
    // Prepared batches cached by SQL text, so rows with the same changed columns reuse one
    // statement.
    auto statement = [&](const QString& sql) -> Result<store::SqlBatch*> {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            auto b = std::make_shared<store::SqlBatch>(db_.database());
            if (auto r = b->prepare(sql); !r)
                return fail(r.error());
            it = statements.insert(sql, b);
        }
        return it->get();
    };
    auto bindCell = [](store::SqlBatch& b, int pos, const Cell& c) {
        switch (c.type) {
        case CellType::Null: b.bindNull(pos); break;
        case CellType::Integer: b.bindInt(pos, c.integer); break;
        case CellType::Real: b.bindReal(pos, c.real); break;
        case CellType::Text: b.bindUtf8(pos, QByteArrayView(c.text.data(), qsizetype(c.text.size()))); break;
        }
    };
    auto runStatement = [](store::SqlBatch& b) -> Result<void> {
        if (b.run() != store::SqlBatch::Outcome::Done)
            return failText(b.lastError());
        return {};
    };
    // The column holding record numbers in the rows read now, to pair them with the rows of the
    // before image.
    const qsizetype nowRecNo = now->columns.indexOf(QByteArrayLiteral("syRecNo"));
    QList<QByteArray> mappedNames;
    QList<qsizetype> mapped;
    if (nowRecNo < 0)
        return failText(QStringLiteral("无法撤销：撤销记录已损坏。"));
    for (const Logged& l : logged) {
        QList<std::pair<QList<QByteArray>, CellRow>> before;
        if (earlierForm) {
            if (!readEarlier(l.syBefore, before))
                return failText(QStringLiteral("无法撤销：撤销记录已损坏。"));
        } else {
            QList<CellRow> rows;
            if (!CellReader(l.syBefore).rows(rows))
                return failText(QStringLiteral("无法撤销：撤销记录已损坏。"));
            for (CellRow& r : rows) {
                if (r.size() != columns.size())
                    return failText(QStringLiteral("无法撤销：撤销记录已损坏。"));
                before.append({columns, std::move(r)});
            }
        }
        // standing maps record numbers now to their rows and kept holds those of the before image;
        // a standing row not in kept was added by the correction and is deleted below.
        QHash<qint64, const CellRow*> standing;
        const auto nowIt = now->byEntry.constFind(l.key.id);
        if (nowIt != now->byEntry.constEnd())
            for (const CellRow& r : *nowIt)
                standing.insert(r[nowRecNo].integer, &r);
        QSet<qint64> kept;
        for (const auto& [names, cells] : before) {
            const qsizetype recNoAt = names.indexOf(QByteArrayLiteral("syRecNo"));
            if (recNoAt >= 0 && cells[recNoAt].type == CellType::Integer)
                kept.insert(cells[recNoAt].integer);
        }
        for (auto it = standing.constBegin(); it != standing.constEnd(); ++it) {
            if (kept.contains(it.key()))
                continue;
            auto del = statement(QStringLiteral("DELETE FROM %1 WHERE syRecNo = ?").arg(site.sy()));
            if (!del)
                return fail(del.error());
            (*del)->bindInt(0, it.key());
            if (auto r = runStatement(**del); !r)
                return fail(r.error());
        }
        // A before row that still stands is updated in just the columns whose values differ; one
        // that no longer stands is inserted with every column of the image, syRecNo included, so
        // it returns under its old record number.
        for (const auto& [names, cells] : before) {
            const qsizetype recNoAt = names.indexOf(QByteArrayLiteral("syRecNo"));
            const CellRow* current = recNoAt >= 0 && cells[recNoAt].type == CellType::Integer
                                         ? standing.value(cells[recNoAt].integer)
                                         : nullptr;
            // Positions are remapped only when the column list changes; in the current form every
            // row shares one list, so this runs once.
            if (names != mappedNames) {
                // Where each column of the image stands in the rows read now.
                mappedNames = names;
                mapped.clear();
                for (const QByteArray& n : names)
                    mapped.append(now->columns.indexOf(n));
            }
            QStringList set;
            QList<qsizetype> changed;
            for (qsizetype i = 0; i < names.size(); ++i) {
                // A column absent from the table now (mapped -1) is always written, as is one
                // whose value differs.
                if (current && mapped[i] >= 0 && (*current)[mapped[i]] == cells[i])
                    continue;
                set << quoteIdent(QString::fromUtf8(names[i]));
                changed << i;
            }
            // A standing row whose values all agree needs no statement.
            if (current && changed.isEmpty())
                continue;
            QString sql;
            if (current) {
                // For changed columns ini and inifn the SET becomes each quoted name followed by =
                // ?, and syRecNo is bound after them.
                sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE syRecNo = ?")
                          .arg(site.sy(), set.join(QStringLiteral(" = ?, ")));
            } else {
                QStringList marks;
                for (qsizetype i = 0; i < set.size(); ++i)
                    marks << QStringLiteral("?");
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(site.sy(), set.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            auto b = statement(sql);
            if (!b)
                return fail(b.error());
            int pos = 0;
            for (qsizetype i : changed)
                bindCell(**b, pos++, cells[i]);
            if (current)
                (*b)->bindInt(pos, cells[recNoAt].integer);
            if (auto r = runStatement(**b); !r)
                return fail(r.error());
        }
    }
    // The batches are released before the sequence update and the commit.
    statements.clear();
    // Rows added by the correction had advanced the record numbers.
    if (!seq.isNull())
        if (auto r = site.execRaw(QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ?"), {seq, site.syName()}); !r)
            return fail(r.error());
    // Deleting the record makes the one before it the next to undo.
    if (auto r = site.execRaw(QStringLiteral("DELETE FROM %1 WHERE JournalID = ?").arg(rowsTable), {result.undone}); !r)
        return fail(r.error());
    if (auto r = site.execRaw(QStringLiteral("DELETE FROM %1 WHERE JournalID = ?").arg(quoteIdent(kUndoJournalTable)),
                              {result.undone});
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return result;
}

// Drops every record of the site: rows first, since they are found through the journal table's
// Site column, then the headers, in one transaction; without a journal table there is nothing to
// do.
Result<void> clearUndoJournal(store::TDataModuleAllUse& db, const QString& site)
{
    if (!db.tablePresent(kUndoJournalTable))
        return {};
    store::Transaction tx(db.database());
    if (!tx.started())
        return failText(tx.error());
    if (db.tablePresent(kUndoRowsTable))
        if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE JournalID IN (SELECT JournalID FROM %2 WHERE Site = ?)")
                                 .arg(quoteIdent(kUndoRowsTable), quoteIdent(kUndoJournalTable)),
                             {site});
            !r)
            return r;
    if (auto r = db.exec(QStringLiteral("DELETE FROM %1 WHERE Site = ?").arg(quoteIdent(kUndoJournalTable)), {site}); !r)
        return r;
    return tx.commit();
}

// Moves the site's records to its new name, so undoLast under that name still finds them.
Result<void> renameUndoJournal(store::TDataModuleAllUse& db, const QString& from, const QString& to)
{
    if (!db.tablePresent(kUndoJournalTable))
        return {};
    return db.exec(QStringLiteral("UPDATE %1 SET Site = ? WHERE Site = ?").arg(quoteIdent(kUndoJournalTable)), {to, from});
}

} // namespace lirra::phonology
