#pragma once
// Writes one table as an Excel 2007+ workbook (.xlsx, through libxlsxwriter):
// one worksheet, a caption row in bold, then one row per record. Word lists go
// out this way to colleagues and archives, and as backups that the workbook
// reader takes back in.
//
// Cells are typed, so a reader sees what the database held:
//  - an integer or a real number is a number cell;
//  - a boolean is a logical cell (TRUE/FALSE);
//  - text is always a text cell: "0123" stays "0123", never the number 123;
//  - an empty cell (no value) is left out.
//
// The workbook is built in a hidden temporary file in the target's folder and
// renamed over the target by finish(), so a failed write never spoils an
// earlier file of that name and leaves no partial file behind. Every error of
// the library is checked; the first one ends the writing and is answered by
// every later call. A writer destroyed before finish() removes its temporary file.
//
//   auto w = XlsxWriter::create(folder + "/abc.xlsx", "Sheet 1", {"ID", "Phrase"});
//   if (!w) return w.error();
//   w->addRow({qint64(1), QString("天")});
//   if (auto done = w->finish(); !done) return done.error();
//
// Sizes: with create() every cell is held in memory until finish()
// (libxlsxwriter's standard mode); a word list of 5,000 entries and 24 columns
// takes a few megabytes. createStreaming() holds one row.

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace lirra::workbook {

// One cell: nothing, an integer, a real number, a boolean or text.
using XlsxCell = std::variant<std::monostate, qint64, double, bool, QString>;

class XlsxWriter {
public:
    // Starts a workbook for `target` (which should end in ".xlsx") with one
    // worksheet named by sheetNameFor(sheet) and the caption row in bold.
    static Result<XlsxWriter> create(const QString& target, const QString& sheet, const QStringList& header);

    // Streams each row to a temporary file as it is added (libxlsxwriter's
    // constant-memory mode, text written inline instead of in a shared-string
    // table): memory stays flat however many rows are written, and a large
    // table of mostly distinct texts is written faster. Small tables with many
    // repeated texts are smaller and quicker through create().
    static Result<XlsxWriter> createStreaming(const QString& target, const QString& sheet, const QStringList& header);

    XlsxWriter(XlsxWriter&&) noexcept;
    XlsxWriter& operator=(XlsxWriter&&) noexcept;
    ~XlsxWriter();

    // Appends one row below the last; cells beyond the caption's width are
    // written too. Answers the first error met so far.
    Result<void> addRow(const QList<XlsxCell>& cells);
    // Writes the workbook and renames it over the target. Answers the target.
    Result<QString> finish();

    // Rows written below the caption.
    int rows() const;

    // A name Excel accepts for a worksheet: the characters [ ] : * ? / \ become
    // "_", the name is cut to 31 characters (never inside a surrogate pair),
    // and a name left blank, or one that starts or ends with an apostrophe,
    // becomes "Sheet 1".
    static QString sheetNameFor(const QString& name);

private:
    struct State;
    explicit XlsxWriter(std::unique_ptr<State> state);
    static Result<XlsxWriter> make(const QString& target, const QString& sheet, const QStringList& header,
                                   bool streaming);
    std::unique_ptr<State> d_;
};

} // namespace lirra::workbook
