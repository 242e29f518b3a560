// Excel 97-2003 workbooks (BIFF in an OLE2 compound file) through FreeXL.
//
// FreeXL parses the whole workbook when it opens it and then answers cell by
// cell; it reports numbers as INT or DOUBLE, text already in UTF-8, and dates,
// times and date-times as ISO text. It cannot tell a boolean from the numbers
// 1 and 0, so booleans in an .xls read as "1" and "0".
//
// FreeXL 1.0.6 is not memory-safe on damaged files (a flipped byte can make it
// dereference or free a wild pointer, or overrun a stack buffer), so it never
// runs in this process: opening forks a child that runs FreeXL over the whole
// workbook and sends back every sheet through a pipe. A child that crashes,
// runs past kChildTimeoutMs or says more than Limits::maxPartBytes is ended and
// the file reported damaged (or too large). The child puts back the default
// action of fatal signals, so a crash handler of the program does not run there.
//
// The stream from the child (native byte order, it is the same machine):
//   u32 status (a Status); when Ok, u32 count, count x string (sheet names),
//   then per sheet: cells, each u32 row, u32 column, u32 id and, when id is new
//   (== number of strings so far), a string; u32 0xFFFFFFFF; the sheet's status
//   (its cells are void unless it is Ok).
//   string = u32 byte length + UTF-8 bytes
// A cell's id names its text; FreeXL hands out one pointer per shared string,
// so a string used by many cells crosses once and is shared in this process.

#include "workbook/BookInternals.h"

#include <freexl.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lirra::workbook::detail {

namespace {

constexpr unsigned int kMaxBiffRows = 65'536;     // the most any BIFF version allows
constexpr unsigned int kMaxBiffColumns = 256;
constexpr int kChildTimeoutMs = 60'000;           // reading the largest possible sheet takes seconds
constexpr quint32 kEndOfCells = 0xFFFFFFFF;

enum Status : quint32 { Ok, NotWorkbook, Encrypted, Corrupt, TooLarge };

// --- child side ---------------------------------------------------------------

class ChildWriter {
public:
    explicit ChildWriter(int fd) : fd_(fd) {}
    ~ChildWriter() { flush(); }
    void u32(quint32 v) { buffer_.append(reinterpret_cast<const char*>(&v), sizeof v); maybeFlush(); }
    void string(const QByteArray& utf8)
    {
        u32(static_cast<quint32>(utf8.size()));
        buffer_.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        maybeFlush();
    }
    void flush()
    {
        const char* p = buffer_.data();
        size_t left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                _exit(3);  // the parent gave up on us
            p += n;
            left -= static_cast<size_t>(n);
        }
        buffer_.clear();
    }

private:
    void maybeFlush()
    {
        if (buffer_.size() >= (1u << 16))
            flush();
    }
    int fd_;
    std::string buffer_;
};

struct FreeXlClose {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using FreeXlHandle = std::unique_ptr<const void, FreeXlClose>;

// Writes the cells of one sheet and the end mark; returns the sheet's status.
Status childReadSheet(const void* h, unsigned int index, qint64 maxCells, QHash<const void*, quint32>& sent,
                      quint32& next, ChildWriter& out)
{
    struct EndMark {
        ChildWriter& out;
        ~EndMark() { out.u32(kEndOfCells); }
    } endMark{out};
    unsigned int rows = 0;
    unsigned short columns = 0;
    // A damaged DIMENSIONS record can claim billions of rows.
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(h, &rows, &columns) != FREEXL_OK || rows > kMaxBiffRows
        || columns > kMaxBiffColumns)
        return Corrupt;

    qint64 count = 0;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                return Corrupt;
            QByteArray text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QByteArray::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value).toUtf8();
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QByteArray(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = isoDateText(QString::fromLatin1(v.value.text_value)).toUtf8();
                break;
            default:
                break;
            }
            if (text.isEmpty())
                continue;
            if (++count > maxCells)
                return TooLarge;
            out.u32(r);
            out.u32(c);
            if (v.type == FREEXL_CELL_SST_TEXT) {
                const auto known = sent.constFind(v.value.text_value);
                if (known != sent.constEnd()) {
                    out.u32(*known);
                    continue;
                }
                sent.insert(v.value.text_value, next);
            }
            out.u32(next++);
            out.string(text);
        }
    }
    return Ok;
}

// Reads the whole workbook and writes it out (see the stream above).
void childReadWorkbook(const QByteArray& path, qint64 maxCells, ChildWriter& out)
{
    const void* raw = nullptr;
    const int rc = freexl_open(path.constData(), &raw);
    const FreeXlHandle handle(raw);
    unsigned int password = 0;
    if (raw && freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED)
        return out.u32(Encrypted);
    if (rc != FREEXL_OK)  // another kind of OLE2 document (.doc, an encrypted .xlsx) has no workbook
        return out.u32(rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? NotWorkbook : Corrupt);

    unsigned int count = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count > 0xFFFF)
        return out.u32(Corrupt);
    QList<QByteArray> names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            return out.u32(Corrupt);
        names.append(QByteArray(name));
    }
    out.u32(Ok);
    out.u32(static_cast<quint32>(names.size()));
    for (const QByteArray& name : names)
        out.string(name);

    QHash<const void*, quint32> sent;  // shared strings already sent, by FreeXL's pointer
    quint32 next = 0;
    for (unsigned int i = 0; i < count; ++i)
        out.u32(childReadSheet(raw, i, maxCells, sent, next, out));
}

// --- parent side --------------------------------------------------------------

struct ChildOutput {
    enum { Complete, Failed, TooMuch } outcome = Failed;
    QByteArray data;
};

// Runs work in a forked child and returns all it wrote; Failed when the child
// crashed or ran past the timeout, TooMuch when it wrote more than maxBytes.
ChildOutput runInChild(const std::function<void(ChildWriter&)>& work, qint64 maxBytes)
{
    ChildOutput result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
            ::signal(sig, SIG_DFL);
        try {
            ChildWriter out(fds[1]);
            work(out);
        } catch (...) {
            _exit(2);  // an exception must never unwind into the parent's frames
        }
        _exit(0);  // no destructors, no atexit handlers of the parent's objects
    }
    ::close(fds[1]);

    bool complete = true;
    QElapsedTimer clock;
    clock.start();
    char buffer[1 << 16];
    for (;;) {
        const qint64 left = kChildTimeoutMs - clock.elapsed();
        pollfd p{fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            complete = false;  // timed out
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (result.data.size() + n > maxBytes) {
            complete = false;
            result.outcome = ChildOutput::TooMuch;
            break;
        }
        result.data.append(buffer, n);
    }
    ::close(fds[0]);
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.outcome = ChildOutput::Complete;
    else
        result.data.clear();
    return result;
}

class StreamReader {
public:
    explicit StreamReader(QByteArray data) : data_(std::move(data)) {}
    bool u32(quint32* v)
    {
        if (data_.size() - pos_ < static_cast<qsizetype>(sizeof *v))
            return false;
        std::memcpy(v, data_.constData() + pos_, sizeof *v);
        pos_ += sizeof *v;
        return true;
    }
    bool string(QString* s)
    {
        quint32 n = 0;
        if (!u32(&n) || data_.size() - pos_ < static_cast<qsizetype>(n))
            return false;
        *s = QString::fromUtf8(data_.constData() + pos_, n);
        pos_ += n;
        return true;
    }

private:
    QByteArray data_;  // shared, not copied
    qsizetype pos_ = 0;
};

// An encrypted .xlsx is an OLE2 file too, holding the package in a stream named
// EncryptedPackage beside its EncryptionInfo.
bool looksLikeEncryptedPackage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(u"EncryptionInfo"), 14 * 2);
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
    Workbook::Format format() const override { return Workbook::Format::Xls; }
    QStringList sheetNames() const override { return names; }
    Result<Grid> readSheet(int index) const override { return sheets[static_cast<size_t>(index)]; }

    QStringList names;
    std::vector<Result<Grid>> sheets;  // read when the workbook was opened
};

// Reads one sheet's cells up to its end mark, and its status.
Result<Grid> readSheetStream(StreamReader& in, QStringList& texts, const QString& file, const QString& name,
                             const Limits& limits, bool* streamOk)
{
    *streamOk = false;
    Grid grid(limits.maxCells);
    bool tooLarge = false;
    for (;;) {
        quint32 row = 0, column = 0, id = 0;
        if (!in.u32(&row))
            return fail(msg::corruptSheet(file, name));
        if (row == kEndOfCells)
            break;
        if (!in.u32(&column) || !in.u32(&id) || row >= kMaxBiffRows || column >= kMaxBiffColumns
            || id > static_cast<quint32>(texts.size()))
            return fail(msg::corruptSheet(file, name));
        if (id == static_cast<quint32>(texts.size())) {
            QString text;
            if (!in.string(&text))
                return fail(msg::corruptSheet(file, name));
            texts.append(text);
        }
        // Once too large, the rest of the sheet is read past, not kept: the
        // stream goes on with the next sheet.
        if (!tooLarge && !grid.add(static_cast<int>(row), static_cast<int>(column), texts[id])) {
            tooLarge = true;
            grid = Grid();
        }
    }
    quint32 status = Corrupt;
    if (!in.u32(&status))
        return fail(msg::corruptSheet(file, name));
    *streamOk = true;
    if (status == TooLarge || tooLarge)
        return fail(msg::tooLarge(name, limits.maxCells));
    if (status != Ok)
        return fail(msg::corruptSheet(file, name));
    return grid;
}

} // namespace

std::unique_ptr<Book> openXls(const QString& path, const Limits& limits, std::string* error)
{
    const QString file = QFileInfo(path).fileName();
    const QByteArray nativePath = QFile::encodeName(path);
    const ChildOutput child = runInChild(
        [&](ChildWriter& out) { childReadWorkbook(nativePath, limits.maxCells, out); }, limits.maxPartBytes);
    if (child.outcome == ChildOutput::TooMuch) {
        *error = msg::partTooLarge(file, limits.maxPartBytes);
        return nullptr;
    }
    StreamReader in(child.data);
    quint32 status = Corrupt;
    if (child.outcome != ChildOutput::Complete || !in.u32(&status))
        status = Corrupt;
    if (status == Encrypted || (status != Ok && looksLikeEncryptedPackage(path))) {
        *error = msg::encrypted(file);
        return nullptr;
    }
    if (status != Ok) {
        *error = status == NotWorkbook ? msg::notWorkbook(file) : msg::corrupt(file);
        return nullptr;
    }

    auto book = std::make_unique<XlsBook>();
    quint32 count = 0;
    bool ok = in.u32(&count);
    for (quint32 i = 0; ok && i < count; ++i) {
        QString name;
        ok = in.string(&name);
        book->names.append(name);
    }
    QStringList texts;
    for (quint32 i = 0; ok && i < count; ++i)
        book->sheets.push_back(readSheetStream(in, texts, file, book->names[i], limits, &ok));
    if (!ok) {
        *error = msg::corrupt(file);
        return nullptr;
    }
    return book;
}

} // namespace lirra::workbook::detail
