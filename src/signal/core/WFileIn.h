#pragma once
// Reading RIFF WAVE files into wave images.
//
// Accepted: linear PCM (format tag 1) in 16-bit words (block alignment
// 2 x channels, up to 16 bits) or in bytes (alignment = channels, up to 8
// bits). Samples are brought to the images' 15-bit codes: a 16-bit sample s
// becomes s >> 1 (arithmetic: -1 stays -1, -32768 becomes -16384), a byte b
// becomes (b - 128) * 128. Not readable: other formats (24- and 32-bit,
// float, extensible), a sample rate of 0 or above kMaxSampleRate, a "data"
// chunk before any acceptable "fmt ", a missing "data" chunk, a channel the
// file does not have, and anything that is not a regular file (a FIFO would
// block the reader).
//
// The header is not trusted: chunk sizes are 64-bit arithmetic, padded to
// even; a chunk running past the end of the file ends the walk; the frame
// count is the smaller of what "data" announces and what the file holds.
//
// A TGetWave pipe reads one channel through its own file handle, 1024 frames
// at most per request, only as far as consumers pull.

#include "common/Result.h"
#include "signal/core/WaveObj.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lirra::sig {

// The highest sample rate read, in hertz; a header naming more (up to 2^32 - 1,
// which an int would read as negative) or 0 is refused here, once, for every
// reader of WAV files.
inline constexpr uint32_t kMaxSampleRate = 1'000'000;

// Why a file is not readable (the user sees "Unable to open " + name).
enum class WavProblem {
    None,
    CannotOpen,         // I/O error, or not a regular file
    NotRiff,            // no "RIFF"...."WAVE" header
    UnsupportedFormat,  // "fmt " chunks found, none acceptable (this includes the rate)
    NoFormat,           // end of file before an acceptable "fmt "
    NoData,             // end of file before "data" (or "data" came before "fmt ")
    NoChannel,          // the requested channel is not in the file
};
const char* describe(WavProblem p);

std::string unableToOpen(const std::string& fname);   // "Unable to open " + fname

struct WavFormat {
    int tag = 0;
    int channels = 0;
    int bits = 0;
    uint32_t rate = 0;
    int align = 0;
    bool bytes = false;          // 8-bit samples in bytes
    double sample_ms = 0.0;      // 1000 / rate
    int64_t frames = 0;          // frames in the file (never more than the file holds)
    int64_t announced = 0;       // frames the "data" chunk announces
    int64_t data_offset = 0;
};

// One channel of one file, read forward.
class WavReader {
public:
    WavReader() = default;
    ~WavReader() { Close(); }
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    // Opens fname for channel ch (1-based) and reads the header.
    Result<WavFormat> Open(const std::string& fname, int ch);
    // Up to n frames of the channel as 15-bit codes; answers the frames
    // delivered (0 at the end of the data or of the file).
    int ReadFrames(int16_t* dst, int n);
    // Moves to frame (0..frames); false when closed or out of range.
    bool Seek(int64_t frame);
    void Close();
    // Deliver the file's samples as they are (16-bit, bytes as (b - 128) * 256)
    // instead of 15-bit codes: for a fake capture device.
    void SetRawSamples(bool raw) { raw_ = raw; }
    bool IsOpen() const { return file_ != nullptr; }
    WavProblem problem() const { return problem_; }
    const WavFormat& format() const { return fmt_; }

private:
    bool Fail(WavProblem p);
    bool ReadAt(int64_t pos, void* dst, size_t n);

    std::FILE* file_ = nullptr;
    int64_t file_size_ = 0;
    WavFormat fmt_;
    WavProblem problem_ = WavProblem::None;
    int ch_ = 1;
    bool raw_ = false;
    int64_t num_samp_ = 0;         // frames still to deliver
    std::vector<uint8_t> buf_;     // whole frames
    size_t buf_len_ = 0, buf_pos_ = 0;
};

// The pipe that fills an image from one channel of a file.
class TGetWave final : public IWavePipe {
public:
    // The file's format, ready to be pulled; error "Unable to open " + fname
    // (problem() says why).
    Result<WavFormat> Open(const std::string& fname, int ch);
    WavProblem problem() const { return wfile.problem(); }
    const WavFormat& format() const { return wfile.format(); }
    void InitWaveImage(int id, IWaveImgRW* img) override;
    bool UpdateSamp(IWaveImgRW* img, int id, int count) override;

    static constexpr int kMaxFramesPerRequest = 1024;

private:
    bool file_open = false;
    WavReader wfile;
    std::string fname;
    int msamp = 0;
    double sample_ms = 0.0, start_ms = 0.0, stop_ms = 0.0;
    double range = 20.0, offset = 0.0;
    std::string uname = "Volts", cname, pname;
};

// The whole of channel ch (1-based) of a file as 15-bit codes (physical value =
// code * 20 / 2^15, as the images of read files), for tools that analyse a file
// without a container. Error: "Unable to open " + fname.
Result<WavFormat> ReadWavChannel(const std::string& fname, int ch, std::vector<int16_t>& codes);

// Loads a file into a container: channel 1 becomes the only channel, each
// further file channel a channel viewing it. On failure the container keeps
// what it had; the error is "Unable to open " + fname, or the message of the
// view that refused the change.
Result<void> OpenWaveChannels(IMultiWaveObj* mwI, const std::string& fname);
// Appends all channels of a file as further channels.
Result<void> AddWaveChannels(IMultiWaveObj* mwI, const std::string& fname);

} // namespace lirra::sig
