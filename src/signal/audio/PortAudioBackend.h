#pragma once
// Real sound devices through PortAudio's blocking API. Reads and writes go
// in pieces of one device buffer, so stop() (a flag) takes effect within one
// buffer's time; the stream itself is aborted and closed by close() on the
// owning thread. On a machine without a sound card opening fails with
// "Cannot open audio device".

#include "signal/audio/AudioDevice.h"

namespace lirra::sig {

class PortAudioBackend final : public IAudioBackend {
public:
    PortAudioBackend();
    ~PortAudioBackend() override;
    PortAudioBackend(const PortAudioBackend&) = delete;
    PortAudioBackend& operator=(const PortAudioBackend&) = delete;

    Result<std::unique_ptr<IAudioStream>> open(Direction dir, const StreamFormat& fmt) override;

private:
    bool initialised_ = false;
};

} // namespace lirra::sig
