/*
 * Declares the calibration and recording-preset interfaces and TRecPreset, which keeps per-channel
 * settings in fixed arrays of 32 slots addressed by 1-based channel numbers that are valid only up
 * to nchan. Per-channel getters return a neutral value (0, -1 or an empty string) for any channel
 * outside 1..nchan. Range, offset and unit names live only in the attached ICalPreset: the Set_
 * calls forward to it and do nothing without one, while the Get_ calls fall back to fixed
 * defaults. The calibration is held by Ref, so a preset keeps it alive and presets copied from one
 * another share it.
 */
#pragma once
// Recording presets: how the channels of a plot are recorded (count, frame
// layout, sample period, buffer and display lengths, names and calibration).
// One preset belongs to each channel container; AudioPreset(n) is the only way
// the program fills one. Without a calibration a channel reads 15 bits,
// range 20.0, offset 0.0, units "Volts".

#include "signal/core/Unknown.h"

#include <array>
#include <string>

namespace lirra::sig {

// Calibration of a recording set-up; the program never sets one.
class ICalPreset : public IUnknown {
public:
    // Calibration queries take the same 1-based channel numbers that TRecPreset forwards after its
    // own range check.
    virtual int Get_res(int ch) const = 0;
    virtual double Get_range(int ch) const = 0;
    virtual double Get_offset(int ch) const = 0;
    virtual std::string Get_uname(int ch) const = 0;
    virtual int Get_AD_ch(int ch) const = 0;
    virtual void Set_range(double range, int ch) = 0;
    virtual void Set_offset(double offset, int ch) = 0;
    virtual void Set_uname(const std::string& uname, int ch) = 0;
};

class IRecPreset : public IUnknown {
public:
    virtual void AudioPreset(int nchan) = 0;
    virtual void DuplicateRecPreset(Ref<IRecPreset>& out) const = 0;
    virtual void Copy(const IRecPreset& src) = 0;
    virtual bool CanCalibrate() const = 0;
    virtual bool CanCalibrateCh(int ch) const = 0;
    virtual void Set_cal(ICalPreset* cal) = 0;
    virtual ICalPreset* Get_cal() const = 0;
    virtual void Set_ses_name(const std::string& s) = 0;
    virtual std::string Get_ses_name() const = 0;
    virtual void Set_rec_name(const std::string& s) = 0;
    virtual std::string Get_rec_name() const = 0;
    virtual void Set_save_format(int f) = 0;
    virtual int Get_save_format() const = 0;
    virtual int Get_default_view() const = 0;
    virtual std::string Get_pname() const = 0;
    virtual std::string Get_ADname() const = 0;
    virtual int Get_PP_mask() const = 0;
    virtual std::string Get_prompt() const = 0;
    virtual int Get_nchan() const = 0;
    virtual int Get_nscan() const = 0;
    virtual std::string Get_cname(int ch) const = 0;
    virtual int Get_ochan(int ch) const = 0;
    virtual int Get_dchan(int ch) const = 0;
    virtual int Get_AD_ch(int ch) const = 0;
    virtual int Get_res(int ch) const = 0;
    virtual int Get_AD_ch_override(int ch) const = 0;
    virtual int Get_res_override(int ch) const = 0;
    virtual void Set_bufsec(double s) = 0;
    virtual double Get_bufsec() const = 0;
    virtual void Set_dspsec(double s) = 0;
    virtual double Get_dspsec() const = 0;
    virtual void Set_ms(double ms) = 0;
    virtual double Get_ms() const = 0;
    virtual void Set_range(double range, int ch) = 0;
    virtual double Get_range(int ch) const = 0;
    virtual void Set_offset(double offset, int ch) = 0;
    virtual double Get_offset(int ch) const = 0;
    virtual void Set_uname(const std::string& uname, int ch) = 0;
    virtual std::string Get_uname(int ch) const = 0;
};

class TRecPreset final : public IRecPreset {
public:
    // Size of every per-channel array; AudioPreset and Copy clamp the channel count to it.
    static constexpr int kMaxChan = 32;

    void AudioPreset(int nchan) override;
    void DuplicateRecPreset(Ref<IRecPreset>& out) const override;
    void Copy(const IRecPreset& src) override;
    // True only while a calibration is attached, whatever the channel count.
    bool CanCalibrate() const override { return static_cast<bool>(cal_preset); }
    // False for every channel when nchan is 0, even with a calibration.
    bool CanCalibrateCh(int ch) const override { return cal_preset && valid(ch); }
    // Assigning the raw pointer to the Ref adds a reference to the new calibration and releases
    // the old one; nullptr detaches it so the per-channel getters fall back to their defaults.
    void Set_cal(ICalPreset* cal) override { cal_preset = cal; }
    // Hands out the pointer without adding a reference; it stays valid only while some Ref, such
    // as this preset's, holds the object.
    ICalPreset* Get_cal() const override { return cal_preset.get(); }
    void Set_ses_name(const std::string& s) override { ses_name = s; }
    std::string Get_ses_name() const override { return ses_name; }
    void Set_rec_name(const std::string& s) override { rec_name = s; }
    std::string Get_rec_name() const override { return rec_name; }
    void Set_save_format(int f) override { save_format = f; }
    int Get_save_format() const override { return save_format; }
    int Get_default_view() const override { return default_view; }
    std::string Get_pname() const override { return pname; }
    std::string Get_ADname() const override { return ADname; }
    int Get_PP_mask() const override { return PP_mask; }
    std::string Get_prompt() const override { return prompt; }
    int Get_nchan() const override { return nchan; }
    int Get_nscan() const override { return nscan; }
    std::string Get_cname(int ch) const override { return valid(ch) ? cname_list[ch - 1] : std::string(); }
    int Get_ochan(int ch) const override { return valid(ch) ? ochan_list[ch - 1] : 0; }
    int Get_dchan(int ch) const override { return valid(ch) ? dchan_list[ch - 1] : 0; }
    int Get_AD_ch(int ch) const override;
    int Get_res(int ch) const override;
    // -1 is the no-override value, and is also returned for a channel outside 1..nchan.
    int Get_AD_ch_override(int ch) const override { return valid(ch) ? AD_ch_override[ch - 1] : -1; }
    // 0 means no override; Get_res then asks the calibration or uses the default.
    int Get_res_override(int ch) const override { return valid(ch) ? res_override[ch - 1] : 0; }
    void Set_bufsec(double s) override { bufsec = s; }
    double Get_bufsec() const override { return bufsec; }
    void Set_dspsec(double s) override { dspsec = s; }
    double Get_dspsec() const override { return dspsec; }
    void Set_ms(double ms) override { sample_ms = ms; }
    double Get_ms() const override { return sample_ms; }
    // Without a calibration or for an invalid channel the value is dropped without notice; the
    // same holds for Set_offset and Set_uname.
    void Set_range(double range, int ch) override { if (cal_preset && valid(ch)) cal_preset->Set_range(range, ch); }
    double Get_range(int ch) const override;
    void Set_offset(double offset, int ch) override { if (cal_preset && valid(ch)) cal_preset->Set_offset(offset, ch); }
    double Get_offset(int ch) const override;
    void Set_uname(const std::string& uname, int ch) override { if (cal_preset && valid(ch)) cal_preset->Set_uname(uname, ch); }
    std::string Get_uname(int ch) const override;

private:
    // Slots beyond nchan are filled by AudioPreset but never reachable through the getters.
    bool valid(int ch) const { return ch >= 1 && ch <= nchan; }

    Ref<ICalPreset> cal_preset;
    int default_view = 0;
    std::string pname, ADname, prompt, ses_name, rec_name;
    int PP_mask = 0;
    int save_format = 0;
    int nchan = 0;
    // Not bounded by kMaxChan, unlike nchan.
    int nscan = 0;
    // One sample period at 22050 Hz, about 0.04535 ms.
    double sample_ms = 1000.0 / 22050.0;
    double bufsec = 1.0;
    double dspsec = 1.0;
    std::array<int, kMaxChan> ochan_list{};
    std::array<int, kMaxChan> dchan_list{};
    // A default-constructed preset holds 0 here, but with nchan 0 no channel is valid until
    // AudioPreset or Copy runs.
    std::array<int, kMaxChan> AD_ch_override{};
    std::array<int, kMaxChan> res_override{};
    std::array<std::string, kMaxChan> cname_list{};
};

} // namespace lirra::sig
