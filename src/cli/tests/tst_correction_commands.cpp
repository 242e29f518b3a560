// lirra-cli's correct, correct-entry and undo, run in process on the
// correction fixture site (registered as a survey site).

#include "cli/CorrectionCommands.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Correction.h"
#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/PhonologyExport.h"
#include "phonology/tests/CorrectionFixture.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace Qt::StringLiterals;

namespace {

struct Run {
    int rc = -1;
    QString out, err;
};

// Runs a command in this process through the stream overload; value_or(-1) marks a command the
// dispatcher did not claim, and both QTextStreams are flushed because they buffer and would
// otherwise leave r.out and r.err short.
Run run(const QString& home, const QStringList& args)
{
    Run r;
    QTextStream out(&r.out), err(&r.err);
    r.rc = cli::dispatchCorrectionCommand(home, args, out, err).value_or(-1);
    out.flush();
    err.flush();
    return r;
}

} // namespace

class CorrectionCommandsTest : public QObject {
    Q_OBJECT

private:
    // Holds every home made by makeHome; homes_ numbers them h1, h2 and so on, so no two tests
    // share a database.
    QTemporaryDir dir_;
    int homes_ = 0;

    // A program folder whose database holds the fixture site, registered.
    QString makeHome()
    {
        const QString home = dir_.filePath(u"h%1"_s.arg(++homes_));
        QDir().mkpath(home);
        store::TDataModuleAllUse dm(u"setup"_s);
        // Any setup failure stops the whole run with qFatal rather than failing one test.
        auto made = phonology::testing::makeCorrectionSite(dm, QDir(home).filePath(store::kDatabaseFileName));
        if (!made)
            qFatal("%s", made.error().c_str());
        if (auto r = store::SiteRegister(dm).add(1, phonology::testing::kCorrectionSite, {}); !r)
            qFatal("%s", r.error().c_str());
        return home;
    }

    // A snapshot of the site's contents for before-and-after comparisons; a database that cannot
    // be opened gives an empty list.
    static QStringList dump(const QString& home)
    {
        store::TDataModuleAllUse dm(u"dump"_s);
        if (!dm.open(QDir(home).filePath(store::kDatabaseFileName)))
            return {};
        return phonology::testing::dumpSite(dm);
    }

private slots:
    void refusalsAndUsage_data()
    {
        // Rows with rc 1 carry the exact stderr text, its newline included; rows with rc 2 are
        // only checked for the usage prefix.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown site") << QStringList{u"correct"_s, u"镇"_s, u"--kind"_s, u"ini"_s, u"t"_s, u"d"_s}
                                      << 1 << u"找不到语言点“镇”。\n"_s;
        QTest::newRow("refused value")
            << QStringList{u"correct"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"t"_s, u"da"_s} << 1
            << phonology::kMsgInitialHasToneOrVowel + u"\n"_s;
        QTest::newRow("no such entry") << QStringList{u"correct-entry"_s, u"村"_s, u"99"_s, u"pa55"_s} << 1
                                       << u"找不到该词条。\n"_s;
        QTest::newRow("nothing to undo") << QStringList{u"undo"_s, u"村"_s} << 1
                                         << phonology::kMsgNothingToUndo + u"\n"_s;
        QTest::newRow("ids and ticked")
            << QStringList{u"correct"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"t"_s, u"d"_s, u"--ids"_s, u"1"_s,
                           u"--ticked"_s}
            << 2 << QString();
        QTest::newRow("row without syllable")
            << QStringList{u"correct"_s, u"村"_s, u"--kind"_s, u"row"_s, u"ta55"_s, u"da55"_s, u"--ids"_s, u"1"_s}
            << 2 << QString();
        QTest::newRow("bad kind") << QStringList{u"correct"_s, u"村"_s, u"--kind"_s, u"tone"_s, u"t"_s, u"d"_s} << 2
                                  << QString();
        QTest::newRow("export, unknown table")
            << QStringList{u"export-phonology"_s, u"村"_s, u"--table"_s, u"tone"_s, u"-o"_s, u"x"_s} << 2 << QString();
        QTest::newRow("export, no output")
            << QStringList{u"export-phonology"_s, u"村"_s, u"--table"_s, u"all"_s} << 2 << QString();
        QTest::newRow("entry id not a number") << QStringList{u"correct-entry"_s, u"村"_s, u"x"_s, u"pa55"_s} << 2
                                               << QString();
    }

    void refusalsAndUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, rc);
        QFETCH(QString, err);
        const QString home = makeHome();
        const QStringList before = dump(home);
        // Whatever the outcome, a refusal or usage error must print nothing on stdout and leave
        // the database exactly as it was.
        const Run r = run(home, args);
        QCOMPARE(r.rc, rc);
        if (rc == 1)
            QCOMPARE(r.err, err);
        else
            QVERIFY(r.err.startsWith(u"usage: lirra-cli "_s));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(dump(home), before);
    }

    void noSyllableTable()
    {
        const QString home = makeHome();
        {
            store::TDataModuleAllUse dm(u"drop"_s);
            QVERIFY(dm.open(QDir(home).filePath(store::kDatabaseFileName)));
            // Drops the site's syllable table sy村; both correct and export-phonology must then
            // refuse with the same message.
            QVERIFY(dm.exec(u"DROP TABLE %1"_s.arg(store::quoteIdent(u"sy村"_s))));
        }
        for (const QStringList& args :
             {QStringList{u"correct"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"t"_s, u"d"_s},
              QStringList{u"export-phonology"_s, u"村"_s, u"--table"_s, u"all"_s, u"-o"_s, dir_.path()}}) {
            const Run r = run(home, args);
            QCOMPARE(r.rc, 1);
            QCOMPARE(r.err, phonology::kMsgNoSyllableTable + u"\n"_s);
        }
    }

    void correctPreviewUndo()
    {
        const QString home = makeHome();
        const QStringList before = dump(home);
        const QStringList args = {u"correct"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"t"_s, u"d"_s, u"--ids"_s,
                                  u"1:1,7"_s};
        // The dry run must leave the database untouched, and the real run's output must equal the
        // preview except that undo becomes 1 and dryRun turns false.
        Run preview = run(home, args + QStringList{u"--dry-run"_s});
        QCOMPARE(preview.rc, 0);
        QCOMPARE(dump(home), before);

        Run r = run(home, args);
        QCOMPARE(r.rc, 0);
        QCOMPARE(r.out, preview.out.replace(u"\"undo\":null,\"dryRun\":true"_s, u"\"undo\":1,\"dryRun\":false"_s));
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value(u"entries"_s).toInt(), 1);
        // The changed entry's PH has its initial t replaced by d, with tone list 55-33, while
        // another selected entry is skipped as out-of-step.
        QCOMPARE(o.value(u"changed"_s).toArray().at(0).toObject().value(u"PH"_s).toString(), u"da55tʰi33"_s);
        QCOMPARE(o.value(u"changed"_s).toArray().at(0).toObject().value(u"ptList"_s).toString(), u"55-33"_s);
        QCOMPARE(o.value(u"skipped"_s).toArray().at(0).toObject().value(u"reason"_s).toString(), u"out-of-step"_s);

        // Undo reports what it reverted and brings the dump back to the state before the
        // correction.
        Run u = run(home, {u"undo"_s, u"村"_s});
        QCOMPARE(u.rc, 0);
        QCOMPARE(u.out, u"{\"undone\":1,\"kind\":\"ini\",\"from\":\"t\",\"to\":\"d\",\"entries\":1,\"rows\":1}\n"_s);
        QCOMPARE(dump(home), before);
    }

    void exportTables()
    {
        const QString home = makeHome();
        const QString folder = QDir(home).filePath(u"out"_s);
        QDir().mkpath(folder);
        // With --table all, -o names a folder and six files are written, the row table last; with
        // a single table, -o names the file itself and its path is echoed back.
        Run all = run(home, {u"export-phonology"_s, u"村"_s, u"--table"_s, u"all"_s, u"-o"_s, folder});
        QCOMPARE(all.rc, 0);
        const QJsonArray files = QJsonDocument::fromJson(all.out.toUtf8()).object().value(u"files"_s).toArray();
        QCOMPARE(files.size(), 6);
        QCOMPARE(files.at(5).toObject().value(u"table"_s).toString(), u"row"_s);
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(u"村_切音表.xlsx"_s)));

        const QString file = QDir(folder).filePath(u"t.xlsx"_s);
        Run one = run(home, {u"export-phonology"_s, u"村"_s, u"--table"_s, u"pt"_s, u"-o"_s, file});
        QCOMPARE(one.rc, 0);
        const QJsonObject f = QJsonDocument::fromJson(one.out.toUtf8()).object().value(u"files"_s).toArray().at(0).toObject();
        QCOMPARE(f.value(u"table"_s).toString(), u"pt"_s);
        QCOMPARE(f.value(u"path"_s).toString(), file);
        QCOMPARE(f.value(u"cut"_s).toInt(), 0);

        // A parent that is a file: the failure, never a success line.
        Run bad = run(home, {u"export-phonology"_s, u"村"_s, u"--table"_s, u"ini"_s, u"-o"_s, file + u"/x.xlsx"_s});
        QCOMPARE(bad.rc, 1);
        QCOMPARE(bad.err, phonology::kMsgExportFailed + file + u"/x.xlsx\n"_s);
        QVERIFY(bad.out.isEmpty());
    }

    // A correction killed at any moment leaves the site all old or all new.
    void killedCorrectionIsAllOrNothing()
    {
        const QString home = makeHome();
        const QString db = QDir(home).filePath(store::kDatabaseFileName);
        {
            // Grows the site by 1000 entries, IDs 100 to 1099, in one transaction, then segments
            // it again so its syllable rows match the new entries.
            store::TDataModuleAllUse dm(u"grow"_s);
            QVERIFY(dm.open(db));
            const QString word = store::quoteIdent(phonology::testing::kCorrectionSite);
            store::Transaction tx(dm.database());
            for (int id = 100; id < 1100; ++id)
                QVERIFY(dm.exec(u"INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) VALUES (?, ?, '字', '义', ?)"_s.arg(word),
                                {id, id, u"ta55ka33pa21"_s}));
            QVERIFY(tx.commit());
            QVERIFY(phonology::CheckCutSYD(dm, phonology::testing::kCorrectionSite).segmentSite());
        }
        const QStringList before = dump(home);
        // The same correction run to its end on a copy.
        const QString done = dir_.filePath(u"done"_s);
        QDir().mkpath(done);
        QVERIFY(QFile::copy(db, QDir(done).filePath(store::kDatabaseFileName)));
        const QStringList args = {u"correct"_s, u"村"_s, u"--kind"_s, u"fn"_s, u"a"_s, u"o"_s};
        QProcess whole;
        QElapsedTimer clock;
        clock.start();
        // The full run goes through the real binary in its own process and is timed; its result
        // must differ from before, or the all-or-nothing check below could not tell the two states
        // apart.
        whole.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{u"--home"_s, done} + args);
        QVERIFY(whole.waitForFinished(120000));
        QCOMPARE(whole.exitCode(), 0);
        const qint64 span = clock.elapsed();
        const QStringList after = dump(done);
        QVERIFY(after != before);

        // fresh.db keeps the grown database, so each attempt below starts from the same state.
        const QString fresh = dir_.filePath(u"fresh.db"_s);
        QVERIFY(QFile::copy(db, fresh));
        int old = 0, renewed = 0;
        // Killed at tenths of the time a whole run took here (most of it is start-up and reading).
        for (int tenth : {3, 5, 7, 8, 9}) {
            // Kill delays are fractions of the measured run; for a 2000 ms run the tenths 3, 5, 7,
            // 8 and 9 give 600, 1000, 1400, 1600 and 1800 ms.
            const qint64 delay = span * tenth / 10;
            QFile::remove(db);
            QVERIFY(QFile::copy(fresh, db));
            QProcess cli;
            cli.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{u"--home"_s, home} + args);
            QVERIFY(cli.waitForStarted());
            QThread::msleep(delay);
            // QProcess::kill ends the child without letting it finish or clean up.
            cli.kill();
            cli.waitForFinished();
            // Either outcome passes and only a mix of old and new fails; the tallies are logged,
            // not checked, since timing decides them.
            const QStringList now = dump(home);
            QVERIFY2(now == before || now == after, qPrintable(u"killed after %1 of %2 ms"_s.arg(delay).arg(span)));
            (now == before ? old : renewed) += 1;
        }
        qInfo("all old %d times, all new %d times", old, renewed);
    }

    void correctEntry()
    {
        const QString home = makeHome();
        // Entry 9 goes from three syllables to two: kan33ta55pa31 becomes kan33ta, the second
        // syllable now has no tone, so ptList is 33-, and two syllable rows are updated while one
        // is removed.
        Run r = run(home, {u"correct-entry"_s, u"村"_s, u"9"_s, u"kan33ta"_s});
        QCOMPARE(r.rc, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value(u"before"_s).toString(), u"kan33ta55pa31"_s);
        QCOMPARE(o.value(u"PH"_s).toString(), u"kan33ta"_s);
        QCOMPARE(o.value(u"ptList"_s).toString(), u"33-"_s);
        QCOMPARE(o.value(u"updated"_s).toInt(), 2);
        QCOMPARE(o.value(u"removed"_s).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(CorrectionCommandsTest)
#include "tst_correction_commands.moc"
