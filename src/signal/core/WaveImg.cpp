/*
 * Wave images keep samples as 15-bit codes in a reference-counted sample_listT. A copy shares its
 * source's list until AllocIfShared or AllocSamp gives it a fresh one. Readers turn codes into
 * values with range, res and offset, and writers go the other way through Code, which saturates.
 * An image that has a pipe asks it for more samples through UpdateSamp, and nsamp tells how many
 * are filled. TNewWave fills silence sized from a recording preset, and TSISOPipe produces a
 * filter's output from a source image as it is pulled.
 */
#include "signal/core/WaveImg.h"

#include "signal/core/RecPreset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace lirra::sig {

void TWaveImgBase::CopyAttributes(const TWaveImgBase& o)
{
    fname = o.fname;
    cname = o.cname;
    uname = o.uname;
    pname = o.pname;
    start_ms = o.start_ms;
    sample_ms = o.sample_ms;
    range = o.range;
    offset = o.offset;
    res = o.res;
}

// The copy shares the source's sample list and raises its count; it is freed only by the last
// image dropping it.
TWaveImg::TWaveImg(const TWaveImg& src)
    : TWaveImgBase(), nsamp(src.Get_nsamp()), msamp(src.msamp), slP(src.slP)
{
    CopyAttributes(src);
    if (slP)
        ++slP->ref_count;
}

TWaveImg::~TWaveImg()
{
    DropList();
}

void TWaveImg::DropList()
{
    if (slP && --slP->ref_count <= 0)
        delete slP;
    slP = nullptr;
}

// Codes per unit of value: res 15 and range 20 give 32768 / 20 = 1638.4. A range of 0 gives 2^res.
double TWaveImg::Scale() const
{
    const double p = std::ldexp(1.0, res);
    return range == 0.0 ? p : p / range;
}

double TWaveImg::ValueFactor() const
{
    return range / std::ldexp(1.0, res);
}

// Example with res 15, range 20 and offset 0: the value 1.0 gives code 1638. NaN gives 0, and
// values past the int16 range saturate.
int16_t TWaveImg::Code(double value) const
{
    // Out-of-range values saturate: a filter's output of loud input may exceed the code range.
    const double c = std::nearbyint((value + offset) * Scale());
    if (!(c >= -32768.0))
        return std::isnan(c) ? 0 : -32768;
    if (c > 32767.0)
        return 32767;
    return static_cast<int16_t>(c);
}

bool TWaveImg::UpdateSamp(int count)
{
    if (!wave_pipe)
        return false;
    // A pipe answering false is dropped, so later calls return false without asking it again.
    Ref<IWavePipe> keep = wave_pipe;   // the pipe may be released below
    if (keep->UpdateSamp(this, id, count))
        return true;
    wave_pipe = nullptr;
    return false;
}

float TWaveImg::GetSampVal(int index) const
{
    const int n = Get_nsamp();
    if (index < 0 || index >= n)
        return 0.0f;
    return static_cast<float>(slP->s16[index] * ValueFactor() - offset);
}

// Positions outside 0..nsamp - 1 are written as 0; the answer counts only the real samples.
int TWaveImg::GetSampLst(float* s, int index, int count) const
{
    const int n = Get_nsamp();
    const double k = ValueFactor();
    int real = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t j = static_cast<int64_t>(index) + i;
        if (j >= 0 && j < n) {
            s[i] = static_cast<float>(slP->s16[j] * k - offset);
            ++real;
        } else {
            s[i] = 0.0f;
        }
    }
    return real;
}

// dst_step lets a caller interleave channels into one frame buffer.
int TWaveImg::GetSmallintLst(int16_t* s, int dst_step, int index, int count) const
{
    const int n = Get_nsamp();
    int real = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t j = static_cast<int64_t>(index) + i;
        int16_t& d = s[static_cast<size_t>(i) * dst_step];
        if (j >= 0 && j < n) {
            d = slP->s16[j];
            ++real;
        } else {
            d = 0;
        }
    }
    return real;
}

int TWaveImg::GetMinMax(int& ymin, int& ymax, int i1, int i2) const
{
    const int n = Get_nsamp();
    const int a = std::max(i1, 0);
    const int b = std::min(i2, n - 1);
    if (a > b)
        return 0;
    // The incoming ymin and ymax seed the fold, so the caller must initialize them. An empty range
    // answers 0 and leaves them unchanged.
    int lo = ymin, hi = ymax;
    for (int i = a; i <= b; ++i) {
        const int c = slP->s16[i];
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    ymin = lo;
    ymax = hi;
    return b - a + 1;
}

bool TWaveImg::CreateWaveImgRWI(IWavePipe* wpi, int new_id, Ref<IWaveImgRW>& iwi)
{
    // The new image starts sharing this image's samples and attributes; the pipe's InitWaveImage
    // then sets it up for its own content.
    Ref<TWaveImg> img(new TWaveImg(*this));
    img->wave_pipe = wpi;
    img->id = new_id;
    iwi = img;
    if (wpi)
        wpi->InitWaveImage(new_id, img.get());
    return true;
}

void TWaveImg::Set_nsamp(int n)
{
    // Clamped to the capacity: 5000 with msamp 4096 stores 4096.
    nsamp.store(std::clamp(n, 0, msamp), std::memory_order_release);
}

// Releases the old list, and other images sharing it keep it. m of 0 leaves no list and succeeds;
// a negative m or a failed allocation answers false with capacity 0. New samples are not
// initialized.
bool TWaveImg::AllocSamp(int m)
{
    DropList();
    nsamp.store(0, std::memory_order_release);
    msamp = 0;
    if (m <= 0)
        return m == 0;
    auto* list = new (std::nothrow) sample_listT;
    if (!list)
        return false;
    list->s16 = new (std::nothrow) int16_t[static_cast<size_t>(m)];
    if (!list->s16) {
        delete list;
        return false;
    }
    list->msamp = static_cast<size_t>(m);
    slP = list;
    msamp = m;
    return true;
}

void TWaveImg::AllocIfShared()
{
    if (msamp < 1)
        return;
    // The image gets a fresh list of the same capacity before writing. Its old samples are not
    // copied over, and nsamp goes back to 0.
    if (!slP || slP->ref_count > 1)
        AllocSamp(msamp);
}

void TWaveImg::LimitMSamp()
{
    const int n = Get_nsamp();
    if (n < msamp)
        msamp = n;
}

void TWaveImg::TrimMSamp(int m)
{
    // Can only shrink the capacity, and never below the samples already filled.
    msamp = std::clamp(m, Get_nsamp(), msamp);
}

void TWaveImg::SetSampVal(float sval, int index, int count)
{
    // A negative start is clipped: index -3 with count 10 writes positions 0..6.
    if (index < 0) {
        count += index;
        index = 0;
    }
    if (count <= 0 || !slP)
        return;
    const int16_t c = Code(sval);
    const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(index) + count, msamp));
    for (int i = index; i < end; ++i)
        slP->s16[i] = c;
}

void TWaveImg::SetSampLst(const float* s, int index, int count)
{
    int i = 0;
    if (index < 0) {
        i = -index;
        index = 0;
    }
    if (!slP)
        return;
    for (int j = index; i < count && j < msamp; ++i, ++j)
        slP->s16[j] = Code(s[i]);
}

int TWaveImg::SetSmallintLst(const int16_t* s, int src_step, int index, int count)
{
    int i = 0;
    if (index < 0) {
        // The answer is the source elements consumed, clipped part included: index -2, count 5 and
        // step 1 answer 5 when capacity allows.
        i = std::min(-index, std::max(count, 0));
        index = 0;
    }
    if (slP) {
        for (int j = index; i < count && j < msamp; ++i, ++j)
            slP->s16[j] = s[static_cast<size_t>(i) * src_step];
    }
    return i * src_step;
}

// ---- silence ----

TNewWave::TNewWave(IRecPreset* preset) : rec_preset(preset) {}

void TNewWave::InitWaveImage(int id, IWaveImgRW* img)
{
    IRecPreset* p = rec_preset.get();
    const int nch = p ? p->Get_nchan() : 0;
    // Ids beyond the preset's channels use channel 1's settings.
    if (id > nch)
        id = 1;
    double period = p ? p->Get_ms() : 0.0;
    // The period scales with the channel's divider relative to channel 1: 0.1 ms with dividers 1
    // and 4 gives 0.4 ms.
    if (p && id != 1 && p->Get_dchan(1) != 0)
        period = period * p->Get_dchan(id) / p->Get_dchan(1);
    if (!(period > 0.0))
        period = 1000.0 / 22050.0;
    const double bufsec = p ? p->Get_bufsec() : 0.0;
    // Capacity is the buffer length over the period: 10 s at 0.1 ms gives 100000 samples.
    const double n = std::nearbyint(bufsec * 1000.0 / period);
    img->AllocSamp(n > 0 && n < std::numeric_limits<int>::max() ? static_cast<int>(n) : 0);
    img->Set_start_ms(0.0);
    img->Set_sample_ms(period);
    img->Set_fname({});
    img->Set_uname(p ? p->Get_uname(id) : std::string("Volts"));
    img->Set_cname(p ? p->Get_cname(id) : std::string());
    img->Set_range(p && nch > 0 ? p->Get_range(id) : 20.0);
    img->Set_offset(p ? p->Get_offset(id) : 0.0);
    img->Set_res(15);
}

bool TNewWave::UpdateSamp(IWaveImgRW* img, int, int count)
{
    const int n = img->Get_nsamp();
    const int m = img->Get_msamp();
    if (n >= m)
        return false;
    const int k = std::min(std::max(count, 0), m - n);
    // Writes the code of value 0, so the stored code reflects the offset.
    img->SetSampVal(0.0f, n, k);
    img->Set_nsamp(n + k);
    return true;
}

// ---- filter pipe ----

TSISOPipe::TSISOPipe(IWaveImgR* src, ISISOFilter* filter) : wo_src(src), f(filter) {}

void TSISOPipe::InitWaveImage(int id, IWaveImgRW* img)
{
    f->InitWaveImage(id, img);
    img->Set_nsamp(0);
    mdst = 0;
    end_of_src = end_of_dst = false;
}

bool TSISOPipe::UpdateSamp(IWaveImgRW* img, int, int count)
{
    if (end_of_src && end_of_dst)
        return false;
    const int m = img->Get_msamp();
    // mdst, the destination length asked for so far, grows by each request and stops at the
    // image's capacity.
    mdst = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(mdst) + std::max(count, 0), m));
    end_of_src = !wo_src->UpdateSamp(count);
    end_of_dst = mdst >= m;
    // The filter runs on a request for more samples, or once the source has ended and the
    // destination target has reached capacity. Its answer becomes the image's sample count.
    if (count > 0 || (end_of_src && mdst >= m))
        img->Set_nsamp(f->Apply(wo_src.get(), img, wo_src->Get_nsamp()));
    return !(end_of_src && end_of_dst);
}

} // namespace lirra::sig
