// The plot command: a picture of a known signal, and its refusals.
#include "PlotCommands.h"

#include "WavBytes.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class PlotCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void drawsTheEnvelopeOfASineBetweenItsPeaks()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath("tone.wav"), png = dir.filePath("tone.png");
        // 0.5 s of a 1 kHz sine (a period per column) at half of full scale, 16 kHz.
        std::vector<int16_t> s(8000);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<int16_t>(std::lrint(16383 * std::sin(2 * M_PI * 1000 * i / 16000.0)));
        wavbytes::save(wav.toStdString(), wavbytes::wav16(s, 1, 16000));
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
