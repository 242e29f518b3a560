/*
 * Fills, copies and queries a recording preset whose per-channel slots are addressed by 1-based
 * channel numbers and stored at index ch - 1. Each per-channel lookup takes a set override first,
 * then the attached calibration, then a fixed default.
 */
#include "signal/core/RecPreset.h"

#include <algorithm>

namespace lirra::sig {

// Clamps n to 0..32 but fills all 32 slots whatever n is: output channel i, every dchan set to the
// count, AD override i - 1 and no resolution override. Calibration, session and record names, save
// format and timing fields are left as they were.
void TRecPreset::AudioPreset(int n)
{
    default_view = 0;
    pname.clear();
    ADname = "mmAudio";
    PP_mask = 0;
    prompt.clear();
    nchan = nscan = std::clamp(n, 0, kMaxChan);
    for (int i = 1; i <= kMaxChan; ++i) {
        ochan_list[i - 1] = i;
        dchan_list[i - 1] = nchan;
        // A non-negative override makes Get_AD_ch answer i - 1 even when a calibration is
        // attached; after AudioPreset(2), Get_AD_ch(2) is 1.
        AD_ch_override[i - 1] = i - 1;
        res_override[i - 1] = 0;
        cname_list[i - 1].clear();
    }
}

void TRecPreset::DuplicateRecPreset(Ref<IRecPreset>& out) const
{
    // makeRef leaves the new preset's count at 1; out takes its own reference and p drops its own
    // on return.
    Ref<IRecPreset> p = makeRef<TRecPreset>();
    p->Copy(*this);
    out = p;
}

void TRecPreset::Copy(const IRecPreset& src)
{
    if (&src == this)
        return;
    // The copy shares the source's calibration object instead of duplicating it, so Set_range on
    // either preset changes both.
    cal_preset = src.Get_cal();
    default_view = src.Get_default_view();
    pname = src.Get_pname();
    ADname = src.Get_ADname();
    prompt = src.Get_prompt();
    ses_name = src.Get_ses_name();
    rec_name = src.Get_rec_name();
    PP_mask = src.Get_PP_mask();
    save_format = src.Get_save_format();
    nchan = std::clamp(src.Get_nchan(), 0, kMaxChan);
    // Only nchan is clamped; nscan is taken as the source gives it.
    nscan = src.Get_nscan();
    sample_ms = src.Get_ms();
    bufsec = src.Get_bufsec();
    dspsec = src.Get_dspsec();
    for (int i = 1; i <= kMaxChan; ++i) {
        // Slots past the copied count are reset, with -1 as the no-override AD value.
        const bool in = i <= nchan;
        ochan_list[i - 1] = in ? src.Get_ochan(i) : 0;
        dchan_list[i - 1] = in ? src.Get_dchan(i) : 0;
        AD_ch_override[i - 1] = in ? src.Get_AD_ch_override(i) : -1;
        res_override[i - 1] = in ? src.Get_res_override(i) : 0;
        cname_list[i - 1] = in ? src.Get_cname(i) : std::string();
    }
}

int TRecPreset::Get_AD_ch(int ch) const
{
    if (!valid(ch))
        return -1;
    if (AD_ch_override[ch - 1] >= 0)
        return AD_ch_override[ch - 1];
    return cal_preset ? cal_preset->Get_AD_ch(ch) : ch - 1;
}

int TRecPreset::Get_res(int ch) const
{
    if (!valid(ch))
        return 0;
    // Only a positive override counts; 0 falls through to the calibration or to 15.
    if (res_override[ch - 1] > 0)
        return res_override[ch - 1];
    return cal_preset ? cal_preset->Get_res(ch) : 15;
}

double TRecPreset::Get_range(int ch) const
{
    if (!valid(ch))
        return 0.0;
    return cal_preset ? cal_preset->Get_range(ch) : 20.0;
}

double TRecPreset::Get_offset(int ch) const
{
    if (!valid(ch))
        return 0.0;
    return cal_preset ? cal_preset->Get_offset(ch) : 0.0;
}

std::string TRecPreset::Get_uname(int ch) const
{
    if (!valid(ch))
        return {};
    return cal_preset ? cal_preset->Get_uname(ch) : std::string("Volts");
}

} // namespace lirra::sig
