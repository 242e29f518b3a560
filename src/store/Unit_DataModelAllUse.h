#pragma once
// The data module: owns the survey database connection, the current-site
// binding (the current site's word table and, once segmented, its syllable
// table), the statement runners, the schema look-ups and the guarded upgrades.
//
// Created once before the main window and kept until the program ends; every
// window and command reaches the database through it. Single-threaded: use it
// from the thread that created it.
//
// Every value is a bound parameter (`?` placeholders); every name that reaches
// SQL text goes through quoteIdent(). A statement that fails returns the
// engine's text as the error, and what was written before it stays written
// unless the caller runs it inside a Transaction.

#include "common/Result.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace lirra::store {

// File name of the survey database in the program folder.
inline const QString kDatabaseFileName = QStringLiteral("dialect_New.db");

// How open() opens the database file.
enum class OpenMode {
    Auto,       // read-only when the file or its folder cannot be written, else read-write
    ReadOnly,   // read-only whatever the file system allows
};

// Told to the user when the database was opened read-only.
inline const QString kReadOnlyNote =
    QStringLiteral("程序文件夹不可写，调查数据库以只读方式打开：可以查看，不能修改。");

class TDataModuleAllUse {
public:
    explicit TDataModuleAllUse(QString connectionName = QStringLiteral("lirra"));
    ~TDataModuleAllUse();
    TDataModuleAllUse(const TDataModuleAllUse&) = delete;
    TDataModuleAllUse& operator=(const TDataModuleAllUse&) = delete;

    // --- Connection -------------------------------------------------------
    // Opens an existing database file (never creates one), switches off
    // double-quoted string literals and sets a busy timeout so that another
    // process holding the file open does not fail us at once. On read-only
    // media (a write-protected card, a folder without write permission) the
    // file is opened read-only: SQLite's read-only mode, or, when it cannot
    // keep its shared-memory file beside the database and no write-ahead log
    // is pending, as an immutable file. Every write then fails with a message.
    Result<void> open(const QString& databaseFile, OpenMode mode = OpenMode::Auto);
    bool readOnly() const { return readOnly_; }
    void close();
    bool isOpen() const;
    // How long a statement waits for another program's write to end before it
    // fails with the busy message (5000 ms unless set).
    void setBusyTimeout(int ms);
    QSqlDatabase database() const;
    QString databaseFile() const { return file_; }

    // --- Statement runners ------------------------------------------------
    Result<void> exec(const QString& sql, const QVariantList& values = {});
    // A forward-only query, positioned before the first row.
    Result<QSqlQuery> query(const QString& sql, const QVariantList& values = {});
    // First column of the first row; an invalid QVariant when there is no row.
    Result<QVariant> scalar(const QString& sql, const QVariantList& values = {});
    // Number of rows in a table.
    Result<int> rowCount(const QString& table);

    // Sees the text of every statement run through exec()/query()/scalar();
    // tests use it to show that a second upgrade runs nothing.
    void setStatementObserver(std::function<void(const QString&)> observer);

    // --- Schema look-ups (all ignore letter case) --------------------------
    QStringList tableNames() const;
    bool tablePresent(const QString& table) const;
    // The table's name as stored, or an empty string when there is none.
    QString storedTableName(const QString& table) const;
    bool fieldPresent(const QString& table, const QString& field) const;
    bool indexPresent(const QString& table, const QString& logicalIndex) const;
    // The declared column type ("Text(255)", "Memo"…), empty when absent.
    QString declaredType(const QString& table, const QString& field) const;

    // --- Current-site binding ----------------------------------------------
    // Binds the word table named by the site; fails when there is no such table.
    Result<void> bindCurrentSite(const QString& site);
    void unbindCurrentSite();
    const QString& currentSite() const { return currentSite_; }
    // Binds "sy" + site when that table exists; answers whether it did.
    bool bindSyllableTable(const QString& site);
    const QString& syllableTable() const { return syllableTable_; }

    // --- Site tables ---------------------------------------------------------
    // The word table with its 24 columns and its four indexes (ID, RecNo, ph, phrase).
    Result<void> createWordTable(const QString& site);

    // --- Upgrades (guarded by presence tests: a second run executes nothing) --
    // errlog gains TipInfoShow, the six reserved columns and IMEName.
    Result<void> upgradeSettingsRow();
    // A BeiZhu column not declared Text(255) (a memo from a conversion) is narrowed.
    Result<void> upgradeBeiZhuWidth(const QString& site);
    Result<void> ensureRecNoIndex(const QString& site);
    // Run after a site has been chosen: Middle Chinese columns (also on the
    // syllable table when it exists), YXNum, BeiZhu width, RecNo index.
    Result<void> upgradeOnOpenSite(const QString& site);
    // The syllable table, when there is one, gains the syllables' times.
    Result<void> upgradeSyllableTiming(const QString& site);

    // --- Settings row (first row of errlog) ----------------------------------
    Result<QString> settingsValue(const QString& column);
    Result<void> setSettingsValue(const QString& column, const QString& value);

    // Changes a column's declared type by rebuilding the table (SQLite has no
    // ALTER COLUMN); rows, column order and indexes are kept. One transaction.
    Result<void> alterColumnType(const QString& table, const QString& column,
                                 const QString& newType);

private:
    Result<QSqlQuery> prepareAndRun(const QString& sql, const QVariantList& values);
    Result<void> addColumns(const QString& table, const QStringList& columnDefs);

    Result<void> openConnection(const QString& databaseFile, const QString& uriQuery);

    QString connectionName_;
    QString file_;
    bool readOnly_ = false;
    QString currentSite_;
    QString syllableTable_;
    std::function<void(const QString&)> observer_;
};

// The word table's column definitions in their binding order, as SQLite text.
const QStringList& wordTableColumns();

// The syllable table's times, as SQLite column definitions: where the syllable
// starts and ends and its voiced stretch, in milliseconds from the start of
// the recording (NULL until found), and whether a person set them (a TextGrid
// read back, a boundary dragged), which a new search never overwrites.
const QStringList& syllableTimingColumns();

} // namespace lirra::store
