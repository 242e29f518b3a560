// describe as a user runs it on a site of the built-in survey list: its JSON
// lines, exit codes and messages, and LibreOffice opening what it writes.

#include "docx/DocxReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives the CLI's describe command end to end against one temporary home, which initTestCase
// fills once with two sites from the built-in survey list. surveySite writes a transcription into
// every entry directly in the SQLite file and segments 甲 but not 乙, and the later tests rely on
// that difference. describeWritesOneDocumentPerSite writes the default document that
// libreOfficeConvertsTheDescription then converts, so the slots depend on Qt running them in
// declaration order. The refusal rows check the exit code, the number of JSON lines printed first,
// and that no document for 乙 appears.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
};

// Prepends --home, waits up to 300 s and splits the trimmed stdout into lines; empty output gives
// an empty list instead of one empty string, so a refusal's line count can be 0.
Run cli(const QString& home, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), home} + args);
    p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return {p.exitCode(), out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n')),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

QJsonObject json(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// Turns a JSON array into strings; a value that is not an array gives an empty list.
QStringList strings(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& x : v.toArray())
        out << x.toString();
    return out;
}

// Speaker and place options that new-site receives for each survey site.
const QStringList kSpeaker = {QStringLiteral("--province"), QStringLiteral("广东省"), QStringLiteral("--city"),
                              QStringLiteral("广州市"), QStringLiteral("--county"), QStringLiteral("荔湾区"),
                              QStringLiteral("--speaker"), QStringLiteral("张三"), QStringLiteral("--job"),
                              QStringLiteral("农民"), QStringLiteral("--education"), QStringLiteral("小学"),
                              QStringLiteral("--languages"), QStringLiteral("粤语"), QStringLiteral("--tel"),
                              QStringLiteral("13800000000")};

} // namespace

class DocumentCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The temporary directory's path, passed as --home to every call.
    QString home;

    // A site of the built-in survey list with a transcription for every entry.
    void surveySite(const QString& site, bool segment)
    {
        QCOMPARE(cli(home, QStringList{QStringLiteral("new-site"), site} + kSpeaker).code, 0);
        // The survey list must be imported first, because the fill reads its IDs from the site
        // table.
        QCOMPARE(cli(home, {QStringLiteral("import"), site, QStringLiteral("--builtin"), QStringLiteral("survey")}).code, 0);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            // Opens the database file inside the home directly, beside the CLI; the named
            // connection is removed once the inner block has ended.
            db.setDatabaseName(dir.filePath(QStringLiteral("dialect_New.db")));
            QVERIFY(db.open());
            // Initials × finals × tones of a plausible system, spread over the IDs.
            const QStringList ini = {"", "p", "pʰ", "m", "t", "tʰ", "n", "l", "ts", "tsʰ", "s", "k", "kʰ", "ŋ", "h"};
            const QStringList fin = {"a", "i", "u", "ɔ", "ai", "au", "an", "aŋ", "ɐm", "ɪk"};
            const QStringList tone = {"55", "33", "21", "35", "13", "22"};
            QSqlQuery ids(db);
            QVERIFY(ids.exec(QStringLiteral("SELECT ID FROM \"%1\"").arg(site)));
            QList<int> all;
            while (ids.next())
                all << ids.value(0).toInt();
            // All updates go in one transaction and are committed together.
            QVERIFY(db.transaction());
            QSqlQuery q(db);
            QVERIFY(q.prepare(QStringLiteral("UPDATE \"%1\" SET PH = ? WHERE ID = ?").arg(site)));
            for (int id : all) {
                // The ID is read as digits in bases 15, 10 and 6: ID 167 gives ini[2] "pʰ", fin[11
                // % 10 = 1] "i" and tone[1] "33", so PH is "pʰi33".
                q.addBindValue(ini[id % 15] + fin[(id / 15) % 10] + tone[(id / 150) % 6]);
                q.addBindValue(id);
                QVERIFY(q.exec());
            }
            QVERIFY(db.commit());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        // 乙 stays unsegmented for the refusal that needs an unsegmented site.
        if (segment)
            QCOMPARE(cli(home, {QStringLiteral("segment"), site}).code, 0);
    }

private slots:
    void initTestCase()
    {
        home = dir.path();
        QCOMPARE(cli(home, {QStringLiteral("init")}).code, 0);
        surveySite(QStringLiteral("甲"), true);
        surveySite(QStringLiteral("乙"), false);
    }

    void describeWritesOneDocumentPerSite()
    {
        Run r = cli(home, {QStringLiteral("describe"), QStringLiteral("甲")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), 1);
        const QJsonObject j = json(r.out.first());
        QCOMPARE(j.value("site").toString(), QStringLiteral("甲"));
        // Without -o the document goes under data/ in the home and is named after the site.
        QCOMPARE(j.value("file").toString(), QStringLiteral("data/甲的音系描写.docx"));
        const QStringList initials = strings(j.value("initials"));
        QCOMPARE(initials.size(), 15);
        // The empty initial from the fill list is reported as ∅.
        QCOMPARE(initials.first(), QStringLiteral("∅"));
        QCOMPARE(strings(j.value("finals")).size(), 10);
        // The tones come back sorted as strings, which for these six is also numeric order.
        QCOMPARE(strings(j.value("tones")), (QStringList{"13", "21", "22", "33", "35", "55"}));
        auto doc = lirra::docx::readDocument(dir.filePath(QStringLiteral("data/甲的音系描写.docx")));
        QVERIFY(doc);
        // The fifth paragraph states the initial count in prose.
        QCOMPARE(doc->paragraphs.at(4).text, QStringLiteral("    甲共有15个声母，它们是："));

        // -o overrides the location, and the JSON reports the path as given.
        r = cli(home, {QStringLiteral("describe"), QStringLiteral("甲"), QStringLiteral("-o"), dir.filePath(QStringLiteral("x.docx"))});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out.first()).value("file").toString(), dir.filePath(QStringLiteral("x.docx")));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("x.docx"))));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lines");     // JSON lines printed before the stop
        QTest::addColumn<QString>("err");   // the message, "" for a usage error
        QTest::newRow("unknown site") << QStringList{"丁"} << 1 << 0 << QStringLiteral("找不到语言点“丁”。");
        // 甲 is written and printed before 乙 stops the run, so one JSON line precedes exit 1.
        QTest::newRow("not segmented, after one written")
            << QStringList{"甲", "乙"} << 1 << 1 << QStringLiteral("乙还没切分声、韵、调，请先把它设为当前语言点并切分。");
        QTest::newRow("-o with two sites") << QStringList{"甲", "乙", "-o", "y.docx"} << 2 << 0 << QString();
        // A site name made only of spaces is a usage error.
        QTest::newRow("blank site") << QStringList{"甲", "  "} << 2 << 0 << QString();
        QTest::newRow("no site") << QStringList{} << 2 << 0 << QString();
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(int, lines);
        QFETCH(QString, err);
        const Run r = cli(home, QStringList{QStringLiteral("describe")} + args);
        QCOMPARE(r.code, code);
        QCOMPARE(r.out.size(), lines);
        if (!err.isEmpty())
            QCOMPARE(r.err, err);
        // Whatever the refusal, no document for 乙 may be left behind.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("data/乙的音系描写.docx"))));
    }

    void aFailedWriteIsNamed()
    {
        // A directory with the target's name makes saving fail; the message names that path.
        const QString folder = dir.filePath(QStringLiteral("taken.docx"));
        QVERIFY(QDir().mkpath(folder));
        const Run r = cli(home, {QStringLiteral("describe"), QStringLiteral("甲"), QStringLiteral("-o"), folder});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("无法保存文件“%1”。").arg(folder));
    }

    // LibreOffice opens the document and lays it out as PDF.
    void libreOfficeConvertsTheDescription()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // A missing soffice skips the test locally but fails it when CI is "true".
        if (soffice.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("soffice is missing (scripts/deps installs LibreOffice for the tests)");
            QSKIP("soffice is not installed");
        }
        QTemporaryDir profile, out;
        QProcess p;
        // A throwaway user profile keeps the headless conversion apart from any existing
        // LibreOffice profile.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out.path(),
                          dir.filePath(QStringLiteral("data/甲的音系描写.docx"))});
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 0);
        // soffice names the PDF after the input's base name inside --outdir.
        QFile pdf(QDir(out.path()).filePath(QStringLiteral("甲的音系描写.pdf")));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // More than 10000 bytes is taken as a laid-out document and not an empty PDF.
        QVERIFY(bytes.size() > 10000);
    }
};

QTEST_GUILESS_MAIN(DocumentCommandsTest)
#include "tst_document_commands.moc"
