// export, old-sites, convert and vacuum as a user runs them: a colleague's
// database made by our own code converts into a fresh one, entry for entry.

#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "workbook/tests/OpenpyxlDump.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace lirra;
using lirra::testing::SitesFixture;

namespace {

// Runs the lirra-cli binary as a separate process and checks its exit codes, its JSON on stdout
// and its messages on stderr. A SitesFixture builds a source database through the program's own
// core, and entries reads a site table straight from a database file so the old and converted
// files can be compared column by column. exportAndVacuum and refusals reset the fixture's core
// before handing its home to the CLI. Exit code 2 marks usage errors whose wording is not checked,
// and exit 1 marks a refusal whose message is compared exactly.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts the CLI with the given arguments and waits up to 120 s; stdout and stderr are decoded as
// UTF-8 and trimmed, so a single JSON line compares without its trailing newline.
Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// Parses one output line; text that is not a JSON object yields an empty object, so a later
// value() lookup gives an undefined value instead of stopping here.
QJsonObject json(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

// The columns expected to survive conversion unchanged. MidIni and IsVerify are left out because
// the converted file does not keep their values.
const char* const kCarried = "ID, Phrase, zx, Notes, PH, RecNo, BeiZhu, IsRec, IsConfirm, YXNum";

// The entries of a site in a database file, the columns a conversion carries.
QList<QVariantList> entries(const QString& file, const QString& site, const QString& columns)
{
    // Each row holds one value per listed column, read in rowid order.
    QList<QVariantList> rows;
    {
        // The connection and query live in an inner block so both are destroyed before
        // removeDatabase; Qt warns and keeps a connection that a QSqlDatabase still refers to. The
        // fixed name "peek" allows only one such connection at a time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(file);
        // Opened read-only, so inspecting the old file cannot alter what the CLI later reads.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A failed open ends the whole test process through qFatal instead of failing one check.
        if (!db.open())
            qFatal("peek");
        QSqlQuery q(db);
        // The site name is quoted as an identifier because site names here are Chinese or start
        // with a digit.
        if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(columns, store::quoteIdent(site))))
            qFatal("peek query");
        while (q.next()) {
            QVariantList row;
            // The column count is the number of commas plus one: kCarried has 9 commas, so each
            // row gets 10 values, and "MidIni, IsVerify" gives 2.
            for (int c = 0; c < columns.count(QLatin1Char(',')) + 1; ++c)
                row << q.value(c);
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

} // namespace

class DataCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Builds an old database with the program's own core, then runs old-sites, convert, a repeated
    // convert and export on it from a fresh home.
    void aDatabaseOfThisReleaseConvertsEntryForEntry()
    {
        // The colleague's database, made by our own code.
        SitesFixture colleague;
        colleague.create(QStringLiteral("甲村"));
        auto& data = colleague.core->data();
        // An earlier release let a name start with a digit.
        QVERIFY(data.exec(QStringLiteral("INSERT INTO yuyandian (ID, YYDName) VALUES (?, ?)"), {2, QStringLiteral("3号村")}));
        // The insert also sets MidIni and IsVerify, so the later check shows that these two are
        // not copied.
        const QString insert = QStringLiteral(
            "INSERT INTO \"甲村\" (ID, Phrase, zx, Notes, PH, RecNo, BeiZhu, IsRec, IsConfirm, IsVerify, YXNum, MidIni) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // RecNo is 1, 3 and 2 for IDs 1, 2 and 9, so record order differs from ID and rowid order;
        // the export check depends on this.
        QVERIFY(data.exec(insert, {1, QStringLiteral("東"), QStringLiteral("0123"), QStringLiteral("東"), QStringLiteral("tuŋ55"), 1,
                                   QStringLiteral("备"), 1, 0, 1, 2, QStringLiteral("端")}));
        // YXNum 99999 and null strings for zx and BeiZhu check that edge values pass through
        // unchanged.
        QVERIFY(data.exec(insert, {2, QStringLiteral("山水"), QString(), QStringLiteral("山水"), QStringLiteral("ʂan sui"), 3,
                                   QString(), 0, 1, 0, 99999, QStringLiteral("生")}));
        QVERIFY(data.exec(insert, {9, QStringLiteral("多"), QString(), QStringLiteral("多少"), QStringLiteral("to"), 2,
                                   QString(), 0, 0, 0, 1, QVariant()}));
        const QString oldFile = colleague.home() + store::kDatabaseFileName;

        // A second, empty fixture supplies the home the CLI converts into.
        SitesFixture mine;
        const QStringList home = {QStringLiteral("--home"), mine.home()};
        Run r = cli(home + QStringList{QStringLiteral("old-sites"), oldFile});
        QCOMPARE(r.code, 0);
        // Both registered names are listed, but 3号村 is not movable.
        QCOMPARE(r.out, QStringLiteral("{\"registry\":\"long\",\"sites\":[\"甲村\",\"3号村\"],\"movable\":[\"甲村\"]}"));

        r = cli(home + QStringList{QStringLiteral("convert"), oldFile});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("{\"converted\":[{\"site\":\"甲村\",\"imported\":3,\"skipped\":0}]}"));
        const QString newFile = mine.home() + store::kDatabaseFileName;
        // Compared as whole lists in rowid order, so any reordered or changed value fails.
        QCOMPARE(entries(newFile, QStringLiteral("甲村"), QLatin1String(kCarried)),
                 entries(oldFile, QStringLiteral("甲村"), QLatin1String(kCarried)));
        // The columns that are not carried come out as NULL and 0 on every converted row, although
        // the source set MidIni and, for ID 1, IsVerify 1.
        for (const QVariantList& row : entries(newFile, QStringLiteral("甲村"), QStringLiteral("MidIni, IsVerify"))) {
            QVERIFY(row.at(0).isNull());
            QCOMPARE(row.at(1).toInt(), 0);
        }

        // Converting the same site again is refused with exit 1, because the site now exists in
        // the new home.
        r = cli(home + QStringList{QStringLiteral("convert"), oldFile, QStringLiteral("--site"), QStringLiteral("甲村")});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("语言点甲村已存在，请重命名 或删除该已有语言点！"));

        // The converted site exports with its order and types.
        QTemporaryDir out;
        r = cli(home + QStringList{QStringLiteral("export"), QStringLiteral("甲村"), QStringLiteral("-o"),
                                   out.filePath(QStringLiteral("a.xlsx"))});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("{\"site\":\"甲村\",\"file\":\"%1\",\"rows\":3}").arg(out.filePath(QStringLiteral("a.xlsx"))));
        const QJsonArray rows = testing::openpyxlDump(out.filePath(QStringLiteral("a.xlsx")))
                                    .value(QStringLiteral("sheets")).toArray().at(0).toObject()
                                    .value(QStringLiteral("rows")).toArray();
        // One more row than the three entries, with the first taken by the header.
        QCOMPARE(rows.size(), 4);
        // Rows follow RecNo: ID 1 (RecNo 1), then ID 9 (RecNo 2), then ID 2 (RecNo 3), so index 2
        // holds ID 9.
        QCOMPARE(rows.at(2).toArray().at(0), QJsonValue(9));   // RecNo 2 before RecNo 3
    }

    void exportAndVacuum()
    {
        SitesFixture f;
        f.create(QStringLiteral("甲村"));
        f.create(QStringLiteral("乙村"));
        // Releases the fixture's core before the CLI process works on the same home.
        f.core.reset();
        const QStringList home = {QStringLiteral("--home"), f.home()};
        QTemporaryDir out;
        Run r = cli(home + QStringList{QStringLiteral("export"), QStringLiteral("甲村"), QStringLiteral("乙村"),
                                       QStringLiteral("--dir"), out.path()});
        QCOMPARE(r.code, 0);
        // One JSON line per site in argument order; the second line names a file inside --dir that
        // is named after its site.
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(json(lines.at(1)).value(QStringLiteral("file")).toString(), out.path() + QStringLiteral("/乙村.xlsx"));

        r = cli(home + QStringList{QStringLiteral("vacuum")});
        QCOMPARE(r.code, 0);
        const QJsonObject sizes = json(r.out);
        // vacuum reports sizes before and after; the file must stay non-empty and must not grow.
        QVERIFY(sizes.value(QStringLiteral("after")).toInteger() > 0);
        QVERIFY(sizes.value(QStringLiteral("after")).toInteger() <= sizes.value(QStringLiteral("before")).toInteger());
    }

    void refusals_data()
    {
        // Each row gives the CLI arguments, the expected exit code and the stderr text; an empty
        // text marks a usage error whose wording is not checked.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("not .xlsx") << QStringList{"export", "甲村", "-o", "/tmp/a.xls"} << 2 << QString();
        QTest::newRow("export without target") << QStringList{"export", "甲村"} << 2 << QString();
        QTest::newRow("-o with two sites") << QStringList{"export", "甲村", "乙村", "-o", "/tmp/a.xlsx"} << 2 << QString();
        QTest::newRow("unknown site") << QStringList{"export", "无此点", "--dir", "/tmp"} << 1
                                      << QStringLiteral("找不到语言点“无此点”。");
        QTest::newRow("convert without file") << QStringList{"convert"} << 2 << QString();
        QTest::newRow("old-sites without file") << QStringList{"old-sites"} << 2 << QString();
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        SitesFixture f;
        f.create(QStringLiteral("甲村"));
        f.core.reset();
        const Run r = cli(QStringList{QStringLiteral("--home"), f.home()} + args);
        QCOMPARE(r.code, code);
        // No refusal may print anything to stdout before stopping.
        QVERIFY(r.out.isEmpty());
        if (!err.isEmpty())
            QCOMPARE(r.err, err);
    }

    void unreadableFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("err");
        // Deterministic filler: byte i is (i*7919+13) mod 251, so every run writes the same
        // content.
        QByteArray noise(4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        QTest::newRow("random bytes") << QStringLiteral("x.mdb") << noise << QStringLiteral("无法读取该数据库文件：x.mdb");
        // The same bytes under an .ABS name add a second line of advice after the common message.
        QTest::newRow("first release") << QStringLiteral("old.ABS") << noise
                                       << QStringLiteral("无法读取该数据库文件：old.ABS\n第一版 .abs 数据库请先转换为 .mdb 数据库。");
        // The 16-byte SQLite magic string plus 84 filler bytes make exactly 100 bytes, the size of
        // an SQLite header, with no pages after it.
        QTest::newRow("a truncated SQLite file") << QStringLiteral("t.db") << QByteArray("SQLite format 3\0", 16) + noise.left(84)
                                                 << QStringLiteral("无法读取该数据库文件：t.db");
    }
    void unreadableFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, err);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // No --home is passed; the refusal comes from reading the given file alone.
        const Run r = cli({QStringLiteral("old-sites"), f.fileName()});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, err);
    }
};

QTEST_GUILESS_MAIN(DataCommandsTest)
#include "tst_data_commands.moc"
