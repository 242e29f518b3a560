#pragma once
// Wave objects: one displayed channel each. A wave object holds its current
// wave image, the screen range and the three cursors of its display (initial,
// final, play), the plot attributes, and up to 64 views (displays, analysers,
// the player, the recorder) that it tells of every change.
//
// Indices are sample indices of the primary wave. A secondary wave (a second
// channel, an analysis result) follows a primary: its screen and cursors are
// the primary's, and wiIdx/prIdx convert between the primary's indices and
// its own image's.
//
// Everything here runs on the UI thread. Views are not counted: a view must
// CloseView itself before it dies; a view may close itself while being told.
//
// Replacing an image can be refused: a view that answers nonzero to ViewChange
// vetoes it (the player while playing). The message the vetoing view wants
// shown is kept in LastVeto().

#include "signal/core/UpdList.h"
#include "signal/core/WaveImg.h"

#include <string>
#include <vector>

namespace lirra::sig {

class IWaveObj;
class ISISOFilter;

// Receives a wave object's events. Every operation has an empty default;
// ViewChange answers 0 (no veto) by default.
class EWaveView : public EUpdateEvent {
public:
    virtual int ViewChange(IWaveObj* src, bool replot) { (void)src; (void)replot; return 0; }
    virtual void ViewNew(IWaveObj* src, bool replot) { (void)src; (void)replot; }
    virtual void ViewClosed(IWaveObj* src) { (void)src; }
    virtual void ViewTrimmed(IWaveObj* src) { (void)src; }
    virtual void ViewScreen(IWaveObj* src) { (void)src; }
    virtual void ViewPCurSet(IWaveObj* src) { (void)src; }
    virtual void ViewICurSet(IWaveObj* src) { (void)src; }
    virtual void ViewFCurSet(IWaveObj* src) { (void)src; }
    virtual void ViewPixSet(IWaveObj* src) { (void)src; }
    virtual void ViewTimeSet(IWaveObj* src) { (void)src; }
    virtual void ViewFreqSet(IWaveObj* src) { (void)src; }
    virtual void ViewAttrSet(IWaveObj* src) { (void)src; }
    // The message shown to the user when this view vetoes ("Still playing").
    virtual std::string VetoMessage() const { return {}; }
};

// A numeric readout of the selection, computed a slice at a time.
class IWaveReadout : public IUnknown {
public:
    virtual void NewWaveImg(IWaveImgR* wiO) = 0;
    virtual void Init(int iscn, int fscn, int icur, int fcur, double ms) = 0;
    // Advances the measurement; true when finished, with the text in mstr.
    virtual bool Update(std::string& mstr) = 0;
};

// The analysis that produced a wave (pitch, time-frequency).
class IWaveAnalyser : public IUnknown {
public:
    virtual void OnViewSet(IWaveObj* old_wave) = 0;
    virtual int OnViewChange(bool replot) = 0;
    virtual void OnViewNew(bool replot) = 0;
    virtual void OnViewAttrSet() = 0;
    virtual void OnDestroyWnd() = 0;
};

// What a wave object needs of its display window (the waveform plot implements it).
class TWaveWndBase {
public:
    virtual ~TWaveWndBase() = default;
    // May move iscn/fscn for pixel registration; says whether to shift by sx columns, replot or blank.
    virtual void GetRegistration(int& iscn, int& fscn, int& sx, bool& replot, bool& blank) = 0;
    virtual void ScreenSet(int scroll_x, bool replot, bool blank) = 0;
    // i0 is the cursor's previous index; the new one is read from the wave.
    virtual void PlayCursorSet(int i0) = 0;
    virtual void InitlCursorSet(int i0) = 0;
    virtual void FinalCursorSet(int i0) = 0;
    virtual void WaveImgSet(bool update_plot) = 0;
    virtual void OnPlotChange() = 0;
    virtual void InitReadoutUpdate() = 0;
    virtual int XPix(int idx) = 0;   // column of a primary index
    virtual int Get_mx() = 0;        // columns in the window
    virtual void ScrollLeft(int x) = 0;
    virtual void ScrollRight(int x) = 0;
    virtual int Get_icur_x() = 0;
    virtual int Get_fcur_x() = 0;
    virtual void PlaceInitlCurX(int ix) = 0;
    virtual void PlaceFinalCurX(int fx) = 0;
    // Where the wave's own update list posts its turns while it stands alone.
    virtual IPoster* Poster() = 0;
};

// The container of channels, as wave objects and loaders see it.
class IMultiWaveObj : public IUnknown {
public:
    static constexpr int kMaxChannels = 32;
    // Channel ch (1-based); 0 means the selected channel. Nothing outside the channels.
    virtual Ref<IWaveObj> GetWaveObj(int ch) = 0;
    // Empties the container down to one channel and answers it; nothing when a view vetoes.
    virtual Ref<IWaveObj> NewWaveObj() = 0;
    // The next channel, made to view link_wave; nothing beyond 32 channels.
    virtual Ref<IWaveObj> AddWaveObj(IWaveObj* link_wave) = 0;
    virtual bool ApplySISO(ISISOFilter* f, IWaveObj* src, bool newchan) = 0;
    virtual int ChfromWaveObj(IWaveObj* wave) = 0;
    virtual int Get_nchan() = 0;
    // The message of the last refusal by a view ("Still playing"), empty when none.
    virtual std::string LastVeto() const = 0;
};

class IMultiWaveObjUpd : public IMultiWaveObj {
public:
    virtual void SetUpdate(EUpdateEvent* updI, int id) = 0;
    virtual void EndUpdate(EUpdateEvent* updI, int id) = 0;
    virtual void NewWaveImg(IWaveObj* wave) = 0;
    virtual bool WaveDlg(int ch) = 0;
};

class IWaveObj : public IUnknown {
public:
    static constexpr int kMaxViews = 64;

    virtual void OpenView(EWaveView* view) = 0;
    virtual void OpenViewEx(EWaveView* view, int attributes) = 0;
    virtual void CloseView(EWaveView* view) = 0;
    virtual void SetUpdate(EUpdateEvent* updE, int id_update) = 0;
    virtual void EndUpdate(EUpdateEvent* updE, int id_update) = 0;
    virtual bool GetWaveImgI(Ref<IWaveImgR>& wvI) = 0;
    virtual void SetWaveImg(IWaveImgRW* new_wiO, bool replot) = 0;
    virtual int ViewsOpen(bool replot) = 0;
    virtual bool PipeWave(IWavePipe* p, int id) = 0;
    virtual bool SISOWave(ISISOFilter* f, IWaveObj* src) = 0;
    virtual void LimitMSamp() = 0;
    virtual void SetFName(const std::string& fname) = 0;
    virtual void SetUName(const std::string& uname) = 0;
    virtual void Set_viewed_wave(IWaveObj* wave) = 0;
    virtual IWaveObj* Get_viewed_wave() const = 0;
    virtual double Get_sample_ratio() const = 0;
    virtual int wiIdx(int pr_idx) const = 0;
    virtual int prIdx(int wi_idx) const = 0;
    virtual void SetScreen(int iscn, int fscn, int icur, int fcur) = 0;
    virtual void ScrollLeft(int x) = 0;
    virtual void ScrollRight(int x) = 0;
    virtual void SetTFTime(int iwnd, int fwnd) = 0;
    virtual void SetTFFreq(int ispec, int mexp) = 0;
    virtual void EnablePCur(int enable) = 0;
    virtual void EnableYCur(bool enabled) = 0;
    virtual bool YCurEnabled() const = 0;
    virtual int Get_primary_msamp() const = 0;
    virtual double Get_primary_ms() const = 0;
    virtual int Get_iscn() const = 0;
    virtual int Get_fscn() const = 0;
    virtual void Set_icur(int i) = 0;
    virtual int Get_icur() const = 0;
    virtual void Set_fcur(int i) = 0;
    virtual int Get_fcur() const = 0;
    virtual void Set_pcur(int i) = 0;
    virtual int Get_pcur() const = 0;
    virtual void Set_icur_pix(int ix) = 0;
    virtual int Get_icur_pix() = 0;
    virtual void Set_fcur_pix(int fx) = 0;
    virtual int Get_fcur_pix() = 0;
    virtual int Get_max_x_pix() = 0;
    virtual int Get_TF_iwnd() const = 0;
    virtual int Get_TF_fwnd() const = 0;
    virtual int Get_TF_ispec() const = 0;
    virtual int Get_TF_mexp() const = 0;
    virtual void Set_ytic(float v) = 0;
    virtual float Get_ytic() const = 0;
    virtual void Set_ycur(float v) = 0;
    virtual float Get_ycur() const = 0;
    virtual void Set_yexp(int v) = 0;
    virtual int Get_yexp() const = 0;
    virtual void Set_color(unsigned v) = 0;
    virtual unsigned Get_color() const = 0;
    virtual void Set_center(int v) = 0;
    virtual int Get_center() const = 0;
    virtual void EnableReadout(bool enable) = 0;
    virtual bool ReadoutEnabled() const = 0;
    virtual void Set_readout(IWaveReadout* r) = 0;
    virtual IWaveReadout* Get_readout() const = 0;
    virtual std::string LastVeto() const = 0;
};

class TWaveObj;

// The view a secondary wave opens on its primary.
class TWaveObjView final : public EWaveView {
public:
    explicit TWaveObjView(TWaveObj* owner) : wave(owner) {}
    int ViewChange(IWaveObj* src, bool replot) override;
    void ViewNew(IWaveObj* src, bool replot) override;
    void ViewClosed(IWaveObj* src) override;
    void ViewTrimmed(IWaveObj* src) override;
    void ViewScreen(IWaveObj* src) override;
    void ViewPCurSet(IWaveObj* src) override;
    void ViewICurSet(IWaveObj* src) override;
    void ViewFCurSet(IWaveObj* src) override;
    void ViewAttrSet(IWaveObj* src) override;

private:
    TWaveObj* wave;
};

class TWaveObj final : public IWaveObj {
public:
    explicit TWaveObj(TWaveWndBase* wnd = nullptr);

    void OpenView(EWaveView* view) override { OpenViewEx(view, 0); }
    void OpenViewEx(EWaveView* view, int attributes) override;
    void CloseView(EWaveView* view) override;
    void SetUpdate(EUpdateEvent* updE, int id_update) override;
    void EndUpdate(EUpdateEvent* updE, int id_update) override;
    bool GetWaveImgI(Ref<IWaveImgR>& wvI) override;
    void SetWaveImg(IWaveImgRW* new_wiO, bool replot) override;
    int ViewsOpen(bool replot) override;
    bool PipeWave(IWavePipe* p, int id) override;
    bool SISOWave(ISISOFilter* f, IWaveObj* src) override;
    void LimitMSamp() override;
    void SetFName(const std::string& fname) override;
    void SetUName(const std::string& uname) override;
    void Set_viewed_wave(IWaveObj* wave) override;
    IWaveObj* Get_viewed_wave() const override { return viewed_wave.get(); }
    double Get_sample_ratio() const override;
    int wiIdx(int pr_idx) const override;
    int prIdx(int wi_idx) const override;
    void SetScreen(int iscn, int fscn, int icur, int fcur) override;
    void ScrollLeft(int x) override { if (wave_wnd) wave_wnd->ScrollLeft(x); }
    void ScrollRight(int x) override { if (wave_wnd) wave_wnd->ScrollRight(x); }
    void SetTFTime(int iwnd, int fwnd) override;
    void SetTFFreq(int ispec, int mexp) override;
    void EnablePCur(int enable) override;
    void EnableYCur(bool enabled) override { ycur_active = enabled; AttrChange(); }
    bool YCurEnabled() const override { return ycur_active; }
    int Get_primary_msamp() const override;
    double Get_primary_ms() const override;
    int Get_iscn() const override { return iscn_i; }
    int Get_fscn() const override { return fscn_i; }
    void Set_icur(int i) override;
    int Get_icur() const override { return icur_i; }
    void Set_fcur(int i) override;
    int Get_fcur() const override { return fcur_i; }
    void Set_pcur(int i) override;
    int Get_pcur() const override { return pcur_i; }
    void Set_icur_pix(int ix) override { if (wave_wnd) wave_wnd->PlaceInitlCurX(ix); }
    int Get_icur_pix() override { return wave_wnd ? wave_wnd->Get_icur_x() : 0; }
    void Set_fcur_pix(int fx) override { if (wave_wnd) wave_wnd->PlaceFinalCurX(fx); }
    int Get_fcur_pix() override { return wave_wnd ? wave_wnd->Get_fcur_x() : 0; }
    int Get_max_x_pix() override { return wave_wnd ? wave_wnd->Get_mx() : 0; }
    int Get_TF_iwnd() const override { return num_SetsTFCursor > 0 ? iwnd_i : 0; }
    int Get_TF_fwnd() const override { return num_SetsTFCursor > 0 ? fwnd_i : -1; }
    int Get_TF_ispec() const override { return num_SetsTFCursor > 0 ? i_spec : 0; }
    int Get_TF_mexp() const override { return num_SetsTFCursor > 0 ? m_exp : 0; }
    void Set_ytic(float v) override { plot_ytic = v; AttrChange(); }
    float Get_ytic() const override { return plot_ytic; }
    void Set_ycur(float v) override { plot_ycur = v; AttrChange(); }
    float Get_ycur() const override { return plot_ycur; }
    void Set_yexp(int v) override;
    int Get_yexp() const override { return plot_yexp; }
    void Set_color(unsigned v) override { plot_color = v; AttrChange(); }
    unsigned Get_color() const override { return plot_color; }
    void Set_center(int v) override { plot_center = v; AttrChange(); }
    int Get_center() const override { return plot_center; }
    void EnableReadout(bool enable) override;
    bool ReadoutEnabled() const override { return readout_enabled && wave_readout; }
    void Set_readout(IWaveReadout* r) override;
    IWaveReadout* Get_readout() const override { return wave_readout.get(); }
    std::string LastVeto() const override { return veto_message; }

    // Not part of the interface.
    IWaveImgRW* Get_wiO() const { return wiO.get(); }
    void Set_wave_upd(IMultiWaveObjUpd* new_wave_upd);
    IMultiWaveObjUpd* Get_wave_upd() const { return wave_upd.get(); }
    void Set_analyser(IWaveAnalyser* a) { analyser = a; }
    IWaveAnalyser* Get_analyser() const { return analyser.get(); }
    TUpdList& Get_upd() { return upd; }
    int Get_viewN() const { return static_cast<int>(views.size()); }
    int Get_num_SetsPCur() const { return num_SetsPCur; }
    // Window hooks, called by the display.
    void WaveWndCreated(TWaveWndBase* wnd);
    void WaveWndClosed();
    void WaveWndSized();

private:
    friend class TWaveObjView;
    struct ViewEntry {
        EWaveView* view;
        int attr;
    };
    ~TWaveObj() override;
    bool IsPrimary() const { return !viewed_wave; }
    // Steps of a screen change on this wave itself, never forwarded.
    void ApplyScreen(int iscn, int fscn, int icur, int fcur);
    void StoreICur(int i);
    void StoreFCur(int i);
    void StorePCur(int i);
    void AttrChange();
    void ResetReadout();
    template <typename F> void ForViewsNewestFirst(F f);
    template <typename F> void ForViewsInOrder(F f);

    Ref<IWaveImgRW> wiO;
    Ref<IWaveReadout> wave_readout;
    bool readout_enabled = true;
    Ref<IWaveAnalyser> analyser;
    TUpdList upd;
    Ref<IWaveObj> viewed_wave;
    TWaveObjView wave_view{this};
    TWaveWndBase* wave_wnd = nullptr;
    Ref<IMultiWaveObjUpd> wave_upd;
    std::vector<ViewEntry> views;
    bool in_NewWaveImg = false;
    unsigned plot_color = 2;
    int plot_center = 0;
    int plot_yexp = 12;
    float plot_ytic = 0.0f;
    float plot_ycur = 0.0f;
    bool ycur_active = false;
    int iscn_i = 0, fscn_i = -1;
    int icur_i = 0, fcur_i = -1;
    int pcur_i = 0;
    int iwnd_i = 0, fwnd_i = -1;
    int i_spec = 0, m_exp = 0;
    int num_SetsPCur = 0;
    int num_SetsTFCursor = 0;
    std::string veto_message;
};

} // namespace lirra::sig
