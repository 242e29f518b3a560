// The survey database layer: schema, look-ups, upgrades and transactions.

#include "store/EngineError.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

using namespace lirra::store;

namespace {

// Another program writing to the database: a connection in a thread of its
// own that takes the write lock, adds a row and holds the lock until told.
class WriteLockHolder {
public:
    // Starts the holder's thread at once. The thread is safe to start here only because thread_ is
    // declared after both promises and released_, so they are built before run() can touch them.
    explicit WriteLockHolder(const QString& file)
        : thread_([this, file] { run(file); })
    {
    }
    // Releases the lock now if no one has yet, then joins. A joinable std::thread that is
    // destroyed calls std::terminate, and the thread must not outlive the promises it waits on.
    ~WriteLockHolder()
    {
        releaseAfter(0);
        join();
    }
    // Blocks until the thread has tried to open, begin and insert; true only when all three
    // worked. Call it once per holder: a promise hands out its future only once, and a second call
    // throws.
    bool holding() { return locked_.get_future().get(); }
    // Sets the moment the thread commits. Only the first call counts, because a promise's value
    // can be set only once; the flag turns later calls, the destructor's included, into no-ops.
    void releaseAfter(int ms)
    {
        if (!released_) {
            released_ = true;
            releaseAt_.set_value(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
        }
    }
    // The joinable test lets the destructor call this again after a test has already joined.
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    // Runs in the holder's own thread. Each holder gets its own connection, named from its
    // address, so two holders never share one.
    void run(const QString& file)
    {
        // Example: a holder at address 0x1000 uses the connection name "holder-4096".
        const QString name = QStringLiteral("holder-%1").arg(quintptr(this));
        {
            // The database and query objects live in this inner block so they are gone before
            // removeDatabase(), which Qt expects once no handle to the connection is left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes the write lock at once rather than at the first write. The
            // insert leaves one row pending, which the counts below add in once it commits. A
            // failed open short-circuits, so ok is false and nothing else runs.
            const bool ok = db.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                && q.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (100, '少')"));
            // Set on failure too, so holding() never waits forever.
            locked_.set_value(ok);
            // Holds the lock until the time handed to releaseAfter(). COMMIT then frees the lock
            // and makes the pending row visible.
            std::this_thread::sleep_until(releaseAt_.get_future().get());
            q.exec(QStringLiteral("COMMIT"));
        }
        QSqlDatabase::removeDatabase(name);
    }

    std::promise<bool> locked_;
    std::promise<std::chrono::steady_clock::time_point> releaseAt_;
    bool released_ = false;
    std::thread thread_;
};

} // namespace

class StoreTest : public QObject {
    Q_OBJECT

private:
    // Every test database is created in this folder, which is removed with the test object.
    QTemporaryDir dir_;
    QString freshDb()
    {
        // The static counter gives each call a new file (db1.db, db2.db, …), so no two tests share
        // a database. createShippedDatabase also refuses an existing file.
        static int n = 0;
        const QString file = dir_.filePath(QStringLiteral("db%1.db").arg(++n));
        // In the database made here YinXiZi holds one row, which is why the YinXiZi counts below
        // start from 1.
        auto r = createShippedDatabase(file, {{{QStringLiteral("1"), QStringLiteral("广东省"), QString(), QStringLiteral("440000")}},
                                              {{1, QStringLiteral("多")}}});
        // qFatal ends the whole run, since a test cannot go on without its database.
        if (!r)
            qFatal("%s", r.error().c_str());
        return file;
    }

private slots:
    void shippedDatabaseHasFixedTablesAndOneSettingsRow()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        for (const char* t : {"yuyandian", "errlog", "GIS_Table", "YinXiZi"})
            QVERIFY2(dm.tablePresent(QLatin1String(t)), t);
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM errlog"))->toInt(), 1);
        // With an empty register the next site ID is 1.
        QCOMPARE(*SiteRegister(dm).nextSiteId(), 1);
        QVERIFY(!SiteRegister(dm).isFirstRelease());
        QVERIFY(!createShippedDatabase(dm.databaseFile(), {}));   // never overwrites
    }

    void openRefusesMissingFile()
    {
        TDataModuleAllUse dm;
        // open() never creates a file: a missing one fails and leaves the module closed.
        QVERIFY(!dm.open(dir_.filePath(QStringLiteral("nothing.db"))));
        QVERIFY(!dm.isOpen());
    }

    void doubleQuotedTokensAreNeverStrings()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        // With DQS on, SQLite would answer the string 'pa55' here.
        QVERIFY(!dm.scalar(QStringLiteral("SELECT \"pa55\"")));
    }

    void hostileSiteNamesStayIdentifiers()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        // The names hold a double quote, a statement terminator with a comment, an SQL keyword and
        // CJK text. Each must become a table name only through quoteIdent(), while the hostile PH
        // value goes in as a bound parameter.
        const QStringList names = {QStringLiteral("a\"b"), QStringLiteral("x; DROP TABLE yuyandian; --"),
                                   QStringLiteral("select"), QStringLiteral("广州")};
        for (const QString& n : names) {
            QVERIFY2(dm.createWordTable(n), qPrintable(n));
            QVERIFY(dm.tablePresent(n));
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO %1 (ID, PH) VALUES (?, ?)").arg(quoteIdent(n)),
                            {1, QStringLiteral("\"; DELETE FROM errlog; --")}));
        }
        // The register still being there, and errlog still having one row, show that none of the
        // injected text ran as SQL.
        QVERIFY(dm.tablePresent(QStringLiteral("yuyandian")));
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM errlog"))->toInt(), 1);
    }

    void lookUpsIgnoreCaseAndIndexesDoNotCollide()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        QVERIFY(dm.createWordTable(QStringLiteral("abc")));
        QVERIFY(dm.createWordTable(QStringLiteral("abd")));   // index names are global in SQLite
        // Gives abc a matching "sy" + site table, so bindSyllableTable() succeeds for abc and
        // fails for abd.
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE syabc (ID INTEGER)")));
        QVERIFY(dm.tablePresent(QStringLiteral("SYABC")));
        QCOMPARE(dm.storedTableName(QStringLiteral("ABC")), QStringLiteral("abc"));
        QVERIFY(dm.fieldPresent(QStringLiteral("ABC"), QStringLiteral("midini")));
        // Indexes are asked for by their logical name on a given table: abd's RecNo index is found
        // as "recno", while a name no index has is not.
        QVERIFY(dm.indexPresent(QStringLiteral("abd"), QStringLiteral("recno")));
        QVERIFY(!dm.indexPresent(QStringLiteral("abd"), QStringLiteral("nosuch")));
        QVERIFY(dm.bindSyllableTable(QStringLiteral("abc")));
        QVERIFY(!dm.bindSyllableTable(QStringLiteral("abd")));
        // Binding a site whose word table does not exist must fail.
        QVERIFY(!dm.bindCurrentSite(QStringLiteral("nosite")));
    }

    void upgradesAddWhatIsMissingAndRunNothingTheSecondTime()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        // An older database: errlog without the later columns, a converted word
        // table with a memo remark column and without the Middle Chinese columns.
        QVERIFY(dm.exec(QStringLiteral("DROP TABLE errlog")));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE errlog (id INTEGER PRIMARY KEY)")));
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO errlog (id) VALUES (1)")));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE old (ID INTEGER, Phrase TEXT(255), PH TEXT(255), "
                                       "RecNo INTEGER, BeiZhu Memo)")));
        QVERIFY(dm.exec(QStringLiteral("CREATE INDEX old_ph ON old (PH)")));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE syold (ID INTEGER, syllable TEXT(50))")));
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO old VALUES (1, '天', 'tʰiɛn55', 1, 'note')")));

        QStringList ran;
        // The observer records every statement run. The first upgrade pass must run something, and
        // the second pass must run nothing at all.
        dm.setStatementObserver([&](const QString& s) { ran << s; });
        QVERIFY(dm.upgradeSettingsRow());
        QVERIFY(dm.upgradeOnOpenSite(QStringLiteral("old")));
        QVERIFY(!ran.isEmpty());
        for (const char* c : {"TipInfoShow", "ReservedSix", "IMEName"})
            QVERIFY(dm.fieldPresent(QStringLiteral("errlog"), QLatin1String(c)));
        QVERIFY(dm.fieldPresent(QStringLiteral("old"), QStringLiteral("MidDeng")));
        QVERIFY(dm.fieldPresent(QStringLiteral("syold"), QStringLiteral("MidIni")));
        QVERIFY(dm.fieldPresent(QStringLiteral("old"), QStringLiteral("YXNum")));
        // The narrowed type reads back as "TEXT(255)" after the table rebuild.
        QCOMPARE(dm.declaredType(QStringLiteral("old"), QStringLiteral("BeiZhu")), QStringLiteral("TEXT(255)"));
        QVERIFY(dm.indexPresent(QStringLiteral("old"), QStringLiteral("RecNo")));
        QVERIFY(dm.indexPresent(QStringLiteral("old"), QStringLiteral("ph")));   // survives the rebuild
        // The remark written before the rebuild is still in its row.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT BeiZhu FROM old WHERE ID = 1"))->toString(), QStringLiteral("note"));

        ran.clear();
        QVERIFY(dm.upgradeSettingsRow());
        QVERIFY(dm.upgradeOnOpenSite(QStringLiteral("old")));
        QVERIFY2(ran.isEmpty(), qPrintable(ran.join(QLatin1Char('\n'))));
    }

    void openingASiteWithoutSyllableTableTouchesOnlyTheWordTable()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE plain (ID INTEGER, BeiZhu TEXT(255), RecNo INTEGER)")));
        QVERIFY(dm.upgradeOnOpenSite(QStringLiteral("plain")));
        QVERIFY(dm.fieldPresent(QStringLiteral("plain"), QStringLiteral("MidIni")));
        // Upgrading a site never creates a syllable table that was not already there.
        QVERIFY(!dm.tablePresent(QStringLiteral("syplain")));
    }

    void openingASiteGivesItsSyllableTableTheTimesOnce()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE t (ID INTEGER, BeiZhu TEXT(255), RecNo INTEGER)")));
        // syStart already exists, so the upgrade may add only the missing time columns and must
        // keep the stored 12.5.
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE syt (ID INTEGER, syid INTEGER, syStart REAL)")));
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO syt VALUES (1, 1, 12.5)")));
        QVERIFY(dm.upgradeOnOpenSite(QStringLiteral("t")));
        for (const char* c : {"syStart", "syEnd", "syVoicedStart", "syVoicedEnd", "syHand"})
            QVERIFY2(dm.fieldPresent(QStringLiteral("syt"), QLatin1String(c)), c);
        // Rows kept: times not yet found are NULL, a row is not hand-set.
        auto row = dm.query(QStringLiteral("SELECT syStart, syEnd, syHand FROM syt"));
        QVERIFY(row && row->next());
        QCOMPARE(row->value(0).toDouble(), 12.5);
        QVERIFY(row->value(1).isNull());
        // A row that already existed reads as not hand-set (0), not as NULL.
        QCOMPARE(row->value(2).toInt(), 0);
        QStringList ran;
        dm.setStatementObserver([&](const QString& s) { ran << s; });
        // Opening the site has already added every time column, so a direct second run must find
        // nothing to do.
        QVERIFY(dm.upgradeSyllableTiming(QStringLiteral("t")));
        QVERIFY2(ran.isEmpty(), qPrintable(ran.join(QLatin1Char('\n'))));
    }

    void transactionRollsBackUnlessCommittedAndNests()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        {
            Transaction outer(dm.database());
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (2, '少')")));
            {
                Transaction inner(dm.database());
                QVERIFY(dm.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (3, '東')")));
                // Committing the nested transaction does not make its row permanent on its own
                // account.
                QVERIFY(inner.commit());
            }
        }   // outer not committed: both rows gone
        // The outer transaction ends without a commit, so rows 2 and 3 are both rolled back and
        // only the starting row is left.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM YinXiZi"))->toInt(), 1);
        {
            Transaction t(dm.database());
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (?, ?)"), {4, QStringLiteral("多")}));
            QVERIFY(t.commit());
        }
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM YinXiZi"))->toInt(), 2);
    }

    // A writer that reads before it writes used to fail at once with "database
    // is locked" while another program wrote; now it queues for the busy
    // timeout, and when the wait runs out it says so and leaves nothing behind.
    void writersWaitForAnotherWriter()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        {
            WriteLockHolder other(dm.databaseFile());
            QVERIFY(other.holding());
            other.releaseAfter(300);   // well within the 5 s wait
            // Our transaction starts while the other holds the lock. The read and then the write
            // below must wait within the 5000 ms busy timeout rather than fail.
            Transaction tx(dm.database());
            QVERIFY2(tx.started(), qPrintable(tx.error()));
            const int before = dm.scalar(QStringLiteral("SELECT count(*) FROM YinXiZi"))->toInt();
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (?, ?)"), {before + 10, QStringLiteral("東")}));
            QVERIFY(tx.commit());
        }
        // 3 = the starting row + the holder's row + ours.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM YinXiZi"))->toInt(), 3);   // ours and the other's

        dm.setBusyTimeout(100);
        WriteLockHolder other(dm.databaseFile());
        QVERIFY(other.holding());
        auto r = dm.createWordTable(QStringLiteral("abc"));
        QVERIFY(!r);
        // The failure text must be exactly kDatabaseBusy, the message the user is shown.
        QCOMPARE(QString::fromStdString(r.error()), kDatabaseBusy);
        QVERIFY(!dm.exec(QStringLiteral("INSERT INTO YinXiZi VALUES (9, '多')")));
        other.releaseAfter(0);
        other.join();
        // The failed createWordTable() left no table behind.
        QVERIFY(!dm.tablePresent(QStringLiteral("abc")));
        // 4 = the earlier 3 + the second holder's row, committed on release.
        QCOMPARE(dm.scalar(QStringLiteral("SELECT count(*) FROM YinXiZi"))->toInt(), 4);
        // With the lock gone, the same call now succeeds.
        QVERIFY(dm.createWordTable(QStringLiteral("abc")));
    }

    // A survey on read-only media is read, never written: every write is
    // refused with a message and the file stays as it was. Forced here, since a
    // test run as root can write to any folder.
    void readOnlyDatabaseReadsAndRefusesWrites()
    {
        const QString file = freshDb();
        {
            // The writer is closed at the end of this block, before the read-only open.
            TDataModuleAllUse writer;
            QVERIFY(writer.open(file));
            QVERIFY(writer.createWordTable(QStringLiteral("abc")));
            QVERIFY(SiteRegister(writer).add(1, QStringLiteral("abc"), {}));
            QVERIFY(!writer.readOnly());
        }
        // The file now has no shared-memory file beside it, the case in which open() may fall back
        // to opening it as an immutable file.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-shm")));   // as on a card that was unplugged cleanly
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file's bytes are kept so they can be compared once the read-only session ends.
        const QByteArray before = f.readAll();
        f.close();

        TDataModuleAllUse dm;
        QVERIFY(dm.open(file, OpenMode::ReadOnly));
        QVERIFY(dm.readOnly());
        QCOMPARE(*SiteRegister(dm).names(), QStringList{QStringLiteral("abc")});
        QCOMPARE(*dm.rowCount(QStringLiteral("abc")), 0);
        auto r = dm.exec(QStringLiteral("INSERT INTO abc (ID) VALUES (1)"));
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), kDatabaseReadOnly);
        Transaction tx(dm.database());
        // Either the transaction cannot start, or the delete inside it is refused. Both count as
        // refusing the write.
        QVERIFY(!tx.started() || !dm.exec(QStringLiteral("DELETE FROM errlog")));
        tx.rollback();
        QVERIFY(!dm.createWordTable(QStringLiteral("abd")));
        dm.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every refused write left the file exactly as it was, byte for byte.
        QVERIFY(f.readAll() == before);
    }

    void settingsRowValuesRoundTrip()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        // In a new database the settings value starts empty.
        QCOMPARE(*dm.settingsValue(QStringLiteral("TipInfoShow")), QString());
        QVERIFY(dm.setSettingsValue(QStringLiteral("TipInfoShow"), QStringLiteral("1")));
        // The column name matches without regard to letter case.
        QCOMPARE(*dm.settingsValue(QStringLiteral("tipinfoshow")), QStringLiteral("1"));
        // An unknown settings column is an error, not a silent no-op.
        QVERIFY(!dm.setSettingsValue(QStringLiteral("nosuch"), QStringLiteral("1")));
    }

    // An older database's register may hold its columns in another order:
    // writes name their columns, and names match without regard to case.
    void siteRegisterWritesByColumnName()
    {
        TDataModuleAllUse dm;
        QVERIFY(dm.open(freshDb()));
        QVERIFY(dm.exec(QStringLiteral("DROP TABLE yuyandian")));
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE yuyandian (Tel TEXT, YYDName TEXT COLLATE NOCASE UNIQUE, "
                                       "FYRName TEXT, ID INTEGER)")));
        SiteRegister reg(dm);
        // Extra columns are passed by name, so they land correctly whatever the table's column
        // order.
        QVERIFY(reg.add(7, QStringLiteral("b"), {{QStringLiteral("FYRName"), QStringLiteral("张")},
                                                 {QStringLiteral("Tel"), QStringLiteral("123")}}));
        QVERIFY(reg.add(8, QStringLiteral("A"), {}));
        // The default order follows the site IDs (7, then 8); SiteOrder::Name sorts by name
        // instead.
        QCOMPARE(*reg.names(), (QStringList{QStringLiteral("b"), QStringLiteral("A")}));
        QCOMPARE(*reg.names(SiteOrder::Name), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
        // 9 = the highest ID in the register (8) + 1.
        QCOMPARE(*reg.nextSiteId(), 9);
        // "B" finds the row stored as "b". The update changes only Tel and leaves FYRName as it
        // was.
        QVERIFY(reg.update(QStringLiteral("B"), {{QStringLiteral("Tel"), QStringLiteral("456")}}));
        const auto row = reg.row(QStringLiteral("B"));
        QVERIFY(row && *row);
        QCOMPARE((*row)->value(QStringLiteral("FYRName")).toString(), QStringLiteral("张"));
        QCOMPARE((*row)->value(QStringLiteral("Tel")).toString(), QStringLiteral("456"));
        QCOMPARE(*reg.siteId(QStringLiteral("B")), 7);
        // registeredName() returns the spelling as stored ("A"), found here through "a".
        QCOMPARE(**reg.registeredName(QStringLiteral("a")), QStringLiteral("A"));
        QVERIFY(reg.rename(QStringLiteral("a"), QStringLiteral("c")));
        // After the rename no site answers to the old name, so the optional comes back empty.
        QVERIFY(!*reg.registeredName(QStringLiteral("a")));
        QCOMPARE(*reg.remove(QStringLiteral("C")), true);
        // Removing an absent site succeeds but reports false; looking up its ID then gives 0.
        QCOMPARE(*reg.remove(QStringLiteral("C")), false);
        QCOMPARE(*reg.siteId(QStringLiteral("C")), 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(StoreTest)
#include "tst_store.moc"
