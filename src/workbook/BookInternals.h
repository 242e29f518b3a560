#pragma once
// Shared by the two workbook readers and not part of the public interface: the
// reader interface, the raw grid a reader produces, the cell-text rules and the
// messages the user sees.

#include "common/Result.h"
#include "workbook/Workbook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lirra::workbook::detail {

// The cells of one sheet as read: grid[r][c] is sheet row r+1, column c+1. Rows
// are ragged (a row ends at its last non-empty cell) and may be empty.
using Grid = QList<QStringList>;

// Excel's own sheet limits; a reference beyond them marks a broken or crafted file.
constexpr int kMaxSheetRows = 1'048'576;
constexpr int kMaxSheetColumns = 16'384;

class Book {
public:
    virtual ~Book() = default;
    virtual Workbook::Format format() const = 0;
    virtual QStringList sheetNames() const = 0;
    // Reads the sheet at index (into sheetNames()). Counts the non-empty cells
    // against limits.maxCells while reading, so memory stays bounded.
    virtual Result<Grid> readSheet(int index) const = 0;

    QString path;
    Limits limits;
};

std::unique_ptr<Book> openXls(const QString& path, const Limits& limits, std::string* error);
std::unique_ptr<Book> openXlsx(const QString& path, const Limits& limits, std::string* error);

// Cell text rules, shared so that both formats read alike.
QString numberText(double value);
// An Excel date serial (days since the epoch of the workbook's date system, the
// fraction being the time of day) as yyyy/M/d, yyyy/M/d H:mm:ss or H:mm:ss.
QString serialDateText(double serial, bool date1904);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SS[.fff][Z]" or
// "HH:MM:SS" in the same forms; any other text is returned as it is.
QString isoDateText(const QString& iso);

// Messages; file is the file's name without its folder.
namespace msg {
std::string cannotOpen(const QString& file);
std::string notWorkbook(const QString& file);
std::string encrypted(const QString& file);
std::string corrupt(const QString& file);
std::string corruptSheet(const QString& file, const QString& sheet);
std::string noSheets(const QString& file);
std::string noSuchSheet(const QString& sheet);
std::string emptySheet(const QString& sheet);
std::string headerOnly(const QString& sheet);
std::string tooLarge(const QString& sheet, qint64 maxCells);
std::string partTooLarge(const QString& file, qint64 maxBytes);
} // namespace msg

} // namespace lirra::workbook::detail
