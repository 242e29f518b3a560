// Start-up: database checks, data folders, restoring the current site, the
// settings file and the introduction pages.

#include "base/core/PraatProgram.h"
#include "base/core/ProgramFolder.h"
#include "base/core/Startup.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace lirra::app;

namespace {

// A program folder with a fresh database and the given sites registered.
struct Home {
    // The temporary folder and everything in it are removed when the Home is destroyed.
    QTemporaryDir dir;
    // Adds the trailing slash that ProgramFolder and the start-up paths expect.
    QString folder() const { return dir.path() + QLatin1Char('/'); }

    explicit Home(const QStringList& sites = {}, bool withDatabase = true)
    {
        // Without a database the folder stays empty, for the missing-database case.
        if (!withDatabase)
            return;
        const QString db = folder() + store::kDatabaseFileName;
        if (!store::createShippedDatabase(db, {}))
            qFatal("cannot create database");
        store::TDataModuleAllUse dm(QStringLiteral("fixture"));
        if (!dm.open(db))
            qFatal("cannot open database");
        // Registry IDs start at 1 and follow the order of `sites`.
        int id = 1;
        for (const QString& s : sites) {
            // Each site gets both its word table and its registry row; a row without a table is
            // built separately in its own test.
            if (!dm.createWordTable(s)
                || !dm.exec(QStringLiteral("INSERT INTO yuyandian (ID, YYDName) VALUES (?, ?)"), {id++, s}))
                qFatal("cannot add site");
        }
    }
    void setIni(const QString& key, const QString& value)
    {
        QSettings s(folder() + QStringLiteral("user.ini"), QSettings::IniFormat);
        // The "UserData/" prefix puts the key in the group that UserSettings reads.
        s.setValue(QStringLiteral("UserData/") + key, value);
    }
};

QStringList texts(const StartupResult& r)
{
    QStringList t;
    for (const auto& m : r.messages)
        t << m.text;
    return t;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    // Names starting with praat in any case are accepted when the file is executable; a
    // non-executable file, another name or a missing file is refused.
    void praatIsAnyExecutableNamedPraat()
    {
        QTemporaryDir dir;
        auto make = [&](const QString& name, bool exec) {
            const QString p = dir.path() + QLatin1Char('/') + name;
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.close();
            // Only the owner gets the execute bit; the non-executable case keeps read permission
            // only.
            f.setPermissions(exec ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::ReadOwner);
            return p;
        };
        QVERIFY(isAcceptablePraat(make(QStringLiteral("praat"), true)));
        QVERIFY(isAcceptablePraat(make(QStringLiteral("Praat.exe"), true)));
        QVERIFY(isAcceptablePraat(make(QStringLiteral("PRAAT_nogui"), true)));
        QVERIFY(!isAcceptablePraat(make(QStringLiteral("audacity"), true)));
        QVERIFY(!isAcceptablePraat(make(QStringLiteral("praat-notexec"), false)));
        QVERIFY(!isAcceptablePraat(dir.path() + QStringLiteral("/praat-missing")));
        // The arguments form a list, so the space in the path stays inside one argument, and a
        // TextGrid, when given, follows the recording.
        QCOMPARE(praatArguments(QStringLiteral("/x/a b.wav")), (QStringList{QStringLiteral("--open"), QStringLiteral("/x/a b.wav")}));
        QCOMPARE(praatArguments(QStringLiteral("/x/a b.wav"), QStringLiteral("/x/a b.TextGrid")),
                 (QStringList{QStringLiteral("--open"), QStringLiteral("/x/a b.wav"), QStringLiteral("/x/a b.TextGrid")}));
    }

    void missingDatabaseEndsTheProgram()
    {
        Home home({}, false);
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(r.exitProgram);
        QCOMPARE(texts(r), QStringList{startup_text::kMissingDatabase});
        QCOMPARE(r.messages.first().title, QStringLiteral("警告"));
    }

    void databaseNameMatchesWithoutCase()
    {
        Home home;
        // Renaming to upper case checks that the database file is found whatever its case.
        QVERIFY(QFile::rename(home.folder() + store::kDatabaseFileName, home.folder() + QStringLiteral("DIALECT_NEW.DB")));
        AppCore core(home.folder());
        QVERIFY(!runStartup(core).exitProgram);
    }

    void firstReleaseDatabaseIsRefused()
    {
        Home home;
        {
            store::TDataModuleAllUse dm(QStringLiteral("fixture"));
            QVERIFY(dm.open(home.folder() + store::kDatabaseFileName));
            // A registry with these columns in place of YYDName is what start-up refuses as a
            // first-release database.
            QVERIFY(dm.exec(QStringLiteral("DROP TABLE yuyandian")));
            QVERIFY(dm.exec(QStringLiteral("CREATE TABLE yuyandian (yyd TEXT, fyr TEXT, csrq TEXT)")));
        }
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(r.exitProgram);
        QCOMPARE(texts(r), QStringList{startup_text::kFirstReleaseDatabase});
    }

    void emptyRegistryMakesNoSiteFolderAndWritesDefaults()
    {
        Home home;
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(!r.exitProgram);
        QVERIFY(r.messages.isEmpty());
        QVERIFY(!core.state().SiteExists);
        QVERIFY(core.state().CurrentSiteName.isEmpty());
        // The data folder exists but holds nothing, because no site is registered.
        QCOMPARE(QDir(home.folder() + QStringLiteral("data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
        QSettings ini(home.folder() + QStringLiteral("user.ini"), QSettings::IniFormat);
        // Both missing keys were written back as "1" by readPositive.
        QCOMPARE(ini.value(QStringLiteral("UserData/LastRecord")).toString(), QStringLiteral("1"));
        QCOMPARE(ini.value(QStringLiteral("UserData/LastYYD")).toString(), QStringLiteral("1"));
    }

    // Each row pairs a stored LastYYD with the site expected to become current, for three
    // registered sites.
    void lastSitePositionIsRestored_data()
    {
        QTest::addColumn<QString>("lastYYD");
        QTest::addColumn<QString>("site");
        QTest::newRow("last") << "3" << "gamma";
        QTest::newRow("middle") << "2" << "beta";
        // Position 4 of 3 falls back to the first site, as do zero, a negative number and a
        // non-number.
        QTest::newRow("beyond the count") << "4" << "alpha";
        QTest::newRow("zero") << "0" << "alpha";
        QTest::newRow("negative") << "-3" << "alpha";
        QTest::newRow("not a number") << "x" << "alpha";
    }
    void lastSitePositionIsRestored()
    {
        QFETCH(QString, lastYYD);
        QFETCH(QString, site);
        Home home({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
        home.setIni(QStringLiteral("LastYYD"), lastYYD);
        // A junk LastRecord must read as 1 without adding a message.
        home.setIni(QStringLiteral("LastRecord"), QStringLiteral("junk"));
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(r.messages.isEmpty());
        QVERIFY(core.state().SiteExists);
        QCOMPARE(core.state().CurrentSiteName, site);
        QCOMPARE(core.state().SyllableTableName, QStringLiteral("sy") + site);
        QCOMPARE(core.state().LastEntryId, 1);
        // Every registered site gets its folder, not just the current one.
        for (const char* s : {"alpha", "beta", "gamma"})
            QVERIFY(QFileInfo(home.folder() + QStringLiteral("data/") + QLatin1String(s)).isDir());
    }

    void siteFolderFailureIsReportedAndStartupGoesOn()
    {
        Home home({QStringLiteral("alpha"), QStringLiteral("beta")});
        QDir().mkpath(home.folder() + QStringLiteral("data"));
        // A plain file at the folder's path makes the folder step fail for alpha only.
        QFile blocker(home.folder() + QStringLiteral("data/alpha"));   // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        home.setIni(QStringLiteral("LastYYD"), QStringLiteral("2"));
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(!r.exitProgram);
        QCOMPARE(texts(r), QStringList{startup_text::siteFolderFailed(QStringLiteral("alpha"))});
        // Beta still becomes current from LastYYD 2, so the steps after the folder warning ran.
        QCOMPARE(core.state().CurrentSiteName, QStringLiteral("beta"));   // settings were still read
        // A field checked after start-up, to show that the schema step at the end still ran
        // despite the warning.
        QVERIFY(core.data().fieldPresent(QStringLiteral("errlog"), QStringLiteral("IMEName")));
    }

    void registryRowWithoutTableLeavesNoCurrentSite()
    {
        Home home;
        {
            store::TDataModuleAllUse dm(QStringLiteral("fixture"));
            QVERIFY(dm.open(home.folder() + store::kDatabaseFileName));
            // A registry row whose word table was never created.
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO yuyandian (ID, YYDName) VALUES (1, 'ghost')")));
        }
        AppCore core(home.folder());
        const StartupResult r = runStartup(core);
        QVERIFY(!r.exitProgram);
        // The single message is the failed site switch; the folder for 'ghost' itself can be made.
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(!core.state().SiteExists);
        QVERIFY(core.state().CurrentSiteName.isEmpty());
    }

    void introductionPagesUntilMarkedRead()
    {
        Home home({QStringLiteral("alpha")});
        {
            AppCore core(home.folder());
            QVERIFY(!runStartup(core).exitProgram);
            // Dropping the RecNo index lets the test see prepareFirstShow create it again.
            QVERIFY(core.data().exec(QStringLiteral("DROP INDEX %1").arg(store::quoteIdent(store::indexName(QStringLiteral("alpha"), QStringLiteral("RecNo"))))));
            QVERIFY(prepareFirstShow(core, nullptr));
            QVERIFY(core.data().indexPresent(QStringLiteral("alpha"), QStringLiteral("RecNo")));
            QVERIFY(markIntroductionRead(core));
        }
        // A second core on the same folder reads the flag back from the database.
        AppCore again(home.folder());
        QVERIFY(!runStartup(again).exitProgram);
        QVERIFY(!prepareFirstShow(again, nullptr));
    }

    // takeHomeOption removes "--home <dir>" or "--home=<dir>" from the arguments and returns the
    // folder; with the value missing it returns empty and sets the error.
    void homeOptionIsTakenOut()
    {
        QStringList args = {QStringLiteral("--home"), QStringLiteral("/x"), QStringLiteral("sites")};
        QCOMPARE(takeHomeOption(args), QStringLiteral("/x"));
        QCOMPARE(args, QStringList{QStringLiteral("sites")});
        args = {QStringLiteral("--home=/y")};
        QCOMPARE(takeHomeOption(args), QStringLiteral("/y"));
        QString error;
        args = {QStringLiteral("--home")};
        QCOMPARE(takeHomeOption(args, &error), QString());
        QVERIFY(!error.isEmpty());
        // The folder is made absolute, with ".." resolved and a trailing slash added.
        QVERIFY(resolveProgramFolder(QStringLiteral("/tmp/a/../b")).endsWith(QStringLiteral("/tmp/b/")));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
