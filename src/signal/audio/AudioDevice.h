#pragma once
// The sound device as the player and the recorder see it: one interface for
// capture and playback, with blocking reads and writes made on the library's
// own threads (never on the UI thread), and errors as values.
//
//     auto s = backend.open(Direction::Capture, {44100, 1, 882});
//     if (!s) return fail(s.error());              // "Cannot open audio device"
//     (*s)->start();
//     // on the capture thread:
//     while (running) { auto n = (*s)->read(buf, 882); if (!n || *n == 0) break; ... }
//     // from the UI thread: (*s)->stop();  then join the thread, then (*s)->close()
//
// Samples are interleaved signed 16-bit, channel 1 first.

#include "common/Result.h"
#include "signal/core/Services.h"

#include <cstdint>
#include <memory>
#include <string>

namespace lirra::sig {

inline constexpr const char* kCannotOpenDevice = "Cannot open audio device";

enum class Direction { Capture, Playback };

struct StreamFormat {
    int rate = 44100;
    int channels = 1;
    int framesPerBuffer = 882;   // the device's transfer unit
};

class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    virtual const StreamFormat& format() const = 0;
    // Starts the device; a stream is opened stopped (paused).
    virtual Result<void> start() = 0;
    // Blocks until frames have been captured; answers fewer (possibly 0) once stop() was called.
    virtual Result<int> read(int16_t* interleaved, int frames) = 0;
    // Blocks until the device has taken the frames; fewer once stop() was called.
    virtual Result<int> write(const int16_t* interleaved, int frames) = 0;
    // Blocks until everything written has been played, or stop() was called.
    virtual void drain() = 0;
    // Any thread: blocked and later reads, writes and drains return at once.
    virtual void stop() = 0;
    // Frames captured, or played, since start(). Any thread.
    virtual int64_t position() const = 0;
    // The owning thread, once no other thread uses the stream.
    virtual void close() = 0;
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // The default device of that direction; "Cannot open audio device" when it cannot be opened.
    virtual Result<std::unique_ptr<IAudioStream>> open(Direction dir, const StreamFormat& fmt) = 0;
};

} // namespace lirra::sig
