// Tests of the audio layer: the fake device, the PortAudio backend on a
// machine without a sound card, and playback of a container through the fake.

#include "WavBytes.h"

#include "signal/audio/FakeAudio.h"
#include "signal/audio/PlayMCh.h"
#include "signal/audio/PortAudioBackend.h"
#include "signal/core/MultiCh.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace lirra;
using namespace lirra::sig;
using namespace lirra::sig;
using namespace wavbytes;

namespace {

// Counts OnPlayDone calls so tests can check that playback ended exactly once.
class Router final : public EMultiChEvents {
public:
    void OnPlayDone() override { ++play_done; }
    int play_done = 0;
};

// A container with a player on the fake device, and a pump that stands in for the event loop.
struct Rig {
    QTemporaryDir dir;
    ManualClock clock;
    FakeAudioBackend fake{clock};
    QueuedPoster poster;
    Router router;
    // Declared after router, so the container is built after its router and destroyed before it.
    TMultiCh mc{&router};
    std::vector<int> pcurs;

    // Gives the container a player on the fake device, driven by the manual clock and the queued
    // poster; the fourth service is left null.
    Rig() { attachPlayer(mc, {&fake, &clock, &poster, nullptr}); }

    std::string file(const char* name, const Bytes& b)
    {
        const std::string p = (dir.path() + "/" + name).toStdString();
        save(p, b);
        return p;
    }

    // Advances device time in steps, runs what the writer posted and one
    // update-list turn per step, until playback ends.
    bool pumpUntilIdle(double step_ms = 5, int max_steps = 20000)
    {
        for (int i = 0; i < max_steps; ++i) {
            // Idle means nothing is playing and nothing posted is left, so the writer's last
            // posts, play-done included, have run before this returns true.
            if (!mc.Playing() && poster.pending() == 0)
                return true;
            clock.advanceMs(step_ms);
            // The short real sleep lets the writer thread react to the advanced clock before its
            // posts are run.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            poster.runPending();
            // One turn of the update list is what moves the play cursor recorded below.
            mc.Get_upd().UpdateCmd();
            if (mc.Playing())
                pcurs.push_back(mc.GetWaveObj(0)->Get_pcur());
        }
        // false after max_steps means playback never ended: 20000 steps of 5 ms are 100 s of
        // device time.
        return false;
    }
};

// Sample i of channel 0 is 2 * ((i % 16000) + 1) and channel 1 is its negative: i = 0 gives 2 and
// -2, i = 15999 gives 32000, then the ramp wraps to 2. The values are even, so halving them is
// exact.
std::vector<int16_t> ramp(int n, int channels = 1)
{
    std::vector<int16_t> v;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            v.push_back(static_cast<int16_t>(2 * ((i % 16000) + 1) * (c == 0 ? 1 : -1)));
    return v;
}

// Counts the started hook of a bare streamer.
class CountingPlayer final : public TPlayImg {
public:
    using TPlayImg::TPlayImg;
    // The int argument of the started hook is ignored.
    void PlayStarted(int) override { ++started; }
    void PlayEnded() override { ++ended; }
    int started = 0, ended = 0;
};

} // namespace

class SignalAudioTest : public QObject {
    Q_OBJECT

private slots:
    void playsExactlyTheFramesBetweenTheCursors()
    {
        Rig rig;
        QVERIFY(rig.mc.OpenWaveFile(rig.file("r.wav", wav16(ramp(20000)))).ok());
        Ref<IWaveObj> w = rig.mc.GetWaveObj(1);
        // The initial cursor at 100 and the end cursor at 1100 select frames 100..1099, the 1000
        // frames checked below.
        w->SetScreen(0, 19999, 100, 1100);
        auto r = rig.mc.PlayWave(false);
        QVERIFY(r.ok() && *r);
        QVERIFY(rig.mc.Playing());
        // Steps of 1 ms sample the play cursor often.
        QVERIFY(rig.pumpUntilIdle(1));
        QCOMPARE(rig.router.play_done, 1);

        const auto log = rig.fake.playbackLog(0);
        QCOMPARE(log.format.rate, 44100);
        QCOMPARE(log.format.channels, 1);
        QVERIFY(log.closed);
        std::vector<int16_t> expected;
        const auto all = ramp(20000);
        for (int i = 100; i < 1100; ++i)
            expected.push_back(static_cast<int16_t>(all[i] >> 1));   // 15-bit codes, sent unshifted
        QCOMPARE(log.samples, expected);

        // The play cursor ran upward from the initial cursor and is hidden again at the end.
        QVERIFY(!rig.pcurs.empty());
        // The play cursor never moves backward and stays within 100 frames past the end cursor.
        QVERIFY(std::is_sorted(rig.pcurs.begin(), rig.pcurs.end()));
        QVERIFY(rig.pcurs.front() >= 100 && rig.pcurs.back() > 100);
        QVERIFY(rig.pcurs.back() <= 1100 + 100);
        // The hidden value is the sample count, 20000.
        QCOMPARE(w->Get_pcur(), 20000);

        // To the end: the last sample is not played.
        w->SetScreen(0, 19999, 19000, 19500);
        QVERIFY(*rig.mc.PlayWave(true));
        QVERIFY(rig.pumpUntilIdle());
        // From the initial cursor at 19000 to sample 19998: 999 frames.
        QCOMPARE(rig.fake.playbackLog(1).frames, int64_t(999));
    }

    void startsOnceFourBuffersAreQueuedOrTheDataRunsOut_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("starts");
        // Each row gives a sample count, measured in buffers of 4096 samples, and the number of
        // PlayStarted calls expected.
        QTest::newRow("one buffer") << 3000 << 1;
        QTest::newRow("five buffers") << 5 * 4096 << 2;
        QTest::newRow("more than 64 buffers") << 70 * 4096 << 1;
    }

    void startsOnceFourBuffersAreQueuedOrTheDataRunsOut()
    {
        QFETCH(int, samples);
        QFETCH(int, starts);
        ManualClock clock;
        FakeAudioBackend fake(clock);
        QueuedPoster poster;
        CountingPlayer player({&fake, &clock, &poster, nullptr});
        Ref<TWaveImg> img = makeRef<TWaveImg>();
        img->AllocSamp(samples);
        std::vector<int16_t> codes(static_cast<size_t>(samples));
        for (int i = 0; i < samples; ++i)
            codes[i] = static_cast<int16_t>(i % 30000);
        // Codes i % 30000 are stored from index 0 with step 1.
        img->SetSmallintLst(codes.data(), 1, 0, samples);
        img->Set_nsamp(samples);
        // 1000 / 16000 ms per sample is 16 kHz, the rate checked at the end.
        img->Set_sample_ms(1000.0 / 16000);
        IWaveImgR* list[1] = {img.get()};
        QVERIFY(*player.InitPlay(list, 1, 0, samples));
        // The start count is already reached when InitPlay returns, before any device time has
        // passed.
        QCOMPARE(player.started, starts);
        QVERIFY(fake.playbackLog(0).started);
        for (int i = 0; i < 100000 && player.IsPlaying(); ++i) {
            clock.advanceMs(50);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            poster.runPending();
        }
        QVERIFY(!player.IsPlaying());
        QCOMPARE(player.ended, 1);
        QCOMPARE(player.started, starts);
        // Every code reached the device unchanged and in order.
        QCOMPARE(fake.playbackLog(0).samples, codes);
        QCOMPARE(fake.playbackLog(0).format.rate, 16000);
    }

    void stereoOnlyForPartnersOfEqualShape_data()
    {
        QTest::addColumn<bool>("sameLength");
        QTest::addColumn<int>("channels");
        QTest::newRow("two channels of one file") << true << 2;
        // Two channels of different lengths are played alone, as one channel.
        QTest::newRow("channels of different lengths") << false << 1;
    }

    void stereoOnlyForPartnersOfEqualShape()
    {
        QFETCH(bool, sameLength);
        QFETCH(int, channels);
        Rig rig;
        if (sameLength) {
            // A stereo file of 500 interleaved frames.
            QVERIFY(rig.mc.OpenWaveFile(rig.file("st.wav", wav16(ramp(500, 2), 2))).ok());
        } else {
            QVERIFY(rig.mc.OpenWaveFile(rig.file("a.wav", wav16(ramp(500)))).ok());
            // Two mono files of 500 and 400 frames make two channels of different lengths.
            QVERIFY(rig.mc.AddWaveFile(rig.file("b.wav", wav16(ramp(400)))).ok());
        }
        QCOMPARE(rig.mc.Get_nchan(), 2);
        QVERIFY(*rig.mc.PlayWave(true));
        QVERIFY(rig.pumpUntilIdle());
        const auto log = rig.fake.playbackLog(0);
        QCOMPARE(log.format.channels, channels);
        // 499 frames either way: the last of channel 1's 500 samples is not played.
        QCOMPARE(log.frames, int64_t(499));
        if (channels == 2) {
            // The first frame carries 2 / 2 = 1 on the left and -2 / 2 = -1 on the right.
            QCOMPARE(log.samples[0], int16_t(1));
            QCOMPARE(log.samples[1], int16_t(-1));
        }
    }

    void nothingToPlayOpensNoDevice()
    {
        Rig rig;
        // A file of one sample leaves nothing to play in either mode.
        QVERIFY(rig.mc.OpenWaveFile(rig.file("one.wav", wav16({100}))).ok());
        QVERIFY(!*rig.mc.PlayWave(true));
        QVERIFY(!*rig.mc.PlayWave(false));
        QVERIFY(rig.mc.OpenWaveFile(rig.file("ten.wav", wav16(ramp(10)))).ok());
        rig.mc.GetWaveObj(1)->SetScreen(0, 9, 9, 9);   // initial cursor on the last sample
        QCOMPARE(rig.mc.GetWaveObj(1)->Get_icur(), 0);  // ...moves onto the screen edge, so:
        // With the initial cursor set on the last sample and the last sample never played, playing
        // to the end has nothing left.
        rig.mc.GetWaveObj(1)->Set_icur(9);
        QVERIFY(!*rig.mc.PlayWave(true));
        // None of the refused calls opened the device.
        QCOMPARE(rig.fake.opens(), 0);
        QVERIFY(!rig.mc.Playing());
    }

    void stopEndsPlaybackOnceAndReplacementIsRefusedWhilePlaying()
    {
        Rig rig;
        const std::string f = rig.file("long.wav", wav16(ramp(44100 * 3)));
        QVERIFY(rig.mc.OpenWaveFile(f).ok());
        QVERIFY(*rig.mc.PlayWave(true));
        QVERIFY(!*rig.mc.PlayWave(true));             // already playing

        // While playing, a load is refused with "Still playing".
        auto refused = rig.mc.OpenWaveFile(f);
        QCOMPARE(refused.error(), std::string("Still playing"));
        // NewWavePlot answers only false, so its reason is read through LastVeto.
        QVERIFY(!rig.mc.NewWavePlot());
        QCOMPARE(rig.mc.LastVeto(), std::string("Still playing"));

        // 20 steps of 5 ms give playback 100 ms of device time before the stop.
        for (int i = 0; i < 20; ++i) {
            rig.clock.advanceMs(5);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            rig.poster.runPending();
        }
        rig.mc.PlayStop();
        QVERIFY(rig.pumpUntilIdle());
        QCOMPARE(rig.router.play_done, 1);
        // Stopping cut playback short of the whole file less its last frame.
        QVERIFY(rig.fake.playbackLog(0).frames < 44100 * 3 - 1);
        QVERIFY(rig.mc.OpenWaveFile(f).ok());          // no longer playing
        QCOMPARE(rig.mc.Get_wave(1)->Get_viewN(), 0); // the player's views are closed
    }

    void aDeviceThatCannotOpenChangesNothing()
    {
        Rig rig;
        QVERIFY(rig.mc.OpenWaveFile(rig.file("r.wav", wav16(ramp(5000)))).ok());
        // Every open on the fake fails from here on.
        rig.fake.setFailOpen(true);
        auto r = rig.mc.PlayWave(true);
        QCOMPARE(r.error(), std::string("Cannot open audio device"));
        QVERIFY(!rig.mc.Playing());
        // A failed start leaves no player's view open on channel 1.
        QCOMPARE(rig.mc.Get_wave(1)->Get_viewN(), 0);

        TMultiCh alone;   // a container without a player
        // Without a player a plot can still be made; only playback fails.
        QVERIFY(alone.NewWavePlot());
        QCOMPARE(alone.PlayWave(true).error(), std::string("Cannot open audio device"));
    }

    void fakeCaptureDeliversTheFileAsTheClockRuns()
    {
        QTemporaryDir dir;
        const std::string f = (dir.path() + "/c.wav").toStdString();
        // Five stereo frames at 1000 Hz.
        save(f, wav16({1, -1, 2, -2, 3, -3, 4, -4, 5, -5}, 2, 1000));
        ManualClock clock;
        FakeAudioBackend fake(clock);
        fake.setCaptureSource(FakeAudioBackend::fromWavFile(f));
        auto s = fake.open(Direction::Capture, {1000, 2, 2});
        QVERIFY(s.ok());
        IAudioStream& in = **s;
        QVERIFY(in.start().ok());

        // Room for 6 stereo frames; 99 marks slots the read has not written.
        std::vector<int16_t> got(12, 99);
        std::atomic<int> delivered{-1};
        // The read blocks on its own thread until the device time covers 6 frames.
        std::thread capture([&] { delivered = *in.read(got.data(), 6); });
        clock.advanceMs(3);   // 3 of 6 frames' time
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCOMPARE(delivered.load(), -1);   // still waiting for the device
        // 3 + 3 ms cover all 6 frames at 1000 Hz.
        clock.advanceMs(3);
        capture.join();
        QCOMPARE(delivered.load(), 6);
        const std::vector<int16_t> want{1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 0, 0};   // silence after the file
        QCOMPARE(got, want);

        // Stopping wakes a blocked read with what was captured so far.
        std::thread capture2([&] { delivered = *in.read(got.data(), 6); });
        // 2 ms are 2 frames at 1000 Hz.
        clock.advanceMs(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        in.stop();
        capture2.join();
        QCOMPARE(delivered.load(), 2);
        // The position counts all 8 frames captured: 6 and then 2.
        QCOMPARE(in.position(), int64_t(8));
        in.close();
    }

    void aClockRunnerPlaysInRealTime()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        QueuedPoster poster;
        CountingPlayer player({&fake, &clock, &poster, nullptr});
        Ref<TWaveImg> img = makeRef<TWaveImg>();
        img->AllocSamp(800);
        img->SetSampVal(0.0f, 0, 800);
        img->Set_nsamp(800);
        img->Set_sample_ms(0.125);   // 100 ms at 8 kHz
        IWaveImgR* list[1] = {img.get()};
        const auto t0 = std::chrono::steady_clock::now();
        {
            // While the runner is in scope the manual clock follows real time, so the loop below
            // only runs posted work.
            ClockRunner runner(clock);
            QVERIFY(*player.InitPlay(list, 1, 0, 800));
            // The wait is capped at 5 s of real time.
            while (player.IsPlaying() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                poster.runPending();
            }
        }
        const auto took = std::chrono::steady_clock::now() - t0;
        QVERIFY(!player.IsPlaying());
        // 100 ms of audio took at least 90 ms of real time, leaving 10 ms of slack.
        QVERIFY(took >= std::chrono::milliseconds(90));
        QCOMPARE(fake.playbackLog(0).frames, int64_t(800));
    }

    void portAudioWithoutASoundCardFailsToOpen()
    {
        PortAudioBackend pa;
        for (Direction d : {Direction::Capture, Direction::Playback}) {
            auto s = pa.open(d, {44100, 1, 882});
            // On a machine with a sound card the stream is closed and the direction skipped.
            if (s.ok()) {   // a machine with a sound card
                (*s)->close();
                continue;
            }
            QCOMPARE(s.error(), std::string("Cannot open audio device"));
        }
        // A rate of 0 is refused with the same message on any machine.
        QCOMPARE(pa.open(Direction::Playback, {0, 1, 882}).error(), std::string("Cannot open audio device"));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(SignalAudioTest)
#include "tst_signal_audio.moc"
