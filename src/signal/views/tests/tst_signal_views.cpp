// The views' file analyses: the F0 track of a file streamed through one lane is
// exactly the track of the file read whole and analysed in lanes.

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/Synth.h"
#include "signal/views/FileF0Track.h"
#include "WavBytes.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace lirra::sig;

class SignalViewsTest : public QObject {
    Q_OBJECT
private slots:
    void streamedTrackIsTheWholeFilesTrack()
    {
        // 40 s at 16 kHz: voice with a moving pitch, pauses between, several
        // lanes when read whole and seven blocks when streamed.
        const double fs = 16000;
        std::vector<int16_t> s;
        for (int k = 0; k < 8; ++k) {
            const double base = 100 + 15 * k;
            const auto v = synth::voice(fs, 0.7, 3.5, 0.8, [&](double t) { return base + 30 * std::sin(2 * t); },
                                        synth::vowelA());
            for (float x : v)
                s.push_back(static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32000)));
        }
        QTemporaryDir dir;
        const std::string file = dir.filePath(QStringLiteral("v.wav")).toStdString();
        wavbytes::save(file, wavbytes::wav16(s, 1, int(fs)));

        auto whole = ComputeFileF0Track(file);
        auto streamed = ComputeFileF0Track(file, 1, 0);
        QVERIFY(whole && streamed);
        QCOMPARE(streamed->track_ms, whole->track_ms);
        QCOMPARE(streamed->track.size(), whole->track.size());
        QVERIFY(streamed->track == whole->track);
        const auto voiced = std::count_if(whole->track.begin(), whole->track.end(), [](int16_t c) { return c != F0Track::kUnvoiced; });
        QVERIFY2(voiced > int(whole->track.size()) / 3, "the fixture should be mostly voiced");
        QCOMPARE(ComputeFileF0Track(dir.filePath(QStringLiteral("none.wav")).toStdString()).error(),
                 "Unable to open " + dir.filePath(QStringLiteral("none.wav")).toStdString());
    }
};

QTEST_GUILESS_MAIN(SignalViewsTest)
#include "tst_signal_views.moc"
