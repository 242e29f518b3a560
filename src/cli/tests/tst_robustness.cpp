// lirra-cli against hostile input and hostile moments: names that are not
// sites, a crash (kill -9) in the middle of a write, a read-only program folder.
// Each case keeps the reproducer of a fault that was found and mended.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
    bool crashed = false;
};

Run runCli(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed(), p.exitStatus() == QProcess::CrashExit};
}

QJsonObject json(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// A program folder with one imported site, 西关, and the commands to run on it.
struct Home {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QString db() const { return path() + QStringLiteral("dialect_New.db"); }

    Run cli(const QStringList& args) const
    {
        return runCli(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), dir.path()} + args);
    }
    // The crash-test build, killed (SIGKILL) the Nth time it reaches `point`.
    Run crashAt(const QString& point, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIRRA_CRASH_AT"), point);
        return runCli(QStringLiteral(LIRRA_CRASH_CLI_PATH), QStringList{QStringLiteral("--home"), dir.path()} + args, env);
    }
    // lirra-cli killed with SIGKILL `ms` milliseconds after it started.
    Run killAfter(int ms, const QStringList& args) const
    {
        QProcess p;
        p.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), dir.path()} + args);
        p.waitForStarted();
        if (!p.waitForFinished(ms))
            ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(60000);
        return {p.exitCode(), QString(), QString(), p.exitStatus() == QProcess::CrashExit};
    }
    // Writes an empty file (a recording or a picture) under the program folder.
    bool touch(const QString& relative) const
    {
        QDir().mkpath(QFileInfo(path() + relative).path());
        QFile f(path() + relative);
        return f.open(QIODevice::WriteOnly) && f.write("RIFF") == 4;
    }
    // Every file under data/, relative to it, sorted.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(path() + QStringLiteral("data"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(path().size() + 5);
        out.sort();
        return out;
    }
    bool newSite(const QString& site) const
    {
        return cli({QStringLiteral("new-site"), site, QStringLiteral("--province"), QStringLiteral("广东省"),
                    QStringLiteral("--city"), QStringLiteral("广州市"), QStringLiteral("--county"), QStringLiteral("荔湾区"),
                    QStringLiteral("--speaker"), QStringLiteral("甲"), QStringLiteral("--job"), QStringLiteral("乙"),
                    QStringLiteral("--education"), QStringLiteral("丙"), QStringLiteral("--languages"), QStringLiteral("丁"),
                    QStringLiteral("--tel"), QStringLiteral("1")})
                   .code
            == 0;
    }
    // The survey site 西关 with the built-in list, segmented.
    bool withSite() const
    {
        return cli({QStringLiteral("init")}).code == 0 && newSite(QStringLiteral("西关"))
            && cli({QStringLiteral("import"), QStringLiteral("西关"), QStringLiteral("--builtin"), QStringLiteral("survey")}).code == 0
            && cli({QStringLiteral("segment"), QStringLiteral("西关")}).code == 0;
    }

    // The database and folders of another home (which no program has open).
    bool copyOf(const Home& other) const
    {
        if (!QFile::copy(other.db(), db()))
            return false;
        QDir().mkpath(path() + QStringLiteral("data"));
        return true;
    }

    // Runs SQL on the database through a connection of the test's own.
    QStringList rows(const QString& sql) const
    {
        const QString name = QStringLiteral("robustness-%1").arg(++connections_);
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(this->db());
            if (db.open()) {
                QSqlQuery q(db);
                if (!q.exec(sql))
                    out << QStringLiteral("error: ") + q.lastError().text();
                while (q.next()) {
                    QStringList fields;
                    for (int i = 0; i < q.record().count(); ++i)
                        fields << q.value(i).toString();
                    out << fields.join(QLatin1Char('|'));
                }
            } else {
                out << QStringLiteral("error: cannot open");
            }
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }
    QString value(const QString& sql) const { return rows(sql).value(0); }
    QStringList schema() const { return rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")); }

private:
    mutable int connections_ = 0;
};

} // namespace

class RobustnessTest : public QObject {
    Q_OBJECT

private:
    Home surveyed_;   // 西关 with the built-in list, segmented, and the empty site 北关
    // Contents of 西关's word and syllable tables before and after a clean run
    // of the import and the segmentation that the crash trials interrupt.
    QStringList wordsBefore_, wordsAfter_, syllablesBefore_, syllablesAfter_;
    int oldOutcomes_ = 0, newOutcomes_ = 0;

    static QString words() { return QStringLiteral("SELECT * FROM 西关 ORDER BY rowid"); }
    static QString syllables() { return QStringLiteral("SELECT * FROM sy西关 ORDER BY rowid"); }
    // Transcriptions changed since the last segmentation, so that a new one differs.
    static QString retranscribe() { return QStringLiteral("UPDATE 西关 SET PH = 'pa55' WHERE ID % 7 = 0"); }
    static QStringList importVocabulary()
    {
        return {QStringLiteral("import"), QStringLiteral("西关"), QStringLiteral("--builtin"), QStringLiteral("vocabulary")};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(surveyed_.withSite());
        QVERIFY(surveyed_.newSite(QStringLiteral("北关")));
        wordsBefore_ = surveyed_.rows(words());
        syllablesBefore_ = surveyed_.rows(syllables());
        Home imported, segmented;
        QVERIFY(imported.copyOf(surveyed_) && segmented.copyOf(surveyed_));
        QCOMPARE(imported.cli(importVocabulary()).code, 0);
        wordsAfter_ = imported.rows(words());
        QVERIFY(segmented.rows(retranscribe()).isEmpty());
        QCOMPARE(segmented.cli({QStringLiteral("segment"), QStringLiteral("西关")}).code, 0);
        syllablesAfter_ = segmented.rows(syllables());
        QVERIFY(wordsBefore_.size() > 3000 && wordsAfter_.size() > 1000 && wordsBefore_ != wordsAfter_);
        QVERIFY(syllablesBefore_.size() > 3000 && syllablesBefore_ != syllablesAfter_);
    }

    void cleanupTestCase()
    {
        qInfo("kill trials of import and segment: %d left the old contents, %d the new, none a mixture",
              oldOutcomes_, newOutcomes_);
    }

    // A name that is not a registered site never reaches a statement: no
    // command may alter the register, the settings row or a syllable table by
    // taking its name for a site's, even when a damaged register lists it.
    void onlyRegisteredSitesAreTaken_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"yuyandian", "errlog", "GIS_Table", "CiHuiBiao", "sqlite_master", "SY西关", "syyuyandian",
                              "西关\"; DROP TABLE yuyandian; --", "西关 "})
            QTest::newRow(n) << QString::fromUtf8(n);
    }
    void onlyRegisteredSitesAreTaken()
    {
        QFETCH(QString, name);
        Home home;
        QVERIFY(home.copyOf(surveyed_));
        // Rows a damaged register might hold: a system table and a syllable table.
        QVERIFY(home.rows(QStringLiteral("INSERT INTO yuyandian (ID, YYDName) VALUES (8, 'errlog'), (9, 'sy西关')")).isEmpty());
        const QStringList schema = home.schema();
        const QStringList registered = home.rows(QStringLiteral("SELECT * FROM yuyandian ORDER BY rowid"));
        const QStringList settings = home.rows(QStringLiteral("SELECT * FROM errlog ORDER BY rowid"));
        QVERIFY(schema.size() > 10);

        const QList<QStringList> commands = {
            {QStringLiteral("import"), name, QStringLiteral("--builtin"), QStringLiteral("survey")},
            {QStringLiteral("segment"), name},
            {QStringLiteral("entries"), name},
            {QStringLiteral("add-entry"), name, QStringLiteral("--after"), QStringLiteral("1"), QStringLiteral("--item"),
             QStringLiteral("x"), QStringLiteral("--gloss"), QStringLiteral("y")},
            {QStringLiteral("check-recordings"), name},
            {QStringLiteral("rename"), name, QStringLiteral("zz")},
            {QStringLiteral("delete"), name},
        };
        for (const QStringList& c : commands) {
            const Run r = home.cli(c);
            QVERIFY2(r.code == 1 && r.err == QStringLiteral("找不到语言点“%1”。").arg(name),
                     qPrintable(c.join(QLatin1Char(' ')) + QStringLiteral(" → %1: %2").arg(r.code).arg(r.err)));
        }
        QCOMPARE(home.schema(), schema);
        QCOMPARE(home.rows(QStringLiteral("SELECT * FROM yuyandian ORDER BY rowid")), registered);
        QCOMPARE(home.rows(QStringLiteral("SELECT * FROM errlog ORDER BY rowid")), settings);
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("data/zz")));
    }

    // Every writing command queues behind another program's write (here the
    // test's own connection holding the write lock for half a second) instead
    // of failing at once with "database is locked".
    void writersQueueBehindAnotherWriter_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("new-site") << QStringList{QStringLiteral("new-site"), QStringLiteral("东关"), QStringLiteral("--province"),
                                                 QStringLiteral("广东省"), QStringLiteral("--city"), QStringLiteral("广州市"),
                                                 QStringLiteral("--county"), QStringLiteral("荔湾区"), QStringLiteral("--speaker"),
                                                 QStringLiteral("甲"), QStringLiteral("--job"), QStringLiteral("乙"),
                                                 QStringLiteral("--education"), QStringLiteral("丙"), QStringLiteral("--languages"),
                                                 QStringLiteral("丁"), QStringLiteral("--tel"), QStringLiteral("1")};
        QTest::newRow("rename") << QStringList{QStringLiteral("rename"), QStringLiteral("西关"), QStringLiteral("东关")};
        QTest::newRow("delete") << QStringList{QStringLiteral("delete"), QStringLiteral("北关")};
        QTest::newRow("segment") << QStringList{QStringLiteral("segment"), QStringLiteral("西关")};
        QTest::newRow("import") << QStringList{QStringLiteral("import"), QStringLiteral("北关"), QStringLiteral("--builtin"),
                                               QStringLiteral("vocabulary")};
    }
    void writersQueueBehindAnotherWriter()
    {
        QFETCH(QStringList, command);
        Home home;
        QVERIFY(home.copyOf(surveyed_));
        const QString name = QStringLiteral("other-writer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(home.db());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(q.exec(QStringLiteral("UPDATE errlog SET ReservedSix = 'other'")));
            QProcess child;
            child.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), home.path()} + command);
            QVERIFY(child.waitForStarted());
            QTest::qWait(500);   // the child meets the lock and waits (up to 5 s)
            QVERIFY(q.exec(QStringLiteral("COMMIT")));
            QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
            QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(home.value(QStringLiteral("SELECT ReservedSix FROM errlog")), QStringLiteral("other"));
        QCOMPARE(home.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // A rename killed at each step between its commit and its last folder
    // move: the next start (or the next rename) finishes the moves, and every
    // recording and picture is found under the site's name.
    void renameKilledAtEachStepIsFinished_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("nextRename");   // recovered by another rename instead of a start
        QTest::newRow("committed") << "rename.committed" << false;
        QTest::newRow("first bucket moved") << "rename.moved:1" << false;
        QTest::newRow("second bucket moved") << "rename.moved:2" << false;
        QTest::newRow("picture bucket moved") << "rename.moved:3" << false;
        QTest::newRow("site folder moved") << "rename.moved:4" << false;
        QTest::newRow("journal not yet cleared") << "rename.moves-made" << false;
        QTest::newRow("second bucket moved, then renamed again") << "rename.moved:2" << true;
    }
    void renameKilledAtEachStepIsFinished()
    {
        QFETCH(QString, point);
        QFETCH(bool, nextRename);
        Home home;
        QVERIFY(home.copyOf(surveyed_));
        for (const char* f : {"西关/西关01/00001天.wav", "西关/西关02/00100地.wav", "西关/pic/西关01/00001天.jpg"})
            QVERIFY(home.touch(QStringLiteral("data/") + QString::fromUtf8(f)));
        const Run killed = home.crashAt(point, {QStringLiteral("rename"), QStringLiteral("西关"), QStringLiteral("东关")});
        QVERIFY2(killed.crashed, qPrintable(killed.err));

        QString site = QStringLiteral("东关");
        if (nextRename) {
            site = QStringLiteral("南关");
            const Run r = home.cli({QStringLiteral("rename"), QStringLiteral("东关"), site});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        } else {
            const Run r = home.cli({QStringLiteral("entries"), site});   // a start of the program
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        const QStringList expected = {site + QStringLiteral("/pic/") + site + QStringLiteral("01/00001天.jpg"),
                                      site + QLatin1Char('/') + site + QStringLiteral("01/00001天.wav"),
                                      site + QLatin1Char('/') + site + QStringLiteral("02/00100地.wav")};
        QStringList files = home.files();
        files.removeAll(QStringLiteral("user.ini"));
        QCOMPARE(files, expected);
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("data/西关")));
        QCOMPARE(home.value(QStringLiteral("SELECT count(*) FROM RenameJournal")), QStringLiteral("0"));
        QCOMPARE(home.rows(QStringLiteral("SELECT YYDName FROM yuyandian ORDER BY rowid")), (QStringList{site, QStringLiteral("北关")}));
        QCOMPARE(home.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // A survey on read-only media (no -shm file beside the database, no way
    // to make one): the lists are read, with a note; a write is refused with
    // the reason; init fails instead of reporting counts it could not read.
    // As root (CI runs so) the folder's permissions would not stop a write: the
    // commands then run as the unprivileged user "nobody" through setpriv, on a
    // copy of the program that user may run, in a folder that user owns.
    void readOnlyHomeIsReadNotWritten()
    {
        Home home;
        QVERIFY(home.copyOf(surveyed_));
        QVERIFY(QDir().mkpath(home.path() + QStringLiteral("data/西关")) && QDir().mkpath(home.path() + QStringLiteral("data/北关")));
        const bool root = ::geteuid() == 0;
        QString program = QStringLiteral(LIRRA_CLI_PATH);
        QStringList prefix;
        QTemporaryDir bin;
        if (root) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is needed to run as another user");
            const uid_t nobody = 65534;
            QVERIFY(QFile::copy(program, bin.filePath(QStringLiteral("lirra-cli"))));
            const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
            QVERIFY(QFile::setPermissions(bin.path(), everyone));
            QVERIFY(QFile::setPermissions(bin.filePath(QStringLiteral("lirra-cli")), everyone));
            program = setpriv;
            prefix = {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                      bin.filePath(QStringLiteral("lirra-cli"))};
            QDirIterator it(home.dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            QVERIFY(::chown(QFile::encodeName(home.dir.path()).constData(), nobody, nobody) == 0);
            while (it.hasNext())
                QVERIFY(::chown(QFile::encodeName(it.next()).constData(), nobody, nobody) == 0);
        }
        const auto cli = [&](const QStringList& args) {
            return runCli(program, prefix + QStringList{QStringLiteral("--home"), home.dir.path()} + args);
        };
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
        QVERIFY(QFile::setPermissions(home.dir.path(), readable));
        QVERIFY(QFile::setPermissions(home.db(), readable));

        Run r = cli({QStringLiteral("sites")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.count(QLatin1Char('\n')) + 1, 2);
        QVERIFY2(r.err.contains(QStringLiteral("只读")), qPrintable(r.err));
        r = cli({QStringLiteral("entries"), QStringLiteral("西关")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.count(QLatin1Char('\n')) > 4000);
        QVERIFY2(r.err.contains(QStringLiteral("只读")), qPrintable(r.err));
        r = cli({QStringLiteral("import"), QStringLiteral("北关"), QStringLiteral("--builtin"), QStringLiteral("vocabulary")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("不能修改")), qPrintable(r.err));
        r = cli({QStringLiteral("init")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("不可写")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());

        const QFileDevice::Permissions writable = readable | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(home.db(), writable));
        QVERIFY(QFile::setPermissions(home.dir.path(), writable));
        QCOMPARE(home.value(QStringLiteral("SELECT count(*) FROM 北关")), QStringLiteral("0"));
    }

    // An import or a segmentation killed (kill -9) before its first row, in
    // the middle, right after its commit, and at moments drawn from a seeded
    // generator: the database passes its integrity check, holds the old
    // contents or the new ones and never a mixture, and the next start works.
    void killedWritesLeaveAllOldOrAllNew_data()
    {
        QTest::addColumn<bool>("segment");   // else the import
        QTest::addColumn<QString>("point");  // empty: killed after killMs
        QTest::addColumn<int>("killMs");
        QTest::addColumn<int>("expected");   // 0 old, 1 new, -1 either
        QTest::newRow("import, first row") << false << "import.row:1" << 0 << 0;
        QTest::newRow("import, row 1500") << false << "import.row:1500" << 0 << 0;
        QTest::newRow("import, committed") << false << "import.committed" << 0 << 1;
        QTest::newRow("segment, first entry") << true << "segment.entry:1" << 0 << 0;
        QTest::newRow("segment, entry 2000") << true << "segment.entry:2000" << 0 << 0;
        QTest::newRow("segment, committed") << true << "segment.committed" << 0 << 1;
        QRandomGenerator random(26);   // fixed: the same moments on every run
        const int importMs = random.bounded(100, 700), segmentMs = random.bounded(100, 500);
        QTest::addRow("import, killed after %d ms", importMs) << false << QString() << importMs << -1;
        QTest::addRow("segment, killed after %d ms", segmentMs) << true << QString() << segmentMs << -1;
    }
    void killedWritesLeaveAllOldOrAllNew()
    {
        QFETCH(bool, segment);
        QFETCH(QString, point);
        QFETCH(int, killMs);
        QFETCH(int, expected);
        Home home;
        QVERIFY(home.copyOf(surveyed_));
        if (segment)
            QVERIFY(home.rows(retranscribe()).isEmpty());
        const QStringList command = segment ? QStringList{QStringLiteral("segment"), QStringLiteral("西关")} : importVocabulary();
        const Run killed = point.isEmpty() ? home.killAfter(killMs, command) : home.crashAt(point, command);
        QVERIFY(killed.crashed || point.isEmpty());

        QCOMPARE(home.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const QStringList now = home.rows(segment ? syllables() : words());
        const QStringList& before = segment ? syllablesBefore_ : wordsBefore_;
        const QStringList& after = segment ? syllablesAfter_ : wordsAfter_;
        const int outcome = now == before ? 0 : now == after ? 1 : 2;
        QVERIFY2(outcome != 2, "a mixture of old and new rows");
        if (expected >= 0)
            QCOMPARE(outcome, expected);
        (outcome == 0 ? oldOutcomes_ : newOutcomes_)++;
        if (!segment && outcome == 0)   // an import that did not happen left the old segmentation too
            QCOMPARE(home.rows(syllables()), syllablesBefore_);
        const Run next = home.cli({QStringLiteral("entries"), QStringLiteral("西关")});
        QCOMPARE(next.code, 0);
        QCOMPARE(next.out.count(QLatin1Char('\n')) + 1, (outcome == 0 || segment ? wordsBefore_ : wordsAfter_).size());
    }
};

QTEST_GUILESS_MAIN(RobustnessTest)
#include "tst_robustness.moc"
