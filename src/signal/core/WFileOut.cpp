/*
 * Writes a container's channels as 16-bit PCM RIFF WAVE files. WavWriter builds the header in
 * memory and appends little-endian samples behind it. It hands the bytes to FileSave whenever
 * about kBufferWords words have gathered, and a failed write makes every later call fail. The
 * calls go Create, then any number of Write, then Commit, or else Abort; the destructor aborts.
 * SaveWave groups consecutive channels of equal length and sample period, pulls each channel's
 * samples up to the selection end, and writes the group interleaved through one writer per file.
 */
#include "signal/core/WFileOut.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace lirra::sig {

namespace {

constexpr size_t kBufferWords = 8192;

void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF); }
void putTag(std::vector<uint8_t>& b, const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); }

bool fileExists(const std::string& f)
{
    struct stat st;
    return ::stat(f.c_str(), &st) == 0;
}

} // namespace

std::string unableToWrite(const std::string& fname)
{
    return "Unable to write " + fname;
}

// Example: "a.wav" with k 2 gives "a.wav.2".
std::string groupFileName(const std::string& fname, int k)
{
    // The extension e becomes e + "." + k, which is the name followed by "." + k.
    return fname + "." + std::to_string(k);
}

WavWriter::~WavWriter()
{
    Abort();
}

Result<void> WavWriter::Create(const std::string& fname, int channels, double sample_ms, int64_t announced)
{
    // The target and channel count are stored first, so even a rejected argument gives a message
    // naming the file.
    target_ = fname;
    channels_ = channels;
    announced_ = announced;
    if (channels < 1 || channels > 65535 || !(sample_ms > 0.0) || announced < 0)
        return Failure();
    // The rate is rounded from the period: 0.0226757 ms gives 44100.
    const double rate = std::nearbyint(1000.0 / sample_ms);
    // The byte rate, rate x 2 x channels, must fit 32 bits; for stereo the rate may be at most
    // 1073741823.
    if (!(rate >= 1.0 && rate <= 4294967295.0 / (2.0 * channels)))
        return Failure();
    rate_ = static_cast<uint32_t>(rate);
    // RIFF sizes are 32-bit: refuse what cannot be described.
    if (announced * 2 * channels > 0xFFFFFFFFLL - 36)
        return Failure();
    if (!file_.Open(fname))
        return Failure();
    // The buffer starts with a header for the announced frames, so the first flush writes the
    // header ahead of the samples.
    buf_ = Header(announced);   // written ahead of the samples by the first flush
    buf_.reserve(kBufferWords * 2 + 44);
    return {};
}

std::vector<uint8_t> WavWriter::Header(int64_t frames) const
{
    const uint32_t align = static_cast<uint32_t>(2 * channels_);
    const uint32_t data = static_cast<uint32_t>(frames) * align;
    std::vector<uint8_t> h;
    putTag(h, "RIFF");
    // 36 counts "WAVE" (4), the whole fmt chunk (24) and the data chunk header (8).
    put32(h, 36 + data);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);
    put16(h, static_cast<uint16_t>(channels_));
    put32(h, rate_);
    put32(h, rate_ * align);
    put16(h, static_cast<uint16_t>(align));
    put16(h, 16);
    putTag(h, "data");
    put32(h, data);
    return h;
}

Result<void> WavWriter::Write(const int16_t* codes, size_t words)
{
    if (!file_.isOpen() || failed_)
        return Failure();
    for (size_t i = 0; i < words; ++i) {
        // The code range is 15 bits; a saturated code must not wrap when doubled.
        const int v = std::clamp(codes[i] * 2, -32768, 32767);
        put16(buf_, static_cast<uint16_t>(static_cast<int16_t>(v)));
        // Flushes at 16384 bytes; the first flush also carries the 44-byte header.
        if (buf_.size() >= kBufferWords * 2 && !Flush())
            return Failure();
    }
    // Counted only when the whole call succeeded; Commit uses this count to pad and to size the
    // header.
    words_written_ += static_cast<int64_t>(words);
    return {};
}

// failed_ never clears, so one failed write makes every later Write and Commit fail. The buffer is
// emptied either way.
bool WavWriter::Flush()
{
    if (!buf_.empty() && !file_.Write(buf_.data(), buf_.size()))
        failed_ = true;
    buf_.clear();
    return !failed_;
}

Result<void> WavWriter::Commit()
{
    if (!file_.isOpen() || failed_) {
        Abort();
        return Failure();
    }
    // Example: 100 announced stereo frames with 150 words written owe 50 zero words, so the data
    // matches the header written first.
    const int64_t owed = announced_ * channels_ - words_written_;
    if (owed > 0) {
        std::vector<int16_t> zeros(static_cast<size_t>(std::min<int64_t>(owed, kBufferWords)), 0);
        for (int64_t left = owed; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(zeros.size())));
            if (!Write(zeros.data(), n)) {
                Abort();
                return Failure();
            }
            left -= static_cast<int64_t>(n);
        }
    }
    bool ok = Flush();
    const int64_t frames = words_written_ / channels_;
    // After padding, frames differ from the announcement only when more was written than
    // announced. Then the header at offset 0 is rewritten with the real count.
    if (ok && frames != announced_) {
        const std::vector<uint8_t> h = Header(frames);
        ok = bool(file_.WriteAt(0, h.data(), h.size()));
    }
    if (!ok || !file_.Commit()) {
        Abort();
        return Failure();
    }
    return {};
}

void WavWriter::Abort()
{
    file_.Abort();
}

// ---- saving a container ----

Result<bool> SaveWave(IMultiWaveObj* mwI, const std::string& fname, int format, const ConfirmOverwrite& confirm)
{
    if (format != kSaveFormatRiff || !mwI)
        return fail(unableToWrite(fname));
    std::vector<Ref<IWaveObj>> waves;
    std::vector<Ref<IWaveImgR>> imgs;
    // Channels are collected until the first missing one.
    for (int ch = 1; ch <= IMultiWaveObj::kMaxChannels; ++ch) {
        Ref<IWaveObj> w = mwI->GetWaveObj(ch);
        if (!w)
            break;
        Ref<IWaveImgR> img;
        w->GetWaveImgI(img);
        waves.push_back(w);
        imgs.push_back(img);
    }
    if (waves.empty())
        return fail(unableToWrite(fname));

    const int iscn = waves[0]->Get_iscn(), fscn = waves[0]->Get_fscn();
    const int icur = waves[0]->Get_icur(), fcur = waves[0]->Get_fcur();
    std::string first_error;
    size_t g0 = 0;
    for (int k = 1; g0 < waves.size(); ++k) {
        size_t g1 = g0 + 1;
        // A group is a run of neighbouring channels of equal length and period: lengths 1000,
        // 1000, 500 give a.wav with two channels and a.wav.2 with one.
        while (g1 < waves.size() && imgs[g1]->Get_msamp() == imgs[g0]->Get_msamp()
               && imgs[g1]->Get_sample_ms() == imgs[g0]->Get_sample_ms())
            ++g1;
        const std::string name = k == 1 ? fname : groupFileName(fname, k);
        IWaveObj* lead = waves[g0].get();
        const int msamp = imgs[g0]->Get_msamp();
        // Channel 1's cursors pick the range, mapped to indices through the group's first channel.
        // A cursor at its screen edge stands for that end of the signal.
        int start = icur > iscn ? lead->wiIdx(icur) : 0;
        int end = fcur < fscn ? lead->wiIdx(fcur) : msamp - 1;
        end = std::min(end, msamp - 1);
        start = std::max(start, 0);

        // Confirmation is asked only for the first file, and only when there is something to
        // write. Declining returns false before any file is written.
        if (k == 1 && end >= start && fileExists(fname) && confirm && !confirm("Overwrite " + fname + "?"))
            return false;

        // Pull every channel up to end; a channel that ends short shortens the selection.
        for (size_t c = g0; c < g1; ++c) {
            IWaveImgR* img = imgs[c].get();
            while (img->Get_nsamp() <= end) {
                const int before = img->Get_nsamp();
                // The loop also stops when a pull adds nothing, so a source that stalls cannot
                // spin it forever.
                if (!img->UpdateSamp(end + 1 - before) || img->Get_nsamp() == before)
                    break;
            }
            end = std::min(end, img->Get_nsamp() - 1);
        }

        const int nch = static_cast<int>(g1 - g0);
        WavWriter out;
        Result<void> written = end >= start
            ? out.Create(name, nch, imgs[g0]->Get_sample_ms(), static_cast<int64_t>(end) - start + 1)
            : Result<void>(fail(unableToWrite(name)));
        // A failure on the first file is returned at once. Later groups' failures are remembered
        // while the rest are still written, and the first one is reported at the end.
        if (!written && k == 1)
            return Error{written.error()};
        if (written) {
            // The block holds at most kBufferWords words. Reading channel c with step nch into
            // block + c interleaves the frames: c, c + nch and so on.
            const int per_block = static_cast<int>(kBufferWords) / nch;
            std::vector<int16_t> block(static_cast<size_t>(per_block) * nch);
            for (int i = start; written && i <= end; i += per_block) {
                const int n = std::min(per_block, end - i + 1);
                for (int c = 0; c < nch; ++c)
                    imgs[g0 + c]->GetSmallintLst(block.data() + c, nch, i, n);
                written = out.Write(block.data(), static_cast<size_t>(n) * nch);
            }
            if (written)
                written = out.Commit();
            if (!written && first_error.empty())
                first_error = written.error();
        }
        g0 = g1;
    }
    if (!first_error.empty())
        return fail(first_error);
    return true;
}

} // namespace lirra::sig
