#pragma once
// Writes a WordprocessingML document (.docx): paragraphs with alignment, size
// and superscript runs, tables (with heading rows repeated on every page) and
// page breaks, on A4 pages numbered at the foot. The phonological description
// and the survey-table document are written with it.
//
// Fonts: every run is Doulos SIL for Latin and IPA (w:ascii, w:hAnsi) and Noto
// Serif CJK SC for Chinese (w:eastAsia), set once as the document's defaults.
// Sizes are in points; table widths in twips (1/20 pt; kTextWidth is the
// width between the margins).
//
// Text is filtered on the way in: XML's special characters are escaped,
// control characters, lone surrogates and U+FFFE/U+FFFF are dropped, and
// characters outside the BMP are kept. A line is one paragraph; there are no
// line breaks inside a paragraph.
//
// save() builds the zip in memory (fixed dates, so the same content gives the
// same bytes) and hands it to sig::SaveFile: a failed write keeps the old
// document and leaves no empty or partial file.
//
//   DocxWriter doc;
//   doc.paragraph("标题", {Align::Center, 33});
//   doc.paragraph(superscriptDigits("pa55 "));
//   doc.table({{kTextWidth / 2, kTextWidth / 2}, 1, {{{{"a"}}, {{"b"}}}}});
//   if (auto r = doc.save("/data/a.docx"); !r) show(r.error());

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace lirra::docx {

enum class Align { Left, Center, Right };

// A stretch of text with one formatting.
struct Run {
    QString text;
    bool superscript = false;
};
using Runs = QList<Run>;

// The text as runs with every ASCII digit sequence superscript (tone digits of
// a transcription: "ko55" → "ko", "55"↑). The text itself is unchanged.
Runs superscriptDigits(const QString& text);

struct ParagraphFormat {
    Align align = Align::Left;
    double points = 11;
};

// Width between the margins of an A4 page, in twips.
inline constexpr int kTextWidth = 9638;

// A table: each cell one paragraph of runs. A row shorter than the column
// count is filled with blank cells.
struct Table {
    QList<int> columnWidths;      // twips; their number is the column count
    int headingRows = 0;          // the first rows, repeated at the top of each page
    QList<QList<Runs>> rows;
    double points = 11;
};

class DocxWriter {
public:
    void paragraph(const QString& text, const ParagraphFormat& format = {});
    void paragraph(const Runs& runs, const ParagraphFormat& format = {});
    void table(const Table& table);
    void pageBreak();

    // The part word/document.xml as save() writes it.
    QByteArray documentXml() const;
    // Writes the document to path (through a temporary file renamed over it).
    // The error is the reason alone, e.g. "No space left on device".
    Result<void> save(const QString& path) const;

private:
    QString body_;
};

// Text as it may stand in XML: special characters escaped, characters XML
// cannot hold dropped.
QString xmlText(QStringView text);

} // namespace lirra::docx
