/*
 * Builds a .docx in memory. paragraph, table and pageBreak each append WordprocessingML to one
 * growing body string in call order. documentXml wraps that body in a fixed head and section tail.
 * save packs it into a zip together with the fixed styles, relationships, content types and footer
 * parts, using minizip callbacks over a byte array, then hands the bytes to sig::SaveFile. Nothing
 * reaches the disk until save, and the writer can be saved again after more content is added.
 */
#include "docx/DocxWriter.h"

#include "signal/core/SaveFile.h"

#include <QFile>

#include <zip.h>

#include <cmath>
#include <cstring>

namespace lirra::docx {

namespace {

// Declares the content type of the parts that save zips; a part missing from this list would have
// no known type in the package.
const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>)"
    R"(</Types>)";

const char* const kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// rId2 is the id that kDocumentTail's footer reference names, so the two must stay equal.
const char* const kDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>)"
    R"(</Relationships>)";

// Fonts, default size and spacing are set once as document defaults, so each run carries only its
// size and superscript flag.
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr>)"
    R"(<w:rFonts w:ascii="Doulos SIL" w:hAnsi="Doulos SIL" w:cs="Doulos SIL" w:eastAsia="Noto Serif CJK SC"/>)"
    R"(<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/>)"
    R"(</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="300" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
    R"(<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>)"
    R"(<w:tblPr><w:tblCellMar><w:left w:w="60" w:type="dxa"/><w:right w:w="60" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>)"
    R"(</w:styles>)";

// The page number, centred at the foot of every page.
const char* const kFooter =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr>)"
    R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
    R"(<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
    R"(<w:r><w:t>1</w:t></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)"
    R"(</w:p></w:ftr>)";

const char* const kDocumentHead =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)";

// A4, 2 cm side margins (kTextWidth between them), the footer's reference.
const char* const kDocumentTail =
    R"(<w:sectPr><w:footerReference w:type="default" r:id="rId2"/>)"
    R"(<w:pgSz w:w="11906" w:h="16838"/>)"
    R"(<w:pgMar w:top="1418" w:right="1134" w:bottom="1418" w:left="1134" w:header="720" w:footer="720" w:gutter="0"/>)"
    R"(</w:sectPr></w:body></w:document>)";

// Left is handled after the switch, so every path returns a value.
const char* alignValue(Align a)
{
    switch (a) {
    case Align::Center:
        return "center";
    case Align::Right:
        return "right";
    case Align::Left:
        break;
    }
    return "left";
}

// Sizes are written in half-points: 11 pt gives 22 and 10.5 gives 21. lround rounds a half away
// from zero, so 10.25 gives 21.
int halfPoints(double points)
{
    return int(std::lround(points * 2));
}

void appendRuns(QString& out, const Runs& runs, int size)
{
    // The size goes on every run as well as on the paragraph mark, as both w:sz and the
    // complex-script w:szCs.
    const QString sz = QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(size);
    for (const Run& r : runs) {
        const QString text = xmlText(r.text);
        // A run whose text is empty after filtering, such as one made only of control characters,
        // leaves no w:r at all.
        if (text.isEmpty())
            continue;
        out += QLatin1String("<w:r><w:rPr>");
        out += sz;
        if (r.superscript)
            out += QLatin1String("<w:vertAlign w:val=\"superscript\"/>");
        // xml:space="preserve" keeps leading, trailing and repeated blanks, which readers would
        // otherwise collapse.
        out += QLatin1String("</w:rPr><w:t xml:space=\"preserve\">");
        out += text;
        out += QLatin1String("</w:t></w:r>");
    }
}

void appendParagraph(QString& out, const Runs& runs, Align align, int size)
{
    out += QLatin1String("<w:p><w:pPr><w:jc w:val=\"");
    out += QLatin1String(alignValue(align));
    // The size on the paragraph mark sets the height of a paragraph with no runs, such as a blank
    // table cell, to match the text around it.
    out += QStringLiteral("\"/><w:rPr><w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/></w:rPr></w:pPr>").arg(size);
    appendRuns(out, runs, size);
    out += QLatin1String("</w:p>");
}

// Writing the zip into memory: minizip's file functions over a byte array.
struct MemoryFile {
    // data holds the zip as written so far, and pos is the cursor shared by every read, write,
    // tell and seek.
    QByteArray data;
    qint64 pos = 0;
};

// The opaque pointer serves as the stream handle, so each later callback receives the same
// MemoryFile; the file name is ignored.
voidpf memOpen(voidpf opaque, const void*, int) { return opaque; }

uLong memRead(voidpf opaque, voidpf, void* buf, uLong size)
{
    auto* f = static_cast<MemoryFile*>(opaque);
    // When pos is at or past the end, n is 0 and nothing is copied.
    const qint64 n = std::min<qint64>(size, std::max<qint64>(0, f->data.size() - f->pos));
    std::memcpy(buf, f->data.constData() + f->pos, size_t(n));
    f->pos += n;
    return uLong(n);
}

uLong memWrite(voidpf opaque, voidpf, const void* buf, uLong size)
{
    auto* f = static_cast<MemoryFile*>(opaque);
    // Writing past the end grows the array; writing inside it, after a seek back, overwrites the
    // bytes in place.
    if (f->pos + qint64(size) > f->data.size())
        f->data.resize(f->pos + qint64(size));
    std::memcpy(f->data.data() + f->pos, buf, size);
    f->pos += qint64(size);
    return size;
}

ZPOS64_T memTell(voidpf opaque, voidpf) { return ZPOS64_T(static_cast<MemoryFile*>(opaque)->pos); }

long memSeek(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    auto* f = static_cast<MemoryFile*>(opaque);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = f->pos;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = f->data.size();
    // The position is set without bounds. Reads beyond the end return nothing, and writes there
    // grow the array.
    f->pos = base + qint64(offset);
    return 0;
}

// Closing has nothing to release.
int memClose(voidpf, voidpf) { return 0; }
// The stream never holds a pending error to report.
int memError(voidpf, voidpf) { return 0; }

void* memOpen64(voidpf opaque, const void* name, int mode) { return memOpen(opaque, name, mode); }

Result<QByteArray> zipParts(const QList<std::pair<const char*, QByteArray>>& parts)
{
    MemoryFile file;
    zlib_filefunc64_def io{};
    io.zopen64_file = memOpen64;
    io.zread_file = memRead;
    io.zwrite_file = memWrite;
    io.ztell64_file = memTell;
    io.zseek64_file = memSeek;
    io.zclose_file = memClose;
    io.zerror_file = memError;
    io.opaque = &file;
    // The name "memory" is passed only to memOpen64, which ignores it.
    zipFile zf = zipOpen2_64("memory", APPEND_STATUS_CREATE, nullptr, &io);
    if (!zf)
        return fail("the document could not be packed");
    bool ok = true;
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980;   // a fixed date: equal content, equal bytes
        info.tmz_date.tm_mday = 1;
        // Once a step fails, ok short-circuits every later call, but zipClose below still runs and
        // releases the archive.
        ok = ok && zipOpenNewFileInZip64(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, bytes.size() > 0xffffffffLL ? 1 : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // Fails if any part failed or if closing failed; closing is when the central directory is
    // written.
    if (zipClose(zf, nullptr) != ZIP_OK || !ok)
        return fail("the document could not be packed");
    return file.data;
}

} // namespace

// Escapes text in one pass, dropping what XML cannot hold. For example "a\x01\tb<" gives "ab&lt;".
// Tab, newline and carriage return are below 0x20 and are dropped too, so a line break never
// reaches the document.
QString xmlText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate is kept only together with the low surrogate right after it; both are
        // copied and the index steps past the pair.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                out += text[++i];
            }
            continue;   // a lone half of a pair is no character
        }
        // A low surrogate that reaches this point has no high surrogate before it.
        if (c < 0x20 || QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            continue;
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\'':
            out += QLatin1String("&apos;");
            break;
        default:
            out += QChar(c);
        }
    }
    return out;
}

Runs superscriptDigits(const QString& text)
{
    Runs runs;
    qsizetype start = 0;
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 1; i <= text.size(); ++i)
        if (i == text.size() || isDigit(text[i]) != isDigit(text[start])) {
            runs.append({text.mid(start, i - start), isDigit(text[start])});
            start = i;
        }
    return runs;
}

void DocxWriter::paragraph(const QString& text, const ParagraphFormat& format)
{
    // The whole text becomes a single run without superscript.
    paragraph(Runs{{text}}, format);
}

void DocxWriter::paragraph(const Runs& runs, const ParagraphFormat& format)
{
    appendParagraph(body_, runs, format.align, halfPoints(format.points));
}

void DocxWriter::table(const Table& t)
{
    const int size = halfPoints(t.points);
    // The table width is the sum of the column widths, so {2000, 3000} gives 5000 twips.
    int total = 0;
    for (int w : t.columnWidths)
        total += w;
    body_ += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"%1\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>"
                            "<w:tblBorders>")
                 .arg(total);
    // All six border sides get the same single black line, so every cell is framed.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        body_ += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>")
                     .arg(QLatin1String(side));
    body_ += QLatin1String("</w:tblBorders></w:tblPr><w:tblGrid>");
    for (int w : t.columnWidths)
        body_ += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(w);
    body_ += QLatin1String("</w:tblGrid>");
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        // cantSplit keeps each row on one page; the first headingRows rows are also marked to
        // repeat.
        body_ += QLatin1String("<w:tr><w:trPr><w:cantSplit/>");
        if (r < t.headingRows)
            body_ += QLatin1String("<w:tblHeader/>");
        body_ += QLatin1String("</w:trPr>");
        const QList<Runs>& cells = t.rows[r];
        // Cells follow the column count, not the row's length. A short row gets empty paragraphs
        // for its missing cells, and cells beyond the last column are not written.
        for (qsizetype c = 0; c < t.columnWidths.size(); ++c) {
            body_ += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr>").arg(t.columnWidths[c]);
            // Each cell is one left-aligned paragraph in the table's size.
            appendParagraph(body_, c < cells.size() ? cells[c] : Runs{}, Align::Left, size);
            body_ += QLatin1String("</w:tc>");
        }
        body_ += QLatin1String("</w:tr>");
    }
    body_ += QLatin1String("</w:tbl>");
    // A table is followed by a paragraph, as the format requires before the section end.
    body_ += QLatin1String("<w:p/>");
}

void DocxWriter::pageBreak()
{
    // The break stands alone in its own paragraph, which a reader sees as an empty paragraph that
    // holds a break.
    body_ += QLatin1String("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");
}

// The body is left in place, so this can be called repeatedly and always matches what save packs.
QByteArray DocxWriter::documentXml() const
{
    QByteArray xml(kDocumentHead);
    xml += body_.toUtf8();
    xml += kDocumentTail;
    return xml;
}

Result<void> DocxWriter::save(const QString& path) const
{
    const std::string target = QFile::encodeName(path).toStdString();
    // Refused before the document is packed: nothing of it could be written there.
    if (const std::string why = sig::NotRegularFileReason(target); !why.empty())
        return fail(why);
    // The parts go into the zip in this order, content types first; the same body and the fixed
    // dates give the same bytes.
    auto bytes = zipParts({{"[Content_Types].xml", QByteArray(kContentTypes)},
                           {"_rels/.rels", QByteArray(kPackageRels)},
                           {"word/document.xml", documentXml()},
                           {"word/_rels/document.xml.rels", QByteArray(kDocumentRels)},
                           {"word/styles.xml", QByteArray(kStyles)},
                           {"word/footer1.xml", QByteArray(kFooter)}});
    if (!bytes)
        return fail(bytes.error());
    // The packed document is passed as a view over the byte array, which lives until SaveFile
    // returns.
    return sig::SaveFile(target, std::string_view(bytes->constData(), size_t(bytes->size())));
}

} // namespace lirra::docx
