#pragma once
// The site register (table yuyandian): one row per survey site holding its
// number, its name, its speaker and its location. Every statement that reads
// or writes the register is here; the windows, the commands and the site
// logic of src/sites go through it, and so does AppCore, which sits below
// the feature folders.
//
// Site names compare without regard to letter case, as the name column's
// collation does. Columns are always named: the register of an older database
// may hold them in another order.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lirra::store {

// The register's column definitions in table order, as SQLite text.
const QStringList& registryColumns();

// The database's own tables (the register, the settings row, the reference
// tables). None of them, nor a name with SQLite's "sqlite_" prefix, is ever a
// site, even when a damaged register names one.
const QStringList& systemTableNames();
bool isSystemTableName(const QString& name);

// What the user is told when a name given for a site is not a registered site.
QString unknownSiteMessage(const QString& site);

// Register fields other than the number and the name, each by its column name.
using RegisterFields = QList<QPair<QString, QVariant>>;

enum class SiteOrder {
    Table,  // as registered (rowid): the order the remembered site position counts in
    Name,   // sorted by name: the lists the user picks a site from
};

class SiteRegister {
public:
    explicit SiteRegister(TDataModuleAllUse& data) : data_(data) {}

    Result<QStringList> names(SiteOrder order = SiteOrder::Table);
    // The name as registered; nothing when the site is not registered.
    Result<std::optional<QString>> registeredName(const QString& site);
    // The site a user or a command named, as registered. Every command and
    // window that takes a site name resolves it here before any statement
    // touches a site table: a name that is not registered, that names one of
    // the database's own tables, or that names the syllable table of another
    // registered site, is refused with unknownSiteMessage().
    Result<QString> resolve(const QString& site);
    // The site's number; 0 when it is not registered.
    Result<int> siteId(const QString& site);
    // Largest number plus 1, or 1 for an empty register.
    Result<int> nextSiteId();
    // A register whose columns use the first release's short names (YYD…).
    bool isFirstRelease() const;

    // Registers a site; a map point left under its number is dropped.
    Result<void> add(int id, const QString& name, const RegisterFields& fields);
    // Every column of the site's row, by name; nothing when it is not registered.
    Result<std::optional<QSqlRecord>> row(const QString& site);
    // Writes the given fields of the site's row; the name never changes here.
    Result<void> update(const QString& site, const RegisterFields& fields);
    // Removes the site's row and its map point; answers false when no row had the name.
    Result<bool> remove(const QString& site);
    Result<void> rename(const QString& from, const QString& to);
    // Every row with every column, in table order (the command line lists them).
    Result<QSqlQuery> allRows();

private:
    TDataModuleAllUse& data_;
};

} // namespace lirra::store
