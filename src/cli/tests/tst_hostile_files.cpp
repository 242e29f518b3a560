// lirra-cli against hostile files and targets, run as a user runs it: a FIFO in
// place of the output (a stand-in for a device, made without privileges), a
// write that fails part way (a file size limit stands in for a full disk), WAV
// files with no samples or an absurd rate, a FIFO as the input, awkward names.
// Each of these once blocked, replaced the target, kept a 0-byte file, or
// reported a failure as success.

#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace wavbytes;

namespace {

struct Run {
    bool finished = false;
    int code = -1;
    QString out, err;
};

// Runs lirra-cli (in workingDir when given); with fileSizeLimit >= 0 every
// write past that many bytes of a file fails (EFBIG, the signal ignored), as on
// a disk that fills up; with memoryLimit >= 0 the address space is capped.
Run cli(const QStringList& args, qint64 fileSizeLimit = -1, const QString& workingDir = QString(),
        qint64 memoryLimit = -1)
{
    QProcess p;
    p.setWorkingDirectory(workingDir);
    p.setChildProcessModifier([fileSizeLimit, memoryLimit] {
        if (fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (memoryLimit >= 0) {
            const struct rlimit limit{rlim_t(memoryLimit), rlim_t(memoryLimit)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
    });
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    Run r;
    r.finished = p.waitForFinished(30000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isFifo(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool makeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The command line of a row: IN and OUT stand for the input and output paths.
QStringList commandLine(const QString& pattern, const QString& in, const QString& out)
{
    QStringList args = pattern.split(QLatin1Char(' '));
    for (QString& a : args)
        a = a == u"IN" ? in : a == u"OUT" ? out : a;
    return args;
}

} // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir fixtures_;
    QString tone_, empty_, badRate_;

    // The four commands that write a file the user names.
    static void writers()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("out");
        QTest::newRow("spectrogram") << "spectrogram IN -o OUT" << "s.png";
        QTest::newRow("plot") << "plot IN -o OUT" << "p.png";
        QTest::newRow("wav-cut") << "wav-cut IN OUT --from-ms 0 --to-ms 900" << "cut.wav";
        QTest::newRow("f0 -o") << "f0 IN -o OUT" << "t.f0";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fixtures_.isValid());
        // 1 s of a 150 Hz tone, a WAV with a header and no samples, one whose
        // rate (2^31) an int reads as negative.
        std::vector<int16_t> s(16000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(std::lrint(8000 * std::sin(2 * M_PI * 150 * double(i) / 16000)));
        tone_ = fixtures_.filePath(QStringLiteral("tone.wav"));
        empty_ = fixtures_.filePath(QStringLiteral("empty.wav"));
        badRate_ = fixtures_.filePath(QStringLiteral("rate.wav"));
        save(tone_.toStdString(), wav16(s, 1, 16000));
        save(empty_.toStdString(), riff({chunk("fmt ", fmtBody(1, 1, 16000, 2, 16)), chunk("data", {})}));
        save(badRate_.toStdString(),
             riff({chunk("fmt ", fmtBody(1, 1, 0x80000000u, 2, 16)), chunk("data", pcm16(s))}));
    }

    // A target that is not a regular file is refused, not replaced (as root,
    // "-o /dev/null" used to replace /dev/null), and nothing is left behind.
    void targetThatIsNoRegularFileIsRefused_data() { writers(); }
    void targetThatIsNoRegularFileIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const QString target = dir.filePath(out);
        QVERIFY(makeFifo(target));
        const Run r = cli(commandLine(command, tone_, target));
        QVERIFY2(r.finished, "blocked on the FIFO");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Unable to write ") + target), qPrintable(r.err));
        QVERIFY(isFifo(target));
        QCOMPARE(entries(dir.path()), QStringList{out});
    }

    // A write that fails part way is an error (exit 1, the reason given), the
    // old file stays as it was and no temporary or 0-byte file is left; the
    // same command without the limit then replaces the file.
    void failedWriteKeepsTheOldFile_data() { writers(); }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const QString target = dir.filePath(out);
        const QByteArray old = "the old file, which must survive";
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QStringList args = commandLine(command, tone_, target);
        const Run r = cli(args, 64);
        QVERIFY(r.finished);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Unable to write ") + target), qPrintable(r.err));
        QCOMPARE(contentOf(target), old);
        QCOMPARE(entries(dir.path()), QStringList{out});

        const Run again = cli(args);
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY(contentOf(target).size() > 64);
        QCOMPARE(entries(dir.path()), QStringList{out});
    }

    // No samples, too few for a track, or a rate no reader takes: exit 1 with
    // the reason, never success with nothing written (an old file of that
    // name would pass for the result) and never a usage error.
    void inputWithoutUsableSamplesIsAnError_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("f0 -o, no samples") << "f0 IN -o OUT" << "empty" << "too short for an F0 track";
        QTest::newRow("f0, no samples") << "f0 IN" << "empty" << "too short for an F0 track";
        QTest::newRow("spectrogram, no samples") << "spectrogram IN -o OUT" << "empty" << "holds no samples";
        QTest::newRow("plot, no samples") << "plot IN -o OUT" << "empty" << "Nothing to plot";
        QTest::newRow("readout, no samples") << "readout IN" << "empty" << "holds no samples";
        QTest::newRow("f0 -o, rate 2^31") << "f0 IN -o OUT" << "rate" << "Unable to open";
        QTest::newRow("spectrogram, rate 2^31") << "spectrogram IN -o OUT" << "rate" << "Unable to open";
        QTest::newRow("plot, rate 2^31") << "plot IN -o OUT" << "rate" << "Unable to open";
        QTest::newRow("readout, rate 2^31") << "readout IN --f0" << "rate" << "Unable to open";
        QTest::newRow("wav-info, rate 2^31") << "wav-info IN" << "rate" << "Unable to open";
        QTest::newRow("wav-cut, rate 2^31") << "wav-cut IN OUT --from-ms 0 --to-ms 5" << "rate" << "Unable to open";
    }
    void inputWithoutUsableSamplesIsAnError()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("old.out"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const Run r = cli(commandLine(command, input == u"empty" ? empty_ : badRate_, target));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(contentOf(target), QByteArray("old"));
    }

    // A FIFO as the input is refused at once instead of blocking forever.
    void fifoInputIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("wav-info") << "wav-info IN";
        QTest::newRow("f0") << "f0 IN";
        QTest::newRow("spectrogram") << "spectrogram IN -o OUT";
        QTest::newRow("plot") << "plot IN -o OUT";
        QTest::newRow("readout") << "readout IN";
        QTest::newRow("wav-cut") << "wav-cut IN OUT --from-ms 0 --to-ms 5";
    }
    void fifoInputIsRefused()
    {
        QFETCH(QString, command);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("in.wav"));
        QVERIFY(makeFifo(fifo));
        const Run r = cli(commandLine(command, fifo, dir.filePath(QStringLiteral("out"))));
        QVERIFY2(r.finished, "blocked on the FIFO");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Unable to open")), qPrintable(r.err));
    }

    // An allocation that cannot be made is a message and exit 1, never an
    // abort: a sparse 1 GB WAV read whole under a 256 MB address space.
    void allocationThatFailsIsAMessage()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer reserves more address space than the limit");
#endif
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.wav"));
        const qint64 bytes = qint64(1) << 30;
        save(big.toStdString(), riff({chunk("fmt ", fmtBody(1, 1, 44100, 2, 16)), chunk("data", {}, bytes)}));
        QVERIFY(QFile::resize(big, 44 + bytes));   // a hole: no disk space taken
        const Run r = cli({QStringLiteral("spectrogram"), big, QStringLiteral("-o"), dir.filePath(QStringLiteral("x.png"))},
                          -1, QString(), qint64(256) << 20);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("memory")), qPrintable(r.err));
    }

    // plot's result line names the file through the JSON writer: a tab or a
    // quote in the path leaves it valid JSON.
    void plotLineNamesAnyPath()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("a\tb\"c\\d.png"));
        const Run r = cli({QStringLiteral("plot"), tone_, QStringLiteral("-o"), target});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QJsonParseError parse;
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &parse).object();
        QCOMPARE(parse.error, QJsonParseError::NoError);
        QVERIFY2(!r.out.contains(QLatin1Char('\t')), "a raw tab in a JSON string");
        QCOMPARE(o.value(QStringLiteral("file")).toString(), target);
        QCOMPARE(o.value(QStringLiteral("channels")).toInt(), 1);
        QVERIFY(QFile::exists(target));
    }

    // An argument is taken as given: a leading U+FEFF names another file than
    // the name without it, so it is kept, not dropped.
    void leadingByteOrderMarkIsKept()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(tone_, dir.filePath(QStringLiteral("\uFEFFtone.wav"))));
        const Run r = cli({QStringLiteral("wav-info"), QStringLiteral("\uFEFFtone.wav")}, -1, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("frames")).toInt(), 16000);
        QCOMPARE(cli({QStringLiteral("wav-info"), QStringLiteral("tone.wav")}, -1, dir.path()).code, 1);
    }
};

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "tst_hostile_files.moc"
