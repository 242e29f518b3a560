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
#include <vector>

namespace lirra::workbook::detail {

// Excel's own sheet limits; a reference beyond them marks a broken or crafted file.
constexpr int kMaxSheetRows = 1'048'576;
constexpr int kMaxSheetColumns = 16'384;

// The non-empty cells of one sheet as read, kept sparse: the sheet's real width
// is known only at its end, and one cell in a far column must not cost a full
// row. The table a sheet becomes spans its first to its last non-empty row times
// its widest row; add() refuses the cell that would make that table (or the
// number of cells stored) exceed maxCells before anything is stored for it, so a
// refused sheet costs no more than the cells read before it.
class Grid {
public:
    struct Cell {
        int row;     // 0-based sheet row
        int column;  // 0-based sheet column
        QString text;
    };

    explicit Grid(qint64 maxCells = 0) : maxCells_(maxCells) {}

    // Places text at (row, column), both within Excel's limits; empty text is no
    // cell. A later cell at the same place wins. False when the sheet is too large.
    bool add(int row, int column, QString text);

    bool isEmpty() const { return cells_.empty(); }
    int firstRow() const { return firstRow_; }  // of the non-empty cells; only when !isEmpty()
    int lastRow() const { return lastRow_; }
    int width() const { return width_; }        // 1 + the last non-empty column
    const std::vector<Cell>& cells() const { return cells_; }

private:
    qint64 maxCells_;
    std::vector<Cell> cells_;
    int firstRow_ = 0;
    int lastRow_ = -1;
    int width_ = 0;
};

class Book {
public:
    virtual ~Book() = default;
    virtual Workbook::Format format() const = 0;
    virtual QStringList sheetNames() const = 0;
    // Reads the sheet at index (into sheetNames()) into a Grid, which holds it
    // to limits.maxCells while reading, so memory stays bounded.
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
