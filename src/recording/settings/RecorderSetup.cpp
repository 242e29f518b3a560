/*
 * Moves the four recorder settings between the shared RecorderSettings, a TmmRecord and the
 * preparation window's controls, always through the recorder's setters so that its limits apply.
 * Applying a choice to settings goes through a temporary recorder: load, apply, read back.
 * LevelMeter owns a capture stream and one reader thread from start() to stop(), and passes each
 * block's peak to its own thread as a queued signal.
 */
#include "recording/settings/RecorderSetup.h"

#include <QMetaObject>

#include <cmath>
#include <vector>

namespace lirra::recording {

QStringList sampleRateItems()
{
    return {QStringLiteral("44100"), QStringLiteral("32000"), QStringLiteral("22050"),
            QStringLiteral("16000"), QStringLiteral("11025"), QStringLiteral("8000")};
}

QString rateText(double hz)
{
    // Fifteen significant digits print whole rates without a fraction, so "44100" compares equal
    // to a list item; a rate of 44100.5 would not match.
    return QString::number(hz, 'g', 15);
}

void loadRecorder(sig::TmmRecord& rec, const app::RecorderSettings& s)
{
    // Raise the buffer first so that neither setter pulls the other down.
    rec.SetBufSec(sig::TmmRecord::kMaxBufSec);
    rec.SetDispSec(s.displaySeconds);
    rec.SetBufSec(s.bufferSeconds);
    rec.SetNChan(s.channels);
    rec.SetSampleHz(s.samplesPerSecond);
}

app::RecorderSettings recorderSettingsOf(const sig::TmmRecord& rec)
{
    app::RecorderSettings s;
    s.samplesPerSecond = static_cast<int>(std::lround(rec.SampleHz()));
    s.channels = rec.NChan();
    s.bufferSeconds = static_cast<int>(std::lround(rec.BufSec()));
    s.displaySeconds = static_cast<int>(std::lround(rec.DispSec()));
    return s;
}

RecorderChoice choiceFrom(const sig::TmmRecord& rec)
{
    RecorderChoice c;
    c.bufferSeconds = static_cast<int>(std::lround(rec.BufSec()));
    c.displaySeconds = static_cast<int>(std::lround(rec.DispSec()));
    // A channel count of 1 or 2 becomes list index 0 or 1.
    c.channelIndex = rec.NChan() - 1;
    // A rate missing from the list, such as 48000, gives 0, which means that no list item is
    // selected.
    c.sampleHz = sampleRateItems().contains(rateText(rec.SampleHz())) ? static_cast<int>(rec.SampleHz()) : 0;
    return c;
}

void applyRecorderChoice(sig::TmmRecord& rec, const RecorderChoice& choice)
{
    rec.SetBufSec(choice.bufferSeconds);
    rec.SetDispSec(choice.displaySeconds);
    rec.SetNChan(choice.channelIndex + 1);
    rec.SetSampleHz(choice.sampleHz);
}

void applyRecorderChoice(app::RecorderSettings& settings, const RecorderChoice& choice)
{
    // This recorder, built with empty services, exists only to run the setters' rules on the
    // values before they are copied back.
    sig::TmmRecord rec(sig::RecServices{});
    loadRecorder(rec, settings);
    applyRecorderChoice(rec, choice);
    settings = recorderSettingsOf(rec);
}

QStringList recorderLabels(const app::RecorderSettings& s)
{
    return {s.channels == 2 ? QStringLiteral("当前是 双声道模式") : QStringLiteral("当前是 单声道模式"),
            QStringLiteral("最大录音长度：") + QString::number(s.bufferSeconds) + QStringLiteral("秒"),
            QStringLiteral("波长显示长度：") + QString::number(s.displaySeconds) + QStringLiteral("秒"),
            QStringLiteral("采样频率：") + QString::number(s.samplesPerSecond) + QStringLiteral("Hz")};
}

int blockPeak(const int16_t* samples, int count)
{
    int peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, static_cast<int>(samples[i]));
    return peak;
}

int levelPercent(int peak)
{
    // Example: a peak of 100 gives 22.5 × 2 = 45, and a peak of 32767 gives about 101.6, truncated
    // to 101 and capped at 100. Zero or a negative peak never reaches log10.
    if (peak <= 0)
        return 0;
    // A full-scale peak gives 101: the bar ends at 100.
    return std::min(100, static_cast<int>(22.5 * std::log10(static_cast<double>(peak))));
}

LevelMeter::LevelMeter(sig::IAudioBackend& backend, QObject* parent) : QObject(parent), backend_(backend) {}

LevelMeter::~LevelMeter()
{
    stop();
}

Result<void> LevelMeter::start()
{
    if (stream_)
        return {};
    auto opened = backend_.open(sig::Direction::Capture, {kRate, 1, kFramesPerBlock});
    if (!opened)
        return fail(opened.error());
    stream_ = std::move(*opened);
    // A stream that opens but will not start is closed and dropped, so isActive() stays false.
    if (auto r = stream_->start(); !r) {
        stream_->close();
        stream_.reset();
        return fail(r.error());
    }
    running_ = true;
    thread_ = std::thread([this] {
        std::vector<int16_t> block(kFramesPerBlock);
        while (running_) {
            auto n = stream_->read(block.data(), kFramesPerBlock);
            // A read error or an empty read ends the thread, but stream_ stays set until stop(),
            // so isActive() still reports true.
            if (!n || *n <= 0)
                break;
            const int peak = blockPeak(block.data(), *n);
            // The samples themselves are not kept: only the level is wanted.
            // Queued with the meter as context: dropped if the meter is gone.
            QMetaObject::invokeMethod(this, [this, peak] { emit level(levelPercent(peak), peak); },
                                      Qt::QueuedConnection);
        }
    });
    return {};
}

void LevelMeter::stop()
{
    if (!stream_)
        return;
    // Clearing running_ and stopping the stream let the reader leave its loop; the stream is
    // closed only after join, once the thread no longer uses it.
    running_ = false;
    stream_->stop();
    if (thread_.joinable())
        thread_.join();
    stream_->close();
    stream_.reset();
}

} // namespace lirra::recording
