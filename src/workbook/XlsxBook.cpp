// Excel 2007+ workbooks (.xlsx): a zip of XML parts, read with minizip and
// QXmlStreamReader. Only what a word list needs is read:
//
//   _rels/.rels                  -> where the workbook part is
//   xl/workbook.xml              -> sheet names in order, their relationship ids, date system
//   xl/_rels/workbook.xml.rels   -> which part each sheet, the shared strings and the styles are
//   xl/sharedStrings.xml         -> the text of "s" cells (rich text runs joined, phonetic runs left out)
//   xl/styles.xml                -> which cell styles show numbers as dates
//   xl/worksheets/sheetN.xml     -> the cells, placed by their A1 references
//
// Every part is unpacked in memory up to Limits::maxPartBytes, whatever size the
// zip declares, so a zip bomb is refused rather than followed.

#include "workbook/BookInternals.h"

#include <unzip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>

namespace lirra::workbook::detail {

namespace {

enum class ReadStatus { Ok, Missing, TooLarge, Corrupt };

class Zip {
public:
    explicit Zip(const QString& path) : f_(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (f_)
            unzClose(f_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;

    bool isOpen() const { return f_ != nullptr; }

    ReadStatus read(const QString& name, qint64 cap, QByteArray* out)
    {
        out->clear();
        // Part names are case-insensitive in an Office package (2 = ignore case).
        if (unzLocateFile(f_, name.toUtf8().constData(), 2) != UNZ_OK)
            return ReadStatus::Missing;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(f_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return ReadStatus::Corrupt;
        if (static_cast<qint64>(info.uncompressed_size) > cap)
            return ReadStatus::TooLarge;
        if (unzOpenCurrentFile(f_) != UNZ_OK)
            return ReadStatus::Corrupt;
        out->reserve(static_cast<qsizetype>(info.uncompressed_size));
        char buffer[1 << 16];
        ReadStatus status = ReadStatus::Ok;
        for (;;) {
            const int n = unzReadCurrentFile(f_, buffer, sizeof buffer);
            if (n < 0) {
                status = ReadStatus::Corrupt;
                break;
            }
            if (n == 0)
                break;
            // minizip stops at the declared size; this guards the cap should it not.
            if (out->size() + n > cap) {
                status = ReadStatus::TooLarge;
                break;
            }
            out->append(buffer, n);
        }
        // Closing checks the CRC of a part read to its end.
        if (unzCloseCurrentFile(f_) != UNZ_OK && status == ReadStatus::Ok)
            status = ReadStatus::Corrupt;
        if (status != ReadStatus::Ok)
            out->clear();
        return status;
    }

private:
    unzFile f_;
};

struct Relationship {
    QString target;  // part name inside the zip, no leading "/"
    QString type;
};

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

QString resolveTarget(const QString& baseFolder, const QString& target)
{
    const QString t = QUrl::fromPercentEncoding(target.toUtf8());
    if (t.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(t.mid(1));
    return QDir::cleanPath(baseFolder.isEmpty() ? t : baseFolder + QLatin1Char('/') + t);
}

QString relsPartOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + name
           + QStringLiteral(".rels");
}

// Relationship ids to targets; the targets are resolved against the folder of
// the part the relationships belong to.
bool parseRelationships(const QByteArray& data, const QString& sourcePart, QHash<QString, Relationship>* out)
{
    QXmlStreamReader x(data);
    const QString base = folderOf(sourcePart);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship")
            continue;
        const auto a = x.attributes();
        if (a.value(QStringLiteral("TargetMode")) == u"External")
            continue;
        out->insert(a.value(QStringLiteral("Id")).toString(),
                    {resolveTarget(base, a.value(QStringLiteral("Target")).toString()),
                     a.value(QStringLiteral("Type")).toString()});
    }
    return !x.hasError();
}

// The value of an attribute in any namespace by its local name: r:id is in a
// different namespace in the transitional and the strict dialects.
QString attributeByLocalName(const QXmlStreamAttributes& attributes, QStringView localName,
                             bool namespaced)
{
    for (const auto& a : attributes)
        if (a.name() == localName && a.namespaceUri().isEmpty() != namespaced)
            return a.value().toString();
    return {};
}

// Cell text may carry characters XML cannot hold escaped as _xHHHH_.
QString decodeEscapes(QString s)
{
    if (!s.contains(QStringLiteral("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x')
            && s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = s.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(s[i]);
    }
    return out;
}

// The text of an <si> or <is> element: its <t>, or its runs' <t> joined; the
// phonetic guide (<rPh>) is not part of the text.
QString readRichText(QXmlStreamReader& x)
{
    QString text;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::EndElement && (x.name() == u"si" || x.name() == u"is"))
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"rPh")
            x.skipCurrentElement();
        else if (x.name() == u"t")
            text += x.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return decodeEscapes(std::move(text));
}

bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
           || (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quoted text, escapes and
// bracketed colours or conditions, it has a date or time letter.
bool isDateFormatCode(const QString& code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (inside == u"h" || inside == u"hh" || inside == u"m" || inside == u"mm" || inside == u"s"
                || inside == u"ss")
                return true;  // elapsed time
            i = close < 0 ? code.size() : close;
        } else if (QStringLiteral("yYmMdDhHsS").contains(c)) {
            return true;
        }
    }
    return false;
}

// For each cell style (the s attribute of a cell), whether it shows a date.
bool parseDateStyles(const QByteArray& data, QList<bool>* out)
{
    QXmlStreamReader x(data);
    QHash<int, QString> codes;
    bool inCellXfs = false;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::EndElement && x.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto a = x.attributes();
        if (x.name() == u"numFmt") {
            codes.insert(a.value(QStringLiteral("numFmtId")).toInt(), a.value(QStringLiteral("formatCode")).toString());
        } else if (x.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && x.name() == u"xf") {
            const int id = a.value(QStringLiteral("numFmtId")).toInt();
            const auto code = codes.constFind(id);
            out->append(code == codes.constEnd() ? isBuiltInDateFormat(id) : isDateFormatCode(*code));
            x.skipCurrentElement();
        }
    }
    return !x.hasError();
}

// "BC12" -> column 54 (0-based) and row 11 (0-based); false when malformed.
// Out-of-range references parse, so that the caller can call them too large.
bool parseCellReference(QStringView ref, int* column, int* row)
{
    qsizetype i = 0;
    qint64 c = 0, r = 0;
    while (i < ref.size() && i < 4) {
        const char16_t ch = ref[i].unicode();
        if (ch >= u'A' && ch <= u'Z')
            c = c * 26 + (ch - u'A' + 1);
        else if (ch >= u'a' && ch <= u'z')
            c = c * 26 + (ch - u'a' + 1);
        else
            break;
        ++i;
    }
    const qsizetype digits = ref.size() - i;
    if (c == 0 || digits == 0 || digits > 8)
        return false;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref[i].unicode();
        if (ch < u'0' || ch > u'9')
            return false;
        r = r * 10 + (ch - u'0');
    }
    if (r == 0)
        return false;
    *column = static_cast<int>(c - 1);
    *row = static_cast<int>(r - 1);
    return true;
}

class XlsxBook final : public Book {
public:
    Workbook::Format format() const override { return Workbook::Format::Xlsx; }
    QStringList sheetNames() const override { return names; }

    Result<Grid> readSheet(int index) const override
    {
        const QString& name = names[index];
        Zip zip(path);
        QByteArray data;
        const ReadStatus status = zip.isOpen() ? zip.read(parts[index], limits.maxPartBytes, &data)
                                               : ReadStatus::Corrupt;
        if (status == ReadStatus::TooLarge)
            return fail(msg::partTooLarge(file, limits.maxPartBytes));
        if (status != ReadStatus::Ok)
            return fail(msg::corruptSheet(file, name));
        return parseSheet(data, name);
    }

    Result<Grid> parseSheet(const QByteArray& data, const QString& name) const
    {
        QXmlStreamReader x(data);
        Grid grid(limits.maxCells);
        int rowIndex = -1;  // 0-based row being read
        int nextColumn = 0;
        bool inSheetData = false;
        auto corrupt = [&] { return fail(msg::corruptSheet(file, name)); };
        auto tooLarge = [&] { return fail(msg::tooLarge(name, limits.maxCells)); };

        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (token == QXmlStreamReader::EndElement && x.name() == u"sheetData")
                inSheetData = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == u"sheetData") {
                inSheetData = true;
                continue;
            }
            if (!inSheetData)
                continue;
            if (x.name() == u"row") {
                const auto r = x.attributes().value(QStringLiteral("r"));
                if (r.isEmpty()) {
                    ++rowIndex;
                } else {
                    bool ok = false;
                    const qint64 n = r.toLongLong(&ok);
                    if (!ok || n < 1)
                        return corrupt();
                    if (n > kMaxSheetRows)
                        return tooLarge();
                    rowIndex = static_cast<int>(n - 1);
                }
                nextColumn = 0;
                continue;
            }
            if (x.name() != u"c")
                continue;

            const auto a = x.attributes();
            int column = nextColumn;
            int row = std::max(rowIndex, 0);
            const auto ref = a.value(QStringLiteral("r"));
            if (!ref.isEmpty() && !parseCellReference(ref, &column, &row))
                return corrupt();
            if (row >= kMaxSheetRows || column >= kMaxSheetColumns)
                return tooLarge();
            nextColumn = column + 1;
            const QString type = a.value(QStringLiteral("t")).toString();
            const int style = a.value(QStringLiteral("s")).toInt();

            QString value;
            QString inlineText;
            while (!x.atEnd()) {
                const auto t = x.readNext();
                if (t == QXmlStreamReader::EndElement && x.name() == u"c")
                    break;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == u"v")
                    value = x.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (x.name() == u"is")
                    inlineText = readRichText(x);
                else
                    x.skipCurrentElement();  // formulas and extensions
            }
            if (x.hasError())
                return corrupt();

            QString text;
            if (type == u"s" && !value.isEmpty()) {
                bool ok = false;
                const int i = value.toInt(&ok);
                if (!ok || i < 0 || i >= sharedStrings.size())
                    return corrupt();
                text = sharedStrings[i];
            } else if (type == u"s") {
                // no value: an empty cell
            } else if (type == u"inlineStr") {
                text = inlineText;
            } else if (type == u"str") {
                text = decodeEscapes(value);
            } else if (type == u"b") {
                text = value.isEmpty() ? QString() : value.trimmed() == u"1" ? QStringLiteral("TRUE")
                                                                             : QStringLiteral("FALSE");
            } else if (type == u"e") {
                // An error (#N/A, #REF!) holds no value.
            } else if (type == u"d") {
                text = isoDateText(value.trimmed());
            } else if (!value.isEmpty()) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (!ok)
                    text = value;
                else if (style >= 0 && style < dateStyles.size() && dateStyles[style])
                    text = serialDateText(number, date1904);
                else
                    text = numberText(number);
            }
            if (!grid.add(row, column, std::move(text)))
                return tooLarge();
        }
        if (x.hasError())
            return corrupt();
        return grid;
    }

    QString file;                // name shown in messages
    QStringList names;           // sheet names, workbook order
    QStringList parts;           // their worksheet parts
    QStringList sharedStrings;
    QList<bool> dateStyles;
    bool date1904 = false;
};

} // namespace

std::unique_ptr<Book> openXlsx(const QString& path, const Limits& limits, std::string* error)
{
    auto book = std::make_unique<XlsxBook>();
    book->path = path;
    book->limits = limits;
    book->file = QFileInfo(path).fileName();
    const QString& file = book->file;

    Zip zip(path);
    if (!zip.isOpen()) {
        *error = msg::corrupt(file);  // the zip's directory is missing: cut short or damaged
        return nullptr;
    }
    // Reads one part; a missing part is not an error here, the caller decides.
    auto read = [&](const QString& part, QByteArray* data) {
        const ReadStatus s = zip.read(part, limits.maxPartBytes, data);
        if (s == ReadStatus::TooLarge)
            *error = msg::partTooLarge(file, limits.maxPartBytes);
        else if (s == ReadStatus::Corrupt)
            *error = msg::corrupt(file);
        return s;
    };

    QByteArray data;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    switch (read(QStringLiteral("_rels/.rels"), &data)) {
    case ReadStatus::Ok: {
        QHash<QString, Relationship> rels;
        if (!parseRelationships(data, QString(), &rels)) {
            *error = msg::corrupt(file);
            return nullptr;
        }
        for (const Relationship& r : std::as_const(rels))
            if (r.type.endsWith(QStringLiteral("/officeDocument")))
                workbookPart = r.target;
        break;
    }
    case ReadStatus::Missing:
        break;
    default:
        return nullptr;
    }

    switch (read(workbookPart, &data)) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::Missing:
        *error = msg::notWorkbook(file);  // some other zip: a .docx, an archive
        return nullptr;
    default:
        return nullptr;
    }
    QList<std::pair<QString, QString>> sheets;  // name, relationship id
    {
        QXmlStreamReader x(data);
        if (!x.readNextStartElement() || x.name() != u"workbook") {
            *error = x.hasError() ? msg::corrupt(file) : msg::notWorkbook(file);
            return nullptr;
        }
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == u"workbookPr") {
                const auto v = a.value(QStringLiteral("date1904"));
                book->date1904 = v == u"1" || v == u"true";
            } else if (x.name() == u"sheet") {
                sheets.append({a.value(QStringLiteral("name")).toString(), attributeByLocalName(a, u"id", true)});
            }
        }
        if (x.hasError()) {
            *error = msg::corrupt(file);
            return nullptr;
        }
    }

    QHash<QString, Relationship> rels;
    if (read(relsPartOf(workbookPart), &data) != ReadStatus::Ok || !parseRelationships(data, workbookPart, &rels)) {
        if (error->empty())
            *error = msg::corrupt(file);
        return nullptr;
    }
    QString sharedStringsPart, stylesPart;
    for (const Relationship& r : std::as_const(rels)) {
        if (r.type.endsWith(QStringLiteral("/sharedStrings")))
            sharedStringsPart = r.target;
        else if (r.type.endsWith(QStringLiteral("/styles")))
            stylesPart = r.target;
    }
    for (const auto& [name, id] : sheets) {
        const auto r = rels.constFind(id);
        // Chart and dialog sheets hold no cells and are not offered.
        if (r != rels.constEnd() && r->type.endsWith(QStringLiteral("/worksheet"))) {
            book->names.append(name);
            book->parts.append(r->target);
        }
    }

    if (!sharedStringsPart.isEmpty()) {
        const ReadStatus s = read(sharedStringsPart, &data);
        if (s == ReadStatus::TooLarge || s == ReadStatus::Corrupt)
            return nullptr;
        QXmlStreamReader x(data);
        while (s == ReadStatus::Ok && !x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
                if (book->sharedStrings.size() >= limits.maxCells) {
                    *error = msg::partTooLarge(file, limits.maxPartBytes);
                    return nullptr;
                }
                book->sharedStrings.append(readRichText(x));
            }
        }
        if (x.hasError()) {
            *error = msg::corrupt(file);
            return nullptr;
        }
    }
    if (!stylesPart.isEmpty()) {
        const ReadStatus s = read(stylesPart, &data);
        if (s == ReadStatus::TooLarge || s == ReadStatus::Corrupt)
            return nullptr;
        if (s == ReadStatus::Ok && !parseDateStyles(data, &book->dateStyles)) {
            *error = msg::corrupt(file);
            return nullptr;
        }
    }
    return book;
}

} // namespace lirra::workbook::detail
