#include "sites/MdbDatabase.h"

// libmdb runs only in a child process forked by readMdbDatabase(): it follows
// the file's page pointers without checking them, so a damaged file can crash
// it or send it round in circles. The child reads every user table whole,
// writes it to a pipe as a QDataStream, and exits; the parent waits at most
// MdbLimits::timeoutMs, accepts at most maxBytes, and kills a child that
// overstays. Only a child that exits 0 after sending the whole stream counts.

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>

#include <mdbtools.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace lirra::sites {

namespace {

// Child exit codes other than 0.
constexpr int kCannotOpen = 4;
constexpr int kJet3 = 5;
constexpr int kWriteFailed = 6;

// Bytes libmdb may write for one cell: a memo of 64K characters as UTF-8.
constexpr size_t kBindSize = 256 * 1024;

QVariant valueOf(int type, const char* text, int length)
{
    if (length <= 0)
        return {};   // NULL (and an empty text: the conversion treats both alike)
    const QByteArray bytes(text, length);
    bool ok = false;
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        const qint64 n = bytes.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(QString::fromUtf8(bytes));
    }
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
    case MDB_MONEY: {
        const double x = bytes.toDouble(&ok);
        return ok ? QVariant(x) : QVariant(QString::fromUtf8(bytes));
    }
    case MDB_BOOL:
        return qint64(bytes == "1" ? 1 : 0);
    case MDB_OLE:
        return {};   // pictures and other objects have no place in a word table
    default:
        return QString::fromUtf8(bytes);
    }
}

// Reads every user table of the file into `out`; answers a child exit code.
int childRead(const QByteArray& path, QDataStream& out)
{
    MdbHandle* mdb = mdb_open(path.constData(), MDB_NOFLAGS);
    if (!mdb)
        return kCannotOpen;
    // Jet 3 stores text in the writer's code page; libmdb would decode it as
    // Windows-1252 and turn Chinese into mojibake without a word.
    if (mdb->f->jet_version == MDB_VER_JET3)
        return kJet3;
    mdb_set_date_fmt(mdb, "%Y/%-m/%-d");
    mdb_set_bind_size(mdb, kBindSize);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        return kCannotOpen;
    QList<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            tables << entry;
    }
    out << quint32(tables.size());
    for (MdbCatalogEntry* entry : tables) {
        MdbTableDef* table = mdb_read_table(entry);
        if (!table || !mdb_read_columns(table))
            return kCannotOpen;
        mdb_rewind_table(table);
        const unsigned cols = table->num_cols;
        QStringList names;
        QList<int> types;
        std::vector<std::vector<char>> buffers(cols, std::vector<char>(kBindSize + 1));
        std::vector<int> lengths(cols, 0);
        for (unsigned c = 0; c < cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            names << QString::fromUtf8(col->name);
            types << col->col_type;
            mdb_bind_column(table, int(c + 1), buffers[c].data(), &lengths[c]);
        }
        QList<QVariantList> rows;
        while (mdb_fetch_row(table)) {
            QVariantList row;
            row.reserve(cols);
            for (unsigned c = 0; c < cols; ++c)
                row << valueOf(types.at(c), buffers[c].data(), lengths[c]);
            rows << row;
        }
        out << QString::fromUtf8(entry->object_name) << names << rows;
        mdb_free_tabledef(table);
    }
    return 0;
}

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Runs childRead in a forked child; answers what it sent, or nothing.
std::optional<QByteArray> readInChild(const QString& path, const MdbLimits& limits, int* childStatus)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const QByteArray file = QFile::encodeName(path);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP})
            ::signal(sig, SIG_DFL);
        // libmdb reports damage on stderr; the parent reports it in words of its own.
        if (const int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0)
            ::dup2(devnull, STDERR_FILENO);
        int code = 0;
        try {
            QByteArray data;
            QDataStream out(&data, QIODevice::WriteOnly);
            code = childRead(file, out);
            if (code == 0 && !writeAll(fds[1], data))
                code = kWriteFailed;
        } catch (...) {
            code = kCannotOpen;   // an exception must never unwind into the parent's frames
        }
        _exit(code);   // no destructors, no atexit handlers of the parent's objects
    }
    ::close(fds[1]);

    QByteArray data;
    bool complete = true;
    QElapsedTimer clock;
    clock.start();
    char buffer[1 << 16];
    for (;;) {
        const qint64 left = limits.timeoutMs - clock.elapsed();
        pollfd p{fds[0], POLLIN, 0};
        const int ready = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            complete = false;   // timed out
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (data.size() + n > limits.maxBytes) {
            complete = false;
            break;
        }
        data.append(buffer, n);
    }
    ::close(fds[0]);
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *childStatus = status;
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return data;
}

} // namespace

Result<std::unique_ptr<MemoryOldDatabase>> readMdbDatabase(const QString& path, const MdbLimits& limits)
{
    int status = 0;
    const auto data = readInChild(path, limits, &status);
    if (!data) {
        if (WIFEXITED(status) && WEXITSTATUS(status) == kJet3)
            return fail("Jet 3 (Access 97) text cannot be decoded faithfully");
        return fail("libmdb could not read the file");
    }
    QDataStream in(*data);
    quint32 count = 0;
    in >> count;
    auto db = std::make_unique<MemoryOldDatabase>(OldDatabase::Kind::Access);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
        in >> name >> columns >> rows;
        db->addTable(name, columns, rows);
    }
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return fail("libmdb sent an incomplete answer");
    return db;
}

} // namespace lirra::sites
