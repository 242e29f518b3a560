#pragma once
// The sound device the desktop program records and plays with, chosen by
// user.ini beside the program:
//
//   [UserData]
//   AudioDevice=fake                     ; absent or anything else: the sound card
//   FakeMicrophone=/path/to/speech.wav   ; what the fake "microphone" hears
//
// The fake device runs on a clock that follows real time (ClockRunner), so a
// demonstration behaves like a sound card; without FakeMicrophone it hears a
// quiet 220 Hz tone. Tests build a RecordingAudio on their own hand-advanced
// clock instead.

#include "signal/audio/AudioDevice.h"
#include "signal/audio/FakeAudio.h"

#include <QString>

#include <memory>

namespace lirra::recording {

// What the recording window records and plays with; not owned.
struct RecordingAudio {
    sig::IAudioBackend* backend = nullptr;
    sig::IClock* clock = nullptr;
};

class AudioSetup {
public:
    // Reads user.ini in the program folder (ends with "/").
    static std::unique_ptr<AudioSetup> fromUserIni(const QString& programFolder);
    ~AudioSetup();

    RecordingAudio audio() const { return {backend_.get(), clock_}; }
    bool isFake() const { return fake_; }

private:
    AudioSetup() = default;
    std::unique_ptr<sig::ManualClock> manual_;
    std::unique_ptr<sig::ClockRunner> runner_;
    std::unique_ptr<sig::SteadyClock> steady_;
    std::unique_ptr<sig::IAudioBackend> backend_;
    sig::IClock* clock_ = nullptr;
    bool fake_ = false;
};

} // namespace lirra::recording
