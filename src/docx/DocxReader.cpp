/*
 * Reads a .docx back into plain structures. readPart pulls one member of the zip into memory
 * through minizip, and parseDocumentXml walks the XML once as a stream of tokens, using a few
 * flags instead of building a tree. readDocument chains the two for word/document.xml. Elements
 * are matched by their local name, so their "w:" prefix plays no part, while attributes are looked
 * up by their qualified name.
 */
#include "docx/DocxReader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <unzip.h>

namespace lirra::docx {

Result<QByteArray> readPart(const QString& path, const QString& part)
{
    unzFile zf = unzOpen64(QFile::encodeName(path).constData());
    if (!zf)
        return fail("not a zip: " + path.toStdString());
    QByteArray data;
    // The third argument asks for a case-sensitive match of the part name, and the part is opened
    // only once it has been found.
    bool ok = unzLocateFile(zf, part.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(zf) == UNZ_OK;
    if (ok) {
        char buffer[65536];
        int n;
        while ((n = unzReadCurrentFile(zf, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        // A read returns 0 at the end of the part and a negative code on error, so n == 0 is what
        // tells a complete read from a broken one.
        ok = n == 0 && unzCloseCurrentFile(zf) == UNZ_OK;
    }
    // The archive is closed on every path, including a failed locate or a failed read.
    unzClose(zf);
    if (!ok)
        return fail("no readable part " + part.toStdString() + " in " + path.toStdString());
    return data;
}

Result<DocxContent> parseDocumentXml(const QByteArray& xml)
{
    DocxContent out;
    QXmlStreamReader x(xml);
    int tableDepth = 0;
    ReadParagraph para;
    bool inParagraph = false, inRun = false, superRun = false, inText = false;
    QString runText;
    ReadTable* table = nullptr;
    QString cell;
    bool cellHasParagraph = false;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        const QStringView name = x.name();
        if (token == QXmlStreamReader::StartElement) {
            // w:val is read here once for whichever element needs it (jc, sz or vertAlign); it is
            // empty for the others.
            const QStringView val = x.attributes().value(QLatin1String("w:val"));
            if (name == u"tbl") {
                // Only the outermost table is recorded. A nested table raises the depth, so its
                // rows and cells are not matched below, and the text of its paragraphs joins the
                // enclosing cell.
                if (++tableDepth == 1) {
                    out.tables.append(ReadTable{});
                    table = &out.tables.last();
                }
            } else if (name == u"tr" && tableDepth == 1) {
                table->rows.append(QStringList{});
            } else if (name == u"tblHeader" && tableDepth == 1) {
                ++table->headingRows;
            } else if (name == u"tc" && tableDepth == 1) {
                cell.clear();
                cellHasParagraph = false;
            } else if (name == u"p") {
                inParagraph = true;
                para = {};
                // The second and later paragraphs of a cell are separated by "\n"; the first adds
                // nothing.
                if (tableDepth == 1 && cellHasParagraph)
                    cell += QLatin1Char('\n');
                cellHasParagraph = true;
            } else if (name == u"r" && inParagraph) {
                inRun = true;
                superRun = false;
                runText.clear();
            } else if (name == u"jc" && inParagraph && !inRun) {
                para.align = val.toString();
            } else if (name == u"sz" && inRun && para.points == 0) {
                para.points = val.toDouble() / 2;
            } else if (name == u"vertAlign" && inRun) {
                superRun = val == u"superscript";
            } else if (name == u"t" && inRun) {
                inText = true;
            } else if (name == u"br" && x.attributes().value(QLatin1String("w:type")) == u"page") {
                para.pageBreak = true;
            }
        } else if (token == QXmlStreamReader::Characters && inText) {
            runText += x.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (name == u"t") {
                inText = false;
            } else if (name == u"r" && inRun) {
                inRun = false;
                // A run's text is added when the run closes, so the text of several w:t inside one
                // run is joined.
                para.text += runText;
                if (superRun)
                    para.superscript += runText;
            } else if (name == u"p" && inParagraph) {
                inParagraph = false;
                if (tableDepth == 0)
                    out.paragraphs.append(para);
                else
                    cell += para.text;
            } else if (name == u"tc" && tableDepth == 1) {
                // Cell text is stored when the cell closes; rows.last() is the row opened by the
                // latest tr.
                table->rows.last().append(cell);
            } else if (name == u"tbl") {
                if (--tableDepth == 0)
                    table = nullptr;
            }
        }
    }
    // A malformed document fails as a whole, and any content parsed before the error is dropped.
    if (x.hasError())
        return fail("document.xml: " + x.errorString().toStdString());
    return out;
}

Result<DocxContent> readDocument(const QString& path)
{
    auto xml = readPart(path, QStringLiteral("word/document.xml"));
    if (!xml)
        return fail(xml.error());
    return parseDocumentXml(*xml);
}

} // namespace lirra::docx
