// The WAV commands of lirra-cli: their JSON, their messages and exit codes.

#include "cli/SignalCommands.h"
#include "WavBytes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace wavbytes;

namespace {

struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QStringList& args)
{
    Run r;
    QTextStream out(&r.out), err(&r.err);
    // runSignalCommand returns an optional; an empty one means the arguments name no signal
    // command, and it is recorded as -100 so the tests can tell it apart from any real exit code.
    auto c = lirra::cli::runSignalCommand(args, out, err);
    r.code = c ? *c : -100;
    return r;
}

} // namespace

class SignalCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void wavInfoReportsTheFormatOrTheMessage()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + "/a.wav";
        // 22050*2 zero samples over 2 channels make 22050 frames at 22050 Hz, which is why the
        // JSON below must say 22050 frames and 1.0 seconds.
        save(f.toStdString(), wav16(std::vector<int16_t>(22050 * 2), 2, 22050));
        Run r = run({"wav-info", f});
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        QCOMPARE(o["rate"].toInt(), 22050);
        QCOMPARE(o["channels"].toInt(), 2);
        QCOMPARE(o["bits"].toInt(), 16);
        QCOMPARE(o["frames"].toInt(), 22050);
        QCOMPARE(o["seconds"].toDouble(), 1.0);
        // The whole JSON report must be printed on one line.
        QVERIFY(!r.out.trimmed().contains('\n'));

        const QString bad = dir.path() + "/f.wav";
        // A fmt chunk with these fields that wav-info does not accept, so it exits 1 with the open
        // message instead of printing JSON.
        save(bad.toStdString(), riff({chunk("fmt ", fmtBody(3, 1, 44100, 4, 32)), chunk("data", Bytes(8, 0))}));
        r = run({"wav-info", bad});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "Unable to open " + bad + "\n");
        // A missing path argument is a usage error, exit 2.
        QCOMPARE(run({"wav-info"}).code, 2);
        QString sink;
        QTextStream so(&sink), se(&sink);
        // A name that is not a signal command gives an empty optional, so the caller can try other
        // command groups.
        QVERIFY(!lirra::cli::runSignalCommand({"site-create"}, so, se));   // not ours
    }

    void wavCutWritesTheSpan()
    {
        QTemporaryDir dir;
        std::vector<int16_t> s;
        for (int i = 0; i < 1000; ++i)
            s.push_back(static_cast<int16_t>(2 * i));
        const QString in = dir.path() + "/in.wav", out = dir.path() + "/out.wav";
        save(in.toStdString(), wav16(s, 1, 1000));

        // 0–1 ms at 1000 Hz covers exactly one frame, the sample with value 0.
        Run r = run({"wav-cut", in, out, "--from-ms", "0", "--to-ms", "1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(load(out.toStdString()), wav16({0}, 1, 1000));

        // A --to-ms of 5000 runs past the 1000-frame input and is cut at its end: frames 250 to
        // 999, 750 in all.
        r = run({"wav-cut", in, out, "--from-ms", "250", "--to-ms", "5000"});
        QCOMPARE(r.code, 0);
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).object()["frames"].toInt(), 750);
        QCOMPARE(load(out.toStdString()), wav16(std::vector<int16_t>(s.begin() + 250, s.end()), 1, 1000));

        // A span that starts at 2000 ms, after the input ends, is refused with exit 1 and the
        // write message.
        r = run({"wav-cut", in, out, "--from-ms", "2000", "--to-ms", "3000"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, "Unable to write " + out + "\n");
        // A --from-ms after --to-ms is a usage error (2), and so is a value that is not a number.
        QCOMPARE(run({"wav-cut", in, out, "--from-ms", "5", "--to-ms", "2"}).code, 2);
        QCOMPARE(run({"wav-cut", in, out, "--from-ms", "x", "--to-ms", "2"}).code, 2);
        // A missing input file is reported with the open message and the full path.
        QCOMPARE(run({"wav-cut", dir.path() + "/none.wav", out, "--from-ms", "0", "--to-ms", "2"}).err,
                 "Unable to open " + dir.path() + "/none.wav\n");
    }
};

QTEST_GUILESS_MAIN(SignalCommandsTest)
#include "tst_signal_commands.moc"
