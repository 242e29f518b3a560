#pragma once
// The recorder settings chosen before recording, and the input-level meter of
// the preparation window.
//
// The four settings go through the recorder's own setters in a fixed order
// (buffer, display, channels, rate), so its limits decide what is in force:
// values below 0.2 s are ignored, a buffer below the display length lowers it,
// a display length above the buffer raises it, rates outside 11000..48000 Hz
// are ignored. The values in force are copied back to the shared state, which
// is what the recording window records with.
//
// The meter captures from the default device at 44100 Hz mono in 10 ms blocks
// on a thread of its own and reports, on the thread that owns it, the block's
// peak as a bar percentage.

#include "base/core/SharedState.h"
#include "common/Result.h"
#include "signal/audio/AudioDevice.h"
#include "signal/audio/RecVCtl.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace lirra::recording {

// What the preparation window's controls hold.
struct RecorderChoice {
    int bufferSeconds = 5;   // "最大录音长度"
    int displaySeconds = 5;  // "波形显示长度"
    int channelIndex = 0;    // 0 "单声道", 1 "双声道"
    int sampleHz = 44100;    // the selected rate; 0 when none is selected
};

// The rates the rate list offers, in order.
QStringList sampleRateItems();
// The recorder's rate written as the list writes it ("44100").
QString rateText(double hz);

void loadRecorder(sig::TmmRecord& rec, const app::RecorderSettings& s);
app::RecorderSettings recorderSettingsOf(const sig::TmmRecord& rec);
RecorderChoice choiceFrom(const sig::TmmRecord& rec);
// Applies the choice through the setters, in the order buffer, display, channels, rate.
void applyRecorderChoice(sig::TmmRecord& rec, const RecorderChoice& choice);
// Applies the choice to the shared settings with the recorder's rules.
void applyRecorderChoice(app::RecorderSettings& settings, const RecorderChoice& choice);

// The recording window's four recorder labels, from the values in force.
QStringList recorderLabels(const app::RecorderSettings& s);

// The largest signed sample of a block; 0 when none is positive.
int blockPeak(const int16_t* samples, int count);
// The bar: truncate(22.5 * log10(peak)) for a positive peak, else 0; at most 100.
int levelPercent(int peak);

class LevelMeter final : public QObject {
    Q_OBJECT
public:
    static constexpr int kRate = 44100;
    static constexpr int kFramesPerBlock = 441;   // 10 ms

    explicit LevelMeter(sig::IAudioBackend& backend, QObject* parent = nullptr);
    ~LevelMeter() override;   // stops

    // Opens the default capture device; the error is the device's message.
    Result<void> start();
    void stop();
    bool isActive() const { return stream_ != nullptr; }

signals:
    // One per captured block, on the thread that owns the meter.
    void level(int percent, int peak);

private:
    sig::IAudioBackend& backend_;
    std::unique_ptr<sig::IAudioStream> stream_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace lirra::recording
