#include "workbook/XlsxWriter.h"

#include "signal/core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lirra::workbook {

struct XlsxWriter::State {
    QString target;
    QString temp;
    QByteArray tmpdir;   // streaming: where the library keeps the rows until finish()
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* bold = nullptr;
    lxw_row_t nextRow = 0;
    QString error;   // the first failure; later calls answer it

    ~State() { abandon(); }

    // Frees the library's workbook without writing it and removes the temporary file.
    void abandon()
    {
        if (book)
            lxw_workbook_free(book);
        book = nullptr;
        if (!temp.isEmpty())
            QFile::remove(temp);
        temp.clear();
    }

    void failWith(const QString& what)
    {
        if (error.isEmpty())
            error = QStringLiteral("写入失败：%1（%2）").arg(QDir::toNativeSeparators(target), what);
        abandon();
    }
    bool check(lxw_error e)
    {
        if (e == LXW_NO_ERROR)
            return true;
        failWith(QString::fromUtf8(lxw_strerror(e)));
        return false;
    }
    Result<void> result() const
    {
        if (error.isEmpty())
            return {};
        return fail(error.toStdString());
    }
};

QString XlsxWriter::sheetNameFor(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    QString n = name;
    for (QChar& c : n)
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    if (n.size() > 31)
        n.truncate(n.at(30).isHighSurrogate() ? 30 : 31);
    const bool blank = n.trimmed().isEmpty();
    if (blank || n.startsWith(QLatin1Char('\'')) || n.endsWith(QLatin1Char('\'')))
        return QStringLiteral("Sheet 1");
    return n;
}

XlsxWriter::XlsxWriter(std::unique_ptr<State> state) : d_(std::move(state)) {}
XlsxWriter::XlsxWriter(XlsxWriter&&) noexcept = default;
XlsxWriter& XlsxWriter::operator=(XlsxWriter&&) noexcept = default;
XlsxWriter::~XlsxWriter() = default;

Result<XlsxWriter> XlsxWriter::create(const QString& target, const QString& sheet, const QStringList& header)
{
    return make(target, sheet, header, false);
}

Result<XlsxWriter> XlsxWriter::createStreaming(const QString& target, const QString& sheet, const QStringList& header)
{
    return make(target, sheet, header, true);
}

Result<XlsxWriter> XlsxWriter::make(const QString& target, const QString& sheet, const QStringList& header,
                                    bool streaming)
{
    auto d = std::make_unique<State>();
    d->target = target;
    const QFileInfo info(target);
    // The temporary name is reserved now, in the target's own folder, so the
    // final rename never crosses a file system; a folder we cannot write to
    // fails here, before any work.
    {
        QTemporaryFile reserve(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.xlsx").arg(info.completeBaseName())));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            d->failWith(reserve.errorString());
            return fail(d->error.toStdString());
        }
        d->temp = reserve.fileName();
        // The library creates the file afresh when the workbook is closed, with
        // the permissions the user's umask gives (a reserved file would be 0600).
        reserve.remove();
    }
    const QByteArray tempName = QFile::encodeName(d->temp);
    if (streaming) {
        // The rows' temporary file goes beside the target, like the workbook.
        d->tmpdir = QFile::encodeName(info.absolutePath());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = d->tmpdir.data();
        d->book = workbook_new_opt(tempName.constData(), &options);
    } else {
        d->book = workbook_new(tempName.constData());
    }
    if (!d->book) {
        d->failWith(QStringLiteral("workbook_new"));
        return fail(d->error.toStdString());
    }
    const QByteArray sheetName = sheetNameFor(sheet).toUtf8();
    d->sheet = workbook_add_worksheet(d->book, sheetName.constData());
    d->bold = workbook_add_format(d->book);
    if (!d->sheet || !d->bold) {
        d->failWith(QStringLiteral("workbook_add_worksheet"));
        return fail(d->error.toStdString());
    }
    format_set_bold(d->bold);
    for (int c = 0; c < header.size(); ++c) {
        const QByteArray text = header.at(c).toUtf8();
        if (!d->check(worksheet_write_string(d->sheet, 0, lxw_col_t(c), text.constData(), d->bold)))
            return fail(d->error.toStdString());
    }
    d->nextRow = 1;
    return XlsxWriter(std::move(d));
}

Result<void> XlsxWriter::addRow(const QList<XlsxCell>& cells)
{
    if (!d_->error.isEmpty())
        return d_->result();
    if (!d_->book) {
        d_->failWith(QStringLiteral("finished"));
        return d_->result();
    }
    const lxw_row_t row = d_->nextRow;
    for (int c = 0; c < cells.size(); ++c) {
        const auto col = lxw_col_t(c);
        const XlsxCell& cell = cells.at(c);
        lxw_error e = LXW_NO_ERROR;
        if (const auto* i = std::get_if<qint64>(&cell)) {
            e = worksheet_write_number(d_->sheet, row, col, double(*i), nullptr);
        } else if (const auto* x = std::get_if<double>(&cell)) {
            e = worksheet_write_number(d_->sheet, row, col, *x, nullptr);
        } else if (const auto* b = std::get_if<bool>(&cell)) {
            e = worksheet_write_boolean(d_->sheet, row, col, *b ? 1 : 0, nullptr);
        } else if (const auto* s = std::get_if<QString>(&cell)) {
            // An empty text is no cell at all: the library would write nothing anyway.
            if (!s->isEmpty()) {
                const QByteArray text = s->toUtf8();
                e = worksheet_write_string(d_->sheet, row, col, text.constData(), nullptr);
            }
        }
        if (!d_->check(e))
            return d_->result();
    }
    ++d_->nextRow;
    return {};
}

Result<QString> XlsxWriter::finish()
{
    if (!d_->error.isEmpty())
        return fail(d_->error.toStdString());
    if (!d_->book) {
        d_->failWith(QStringLiteral("finished"));
        return fail(d_->error.toStdString());
    }
    lxw_workbook* book = d_->book;
    d_->book = nullptr;
    if (!d_->check(workbook_close(book)))   // closes and frees, written or not
        return fail(d_->error.toStdString());
    // The shared replace: one rename, and never over a device or other non-regular file.
    if (auto replaced = sig::ReplaceWith(QFile::encodeName(d_->temp).toStdString(),
                                         QFile::encodeName(d_->target).toStdString());
        !replaced) {
        QFile::remove(d_->temp);
        d_->failWith(QString::fromStdString(replaced.error()));
        return fail(d_->error.toStdString());
    }
    d_->temp.clear();
    return d_->target;
}

int XlsxWriter::rows() const
{
    return d_->nextRow > 0 ? int(d_->nextRow) - 1 : 0;
}

} // namespace lirra::workbook
