// Opening by content, the shape every sheet is given (header, padding, limits),
// the cell-text rules and the messages, for both readers.

#include "workbook/Workbook.h"
#include "workbook/BookInternals.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace lirra::workbook {

namespace detail {

namespace {
// Messages are handed on as std::string holding the UTF-8 bytes that QString::toStdString
// produces.
std::string text(const QString& s) { return s.toStdString(); }
} // namespace

namespace msg {
std::string cannotOpen(const QString& file)
{
    return text(QStringLiteral("无法打开文件“%1”，请确认文件存在并且可以读取。").arg(file));
}
std::string notWorkbook(const QString& file)
{
    return text(QStringLiteral("文件“%1”不是 Excel 工作簿，无法读取。请在 Excel 中把它另存为"
                               "“Excel 97-2003 工作簿（*.xls）”或“Excel 工作簿（*.xlsx）”后再导入。")
                    .arg(file));
}
std::string encrypted(const QString& file)
{
    return text(QStringLiteral("工作簿“%1”设有密码保护（已加密），无法读取。请在 Excel 中取消密码后保存，再导入。")
                    .arg(file));
}
std::string corrupt(const QString& file)
{
    return text(QStringLiteral("工作簿“%1”已损坏或不完整，无法读取。").arg(file));
}
std::string corruptSheet(const QString& file, const QString& sheet)
{
    return text(QStringLiteral("工作簿“%1”中的工作表“%2”已损坏，无法读取。").arg(file, sheet));
}
std::string noSheets(const QString& file)
{
    return text(QStringLiteral("工作簿“%1”中没有工作表。").arg(file));
}
std::string noSuchSheet(const QString& sheet)
{
    return text(QStringLiteral("工作簿中没有名为“%1”的工作表。").arg(sheet));
}
std::string emptySheet(const QString& sheet)
{
    return text(QStringLiteral("工作表“%1”是空的，没有可导入的内容。").arg(sheet));
}
std::string headerOnly(const QString& sheet)
{
    return text(QStringLiteral("工作表“%1”只有标题行，没有词条。").arg(sheet));
}
std::string tooLarge(const QString& sheet, qint64 maxCells)
{
    return text(QStringLiteral("工作表“%1”过大（超过 %2 个单元格），无法读取。请删除多余的行和列后再导入。")
                    .arg(sheet)
                    .arg(maxCells));
}
std::string partTooLarge(const QString& file, qint64 maxBytes)
{
    // The byte limit is shown in whole MiB, rounded down: the default 209715200 bytes reads as
    // 200.
    return text(QStringLiteral("工作簿“%1”中的数据过大（解压后超过 %2 MB），无法读取。")
                    .arg(file)
                    .arg(maxBytes / (1024 * 1024)));
}
} // namespace msg

// NaN and infinities become empty text. An integral value prints without a point (12.0 gives
// "12"). Any other value gets 15 significant digits, which hides binary noise: 0.1+0.2 gives
// "0.3", and 1e20, integral but past 2^53, gives "1e+20".
QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Integers up to 2^53 are exact in a double; beyond, digits would be invented.
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 15);
}

QString serialDateText(double serial, bool date1904)
{
    // A serial that no date can represent, whether negative, infinite or past 9999-12-31, is shown
    // as a plain number instead.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)  // 2958465 is 9999-12-31
        return numberText(serial);
    qint64 days = static_cast<qint64>(std::floor(serial));
    // The fraction becomes whole seconds. Rounding can reach 86400: serial 1.9999999 rounds up to
    // the next day at 0:00:00, so it prints as the date alone.
    qint64 seconds = std::llround((serial - static_cast<double>(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // Only the hours go unpadded: 3661 seconds gives "1:01:01".
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(seconds / 3600)
                             .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // In the 1904 system, day 0 is a real date (1904/1/1), so only the 1900 system reads it as a
    // bare time.
    if (days == 0 && !date1904)
        return time;  // a time of day without a date
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy/M/d"));
    } else if (days == 60) {
        date = QStringLiteral("1900/2/29");  // the 1900 system counts this day, which never was
    } else {
        // Serial 1 is 1900-01-01; from serial 61 on, the phantom 29 February is skipped.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(QStringLiteral("yyyy/M/d"));
    }
    return seconds == 0 ? date : date + QLatin1Char(' ') + time;
}

// Fractional seconds and any zone suffix are dropped, not converted. "2023-03-15T08:05:09.5Z"
// gives "2023/3/15 8:05:09".
QString isoDateText(const QString& iso)
{
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:Z|[+-]\d{2}:?\d{2})?)?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?$)"));
    // toInt drops leading zeros, so the date parts and the hour lose them. The minutes and seconds
    // are kept as their two captured digits.
    auto n = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
    auto hms = [&](const QRegularExpressionMatch& m, int h) {
        return QStringLiteral("%1:%2:%3").arg(n(m, h)).arg(m.captured(h + 1), m.captured(h + 2));
    };
    if (const auto m = dateTime.match(iso); m.hasMatch()) {
        const QString date = QStringLiteral("%1/%2/%3").arg(n(m, 1)).arg(n(m, 2)).arg(n(m, 3));
        // A date-time at exactly 00:00:00 reads as a date alone, the way serialDateText treats a
        // zero time.
        const bool midnight = !m.hasCaptured(4)
                              || (n(m, 4) == 0 && n(m, 5) == 0 && n(m, 6) == 0);
        return midnight ? date : date + QLatin1Char(' ') + hms(m, 4);
    }
    if (const auto m = timeOnly.match(iso); m.hasMatch())
        return hms(m, 1);
    return iso;
}

bool Grid::add(int row, int column, QString text)
{
    if (text.isEmpty())
        return true;
    // The bounds the sheet would have with this cell are worked out first, so a refused cell
    // leaves the grid unchanged.
    const int first = cells_.empty() ? row : std::min(firstRow_, row);
    const int last = cells_.empty() ? row : std::max(lastRow_, row);
    const int width = std::max(width_, column + 1);
    // Every cell counts, even one repeated at the same place. The 64-bit product is needed because
    // 16384 columns times 1048576 rows overflows int. For example, with maxCells 100, rows 0 to 9
    // at width 10 fit, but a cell in column 10 makes 110 and is refused. With the default maxCells
    // of 0, every non-empty cell is refused.
    if (static_cast<qint64>(cells_.size()) >= maxCells_
        || static_cast<qint64>(width) * (static_cast<qint64>(last) - first + 1) > maxCells_)
        return false;
    cells_.push_back({row, column, std::move(text)});
    firstRow_ = first;
    lastRow_ = last;
    width_ = width;
    return true;
}

namespace {

// Gives the sparse grid its table shape: header, width, padding. The grid has
// already kept the table within the cell limit.
Result<Sheet> shape(const QString& name, const Grid& grid)
{
    // Leading blank rows are not part of the grid, so the header is the first non-empty row.
    if (grid.isEmpty())
        return fail(msg::emptySheet(name));
    if (grid.firstRow() == grid.lastRow())
        return fail(msg::headerOnly(name));

    const int first = grid.firstRow();
    const int width = grid.width();
    // Every row, blank ones between records included, is padded with empty strings to the widest
    // row. Rows after the last non-empty one are never created.
    QList<QStringList> table(grid.lastRow() - first + 1, QStringList(width));
    // Cells are placed in the order they were stored, so a later cell at the same place overwrites
    // an earlier one.
    for (const Grid::Cell& cell : grid.cells())
        table[cell.row - first][cell.column] = cell.text;

    Sheet sheet;
    sheet.name = name;
    sheet.header = std::move(table.first());
    // Table columns start at sheet column A, so c+1 names a blank header by its sheet column:
    // column A becomes F1.
    for (qsizetype c = 0; c < width; ++c) {
        // Column names are matched by the import, so stray blanks around them are
        // dropped (only up to U+0020: U+3000 is a tone mark, not a blank).
        QString& h = sheet.header[c];
        qsizetype b = 0, e = h.size();
        while (b < e && h.at(b).unicode() <= 0x20)
            ++b;
        while (e > b && h.at(e - 1).unicode() <= 0x20)
            --e;
        h = b == e ? QStringLiteral("F%1").arg(c + 1) : h.mid(b, e - b);
    }
    table.removeFirst();
    sheet.rows = std::move(table);
    return sheet;
}

} // namespace
} // namespace detail

Result<Workbook> Workbook::open(const QString& path, const Limits& limits)
{
    const QString file = QFileInfo(path).fileName();
    QFile f(path);
    // Only a regular file: a FIFO or a device would block the read or never end.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return fail(detail::msg::cannotOpen(file));
    // The read can return fewer than 8 bytes, for example from an empty file. Then neither
    // signature matches and the file is reported as not a workbook.
    const QByteArray magic = f.read(8);
    f.close();

    static const QByteArray zip("PK\x03\x04", 4);
    static const QByteArray ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string error;
    std::unique_ptr<detail::Book> book;
    if (magic.startsWith(zip))
        book = detail::openXlsx(path, limits, &error);
    else if (magic == ole2)
        book = detail::openXls(path, limits, &error);
    else
        return fail(detail::msg::notWorkbook(file));
    // The reader has already put its own message in error.
    if (!book)
        return fail(error);
    if (book->sheetNames().isEmpty())
        return fail(detail::msg::noSheets(file));
    // path and limits are filled in only after a reader succeeds. During opening, the readers get
    // them as arguments instead.
    book->path = path;
    book->limits = limits;
    // The Book is held through shared_ptr, so copies of a Workbook share it.
    return Workbook(std::shared_ptr<detail::Book>(std::move(book)));
}

QString Workbook::path() const { return book_->path; }

Workbook::Format Workbook::format() const { return book_->format(); }

QStringList Workbook::sheetNames() const { return book_->sheetNames(); }

Result<Sheet> Workbook::sheet(const QString& name) const
{
    const QStringList names = book_->sheetNames();
    qsizetype index = names.indexOf(name);
    // The exact match is tried first. Otherwise the first name that matches without regard to case
    // is taken.
    if (index < 0)
        for (qsizetype i = 0; i < names.size() && index < 0; ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                index = i;
    if (index < 0)
        return fail(detail::msg::noSuchSheet(name));
    auto grid = book_->readSheet(static_cast<int>(index));
    if (!grid)
        return fail(grid.error());
    // The sheet is named with the workbook's spelling, not the caller's, so "sheet1" returns a
    // Sheet named "Sheet1".
    return detail::shape(names[index], *grid);
}

} // namespace lirra::workbook
