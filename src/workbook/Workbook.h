#pragma once
// A linguist's own word list, read from an Excel workbook: the sheets of an
// Excel 97-2003 workbook (.xls, BIFF through FreeXL) or of an Excel 2007+
// workbook (.xlsx, read here from the zip and its XML parts). The format is
// recognised by the file's content, so a misnamed file still opens.
//
// A sheet is read as a table of text, the way the word-list import wants it:
//  - the header is the sheet's first non-empty row; a blank header cell is
//    named F1, F2, ... after its column position (A = F1);
//  - every later row is a record, every cell text, padded to the header's width
//    (the width of the widest row); trailing empty rows are dropped, empty rows
//    between records are kept;
//  - integral numbers read as integers ("12"), other numbers in the C locale
//    with up to 15 significant digits ("0.3"), booleans as "TRUE"/"FALSE"
//    (in an .xls as "1"/"0": FreeXL does not tell them from numbers), dates as
//    yyyy/M/d (with " H:mm:ss" when the cell holds a time of day too), error
//    cells as empty text; text comes through unchanged.
//  - the type of a column is never guessed: each cell is read as what it holds.
//
// Failures are values whose message is shown to the user as it stands. Limits
// keep a hostile or broken file from exhausting memory: one XML part of an .xlsx
// may unpack to at most maxPartBytes, and a sheet may span at most maxCells
// cells (rows times header width).
//
//   auto book = lirra::workbook::Workbook::open(path);
//   if (!book) return show(book.error());
//   auto sheet = book->sheet(book->sheetNames().first());
//
// An .xls is read whole when it is opened, in a forked child process, because
// FreeXL is not safe on damaged files (see XlsBook.cpp): a crash there becomes
// a "damaged" message here. An .xlsx sheet is read from the file each time
// sheet() asks for it.
//
// A Workbook is a cheap handle: copies share what was read.

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lirra::workbook {

struct Sheet {
    QString name;             // as shown to the user (no "$")
    QStringList header;       // first non-empty row; blank cells named F1, F2, ... by column
    QList<QStringList> rows;  // every later row, every cell as text, padded to header.size()
};

struct Limits {
    qint64 maxPartBytes = 200LL * 1024 * 1024;  // bytes, one unpacked XML part of an .xlsx
    qint64 maxCells = 5'000'000;                // cells of one sheet, rows x columns
};

namespace detail {
class Book;
}

class Workbook {
public:
    enum class Format { Xls, Xlsx };

    // Opens .xls or .xlsx by content, and lists its worksheets. A broken sheet
    // is reported by sheet(), when it is chosen.
    static Result<Workbook> open(const QString& path, const Limits& limits = {});

    QString path() const;
    Format format() const;
    QStringList sheetNames() const;  // in workbook order

    // Reads one sheet; the name is matched exactly, else without regard to case
    // (Excel does not allow two names that differ only in case). A sheet with no
    // record below its header is an error.
    Result<Sheet> sheet(const QString& name) const;

private:
    explicit Workbook(std::shared_ptr<detail::Book> book) : book_(std::move(book)) {}
    std::shared_ptr<detail::Book> book_;
};

} // namespace lirra::workbook
