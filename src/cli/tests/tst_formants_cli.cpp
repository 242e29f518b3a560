// lirra-cli's formant commands as a user runs them: the fbw text, the frame
// at a time, the readout, and the exit codes of bad options and files.

#include "WavBytes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Runs the CLI's formants and readout commands on a synthetic one-second vowel with known formant
// frequencies, so measured values can be checked against them. initTestCase writes the recording
// once into a temporary directory that every slot shares. The tests cover the saved fbw text (CRLF
// lines, the order on the first line), reopening and smoothing a saved file, the Hz table, one
// frame as JSON, two readout layouts and the exit codes: 2 for bad option combinations, 1 for
// files that cannot be opened or written.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Waits up to 60 s. stdout stays untrimmed so the tests can check CRLF endings and the final
// newline; stderr is trimmed.
Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// 1 s of an /a/ (F1..F3 700, 1220, 2600 Hz) on a 125 Hz pulse train, 16 kHz.
void writeVowel(const QString& path)
{
    // n equals fs, so the signal is one second long.
    const int fs = 16000, n = fs;
    std::vector<double> x(size_t(n), 0.0);
    // A unit impulse every 128 samples gives 16000 / 128 = 125 pulses per second.
    for (int i = 0; i < n; i += 128) x[size_t(i)] = 1.0;
    // Three two-pole resonators run one after another in place, each filtering the previous one's
    // output.
    for (auto [f, b] : {std::pair{700.0, 80.0}, {1220.0, 90.0}, {2600.0, 120.0}}) {
        // The pole radius r = exp(-π·b/fs) sets the bandwidth b, and c1 and c2 place the pole pair
        // at f: for 700 Hz and 80 Hz, r ≈ 0.984.
        const double r = std::exp(-M_PI * b / fs), c1 = 2 * r * std::cos(2 * M_PI * f / fs), c2 = -r * r;
        double y1 = 0, y2 = 0;
        for (double& v : x) {
            // y[n] = x[n] + c1·y[n-1] + c2·y[n-2]; y1 and y2 hold the two previous outputs.
            const double y = v + c1 * y1 + c2 * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    // Starts above zero so that an all-zero signal cannot cause a division by zero.
    double peak = 1e-9;
    for (double v : x) peak = std::max(peak, std::abs(v));
    std::vector<int16_t> codes;
    for (double v : x)
        codes.push_back(int16_t(std::lrint(16000 * v / peak)));
    QVERIFY(wavbytes::write(QFile::encodeName(path).toStdString(), wavbytes::wav16(codes, 1, fs)));
}

} // namespace

class FormantCliTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        wav = dir.filePath(QStringLiteral("a.wav"));
        writeVowel(wav);
    }

    void computesSavesAndReopens()
    {
        Run r = cli({QStringLiteral("formants"), wav});
        QCOMPARE(r.code, 0);
        // The fbw text uses CRLF line ends.
        const QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 100);
        // A 16 kHz recording is analysed at its own rate, with order 16 unless one is given.
        QVERIFY2(lines.first().endsWith(QStringLiteral("\t16")), qPrintable(lines.first()));
        // Each frame line has seven tab-separated fields.
        QCOMPARE(lines[1].split('\t').size(), 7);
        const QString fbw = dir.filePath(QStringLiteral("a.fbw")), smoothed = dir.filePath(QStringLiteral("b.fbw"));
        QCOMPARE(cli({QStringLiteral("formants"), wav, QStringLiteral("-o"), fbw, QStringLiteral("--ncoef"), QStringLiteral("18")}).code, 0);
        QFile f(fbw);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // --ncoef 18 replaces the default order on the first line.
        QVERIFY(f.readLine().endsWith("\t18\r\n"));
        // Opened, smoothed between the cursors and saved again: same frames.
        r = cli({QStringLiteral("formants"), wav, QStringLiteral("--fbw"), fbw, QStringLiteral("--smooth"), QStringLiteral("--from-ms"),
                 QStringLiteral("200"), QStringLiteral("--to-ms"), QStringLiteral("800"), QStringLiteral("-o"), smoothed});
        QCOMPARE(r.code, 0);
        QFile g(smoothed);
        QVERIFY(g.open(QIODevice::ReadOnly));
        // f was read past its first line, so it is rewound before the whole file is compared.
        const QList<QByteArray> before = [&] { f.seek(0); return f.readAll().split('\n'); }();
        // Splitting on \n leaves the \r at each line end, hence the "\t3\r" patterns below.
        const QList<QByteArray> after = g.readAll().split('\n');
        QCOMPARE(after.size(), before.size());
        int averaged = 0;
        // Counts the lines whose last field is 3 or 2; more than 50 of them are required after
        // smoothing 200–800 ms.
        for (const QByteArray& l : after) averaged += l.endsWith("\t3\r") || l.endsWith("\t2\r");
        QVERIFY(averaged > 50);
        // The table: Hz, tab-separated.
        r = cli({QStringLiteral("formants"), wav, QStringLiteral("--table")});
        QCOMPARE(r.code, 0);
        const QStringList rows = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.first(), QStringLiteral("ms\tF1\tF2\tF3\tB1\tB2\tB3"));
        const QStringList mid = rows[rows.size() / 2].split('\t');
        // The middle row falls inside the steady vowel: F1 within 20 Hz of 700 and F2 within 30 Hz
        // of 1220.
        QVERIFY(std::abs(mid[1].toInt() - 700) < 20 && std::abs(mid[2].toInt() - 1220) < 30);
    }

    void frameAtATime()
    {
        Run r = cli({QStringLiteral("formants"), wav, QStringLiteral("--at-ms"), QStringLiteral("500")});
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("ms")).toDouble(), 500.0);
        // The JSON gives formants in kHz, so 0.7 means 700 Hz.
        QVERIFY(std::abs(o.value(QStringLiteral("F1")).toDouble() - 0.7) < 0.02);
        QVERIFY(std::abs(o.value(QStringLiteral("F2")).toDouble() - 1.22) < 0.03);
        const double start = o.value(QStringLiteral("frame_ms")).toDouble();
        // The frame starts at or before 500 ms and reaches past 490 ms.
        QVERIFY(start <= 500 && start + o.value(QStringLiteral("length_ms")).toDouble() > 490);
        QVERIFY(o.value(QStringLiteral("candidates")).toArray().size() >= 3);
        // Checks key order in the raw text: ms first, then frame_ms.
        QVERIFY(r.out.startsWith(QStringLiteral("{\"ms\":500,\"frame_ms\":")));
        // 5000 ms lies beyond the one-second recording, so there is no frame to report.
        r = cli({QStringLiteral("formants"), wav, QStringLiteral("--at-ms"), QStringLiteral("5000")});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("no formant frame at 5000.000 ms"));
    }

    void readouts()
    {
        Run r = cli({QStringLiteral("readout"), wav, QStringLiteral("--kind"), QStringLiteral("formants"), QStringLiteral("--from-ms"),
                     QStringLiteral("300"), QStringLiteral("--to-ms"), QStringLiteral("700")});
        QCOMPARE(r.code, 0);
        // The exact layout: a header, then rows F1 to F3 with initial and final values in the
        // expected hundreds and a one-digit difference signed or space-padded; every line ends in
        // CRLF except the last, which ends in \n alone.
        const QRegularExpression re(QStringLiteral("^F \\(Hz\\)\tInitl\tFinal\tDif:\r\nF1=\t [67]\\d\\d\t [67]\\d\\d\t {3}[ -]\\d\r\n"
                                                   "F2=\t1[12]\\d\\d\t1[12]\\d\\d\t {3}[ -]\\d\r\nF3=\t2[56]\\d\\d\t2[56]\\d\\d\t {3}[ -]\\d\n$"));
        QVERIFY2(re.match(r.out).hasMatch(), qPrintable(r.out));
        r = cli({QStringLiteral("readout"), wav, QStringLiteral("--kind"), QStringLiteral("formant-stats")});
        QCOMPARE(r.code, 0);
        // The mean F1 of the synthetic /a/ (700 Hz), within 3 %.
        const auto m = QRegularExpression(QStringLiteral("^F \\(Hz\\)\tMean\tSD\tN\r\nF1=\t(\\d+)\t")).match(r.out);
        // 3 % of 700 Hz is 21 Hz.
        QVERIFY2(m.hasMatch() && std::abs(m.captured(1).toInt() - 700) <= 21, qPrintable(r.out));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("/nonexistent/x.wav");
        // Orders 1, 257 and 2.5 are all rejected as usage errors.
        QTest::newRow("order 1") << QStringList{QStringLiteral("--ncoef"), QStringLiteral("1")} << 2 << QString();
        QTest::newRow("order 257") << QStringList{QStringLiteral("--ncoef"), QStringLiteral("257")} << 2 << QString();
        QTest::newRow("order 2.5") << QStringList{QStringLiteral("--ncoef"), QStringLiteral("2.5")} << 2 << QString();
        QTest::newRow("smooth and track") << QStringList{QStringLiteral("--smooth"), QStringLiteral("--track")} << 2 << QString();
        QTest::newRow("at-ms with smooth") << QStringList{QStringLiteral("--at-ms"), QStringLiteral("5"), QStringLiteral("--smooth")} << 2
                                           << QString();
        // A missing fbw or an unwritable target is a runtime failure: exit 1 with a message.
        QTest::newRow("fbw missing") << QStringList{QStringLiteral("--fbw"), none} << 1 << QStringLiteral("Unable to open ") + none;
        QTest::newRow("folder as target") << QStringList{QStringLiteral("-o"), QStringLiteral("/tmp")} << 1
                                          << QStringLiteral("Unable to write /tmp");
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Run r = cli(QStringList{QStringLiteral("formants"), wav} + args);
        QCOMPARE(r.code, code);
        if (!message.isEmpty()) QCOMPARE(r.err, message);
        // Each row also checks that formants without a file is a usage error and that a missing
        // recording is named in the message.
        QCOMPARE(cli({QStringLiteral("formants")}).code, 2);
        QCOMPARE(cli({QStringLiteral("formants"), QStringLiteral("/nonexistent/x.wav")}).err,
                 QStringLiteral("Unable to open /nonexistent/x.wav"));
    }

private:
    // Temporary folder and recording path shared by all slots.
    QTemporaryDir dir;
    QString wav;
};

QTEST_GUILESS_MAIN(FormantCliTest)
#include "tst_formants_cli.moc"
