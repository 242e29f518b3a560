#pragma once
// A database made by an earlier release, or a colleague's survey database,
// read for the conversion of its sites: its table names, and a table's
// columns and rows as values. Nothing is ever written to it.
//
// The reader is chosen by the file's first bytes, never by its name:
//  - "Standard Jet DB" / "Standard ACE DB" at byte 4: an Access file (.mdb,
//    .accdb), read through libmdb in a forked child process, because libmdb
//    is not safe on damaged files: a crash or a hang there becomes "unreadable"
//    here (see MdbDatabase.cpp);
//  - "SQLite format 3" at byte 0: a survey database of this release
//    (dialect_New.db), opened read-only;
//  - anything else (a first-release .abs file among them) is unreadable.
// Tests use MemoryOldDatabase, a set of tables held in memory.
//
// Values come as the file holds them: integers, reals, text, NULL (an
// invalid QVariant); Access yes/no as 1/0 and dates as yyyy/M/d text.

#include "common/Result.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace lirra::sites {

namespace old_text {
inline QString unreadable(const QString& fileName)
{
    return QStringLiteral("无法读取该数据库文件：") + fileName;
}
inline const QString kAbsHint = QStringLiteral("第一版 .abs 数据库请先转换为 .mdb 数据库。");
} // namespace old_text

struct OldTable {
    QString name;             // as stored
    QStringList columns;      // in table order
    QList<QVariantList> rows; // in table order, each as wide as columns

    // Position of a column, matched without regard to case; -1 when absent.
    int column(const QString& name) const;
    // The row's value in the named column; invalid when the column is absent.
    QVariant value(qsizetype row, const QString& column) const;
};

class OldDatabase {
public:
    enum class Kind { Access, Sqlite, Memory };

    virtual ~OldDatabase() = default;
    virtual Kind kind() const = 0;
    // The user tables, in the file's order.
    virtual QStringList tables() const = 0;
    // One table, its name matched without regard to case.
    virtual Result<OldTable> table(const QString& name) const = 0;
    // The stored name of a table, matched without regard to case; empty when absent.
    QString storedTableName(const QString& name) const;
};

// Opens a file by its content. The error is the message the user sees.
Result<std::unique_ptr<OldDatabase>> openOldDatabase(const QString& path);

// Tables held in memory, for tests and benchmarks.
class MemoryOldDatabase final : public OldDatabase {
public:
    // An Access file is read whole into one of these (see MdbDatabase.h).
    explicit MemoryOldDatabase(Kind kind = Kind::Memory) : kind_(kind) {}
    void addTable(const QString& name, const QStringList& columns, const QList<QVariantList>& rows);
    Kind kind() const override { return kind_; }
    QStringList tables() const override;
    Result<OldTable> table(const QString& name) const override;

private:
    Kind kind_;
    QList<OldTable> tables_;
};

} // namespace lirra::sites
