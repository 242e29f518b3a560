#pragma once
// TFileWaveImg: one channel of a WAV file as a complete wave image whose
// codes stay in the file: every read (a minimum and maximum over columns, a
// window of samples for an analysis) is served from the file through one
// cached block, so a long recording is drawn and analysed without holding it.
// Codes, calibration and names are those a TGetWave pipe would give the image
// (15-bit codes, range 20); nsamp = msamp = the file's frames from the start.
//
// The samples are read-only: the writes of samples do nothing and AllocSamp
// fails (the image is only ever a primary channel that nothing records or
// filters into; a filter's or analyser's copy made by CreateWaveImgRWI is an
// ordinary TWaveImg with storage of its own). HeldCodes and OwnCodes are
// nullptr: readers that would copy the codes read windows instead.
//
// Reads are sequential in the common case (columns, a one-pass tracker), so
// the block moves forward without seeking. Threads: the UI thread only (the
// block is shared state behind const reads).

#include "common/Result.h"
#include "signal/core/WFileIn.h"
#include "signal/core/WaveImg.h"

#include <string>
#include <vector>

namespace lirra::sig {

class TFileWaveImg final : public TWaveImgBase {
public:
    static constexpr int kBlockFrames = 1 << 16;

    // Channel ch (1-based) of fname. Error: "Unable to open " + fname.
    static Result<Ref<TFileWaveImg>> Open(const std::string& fname, int ch);

    int Get_nsamp() const override { return msamp; }
    int Get_msamp() const override { return msamp; }
    bool UpdateSamp(int) override { return false; }
    float GetSampVal(int index) const override;
    int GetSampLst(float* s, int index, int count) const override;
    int GetSmallintLst(int16_t* s, int dst_step, int index, int count) const override;
    int GetMinMax(int& ymin, int& ymax, int i1, int i2) const override;
    bool CreateWaveImgRWI(IWavePipe* wpi, int id, Ref<IWaveImgRW>& iwi) override;
    const int16_t* HeldCodes() const override { return nullptr; }

    void Set_nsamp(int) override {}
    bool AllocSamp(int) override { return false; }
    void AllocIfShared() override {}
    void LimitMSamp() override {}
    void TrimMSamp(int) override {}
    void SetSampVal(float, int, int) override {}
    void SetSampLst(const float*, int, int) override {}
    int SetSmallintLst(const int16_t*, int, int, int) override { return 0; }
    int16_t* OwnCodes() override { return nullptr; }

private:
    TFileWaveImg() = default;
    ~TFileWaveImg() override = default;
    // The cached block holding sample i (0 <= i < msamp): its first index and codes.
    const int16_t* Block(int i, int& first, int& len) const;
    // Calls f(codes, index, n) over the runs of samples max(i1,0)..min(i2,msamp-1).
    template <class F> int ForRuns(int i1, int i2, F&& f) const;

    mutable WavReader reader;
    mutable std::vector<int16_t> block;
    mutable int block_first = -1, block_len = 0;
    mutable long long next_frame = 0;   // where the reader stands
    int msamp = 0;
};

// Loads a file into a container as OpenWaveChannels does, every channel a
// TFileWaveImg (read when asked, never held).
Result<void> OpenWaveChannelsInPlace(IMultiWaveObj* mwI, const std::string& fname);

} // namespace lirra::sig
