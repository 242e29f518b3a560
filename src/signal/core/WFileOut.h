#pragma once
// Writing the channels of a container to RIFF WAVE files (16-bit PCM).
//
// The selection comes from channel 1's cursors; a cursor on its screen edge
// extends the selection to that end of the signal. Channels of equal length
// and sample period form one file; a later group k goes to the name with
// its extension e replaced by e + "." + k ("x.wav.2"). Codes are written
// shifted left by one bit (the 15-bit code c becomes 2c).
//
// Each file is saved through FileSave (SaveFile.h): written to a temporary file
// in the target folder, synced and renamed over the target, so an existing file
// is never lost to a failed save, and a target that is not a regular file is
// refused. A failure answers "Unable to write " + name.
//
//     auto r = SaveWave(mwI, "/data/a.wav", 2, [](const std::string& q) { return askOkCancel(q); });
//     if (!r) show(r.error()); else if (!*r) { /* the user kept the old file */ }

#include "common/Result.h"
#include "signal/core/SaveFile.h"
#include "signal/core/WaveObj.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lirra::sig {

// Asked "Overwrite " + fname + "?" (caption "Save", OK/Cancel with Cancel the
// default); answers whether to go on.
using ConfirmOverwrite = std::function<bool(const std::string& question)>;

inline constexpr int kSaveFormatRiff = 2;

// true: written; false: the user declined to overwrite; error: "Unable to write " + name.
// Without confirm an existing file is overwritten.
Result<bool> SaveWave(IMultiWaveObj* mwI, const std::string& fname, int format = kSaveFormatRiff,
                      const ConfirmOverwrite& confirm = {});

std::string unableToWrite(const std::string& fname);   // "Unable to write " + fname

// The name of the file for group k >= 2 ("x.wav" -> "x.wav.2").
std::string groupFileName(const std::string& fname, int k);

// Writes frames of interleaved 15-bit codes as a 16-bit RIFF WAVE file through a
// temporary file in the target folder. Every failure answers the error
// "Unable to write " + fname.
class WavWriter {
public:
    ~WavWriter();
    // Creates the temporary file and writes a header for announced frames.
    Result<void> Create(const std::string& fname, int channels, double sample_ms, int64_t announced);
    Result<void> Write(const int16_t* codes, size_t words);
    // Pads or rewrites the header as needed, syncs, closes and renames over the target.
    Result<void> Commit();
    // Drops the temporary file (also done by the destructor when not committed).
    void Abort();

private:
    Error Failure() const { return Error{unableToWrite(target_)}; }
    bool Flush();
    std::vector<uint8_t> Header(int64_t frames) const;

    std::string target_;
    FileSave file_;
    int channels_ = 0;
    uint32_t rate_ = 0;
    int64_t announced_ = 0;
    int64_t words_written_ = 0;
    std::vector<uint8_t> buf_;
    bool failed_ = false;
};

} // namespace lirra::sig
