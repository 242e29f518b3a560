/*
 * Builds a new database file from reference data. createShippedDatabase opens a temporary ".part"
 * file on a connection with a unique name. fill then creates the schema and loads both reference
 * tables in one transaction, and only full success renames the temporary file onto the target. Any
 * failure removes the temporary file, so a target that exists is always complete.
 */
#include "store/ShippedDatabase.h"

#include "store/SiteRegister.h"
#include "store/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace lirra::store {

namespace {

// One query object runs the schema statements and then both prepared inserts; any failure returns
// at once without reaching commit.
Result<void> fill(QSqlDatabase& db, const ShippedReferenceData& data)
{
    QSqlQuery q(db);
    auto run = [&](const QString& sql) -> Result<void> {
        if (!q.exec(sql))
            return fail(q.lastError().text().toStdString());
        return {};
    };
    Transaction tx(db);
    if (!tx.started())
        return fail(tx.error().toStdString());
    // The settings table errlog is given exactly one row, with id 1.
    const QStringList schema = {
        QStringLiteral("CREATE TABLE yuyandian (%1)").arg(registryColumns().join(QStringLiteral(", "))),
        QStringLiteral("CREATE TABLE errlog (id INTEGER PRIMARY KEY, TipInfoShow TEXT, ReservedOne TEXT, "
                       "ReservedTwo TEXT, ReservedThree TEXT, ReservedFour TEXT, ReservedFive TEXT, "
                       "ReservedSix TEXT, IMEName TEXT)"),
        QStringLiteral("INSERT INTO errlog (id, TipInfoShow, IMEName) VALUES (1, '', '')"),
        QStringLiteral("CREATE TABLE GIS_Table (Area_ID TEXT PRIMARY KEY, Area_Name TEXT, Parent_ID TEXT, "
                       "Area_Code TEXT)"),
        QStringLiteral("CREATE INDEX GIS_Table_Area_Name ON GIS_Table (Area_Name)"),
        QStringLiteral("CREATE INDEX GIS_Table_Parent_ID ON GIS_Table (Parent_ID)"),
        QStringLiteral("CREATE TABLE YinXiZi (id INTEGER, chr TEXT)"),
        QStringLiteral("CREATE INDEX YinXiZi_chr ON YinXiZi (chr)"),
    };
    for (const QString& s : schema)
        if (auto r = run(s); !r)
            return r;

    // Values are bound by position in column order (areaId, areaName, parentId, areaCode), and the
    // one preparation is reused for every row.
    if (!q.prepare(QStringLiteral("INSERT INTO GIS_Table VALUES (?, ?, ?, ?)")))
        return fail(q.lastError().text().toStdString());
    for (const GisRow& g : data.gis) {
        q.addBindValue(g.areaId);
        q.addBindValue(g.areaName);
        q.addBindValue(g.parentId);
        q.addBindValue(g.areaCode);
        if (!q.exec())
            return fail(q.lastError().text().toStdString());
    }
    if (!q.prepare(QStringLiteral("INSERT INTO YinXiZi VALUES (?, ?)")))
        return fail(q.lastError().text().toStdString());
    for (const YinXiZiRow& y : data.yinXiZi) {
        q.addBindValue(y.id);
        q.addBindValue(y.chr);
        if (!q.exec())
            return fail(q.lastError().text().toStdString());
    }
    return tx.commit();
}

} // namespace

Result<void> createShippedDatabase(const QString& file, const ShippedReferenceData& data)
{
    if (QFileInfo::exists(file))
        return fail(QStringLiteral("数据库文件已存在：%1").arg(file).toStdString());
    // Removes a ".part" file left by an earlier failed run, so the new database starts empty.
    const QString temp = file + QStringLiteral(".part");
    QFile::remove(temp);
    // A unique connection name keeps this connection from clashing with the default one or with
    // any other open connection.
    const QString conn = QStringLiteral("lirra-ship-") + QUuid::createUuid().toString(QUuid::Id128);
    Result<void> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(temp);
        if (!db.open())
            result = fail(db.lastError().text().toStdString());
        else
            result = fill(db, data);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    if (!result) {
        QFile::remove(temp);
        return result;
    }
    // The target was checked to be absent, and QFile::rename does not overwrite, so a file that
    // appeared in the meantime makes this fail instead of being replaced.
    if (!QFile::rename(temp, file)) {
        QFile::remove(temp);
        return fail(QStringLiteral("无法写入数据库文件：%1").arg(file).toStdString());
    }
    return {};
}

} // namespace lirra::store
