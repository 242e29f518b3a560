/*
 * Reads one channel of a RIFF WAVE file as 15-bit codes and feeds it into wave images and
 * containers. WavReader::Open checks the file and walks the chunks with position-checked reads,
 * then fills a WavFormat and leaves the stream at the first data frame. After that, ReadFrames
 * moves forward through a buffer of whole frames, and Seek can move the position. TGetWave wraps
 * one reader as a pipe that fills an image only when consumers pull, and it closes the handle once
 * the image is full or the data ends. OpenWaveChannels and AddWaveChannels give each file channel
 * its own TGetWave, so each channel has its own file handle.
 */
#include "signal/core/WFileIn.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lirra::sig {

namespace {

// The top byte is widened to uint32_t before the 24-bit shift, so it cannot reach the sign of int;
// bytes 44 AC 00 00 give 44100.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr size_t kBufferBytes = 4096;

} // namespace

const char* describe(WavProblem p)
{
    switch (p) {
    case WavProblem::None: return "readable";
    case WavProblem::CannotOpen: return "cannot be opened";
    case WavProblem::NotRiff: return "not a RIFF WAVE file";
    case WavProblem::UnsupportedFormat: return "not 8- or 16-bit linear PCM";
    case WavProblem::NoFormat: return "no format chunk";
    case WavProblem::NoData: return "no data chunk after the format chunk";
    case WavProblem::NoChannel: return "no such channel";
    }
    return "";
}

std::string unableToOpen(const std::string& fname)
{
    return "Unable to open " + fname;
}

// Records the reason before closing, so problem() still tells why after a failed Open.
bool WavReader::Fail(WavProblem p)
{
    problem_ = p;
    Close();
    return false;
}

// Positions are absolute and are checked against the size measured at open, so a chunk that claims
// bytes past the end gives a failed read rather than a short one.
bool WavReader::ReadAt(int64_t pos, void* dst, size_t n)
{
    if (pos < 0 || pos + static_cast<int64_t>(n) > file_size_)
        return false;
    if (fseeko(file_, static_cast<off_t>(pos), SEEK_SET) != 0)
        return false;
    return std::fread(dst, 1, n, file_) == n;
}

Result<WavFormat> WavReader::Open(const std::string& fname, int ch)
{
    // Every field is reset, so one reader can be opened again after a success or a failure.
    Close();
    fmt_ = WavFormat{};
    problem_ = WavProblem::None;
    num_samp_ = 0;
    buf_len_ = buf_pos_ = 0;
    ch_ = ch;
    // Every failure gives the caller the same message; only problem_ holds the reason.
    auto fail = [&](WavProblem p) -> Result<WavFormat> {
        Fail(p);
        return lirra::fail(unableToOpen(fname));
    };

    // Opened without waiting and looked at before anything is read: a FIFO or a
    // device would block the reader forever or never end.
    const int fd = ::open(fname.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return fail(WavProblem::CannotOpen);
    // fdopen takes over the descriptor only when it succeeds, so the descriptor is closed by hand
    // on each path where file_ is still null.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(file_ = ::fdopen(fd, "rb"))) {
        ::close(fd);
        return fail(WavProblem::CannotOpen);
    }
    // The file size found here bounds every later ReadAt.
    if (fseeko(file_, 0, SEEK_END) != 0 || (file_size_ = ftello(file_)) < 0)
        return fail(WavProblem::CannotOpen);

    uint8_t head[12];
    // Bytes 4..7, the RIFF size, are not used; only the two tags are checked.
    if (!ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail(WavProblem::NotRiff);

    // These flags pick the problem reported when the walk runs off the end: a file with only
    // unacceptable "fmt " chunks gives UnsupportedFormat, and an accepted one with no "data" after
    // it gives NoData.
    bool have_fmt = false, rejected_fmt = false;
    int64_t pos = 12;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadAt(pos, chunk, 8))
            return fail(have_fmt ? WavProblem::NoData : rejected_fmt ? WavProblem::UnsupportedFormat : WavProblem::NoFormat);
        const uint32_t size = le32(chunk + 4);
        const int64_t body = pos + 8;
        // Only the first acceptable "fmt " is used. A later "fmt ", one shorter than 16 bytes, or
        // a "data" seen before the format is skipped like any unknown chunk.
        if (!have_fmt && std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            uint8_t f[16];
            if (!ReadAt(body, f, 16))
                return fail(rejected_fmt ? WavProblem::UnsupportedFormat : WavProblem::NoFormat);
            // Offsets inside the format body: 0 tag, 2 channels, 4 rate, 12 block alignment, 14
            // bits. The byte rate at 8 is not read.
            const int tag = le16(f);
            const int channels = le16(f + 2);
            const uint32_t rate = le32(f + 4);
            const int align = le16(f + 12);
            const int bits = le16(f + 14);
            // Examples: 16-bit stereo has align 4 = 2 x 2 (words), and 8-bit mono has align 1
            // (bytes). A 12-bit sample in a 16-bit container also passes as words.
            const bool words = align == 2 * channels && bits <= 16;
            const bool bytes = align == channels && bits <= 8;
            if (tag == 1 && channels > 0 && bits > 0 && rate > 0 && rate <= kMaxSampleRate && (words || bytes)) {
                have_fmt = true;
                fmt_.tag = tag;
                fmt_.channels = channels;
                fmt_.bits = bits;
                fmt_.rate = rate;
                fmt_.align = align;
                // True only for one-byte containers: mono 8-bit with align 2 has words true, and
                // bytes false here.
                fmt_.bytes = align / channels == 1 && bits <= 8;
                fmt_.sample_ms = 1000.0 / rate;
            } else {
                rejected_fmt = true;
            }
        } else if (have_fmt && std::memcmp(chunk, "data", 4) == 0) {
            // A lying size must not turn into a huge allocation: count what is really there.
            const int64_t present = std::max<int64_t>(0, file_size_ - body) / fmt_.align;
            fmt_.announced = size / fmt_.align;
            fmt_.frames = std::min<int64_t>({fmt_.announced, present, INT_MAX});
            fmt_.data_offset = body;
            break;
        }
        // Each chunk is an 8-byte header, its body, and one pad byte when the size is odd. A LIST
        // of size 25 at 36 puts the next chunk at 36 + 8 + 25 + 1 = 70. A size that overshoots
        // makes the next ReadAt fail.
        pos = body + size + (size & 1);
    }

    // The channel is checked only after the walk, so NoChannel is reported only for a file that is
    // otherwise readable.
    if (ch < 1 || ch > fmt_.channels)
        return fail(WavProblem::NoChannel);
    num_samp_ = fmt_.frames;
    const size_t frame = static_cast<size_t>(fmt_.align);
    // The buffer is a whole number of frames near 4096 bytes: align 6 gives 682 frames (4092
    // bytes), and an align above 4096 gives one frame.
    buf_.resize(std::max(kBufferBytes / frame, size_t{1}) * frame);
    // The walk left the stream elsewhere; ReadFrames reads on sequentially from here.
    if (fseeko(file_, static_cast<off_t>(fmt_.data_offset), SEEK_SET) != 0)
        return fail(WavProblem::CannotOpen);
    return fmt_;
}

int WavReader::ReadFrames(int16_t* dst, int n)
{
    if (!file_)
        return 0;
    const size_t frame = static_cast<size_t>(fmt_.align);
    const size_t width = fmt_.bytes ? 1 : 2;
    // The byte offset of the channel inside a frame: channel 2 of 16-bit stereo starts at byte 2.
    const size_t at = static_cast<size_t>(ch_ - 1) * width;
    int done = 0;
    while (done < n && num_samp_ > 0) {
        if (buf_pos_ >= buf_len_) {
            // A refill asks for no more than the frames still owed, so bytes of any chunk after
            // "data" are never read as samples.
            const size_t want = static_cast<size_t>(std::min<int64_t>(
                static_cast<int64_t>(buf_.size() / frame), num_samp_)) * frame;
            const size_t got = std::fread(buf_.data(), 1, want, file_);
            // A trailing partial frame is dropped, so buf_len_ stays a multiple of the frame size.
            buf_len_ = got - got % frame;
            buf_pos_ = 0;
            if (buf_len_ == 0) {
                num_samp_ = 0;   // the file ends before the data chunk does
                break;
            }
        }
        if (frame == 2 && std::endian::native == std::endian::little) {
            // 16-bit mono, what the recorder writes: the buffer holds the samples
            // as they stand, so a run is copied rather than decoded one by one.
            const int run = static_cast<int>(std::min<int64_t>({int64_t(n - done), num_samp_,
                                                               int64_t((buf_len_ - buf_pos_) / 2)}));
            std::memcpy(dst + done, buf_.data() + buf_pos_, static_cast<size_t>(run) * 2);
            // Outside raw mode each copied word is shifted right by one, the same 15-bit reduction
            // the frame-by-frame path below applies.
            if (!raw_)
                for (int i = done; i < done + run; ++i)
                    dst[i] = static_cast<int16_t>(dst[i] >> 1);
            done += run;
            buf_pos_ += static_cast<size_t>(run) * 2;
            num_samp_ -= run;
            continue;
        }
        const uint8_t* p = buf_.data() + buf_pos_ + at;
        // Samples are left-justified in their container, so the container's
        // width decides the shift to 15 bits, whatever bits the header names.
        int code = fmt_.bytes ? (static_cast<int>(p[0]) - 128) * 256 : static_cast<int16_t>(le16(p));
        if (!raw_)
            code >>= 1;
        dst[done++] = static_cast<int16_t>(code);
        // Advancing by a whole frame skips the other channels' samples.
        buf_pos_ += frame;
        --num_samp_;
    }
    return done;
}

// Frame may equal frames, which leaves nothing to read. The buffer is emptied so bytes from the
// old position are not delivered. With offset 44 and align 4, frame 100 seeks to byte 444.
bool WavReader::Seek(int64_t frame)
{
    if (!file_ || frame < 0 || frame > fmt_.frames)
        return false;
    if (fseeko(file_, static_cast<off_t>(fmt_.data_offset + frame * fmt_.align), SEEK_SET) != 0)
        return false;
    num_samp_ = fmt_.frames - frame;
    buf_len_ = buf_pos_ = 0;
    return true;
}

// Can be called repeatedly. fmt_ is kept, so format() still answers after closing.
void WavReader::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

// ---- the pipe ----

Result<WavFormat> TGetWave::Open(const std::string& name, int ch)
{
    // The name is kept even on failure, since InitWaveImage hands it to the image.
    fname = name;
    auto r = wfile.Open(name, ch);
    file_open = r.ok();
    if (!file_open)
        return r;
    sample_ms = r->sample_ms;
    msamp = static_cast<int>(r->frames);
    // With no stop time set, stop becomes the time of the last frame: 1000 frames at 0.05 ms from
    // 0 give 49.95 ms.
    if (stop_ms <= start_ms)
        stop_ms = start_ms + (msamp - 1) * sample_ms;
    return r;
}

void TGetWave::InitWaveImage(int, IWaveImgRW* img)
{
    int m = msamp;
    // With no frames, the length comes from the stop..start window instead: 0..10 ms at 0.5 ms
    // gives 21. A result that is not positive or does not fit an int gives 0.
    if (m == 0 && sample_ms > 0.0) {
        const double r = std::nearbyint((stop_ms - start_ms) / sample_ms) + 1;
        m = r > 0 && r < INT_MAX ? static_cast<int>(r) : 0;
    }
    img->AllocSamp(m);
    img->Set_fname(fname);
    img->Set_uname(uname);
    img->Set_cname(cname);
    img->Set_pname(pname);
    img->Set_start_ms(start_ms);
    img->Set_sample_ms(sample_ms);
    img->Set_range(range);
    img->Set_offset(offset);
    img->Set_res(15);
}

// Answers false only when the pipe has nothing more to give (closed, or image already full);
// TWaveImg then drops the pipe. Frames are read in pieces of at most 1024 into a stack buffer and
// stored after the image's current samples.
bool TGetWave::UpdateSamp(IWaveImgRW* img, int, int count)
{
    if (!file_open || img->Get_nsamp() >= img->Get_msamp())
        return false;
    int16_t frames[kMaxFramesPerRequest];
    while (file_open && count > 0) {
        const int n = img->Get_nsamp();
        const int room = img->Get_msamp() - n;
        if (room <= 0)
            break;
        const int want = std::min({count, room, kMaxFramesPerRequest});
        const int got = wfile.ReadFrames(frames, want);
        // No frames means the data or the file has ended; closing makes every later call answer
        // false.
        if (got == 0) {
            wfile.Close();
            file_open = false;
            break;
        }
        img->SetSmallintLst(frames, 1, n, got);
        img->Set_nsamp(n + got);
        count -= got;
    }
    if (img->Get_nsamp() >= img->Get_msamp() && file_open) {
        wfile.Close();   // everything is in: give the handle back at once
        file_open = false;
    }
    return true;
}

// ---- loading a container ----

namespace {

// The veto message comes from the channel when there is one, and otherwise from the container.
Error refused(IMultiWaveObj* mwI, IWaveObj* wave)
{
    std::string m = wave ? wave->LastVeto() : mwI->LastVeto();
    return Error{std::move(m)};
}

} // namespace

// Channel 1 is opened before the container is touched, so an unreadable file leaves the container
// as it was.
Result<void> OpenWaveChannels(IMultiWaveObj* mwI, const std::string& fname)
{
    Ref<TGetWave> first = makeRef<TGetWave>();
    const auto fmt = first->Open(fname, 1);
    if (!fmt)
        return Error{fmt.error()};
    const int n = fmt->channels;
    Ref<IWaveObj> wave1 = mwI->NewWaveObj();
    if (!wave1)
        return refused(mwI, nullptr);
    if (!wave1->PipeWave(first.get(), 1))
        return refused(mwI, wave1.get());
    // A later channel that cannot be opened or attached ends the loop without an error; the
    // channels attached so far stay.
    for (int i = 2; i <= n; ++i) {
        Ref<TGetWave> r = makeRef<TGetWave>();
        if (!r->Open(fname, i))
            break;
        Ref<IWaveObj> w = mwI->AddWaveObj(wave1.get());
        if (!w || !w->PipeWave(r.get(), i))
            break;
    }
    return {};
}

Result<void> AddWaveChannels(IMultiWaveObj* mwI, const std::string& fname)
{
    // Every new channel is attached as a view of the container's channel 1.
    Ref<IWaveObj> wave1 = mwI->GetWaveObj(1);
    // Only a failure on the file's first channel is an error. The loop ends after the channel
    // count read from the opened format.
    for (int i = 1;; ++i) {
        Ref<TGetWave> r = makeRef<TGetWave>();
        if (const auto fmt = r->Open(fname, i); !fmt)
            return i == 1 ? Result<void>(Error{fmt.error()}) : Result<void>();
        Ref<IWaveObj> w = mwI->AddWaveObj(wave1.get());
        if (!w || !w->PipeWave(r.get(), i))
            return i == 1 ? Result<void>(refused(mwI, w.get())) : Result<void>();
        if (i >= r->format().channels)
            return {};
    }
}

// Reads in pieces of at most 65536 frames; the vector is cut back to the frames actually delivered
// when reading stops early.
Result<WavFormat> ReadWavChannel(const std::string& fname, int ch, std::vector<int16_t>& codes)
{
    WavReader r;
    auto fmt = r.Open(fname, ch);
    if (!fmt)
        return fmt;
    codes.assign(static_cast<size_t>(std::max<int64_t>(fmt->frames, 0)), 0);
    size_t got = 0;
    while (got < codes.size()) {
        const int n = r.ReadFrames(codes.data() + got, static_cast<int>(std::min<size_t>(codes.size() - got, 1 << 16)));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    codes.resize(got);
    return fmt;
}

} // namespace lirra::sig
