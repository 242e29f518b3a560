// The plot command: a picture of a known signal, and its refusals.
#include "cli/PlotCommands.h"

#include "WavBytes.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

std::vector<int16_t> sine(size_t n, double hz, double rate, double amplitude)
{
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

} // namespace

class PlotCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void drawsTheEnvelopeOfASineBetweenItsPeaks()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("tone.wav"), png = dir.filePath("tone.png");
        // 0.5 s of a 1 kHz sine (a period per column) at half of full scale, 16 kHz.
        wavbytes::save(wav.toStdString(), wavbytes::wav16(sine(8000, 1000, 16000, 16383), 1, 16000));
        QCOMPARE(*lirra::cli::dispatchPlotCommand({"plot", wav, "-o", png, "--width", "600", "--height", "200"}), 0);
        QImage img(png);
        QCOMPARE(img.size(), QSize(600, 200));
        // Every column of the pane carries the envelope through the middle row.
        const QRgb env = QColor(64, 64, 64).rgb();
        int dark = 0;
        for (int x = 60; x < 570; ++x)
            dark += img.pixel(x, 14 + (200 - 14 - 48) / 2) == env;
        QVERIFY2(dark > 500, qPrintable(QString::number(dark)));
        QVERIFY(img.pixel(5, 5) == QColor(Qt::white).rgb());
    }

    void drawsSpectrogramAndF0PanesUnderTheWaveform()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("buzz.wav"), png = dir.filePath("buzz.png");
        // 0.6 s of a 200 Hz pulse train (decaying pulses, a voiced buzz) at 16 kHz.
        std::vector<int16_t> s(9600);
        for (size_t i = 0; i < s.size(); ++i) {
            const double ph = double(i % 80) / 16000.0;
            s[i] = static_cast<int16_t>(std::lrint(1500 * std::exp(-ph * 150) * std::cos(2 * M_PI * 700 * ph)));
        }
        wavbytes::save(wav.toStdString(), wavbytes::wav16(s, 1, 16000));
        QCOMPARE(*lirra::cli::dispatchPlotCommand({"plot", wav, "-o", png, "--width", "600", "--height", "400",
                                                   "--spectrogram", "--f0"}), 0);
        QImage img(png);
        QCOMPARE(img.size(), QSize(600, 400));
        // Panes: waveform rows 14..128, spectrogram 139..253 (16 rows per kHz up to
        // 7.2 kHz), F0 264..349 (500 Hz high). The 700 Hz resonance is far darker
        // than the top of the spectrogram.
        auto grey = [&](int y0, int y1) {
            double sum = 0;
            int n = 0;
            for (int x = 80; x < 560; x += 4)
                for (int y = y0; y < y1; ++y, ++n)
                    sum += qGray(img.pixel(x, y));
            return sum / n;
        };
        const double low = grey(239, 245), high = grey(143, 163);
        QVERIFY2(low < high - 40, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
        // The track: 200 Hz is 2/5 up the F0 pane; nothing at 100 or 400 Hz.
        auto trackAt = [&](double hz) {
            const int y = 264 + static_cast<int>(std::lround(85 * (1.0 - hz / 500.0)));
            int n = 0;
            for (int x = 100; x < 540; ++x)
                for (int dy = -2; dy <= 2; ++dy)
                    n += img.pixel(x, y + dy) == QColor(64, 64, 64).rgb();
            return n;
        };
        QVERIFY2(trackAt(200) > 400, qPrintable(QString::number(trackAt(200))));
        QCOMPARE(trackAt(400), 0);
    }

    // A recording above the hold limit is drawn from its file: the picture
    // must be the one drawn from the recording held whole.
    void longRecordingsAreDrawnAsWhenHeld_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("waveform") << 1 << QStringList{};
        QTest::newRow("f0") << 1 << QStringList{"--f0"};
        QTest::newRow("spectrogram") << 1 << QStringList{"--spectrogram"};
        QTest::newRow("f0 and spectrogram") << 1 << QStringList{"--f0", "--spectrogram"};
        QTest::newRow("a range, wide") << 1 << QStringList{"--f0", "--spectrogram", "--from-ms", "700", "--to-ms",
                                                          "3100", "--width", "2900"};
        QTest::newRow("stereo") << 2 << QStringList{"--f0", "--spectrogram"};
    }
    void longRecordingsAreDrawnAsWhenHeld()
    {
        QFETCH(int, channels);
        QFETCH(QStringList, options);
        QTemporaryDir dir;
        const QString wav = dir.filePath("long.wav");
        // 4 s at 44.1 kHz (blocks of the file cross columns): a voice gliding
        // from 120 to 220 Hz, a burst of noise, silence; the second channel
        // a softer copy, so that the panes follow channel 1.
        const int n = 4 * 44100;
        std::vector<int16_t> s(size_t(n) * channels);
        double phase = 0;
        unsigned noise = 1;
        for (int i = 0; i < n; ++i) {
            const double t = i / 44100.0;
            double v = 0;
            if (t < 2.5) {
                phase += (120 + 40 * t) / 44100.0;
                const double ph = phase - std::floor(phase);
                v = 9000 * std::exp(-ph * 6) * std::cos(2 * M_PI * 5 * ph);
            } else if (t < 3.2) {
                noise = noise * 1103515245u + 12345u;
                v = int((noise >> 16) % 4001) - 2000;
            }
            for (int c = 0; c < channels; ++c)
                s[size_t(i) * channels + c] = static_cast<int16_t>(std::lrint(v / (c + 1)));
        }
        wavbytes::save(wav.toStdString(), wavbytes::wav16(s, channels, 44100));
        auto draw = [&](const QString& png, long long hold_limit) {
            QStringList args{"plot", wav, "-o", png, "--height", "500"};
            return lirra::cli::runPlot(args + options, hold_limit);
        };
        const QString held = dir.filePath("held.png"), streamed = dir.filePath("streamed.png");
        QCOMPARE(draw(held, -1), 0);
        QCOMPARE(draw(streamed, n - 1), 0);
        const QImage a(held), b(streamed);
        QVERIFY(!a.isNull());
        QCOMPARE(b.size(), a.size());
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
    }

    // The formant overlay reads the whole recording: refused above the limit, drawn below it.
    void formantsAboveTheHoldLimitAreRefused()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("a.wav"), png = dir.filePath("a.png");
        wavbytes::save(wav.toStdString(), wavbytes::wav16(sine(8000, 500, 16000, 8000), 1, 16000));
        const QStringList args{"plot", wav, "-o", png, "--formants"};
        QCOMPARE(lirra::cli::runPlot(args, 7999), 1);
        QVERIFY(!QFile::exists(png));
        QCOMPARE(lirra::cli::runPlot(args, 8000), 0);
        QVERIFY(QFile::exists(png));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rc");
        QTest::newRow("no output") << QStringList{"plot", "x.wav"} << 2;
        QTest::newRow("bad width") << QStringList{"plot", "x.wav", "-o", "y.png", "--width", "ten"} << 2;
        QTest::newRow("reversed range") << QStringList{"plot", "x.wav", "-o", "y.png", "--from-ms", "50", "--to-ms", "10"} << 2;
        QTest::newRow("missing file") << QStringList{"plot", "/nonexistent/x.wav", "-o", "/tmp/y.png"} << 1;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, rc);
        QCOMPARE(*lirra::cli::dispatchPlotCommand(args), rc);
        QVERIFY(!lirra::cli::dispatchPlotCommand({"wav-info"}));
    }
};

QTEST_GUILESS_MAIN(PlotCommandsTest)
#include "tst_plot_commands.moc"
