// Excel 97-2003 workbooks (BIFF in an OLE2 compound file) through FreeXL.
//
// FreeXL parses the whole workbook when it opens it and then answers cell by
// cell; it reports numbers as INT or DOUBLE, text already in UTF-8, and dates,
// times and date-times as ISO text. It cannot tell a boolean from the numbers
// 1 and 0, so booleans in an .xls read as "1" and "0".

#include "workbook/BookInternals.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace lirra::workbook::detail {

namespace {

struct FreeXlClose {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using FreeXlHandle = std::unique_ptr<const void, FreeXlClose>;

// An encrypted .xlsx is an OLE2 file too, holding the package in a stream named
// EncryptedPackage beside its EncryptionInfo; FreeXL finds no workbook in it.
bool looksLikeEncryptedPackage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = QByteArray::fromRawData(
        reinterpret_cast<const char*>(u"EncryptionInfo"), 14 * 2);
    // Directory entries may sit anywhere; read in overlapping chunks.
    QByteArray tail;
    while (!f.atEnd()) {
        const QByteArray chunk = tail + f.read(1 << 20);
        if (chunk.contains(name))
            return true;
        tail = chunk.right(name.size());
    }
    return false;
}

class XlsBook final : public Book {
public:
    XlsBook(FreeXlHandle handle, QStringList names, QString file)
        : handle_(std::move(handle)), names_(std::move(names)), file_(std::move(file)) {}

    Workbook::Format format() const override { return Workbook::Format::Xls; }
    QStringList sheetNames() const override { return names_; }

    Result<Grid> readSheet(int index) const override
    {
        // FreeXL reads from one "active" sheet at a time.
        std::lock_guard lock(mutex_);
        const void* h = handle_.get();
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK)
            return fail(msg::corruptSheet(file_, names_[index]));

        Grid grid;
        grid.resize(rows);
        qint64 cells = 0;
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList& row = grid[r];
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    return fail(msg::corruptSheet(file_, names_[index]));
                QString text;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    text = QString::number(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    text = numberText(v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    text = QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    text = isoDateText(QString::fromLatin1(v.value.text_value));
                    break;
                default:
                    break;
                }
                if (text.isEmpty())
                    continue;
                if (++cells > limits.maxCells)
                    return fail(msg::tooLarge(names_[index], limits.maxCells));
                if (row.size() <= c)
                    row.resize(c + 1);
                row[c] = std::move(text);
            }
        }
        return grid;
    }

private:
    FreeXlHandle handle_;
    QStringList names_;
    QString file_;
    mutable std::mutex mutex_;
};

} // namespace

std::unique_ptr<Book> openXls(const QString& path, const Limits&, std::string* error)
{
    const QString file = QFileInfo(path).fileName();
    const void* raw = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &raw);
    FreeXlHandle handle(raw);

    unsigned int password = 0;
    const bool obfuscated = raw
                            && freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
                            && password == FREEXL_BIFF_OBFUSCATED;
    if (obfuscated) {
        *error = msg::encrypted(file);
        return nullptr;
    }
    if (rc != FREEXL_OK) {
        if (looksLikeEncryptedPackage(path))
            *error = msg::encrypted(file);
        else if (rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            *error = msg::notWorkbook(file);  // another kind of OLE2 document (.doc, .ppt)
        else
            *error = msg::corrupt(file);
        return nullptr;
    }

    unsigned int count = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        *error = msg::corrupt(file);
        return nullptr;
    }
    QStringList names;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name) {
            *error = msg::corrupt(file);
            return nullptr;
        }
        names.append(QString::fromUtf8(name));
    }
    return std::make_unique<XlsBook>(std::move(handle), std::move(names), file);
}

} // namespace lirra::workbook::detail
