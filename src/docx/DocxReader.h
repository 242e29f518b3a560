#pragma once
// Reads the text of a .docx back: the body's paragraphs (with alignment, size
// and the text of their superscript runs) and its tables as rows of cell texts.
// Used by the tests to check what the document writers put where; it reads
// any WordprocessingML document, not only ours.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lirra::docx {

struct ReadParagraph {
    QString text;
    QString align;           // w:jc value, "" when none
    double points = 0;       // size of the first run that states one, 0 when none
    QString superscript;     // the text of the superscript runs, in order
    bool pageBreak = false;  // holds a page break
};

struct ReadTable {
    QList<QStringList> rows;   // cell texts; paragraphs of a cell joined by "\n"
    int headingRows = 0;       // rows marked to repeat on each page
};

struct DocxContent {
    QList<ReadParagraph> paragraphs;   // outside tables, in order
    QList<ReadTable> tables;           // top-level tables, in order
};

// One part of the zip (e.g. "word/document.xml").
Result<QByteArray> readPart(const QString& path, const QString& part);
// The body of word/document.xml.
Result<DocxContent> readDocument(const QString& path);
Result<DocxContent> parseDocumentXml(const QByteArray& xml);

} // namespace lirra::docx
