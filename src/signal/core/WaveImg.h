#pragma once
// Wave images: sampled signals as 16-bit codes with a calibration, a time
// base and names, filled progressively by pipes.
//
//   physical value = code * range / 2^res - offset      (res 15, range 20: 16384 -> 10.0)
//
// Images share one sample list until one of them needs storage of its own
// (AllocIfShared). A pipe fills an image on demand: consumers call
// UpdateSamp(count) with what they still need and read Get_nsamp afterwards;
// when the pipe says it has nothing more, the image releases it and is complete.
//
// Threads: everything runs on the UI thread, except that a capture thread
// may write codes at and above nsamp and then raise nsamp. nsamp is atomic
// (stored with release, loaded with acquire), so readers see every code
// below the nsamp they loaded.
//
// Times are in milliseconds. Text is UTF-8.

#include "signal/core/Unknown.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace lirra::sig {

class IWaveImgRW;
class IRecPreset;

// The samples shared by images: how many images share it, and msamp codes.
struct sample_listT {
    int32_t ref_count = 1;   // touched on the UI thread only
    int16_t* s16 = nullptr;
    size_t msamp = 0;
    ~sample_listT() { delete[] s16; }
};

// A producer that fills an image.
class IWavePipe : public IUnknown {
public:
    // Called once when an image is bound: allocate, name, time base, calibration.
    virtual void InitWaveImage(int id, IWaveImgRW* wo_dst) = 0;
    // Append up to count further samples; false when nothing more will come, now or ever.
    virtual bool UpdateSamp(IWaveImgRW* wo_dst, int id, int count) = 0;
};

// Read side of a wave image.
class IWaveImgR : public IUnknown {
public:
    virtual std::string Get_pname() const = 0;
    virtual std::string Get_cname() const = 0;
    virtual std::string Get_fname() const = 0;
    virtual std::string Get_uname() const = 0;
    virtual double Get_sample_ms() const = 0;
    virtual double Get_start_ms() const = 0;
    virtual double Get_range() const = 0;
    virtual double Get_offset() const = 0;
    virtual int Get_res() const = 0;
    virtual int Get_nsamp() const = 0;
    virtual int Get_msamp() const = 0;
    // Asks the pipe for up to count more samples (0 only asks whether more
    // will come); false when no pipe is bound or the pipe is finished.
    virtual bool UpdateSamp(int count) = 0;
    // Physical value of one sample; 0 outside 0..nsamp-1.
    virtual float GetSampVal(int index) const = 0;
    // count values from index; outside the present samples 0. Answers the real samples delivered.
    virtual int GetSampLst(float* s, int index, int count) const = 0;
    // count raw codes into every dst_step-th element of s; outside 0..nsamp-1 0.
    virtual int GetSmallintLst(int16_t* s, int dst_step, int index, int count) const = 0;
    // Folds codes of max(i1,0)..min(i2,nsamp-1) into ymin/ymax; answers how many were read.
    virtual int GetMinMax(int& ymin, int& ymax, int i1, int i2) const = 0;
    // A copy of this image sharing its samples, bound to pipe wpi with number id.
    virtual bool CreateWaveImgRWI(IWavePipe* wpi, int id, Ref<IWaveImgRW>& iwi) = 0;
    // Codes 0..nsamp-1 in place, for a reader that would otherwise copy them;
    // nullptr when the image does not hold its samples (an image read from its
    // file when asked). Valid until the image's storage next changes.
    virtual const int16_t* HeldCodes() const = 0;
};

// Write side of a wave image.
class IWaveImgRW : public IWaveImgR {
public:
    virtual void Set_pname(const std::string& s) = 0;
    virtual void Set_cname(const std::string& s) = 0;
    virtual void Set_fname(const std::string& s) = 0;
    virtual void Set_uname(const std::string& s) = 0;
    virtual void Set_sample_ms(double v) = 0;
    virtual void Set_start_ms(double v) = 0;
    virtual void Set_range(double v) = 0;
    virtual void Set_offset(double v) = 0;
    virtual void Set_res(int v) = 0;
    // nsamp := min(n, msamp); a release store, so codes written before are visible.
    virtual void Set_nsamp(int n) = 0;
    // Fresh private list for m codes (not cleared), nsamp := 0. False when
    // m is negative or the memory is not there (the image is then empty).
    virtual bool AllocSamp(int m) = 0;
    virtual void AllocIfShared() = 0;
    virtual void LimitMSamp() = 0;
    // Lowers the capacity to m, never below nsamp (an analysis following a trimmed wave).
    virtual void TrimMSamp(int m) = 0;
    virtual void SetSampVal(float sval, int index, int count) = 0;
    virtual void SetSampLst(const float* s, int index, int count) = 0;
    // Raw copy of every src_step-th element of s; answers the source position reached.
    virtual int SetSmallintLst(const int16_t* s, int src_step, int index, int count) = 0;
    // The image's own storage of msamp codes, for a producer that writes ahead
    // of nsamp and raises nsamp as codes become final (so that it keeps no
    // copy of its own); nullptr when the storage is shared or not held.
    virtual int16_t* OwnCodes() = 0;
};

// A filter from one image to another, run by TSISOPipe.
class ISISOFilter : public IUnknown {
public:
    virtual void InitWaveImage(int id, IWaveImgRW* wo_dst) = 0;
    // Produce the output that the first n source samples allow; answers the new output count.
    virtual int Apply(IWaveImgR* src, IWaveImgRW* dst, int n) = 0;
};

// The names, time base and calibration every image carries, with their accessors.
class TWaveImgBase : public IWaveImgRW {
public:
    std::string Get_pname() const override { return pname; }
    std::string Get_cname() const override { return cname; }
    std::string Get_fname() const override { return fname; }
    std::string Get_uname() const override { return uname; }
    double Get_sample_ms() const override { return sample_ms; }
    double Get_start_ms() const override { return start_ms; }
    double Get_range() const override { return range; }
    double Get_offset() const override { return offset; }
    int Get_res() const override { return res; }
    void Set_pname(const std::string& s) override { pname = s; }
    void Set_cname(const std::string& s) override { cname = s; }
    void Set_fname(const std::string& s) override { fname = s; }
    void Set_uname(const std::string& s) override { uname = s; }
    void Set_sample_ms(double v) override { sample_ms = v; }
    void Set_start_ms(double v) override { start_ms = v; }
    void Set_range(double v) override { range = v; }
    void Set_offset(double v) override { offset = v; }
    void Set_res(int v) override { res = v; }
    // Names, times and calibration of o.
    void CopyAttributes(const TWaveImgBase& o);

protected:
    std::string fname, cname, uname, pname;
    double start_ms = 0.0;
    double sample_ms = 0.0;
    double range = 20.0;
    double offset = 0.0;
    int res = 0;
};

class TWaveImg final : public TWaveImgBase {
public:
    TWaveImg() = default;
    // A copy of src's names, times, calibration and sizes, sharing its samples.
    explicit TWaveImg(const TWaveImg& src);

    int Get_nsamp() const override { return nsamp.load(std::memory_order_acquire); }
    int Get_msamp() const override { return msamp; }
    bool UpdateSamp(int count) override;
    float GetSampVal(int index) const override;
    int GetSampLst(float* s, int index, int count) const override;
    int GetSmallintLst(int16_t* s, int dst_step, int index, int count) const override;
    int GetMinMax(int& ymin, int& ymax, int i1, int i2) const override;
    bool CreateWaveImgRWI(IWavePipe* wpi, int id, Ref<IWaveImgRW>& iwi) override;
    const int16_t* HeldCodes() const override { return slP ? slP->s16 : nullptr; }

    void Set_nsamp(int n) override;
    bool AllocSamp(int m) override;
    void AllocIfShared() override;
    void LimitMSamp() override;
    void TrimMSamp(int m) override;
    void SetSampVal(float sval, int index, int count) override;
    void SetSampLst(const float* s, int index, int count) override;
    int SetSmallintLst(const int16_t* s, int src_step, int index, int count) override;
    int16_t* OwnCodes() override { return slP && slP->ref_count == 1 ? slP->s16 : nullptr; }

    // Whether another image shares the samples (for tests and SISOWave).
    bool IsShared() const { return slP && slP->ref_count > 1; }
    // Whether a pipe is still filling this image.
    bool IsFilling() const { return static_cast<bool>(wave_pipe); }

    // Code for a physical value, saturated to the 16-bit range.
    int16_t Code(double value) const;

private:
    ~TWaveImg() override;
    void DropList();
    double Scale() const;          // 2^res / range (2^res when range is 0)
    double ValueFactor() const;    // range / 2^res

    Ref<IWavePipe> wave_pipe;
    int id = 0;
    std::atomic<int> nsamp{0};
    int msamp = 0;
    sample_listT* slP = nullptr;
};

// Silence of the preset's buffer length.
class TNewWave final : public IWavePipe {
public:
    explicit TNewWave(IRecPreset* preset);
    void InitWaveImage(int id, IWaveImgRW* img) override;
    bool UpdateSamp(IWaveImgRW* img, int id, int count) override;

private:
    Ref<IRecPreset> rec_preset;
};

// Pulls a filter's output from a source image, only as far as asked.
class TSISOPipe final : public IWavePipe {
public:
    TSISOPipe(IWaveImgR* src, ISISOFilter* filter);
    void InitWaveImage(int id, IWaveImgRW* img) override;
    bool UpdateSamp(IWaveImgRW* img, int id, int count) override;

private:
    Ref<IWaveImgR> wo_src;
    Ref<ISISOFilter> f;
    int mdst = 0;
    bool end_of_src = false;
    bool end_of_dst = false;
};

} // namespace lirra::sig
