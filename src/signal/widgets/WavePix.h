#pragma once
// The column table of a waveform window: which primary samples each plot
// column shows, and the cursor placement rules of the mouse.
//
// A screen of primary samples iscn..fscn is spread over mx columns by an
// integer (Bresenham) distribution: xs[x] is the first sample of column x and
// xs[mx] == fscn; neighbouring columns share their boundary sample. A scroll
// shifts the table and continues the same recurrence into the uncovered
// entries, so the kept columns keep exactly their samples.
//
// Indices are primary sample indices; columns are window pixels. UI thread.

#include "signal/core/WaveObj.h"

#include <vector>

namespace lirra::sig {

class TWavePix {
public:
    static constexpr int kMaxCols = 5120;
    static constexpr int kDefaultCols = 1024;
    static constexpr int kGrabOutside = 12;   // columns beyond a cursor that still grab it
    static constexpr int kGrabInside = 8;     // columns toward the other cursor

    void Set_mx(int max_x_pix);
    int Get_mx() const { return mx; }
    void Set_viewed_wave(IWaveObj* w) { viewed_wave = w; }
    IWaveObj* Get_viewed_wave() const { return viewed_wave; }

    // Whether (iscn, fscn) can be reached by shifting the present picture by sx
    // columns; may move iscn/fscn onto the shifted table or clamp them to the wave.
    void GetRegistration(int& iscn, int& fscn, int& sx, bool& replot, bool& blank) const;
    // Rebuilds the table from the wave's screen.
    void SetRegistration(int iscn, int fscn);
    // Shifts the table by sx entries (right for sx > 0), continuing the recurrence.
    void ScrollRegistration(int sx);

    int Get_icur_x() const;
    int Get_fcur_x() const;
    int Get_pcur_x() const;
    int XPix(int idx) const;
    int ISamp(int xpix) const;
    void PlaceInitlCurX(int ix);
    void PlaceFinalCurX(int fx);
    void ScrollLeft(int x);
    void ScrollRight(int x);

    bool InitlZone() const { return initl_zone; }
    bool FinalZone() const { return final_zone; }
    void EnterZone(int x) { UpdateZone(x); }
    void LeaveZone(int) { initl_zone = final_zone = false; }
    void UpdateZone(int x);
    void InitlFirst(bool b) { initl_first = b; }
    bool Get_initl_first() const { return initl_first; }
    // Left button down at x: grabs a cursor in its zone or places one.
    void PlaceCursor(int x);
    // Mouse moved with the button down: the grabbed cursor follows.
    void DragCursor(int x);

private:
    bool InInitlZone(int x) const;
    bool InFinalZone(int x) const;
    // One step of the recurrence forward (from entry x to x+1) or backward.
    void StepForward(int& xs_next, int& e_next, int xs_cur, int e_cur) const;
    void StepBackward(int& xs_prev, int& e_prev, int xs_cur, int e_cur) const;
    // Start and end of the table shifted by sx, without changing it.
    void ShiftedEnds(int sx, int& first, int& last) const;

    IWaveObj* viewed_wave = nullptr;
    std::vector<int> xs = std::vector<int>(kMaxCols + 1);
    std::vector<int> es = std::vector<int>(kMaxCols + 1);   // recurrence error after each entry
    int mx = kDefaultCols;
    int q = 0, r = 0;                                        // quotient and remainder of width / mx
    int xe = 0;                                              // error carried at the right end
    bool initl_zone = false;
    bool final_zone = false;
    bool initl_first = true;
    int cursor_offset = 0;
};

} // namespace lirra::sig
