// lirra-cli survey-table: the JSON line of each site, the file names, the
// refusals and their exit codes, a run that stops at the first failure, a
// write that fails part way (the old document and the stored values stay),
// and LibreOffice laying out the document of a built-in-list site.

#include "sites/tests/SitesFixture.h"

#include "phonology/C_CheckCutSYD.h"
#include "sites/SurveyTable.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace lirra;
using lirra::testing::SitesFixture;

namespace {

// Outcome of one lirra-cli process: the exit code (-1 when it timed out or did not exit normally),
// stdout split into lines, and trimmed stderr.
struct Run {
    int code = -1;
    QStringList lines;
    QString err;
};

// With fileSizeLimit >= 0 every write past that many bytes of a file fails
// (EFBIG, the signal ignored), as on a disk that fills up.
Run cli(const QString& home, const QStringList& args, qint64 fileSizeLimit = -1)
{
    // The CLI runs as a separate process, with --home placed before the command's own arguments,
    // so it opens the database on its own.
    QProcess p;
    // The modifier runs in the child after fork and before exec, so the file size limit applies
    // only to the CLI and never to the test process.
    p.setChildProcessModifier([fileSizeLimit] {
        if (fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are both set to the byte count; with 40*1024 a file may grow to
            // 40 kB, and each write past that fails.
            const struct rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    p.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), home} + args);
    Run r;
    // Waits up to 60 s; a child that hangs is killed and the Run is returned with code -1 and no
    // output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // An abnormal exit is reported as -1, so it cannot be mistaken for one of the exit codes 0, 1
    // or 2 that the tests expect.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // Empty output gives an empty list instead of one empty string, so lines.size() counts exactly
    // the JSON lines.
    r.lines = out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

QJsonObject json(const QString& line)
{
    // Text that is not a JSON object gives an empty object, so field checks fail on it instead of
    // crashing the test.
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// A site with 阿 (placed), 東西 (a word) and 俟 (no row); segmented unless asked not to.
void makeSite(SitesFixture& f, const QString& site, bool segmented = true)
{
    f.create(site);
    const QString sql = QStringLiteral("INSERT INTO %1 (ID, Phrase, PH) VALUES (?, ?, ?)").arg(store::quoteIdent(site));
    QVERIFY(f.core->data().exec(sql, {1, QStringLiteral("阿"), QStringLiteral("a55")}));
    QVERIFY(f.core->data().exec(sql, {2, QStringLiteral("東西"), QStringLiteral("toŋ55 si55")}));
    QVERIFY(f.core->data().exec(sql, {3, QStringLiteral("哥"), QStringLiteral("ko55")}));
    // Segmenting fills MidIni and the other computed columns; the refusal tests build one site
    // without it.
    if (segmented) {
        phonology::CheckCutSYD cut(f.core->data(), site);
        QVERIFY(cut.prepare());
        QVERIFY(cut.segmentSite());
    }
}

// Reads MidIni of one row. A failed query returns "(error)", which differs from the empty string a
// NULL value gives, so a missing table cannot pass as an unset value.
QString midIni(SitesFixture& f, const QString& table, int id)
{
    auto v = f.core->data().scalar(
        QStringLiteral("SELECT MidIni FROM %1 WHERE ID = ?").arg(store::quoteIdent(table)), {id});
    return v ? v->toString() : QStringLiteral("(error)");
}

// A new AppCore on the same home, with startup run again, sees what the CLI process wrote; if
// startup asks to exit, the test stops.
void reopen(SitesFixture& f)
{
    f.core = std::make_unique<app::AppCore>(f.home());
    if (app::runStartup(*f.core).exitProgram)
        qFatal("startup");
}

// Gives an empty array when the file cannot be opened.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class SurveyTableCliTest : public QObject {
    Q_OBJECT

private slots:
    // Two sites in one call: one JSON line for each, in the order of the arguments.
    void eachSiteGetsItsDocumentAndLine()
    {
        SitesFixture f;
        makeSite(f, QStringLiteral("甲村"));
        makeSite(f, QStringLiteral("乙村"));
        const Run r = cli(f.home(), {QStringLiteral("survey-table"), QStringLiteral("甲村"), QStringLiteral("乙村")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.lines.size(), 2);
        const QJsonObject first = json(r.lines.at(0));
        // The line must begin with the site key, followed by file.
        QVERIFY(r.lines.at(0).startsWith(QStringLiteral("{\"site\":\"甲村\",\"file\":")));
        // By default the document goes to data/ under the home, named after the site, and the path
        // is reported relative to the home.
        QCOMPARE(first.value(QStringLiteral("file")).toString(), QStringLiteral("data/甲村的 调查对照字表.docx"));
        QCOMPARE(first.value(QStringLiteral("placed")).toInt(), 2);
        // 阿 and 哥 are placed; the two-character word 東西 is listed as unplaced, with its ID in
        // front of the text.
        QCOMPARE(first.value(QStringLiteral("unplaced")).toArray(), QJsonArray{QStringLiteral("2東西词汇无音韵地位")});
        QCOMPARE(json(r.lines.at(1)).value(QStringLiteral("site")).toString(), QStringLiteral("乙村"));
        QVERIFY(QFile::exists(f.home() + QStringLiteral("data/乙村的 调查对照字表.docx")));
        // The command stores the values it computes, so row 1 (阿) of the second site has 影 as its
        // MidIni afterwards.
        QCOMPARE(midIni(f, QStringLiteral("乙村"), 1), QStringLiteral("影"));

        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("a.docx"));
        // -o with a single site writes to the given path, and the file key reports that path.
        const Run o = cli(f.home(), {QStringLiteral("survey-table"), QStringLiteral("甲村"), QStringLiteral("-o"), file});
        QVERIFY2(o.code == 0, qPrintable(o.err));
        QCOMPARE(json(o.lines.at(0)).value(QStringLiteral("file")).toString(), file);
        QVERIFY(QFile::exists(file));
    }

    // Each row gives the arguments after survey-table, the exit code, the start of stderr and the
    // sorted names of the .docx files left in data/.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("written");   // documents in data/ afterwards
        // Usage errors exit 2 and write no document.
        QTest::newRow("no site") << QStringList{} << 2 << "usage: lirra-cli survey-table" << QStringList();
        QTest::newRow("-o with two sites") << QStringList{"甲村", "乙村", "-o", "x.docx"} << 2
                                          << "usage: lirra-cli survey-table" << QStringList();
        QTest::newRow("blank site") << QStringList{"甲村", " "} << 2 << "usage: lirra-cli survey-table"
                                   << QStringList();
        // The run stops at the first failure; the document before it stays.
        QTest::newRow("unknown site") << QStringList{"甲村", "无此村", "乙村"} << 1 << "找不到语言点“无此村”。"
                                     << QStringList{"甲村的 调查对照字表.docx"};
        // 丙村 is built without segmentation by the test below.
        QTest::newRow("not segmented") << QStringList{"丙村"} << 1
                                      << "丙村还没切分声、韵、调，请先把它设为当前语言点并切分。" << QStringList();
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(QStringList, written);
        SitesFixture f;
        makeSite(f, QStringLiteral("甲村"));
        makeSite(f, QStringLiteral("乙村"));
        makeSite(f, QStringLiteral("丙村"), false);
        const Run r = cli(f.home(), QStringList{QStringLiteral("survey-table")} + args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        // The file list is sorted by name, so it must equal written exactly, with no extra
        // document.
        QCOMPARE(QDir(f.home() + QStringLiteral("data")).entryList({QStringLiteral("*.docx")}, QDir::Files), written);
        // When nothing was written, row 1 of 甲村 still has no MidIni, so a refused run stored no
        // values.
        if (written.isEmpty())
            QCOMPARE(midIni(f, QStringLiteral("甲村"), 1), QString());
    }

    // The write fails part way: exit 1 with the message, the old document and
    // the entries' stored values as they were, no stray file.
    void aFailedWriteKeepsTheOldDocumentAndValues()
    {
        SitesFixture f;
        makeSite(f, QStringLiteral("甲村"));
        // Remarks that hardly compress: the document is well past the limit.
        QString notes;
        quint32 x = 1;
        // A linear congruential step picks 30000 characters from U+4E00 onward; at 3 bytes each in
        // UTF-8 that is about 90 kB of text that hardly repeats.
        for (int i = 0; i < 30000; ++i, x = x * 1103515245u + 12345u)
            notes += QChar(0x4E00 + (x >> 16) % 0x5000);
        // The text goes into the site's Notes field in the register.
        QVERIFY(store::SiteRegister(f.core->data()).update(QStringLiteral("甲村"), {{QStringLiteral("Notes"), notes}}));
        const QString file = f.home() + sites::surveyTableFileName(QStringLiteral("甲村"));
        const QByteArray old = "the old document, which must survive";
        {
            QFile o(file);
            QVERIFY(o.open(QIODevice::WriteOnly));
            o.write(old);
        }
        // Closed, so that the write-ahead log is folded in and the command's
        // own database files (a 32 kB index of the log) stay below the limit.
        f.core.reset();
        // With files capped at 40 kB, writing the document fails part way through.
        const Run r = cli(f.home(), {QStringLiteral("survey-table"), QStringLiteral("甲村")}, 40 * 1024);
        // Reopened only after the CLI has exited, so that the checks below read what the process
        // left behind.
        reopen(f);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("无法保存文件“%1”。").arg(file));
        QCOMPARE(contentOf(file), old);
        // data/ holds only the old document, hidden files included, so no temporary file was left
        // over from the failed write.
        QCOMPARE(QDir(f.home() + QStringLiteral("data")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(file).fileName()});
        // MidIni stays empty both in the site table and in its sy-prefixed table: the failed run
        // kept none of its values.
        QCOMPARE(midIni(f, QStringLiteral("甲村"), 1), QString());
        QCOMPARE(midIni(f, QStringLiteral("sy甲村"), 1), QString());

        // The same run without the limit then succeeds.
        const Run again = cli(f.home(), {QStringLiteral("survey-table"), QStringLiteral("甲村")});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        reopen(f);
        // The new document is over 60 kB, more than the 40 kB limit, which shows that the first
        // run had to fail while writing it.
        QVERIFY(contentOf(file).size() > 60 * 1024);
        QCOMPARE(midIni(f, QStringLiteral("甲村"), 1), QStringLiteral("影"));
    }

    // The whole character list, transcribed and segmented, written by the
    // command; LibreOffice opens the document and lays out every table.
    void libreOfficeLaysOutABuiltinListSite()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            // With CI=true a missing soffice fails the test; anywhere else the test is skipped.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("soffice is missing (scripts/deps installs LibreOffice for the tests)");
            QSKIP("soffice is not installed");
        }
        SitesFixture f;
        const QString site = QStringLiteral("广州");
        f.create(site);
        // The database is closed before the CLI imports into it.
        f.core.reset();
        const Run imported = cli(f.home(), {QStringLiteral("import"), site, QStringLiteral("--builtin"), QStringLiteral("survey")});
        QVERIFY2(imported.code == 0, qPrintable(imported.err));
        reopen(f);
        // Made-up transcriptions: the initial is chosen by id%15, the final by id/3%10 and the
        // tone by id/7%6; e.g. id 22 gives "l" + "aŋ" + "35" = "laŋ35".
        const QStringList ini = {"", "p", "pʰ", "m", "t", "tʰ", "n", "l", "ts", "tsʰ", "s", "k", "kʰ", "ŋ", "h"};
        const QStringList fin = {"a", "i", "u", "ɔ", "ai", "au", "an", "aŋ", "ɐm", "ɪk"};
        const QStringList tone = {"55", "33", "21", "35", "13", "22"};
        auto ids = f.core->data().query(QStringLiteral("SELECT ID FROM %1").arg(store::quoteIdent(site)));
        QVERIFY(ids);
        QList<int> all;
        while (ids->next())
            all << ids->value(0).toInt();
        // All the updates go into one transaction, and its commit is checked.
        store::Transaction tx(f.core->data().database());
        for (int id : all)
            QVERIFY(f.core->data().exec(QStringLiteral("UPDATE %1 SET PH = ? WHERE ID = ?").arg(store::quoteIdent(site)),
                                        {ini.at(id % ini.size()) + fin.at(id / 3 % fin.size()) + tone.at(id / 7 % tone.size()), id}));
        QVERIFY(tx.commit());
        phonology::CheckCutSYD cut(f.core->data(), site);
        QVERIFY(cut.prepare());
        QVERIFY(cut.segmentSite());
        // Closed again, so that the CLI works on the segmented data alone.
        f.core.reset();

        const Run r = cli(f.home(), {QStringLiteral("survey-table"), site});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // More than 4000 entries of the built-in list must be placed.
        QVERIFY(json(r.lines.at(0)).value(QStringLiteral("placed")).toInt() > 4000);
        QTemporaryDir profile, out;
        QProcess p;
        // A fresh profile directory for LibreOffice keeps the conversion apart from any user
        // installation; --headless converts the document to PDF without a window.
        p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                          QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out.path(),
                          f.home() + sites::surveyTableFileName(site)});
        // The conversion may take up to 5 minutes.
        QVERIFY(p.waitForFinished(300000));
        QCOMPARE(p.exitCode(), 0);
        // LibreOffice names the PDF after the document, with .pdf as the extension.
        QFile pdf(QDir(out.path()).filePath(QStringLiteral("广州的 调查对照字表.pdf")));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The particulars, each of the 80 tables on pages of its own, the notes.
        const qsizetype pages = QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)")));
        QVERIFY2(pages >= 82, qPrintable(QString::number(pages)));
    }
};

QTEST_MAIN(SurveyTableCliTest)
#include "tst_survey_table_cli.moc"
