// lirra-cli as a user runs it: exit codes, JSON output, errors on stderr.

#include "WavBytes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs the built lirra-cli at LIRRA_CLI_PATH as a separate process and waits up to 60 s; both
// streams are trimmed, so checks need not match a trailing newline.
Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// Parses one line of output; text that is not a JSON object gives an empty object, whose value()
// lookups read as false, 0 or an empty string.
QJsonObject json(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void initCreatesOnceAndReports()
    {
        QTemporaryDir dir;
        // A folder inside the temporary one that does not exist yet, so the first init has to
        // create it.
        const QString home = dir.filePath(QStringLiteral("lirra"));
        Run r = cli({QStringLiteral("--home"), home, QStringLiteral("init")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("created")).toBool(), true);
        QCOMPARE(json(r.out).value(QStringLiteral("yuyandian")).toInt(), 0);
        // A second init on the same folder must report that nothing was created.
        r = cli({QStringLiteral("--home"), home, QStringLiteral("init")});
        QCOMPARE(json(r.out).value(QStringLiteral("created")).toBool(), false);
        // The --home=DIR spelling; a freshly initialised database lists no sites, so stdout is
        // empty.
        r = cli({QStringLiteral("--home=") + home, QStringLiteral("sites")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
    }

    void versionIsTheProjectVersion()
    {
        const Run r = cli({QStringLiteral("--version")});
        QCOMPARE(r.code, 0);
        // kVersion, which main prints, must match the project version the build passes in.
        QCOMPARE(r.out, QStringLiteral("lirra-cli " LIRRA_PROJECT_VERSION));
        QVERIFY(cli({QStringLiteral("--help")}).out.contains(QStringLiteral("--version")));
    }

    void sitesWithoutDatabaseIsAnError()
    {
        QTemporaryDir dir;
        // An empty folder has no database, so sites is a refusal: exit 1 with the message on
        // stderr.
        const Run r = cli({QStringLiteral("--home"), dir.path(), QStringLiteral("sites")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("语言点数据库不存在")));
    }

    void textCommands()
    {
        // Superscript tone digits become ASCII and ph becomes aspirated pʰ; the syllables JSON
        // gives the count and the first syllable with its trailing space kept.
        QCOMPARE(cli({QStringLiteral("normalize-ipa"), QStringLiteral("pha⁵⁵")}).out, QStringLiteral("pʰa55"));
        const QJsonObject s = json(cli({QStringLiteral("syllables"), QStringLiteral("pa31 ta55")}).out);
        QCOMPARE(s.value(QStringLiteral("count")).toInt(), 2);
        QCOMPARE(s.value(QStringLiteral("first")).toString(), QStringLiteral("pa31 "));
    }

    void recordingPaths()
    {
        // The ID is padded to five digits and put before the item; the default layout uses the
        // site's 02 subfolder, --legacy its 01 subfolder.
        QCOMPARE(cli({QStringLiteral("recording-path"), QStringLiteral("abc"), QStringLiteral("天"), QStringLiteral("100")}).out,
                 QStringLiteral("data/abc/abc02/00100天.wav"));
        QCOMPARE(cli({QStringLiteral("recording-path"), QStringLiteral("abc"), QStringLiteral("天"), QStringLiteral("100"),
                      QStringLiteral("--legacy")}).out,
                 QStringLiteral("data/abc/abc01/00100天.wav"));
        // A site name of .. is refused with exit 1 and nothing on stdout.
        const Run bad = cli({QStringLiteral("recording-path"), QStringLiteral(".."), QStringLiteral("天"), QStringLiteral("1")});
        QCOMPARE(bad.code, 1);
        QVERIFY(!bad.err.isEmpty());
        QVERIFY(bad.out.isEmpty());
    }

    void siteLifeCycle()
    {
        QTemporaryDir dir;
        const QStringList home = {QStringLiteral("--home"), dir.path()};
        QCOMPARE(cli(home + QStringList{QStringLiteral("init")}).code, 0);
        const QStringList speaker = {QStringLiteral("--province"), QStringLiteral("广东省"), QStringLiteral("--city"),
                                     QStringLiteral("广州市"), QStringLiteral("--county"), QStringLiteral("荔湾区"),
                                     QStringLiteral("--speaker"), QStringLiteral("张三"), QStringLiteral("--job"),
                                     QStringLiteral("农民"), QStringLiteral("--education"), QStringLiteral("小学"),
                                     QStringLiteral("--languages"), QStringLiteral("粤语"), QStringLiteral("--tel"),
                                     QStringLiteral("13800000000"), QStringLiteral("--birthday"), QStringLiteral("1950-02-03")};
        // The first site of a new database gets ID 1; a name starting with a digit is refused, and
        // speaker.mid(0, 2) keeps only the province, so the refusal is about the missing speaker.
        Run r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("西关")} + speaker);
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("ID")).toInt(), 1);
        r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("3村")} + speaker);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("语言点名称不能以 数字 开头，请修改命名！"));
        r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("x")} + speaker.mid(0, 2));
        QCOMPARE(r.err, QStringLiteral("发音人名称不能为空！"));
        // The birthday given as 1950-02-03 is listed as 1950/2/3.
        QVERIFY(cli(home + QStringList{QStringLiteral("sites")}).out.contains(QStringLiteral("1950/2/3")));

        // The built-in survey list gives over 3000 entries; entries prints one JSON line per
        // entry, so the newline count plus one must equal the imported count, and the first line
        // is ID 1 with MidIni filled in.
        r = cli(home + QStringList{QStringLiteral("import"), QStringLiteral("西关"), QStringLiteral("--builtin"), QStringLiteral("survey")});
        QCOMPARE(r.code, 0);
        const int imported = json(r.out).value(QStringLiteral("imported")).toInt();
        QVERIFY(imported > 3000);
        r = cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("西关")});
        QCOMPARE(r.out.count(QLatin1Char('\n')) + 1, imported);
        const QJsonObject first = json(r.out.section(QLatin1Char('\n'), 0, 0));
        QCOMPARE(first.value(QStringLiteral("ID")).toInt(), 1);
        QVERIFY(!first.value(QStringLiteral("MidIni")).toString().isEmpty());

        // The new entry's ID is imported + 1, while --after 1 places it at RecNo 2.
        r = cli(home + QStringList{QStringLiteral("add-entry"), QStringLiteral("西关"), QStringLiteral("--after"), QStringLiteral("1"),
                                   QStringLiteral("--item"), QStringLiteral("云"), QStringLiteral("--gloss"), QStringLiteral("云彩")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("ID")).toInt(), imported + 1);
        QCOMPARE(json(r.out).value(QStringLiteral("RecNo")).toInt(), 2);

        r = cli(home + QStringList{QStringLiteral("rename"), QStringLiteral("西关"), QStringLiteral("西-关")});
        QCOMPARE(r.code, 0);
        // The hyphen in the new name comes back as an underscore.
        QCOMPARE(json(r.out).value(QStringLiteral("new")).toString(), QStringLiteral("西_关"));
        r = cli(home + QStringList{QStringLiteral("delete"), QStringLiteral("西_关")});
        QCOMPARE(r.code, 1);   // the current site
        QCOMPARE(r.err, QStringLiteral("不能删除当前正在处理的语言点！"));
        // An unknown site name is a refusal, exit 1.
        QCOMPARE(cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("nosuch")}).code, 1);
    }

    void importsOwnWorkbooks_data()
    {
        // Each row runs the same import from one workbook format.
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "list.xlsx";
        QTest::newRow("xls") << "list.xls";
    }
    void importsOwnWorkbooks()
    {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        // A linguist's own list, as a spreadsheet program writes it.
        const QString script = QStringLiteral(R"(
import sys
rows = [["id", "字项", "义项", "读音", "备注"],
        [10, "東", "東方", "tuŋ⁵⁵", 'say "hi"'],
        [20, "𠀀", "a\tb", "pha⁵⁵", "line1\nline2"],
        [30, "", "", "", ""]]
p = sys.argv[1]
if p.endswith(".xlsx"):
    import openpyxl
    wb = openpyxl.Workbook(); ws = wb.active; ws.title = "词表"
    for r in rows: ws.append(r)
    wb.save(p)
else:
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("词表")
    for i, r in enumerate(rows):
        for j, v in enumerate(r): ws.write(i, j, v)
    wb.save(p)
)");
        // Python writes the workbook with openpyxl for .xlsx or xlwt for .xls; its rows hold a
        // quote, a supplementary-plane character, a tab, a line break and an all-empty row.
        QProcess py;
        py.start(QStringLiteral(LIRRA_PYTHON), {QStringLiteral("-c"), script, path});
        QVERIFY(py.waitForFinished(60000));
        QCOMPARE(py.exitCode(), 0);

        const QStringList home = {QStringLiteral("--home"), dir.path()};
        QCOMPARE(cli(home + QStringList{QStringLiteral("init")}).code, 0);
        QCOMPARE(cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("点"), QStringLiteral("--province"), QStringLiteral("广东省"),
                                       QStringLiteral("--city"), QStringLiteral("广州市"), QStringLiteral("--county"), QStringLiteral("荔湾区"),
                                       QStringLiteral("--speaker"), QStringLiteral("甲"), QStringLiteral("--job"), QStringLiteral("乙"),
                                       QStringLiteral("--education"), QStringLiteral("丙"), QStringLiteral("--languages"), QStringLiteral("丁"),
                                       QStringLiteral("--tel"), QStringLiteral("1")}).code, 0);
        // Of the three data rows the all-empty one is skipped, leaving two imported.
        Run r = cli(home + QStringList{QStringLiteral("import"), QStringLiteral("点"), QStringLiteral("--file"), path,
                                       QStringLiteral("--sheet"), QStringLiteral("词表")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("imported")).toInt(), 2);
        QCOMPARE(json(r.out).value(QStringLiteral("skipped")).toInt(), 1);
        const QStringList lines = cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("点")}).out.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = json(lines[0]), second = json(lines[1]);
        // Entries keep the list's own ids, the 读音 column is normalised into PH, MidIni is filled
        // in, and the 义项 column lands in Notes with its tab removed.
        QCOMPARE(first.value(QStringLiteral("ID")).toInt(), 10);       // the list's own ids
        QCOMPARE(first.value(QStringLiteral("PH")).toString(), QStringLiteral("tuŋ55"));
        QCOMPARE(first.value(QStringLiteral("MidIni")).toString(), QStringLiteral("端"));
        QCOMPARE(second.value(QStringLiteral("Phrase")).toString(), QStringLiteral("𠀀"));
        QCOMPARE(second.value(QStringLiteral("Notes")).toString(), QStringLiteral("ab"));   // its tab removed
        QCOMPARE(second.value(QStringLiteral("PH")).toString(), QStringLiteral("pʰa55"));

        // An unknown sheet and a file that is not a workbook are both refusals, exit 1, and the
        // site still holds its two entries afterwards.
        r = cli(home + QStringList{QStringLiteral("import"), QStringLiteral("点"), QStringLiteral("--file"), path,
                                   QStringLiteral("--sheet"), QStringLiteral("nosuch")});
        QCOMPARE(r.code, 1);
        r = cli(home + QStringList{QStringLiteral("import"), QStringLiteral("点"), QStringLiteral("--file"), dir.filePath(QStringLiteral("dialect_New.db"))});
        QCOMPARE(r.code, 1);   // not a workbook
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("点")}).out.split(QLatin1Char('\n')).size(), 2);
    }

    void readoutOfASelection()
    {
        // 1 s of a 200 Hz sine at a quarter of the calibration range (5 of 20 V), 16 kHz.
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("sine.wav"));
        // 16383 is half of the 16-bit full scale, which the comment above reads as a 5 V peak.
        QVERIFY(wavbytes::write(QFile::encodeName(wav).toStdString(), wavbytes::tone16(16000, 1.0, 200, 16383)));
        Run r = cli({QStringLiteral("readout"), wav, QStringLiteral("--kind"), QStringLiteral("RMS_dB")});
        QCOMPARE(r.code, 0);
        // The RMS of a sine is its peak over √2: 5 / 1.414 ≈ 3.535 V.
        QCOMPARE(r.out, QStringLiteral("Ch 1:\tRMS\t3.535\tVolts\t-3.0\tdB"));
        // Only the first 500 ms are read; the stats line pairs min -5.000 with max 4.999 and
        // breaks before Std with CRLF.
        r = cli({QStringLiteral("readout"), wav, QStringLiteral("--kind"), QStringLiteral("stats"), QStringLiteral("--to-ms"),
                 QStringLiteral("500")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("Ch 1:\tMean\t0.000\tMin\t-5.000\tMax\t4.999\r\n\tStd\t3.53")), qPrintable(r.out));
        // The pitch trace of a pure tone is the tone.
        r = cli({QStringLiteral("readout"), wav, QStringLiteral("--f0")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(QStringLiteral("F0:\tMean\t200.0\t")), qPrintable(r.out));
        // --f0 cannot be combined with --kind RMS_dB (usage error, 2), and a missing WAV is a
        // refusal (1).
        QCOMPARE(cli({QStringLiteral("readout"), wav, QStringLiteral("--f0"), QStringLiteral("--kind"), QStringLiteral("RMS_dB")}).code, 2);
        QCOMPARE(cli({QStringLiteral("readout"), dir.filePath(QStringLiteral("none.wav"))}).code, 1);
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("missing argument") << QStringList{QStringLiteral("syllables")};
        QTest::newRow("id not a number") << QStringList{QStringLiteral("recording-path"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")};
        // --home as the last argument, with no folder after it.
        QTest::newRow("home without folder") << QStringList{QStringLiteral("--home")};
    }
    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
