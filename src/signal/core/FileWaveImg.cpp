/*
 * Serves one channel of a WAV file as a read-only wave image without holding its samples. Open
 * reads the format and sets the calibration. Block keeps one block of kBlockFrames codes cached
 * and refills it on a miss, seeking only when the wanted block does not start where the reader
 * stands. ForRuns walks a sample range block by block, so GetSampLst, GetSmallintLst and GetMinMax
 * each see runs of contiguous codes. Samples outside the file's frames, or past what a short read
 * returned, read as zero; OpenWaveChannelsInPlace loads every channel of a file into a container
 * as such images.
 */
#include "signal/core/FileWaveImg.h"

#include <algorithm>
#include <climits>

namespace lirra::sig {

Result<Ref<TFileWaveImg>> TFileWaveImg::Open(const std::string& name, int ch)
{
    Ref<TFileWaveImg> img(new TFileWaveImg);
    const auto fmt = img->reader.Open(name, ch);
    // On failure the new image is dropped and the reader's error is passed on unchanged.
    if (!fmt)
        return Error{fmt.error()};
    // As a TGetWave pipe calibrates the images of read files.
    img->fname = name;
    img->uname = "Volts";
    img->range = 20.0;
    img->res = 15;
    img->sample_ms = fmt->sample_ms;
    // Images index samples with int, so the frame count is clamped to 0..INT_MAX; a longer file
    // shows only its first INT_MAX frames.
    img->msamp = static_cast<int>(std::clamp<int64_t>(fmt->frames, 0, INT_MAX));
    // The block buffer is sized once here and reused by every read.
    img->block.resize(kBlockFrames);
    return img;
}

const int16_t* TFileWaveImg::Block(int i, int& first, int& len) const
{
    // The start index of the block holding i: with kBlockFrames 65536, i = 70000 gives 65536.
    const int want = i / kBlockFrames * kBlockFrames;
    // block_first starts at -1, so the first call always loads.
    if (want != block_first) {
        block_first = want;
        block_len = 0;
        // When the reader already stands at the block's start (a forward sequential read), no seek
        // is made; a failed seek leaves block_len 0, so the whole block reads as silence.
        if (next_frame == want || reader.Seek(want)) {
            // The read is capped at the frames left: with msamp 70000, the block at 65536 asks for
            // 4464 frames.
            block_len = reader.ReadFrames(block.data(), std::min(kBlockFrames, msamp - want));
            next_frame = want + block_len;
        }
        // What the file no longer holds (a read error, a file cut short since
        // it was opened) reads as silence, as outside an image's samples.
        std::fill(block.begin() + block_len, block.end(), int16_t{0});
        // The length reported is what the file should hold, whatever was read, so the zeros filled
        // above stand in for the missing part.
        block_len = std::min(kBlockFrames, msamp - want);
    }
    first = block_first;
    len = block_len;
    return block.data();
}

template <class F>
int TFileWaveImg::ForRuns(int i1, int i2, F&& f) const
{
    const int a = std::max(i1, 0);
    const int b = std::min(i2, msamp - 1);
    for (int i = a; i <= b;) {
        int first = 0, len = 0;
        const int16_t* codes = Block(i, first, len);
        // The run ends at the block's end or at b. For i1 = 65000 and i2 = 66000 this gives a run
        // of 536 (65000..65535) and then one of 465 (65536..66000).
        const int n = std::min(b + 1, first + len) - i;
        f(codes + (i - first), i, n);
        i += n;
    }
    // The count of samples in the clipped range; 0 when the range is empty or lies outside the
    // file.
    return std::max(b - a + 1, 0);
}

float TFileWaveImg::GetSampVal(int index) const
{
    float v = 0.0f;
    // A one-sample read through GetSampLst, so an index outside the samples gives 0.
    GetSampLst(&v, index, 1);
    return v;
}

int TFileWaveImg::GetSampLst(float* s, int index, int count) const
{
    // As TWaveImg reads its codes: zero outside the samples.
    const double k = range / double(1 << std::clamp(res, 0, 30));
    // The whole destination is zeroed first, so entries outside the file stay 0 while ForRuns
    // fills only the part it covers.
    std::fill(s, s + std::max(count, 0), 0.0f);
    // The last index is formed in long long, so index + count cannot overflow int; it is then
    // capped at INT_MAX.
    const long long last = static_cast<long long>(index) + count - 1;
    return ForRuns(index, static_cast<int>(std::min<long long>(last, INT_MAX)), [&](const int16_t* c, int at, int n) {
        float* d = s + (static_cast<long long>(at) - index);
        for (int j = 0; j < n; ++j)
            d[j] = static_cast<float>(c[j] * k - offset);
    });
}

int TFileWaveImg::GetSmallintLst(int16_t* s, int dst_step, int index, int count) const
{
    // Every strided destination slot is zeroed first, as in GetSampLst.
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i) * dst_step] = 0;
    const long long last = static_cast<long long>(index) + count - 1;
    return ForRuns(index, static_cast<int>(std::min<long long>(last, INT_MAX)), [&](const int16_t* c, int at, int n) {
        int16_t* d = s + (static_cast<long long>(at) - index) * dst_step;
        for (int j = 0; j < n; ++j)
            d[static_cast<size_t>(j) * dst_step] = c[j];
    });
}

int TFileWaveImg::GetMinMax(int& ymin, int& ymax, int i1, int i2) const
{
    // lo and hi start from the caller's values, so the result merges with what was passed in; with
    // no samples in range ymin and ymax are left as they were.
    int lo = ymin, hi = ymax;
    const int n = ForRuns(i1, i2, [&](const int16_t* c, int, int len) {
        const auto [mn, mx] = std::minmax_element(c, c + len);
        lo = std::min<int>(lo, *mn);
        hi = std::max<int>(hi, *mx);
    });
    if (n > 0) {
        ymin = lo;
        ymax = hi;
    }
    return n;
}

bool TFileWaveImg::CreateWaveImgRWI(IWavePipe* wpi, int id, Ref<IWaveImgRW>& iwi)
{
    // An ordinary image with this one's names, times and calibration and no
    // samples: whatever the pipe makes of it is held as usual.
    Ref<TWaveImg> blank = makeRef<TWaveImg>();
    blank->CopyAttributes(*this);
    return blank->CreateWaveImgRWI(wpi, id, iwi);
}

Result<void> OpenWaveChannelsInPlace(IMultiWaveObj* mwI, const std::string& fname)
{
    // Channel 1 is opened first, so a file that cannot be read fails before the container is
    // touched.
    auto first = TFileWaveImg::Open(fname, 1);
    if (!first)
        return Error{first.error()};
    // A separate reader is opened only to learn the channel count.
    WavReader probe;
    const auto fmt = probe.Open(fname, 1);
    if (!fmt)
        return Error{fmt.error()};
    probe.Close();
    Ref<IWaveObj> wave1 = mwI->NewWaveObj();
    // NewWaveObj gives nullptr when the container refuses to close its channels; the message then
    // comes from the container, otherwise from the refusing wave's views.
    if (!wave1 || wave1->ViewsOpen(true) != 0)
        return Error{wave1 ? wave1->LastVeto() : mwI->LastVeto()};
    wave1->SetWaveImg(first->get(), true);
    // A channel that fails to open or is refused ends the loop. The channels already loaded are
    // kept and the call still succeeds.
    for (int i = 2; i <= fmt->channels; ++i) {
        auto img = TFileWaveImg::Open(fname, i);
        if (!img)
            break;
        Ref<IWaveObj> w = mwI->AddWaveObj(wave1.get());
        if (!w || w->ViewsOpen(true) != 0)
            break;
        w->SetWaveImg(img->get(), true);
    }
    return {};
}

} // namespace lirra::sig
