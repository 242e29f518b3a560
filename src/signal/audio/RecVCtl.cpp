/*
 * Holds the record settings and runs one recording at a time. RecordWave writes the settings into
 * the container's preset, builds and opens a TmmRecImg, and keeps it in rec while recording. The
 * end comes back through record_notify into Ended, which moves the recorder to ending because it
 * still closes itself after notifying. Purge frees those whose Ended() is true, on a posted turn
 * or at the next RecordWave.
 */
#include "signal/audio/RecVCtl.h"

#include <algorithm>

namespace lirra::sig {

void TRecordNotify::Notify(int, int)
{
    fwd->Ended();
}

TmmRecord::TmmRecord(const RecServices& services) : svc(services) {}

TmmRecord::~TmmRecord()
{
    // alive goes first so a Purge still queued does nothing.
    alive.reset();
    rec.reset();      // stops the device and joins the capture thread
    ending.clear();
}

void TmmRecord::SetNChan(int n)
{
    if (n == 1 || n == 2)
        nchan_rec = n;
}

void TmmRecord::SetBufSec(double s)
{
    // The negated comparison also rejects NaN. A buffer shorter than the display pulls the display
    // down with it.
    if (!(s >= kMinSec) || s > kMaxBufSec)
        return;
    buf_sec = s;
    if (disp_sec > buf_sec)
        disp_sec = buf_sec;
}

void TmmRecord::SetDispSec(double s)
{
    if (!(s >= kMinSec) || s > kMaxBufSec)
        return;
    disp_sec = s;
    // A display longer than the buffer pushes the buffer up.
    if (buf_sec < disp_sec)
        buf_sec = disp_sec;
}

void TmmRecord::SetSampleHz(double hz)
{
    if (hz >= kMinHz && hz <= kMaxHz)
        sample_Hz = hz;
}

Result<bool> TmmRecord::RecordWave(TMultiCh* channels)
{
    // A missing container or a running recording gives false, not an error.
    if (!channels || recording)
        return false;
    Purge();
    IRecPreset* preset = channels->Get_rec_preset();
    preset->AudioPreset(nchan_rec);
    preset->Set_bufsec(buf_sec);
    preset->Set_dspsec(disp_sec);
    preset->Set_ms(1000.0 / sample_Hz);
    auto r = std::make_unique<TmmRecImg>(channels->Get_multi_wave(), &record_notify, preset, 0, svc);
    auto opened = r->OpenRec();
    if (!opened) {
        // An empty message means a view refused the waves, which shows nothing.
        if (opened.error().empty())
            return false;
        return fail(opened.error());
    }
    rec = std::move(r);
    recording = true;
    return true;
}

void TmmRecord::StopRecording()
{
    if (rec && recording)
        rec->StopRec();
}

void TmmRecord::Ended()
{
    // The recording object goes on to trim and close after this returns:
    // keep it alive until then, and free it on a later turn.
    recording = false;
    // Once moved, rec is empty, so StopRecording no longer reaches this recorder.
    if (rec)
        ending.push_back(std::move(rec));
    if (svc.poster) {
        std::weak_ptr<TmmRecord*> token = alive;
        svc.poster->post([token] {
            if (auto p = token.lock())
                (*p)->Purge();
        });
    }
    if (OnRecordDone)
        OnRecordDone();
}

void TmmRecord::Purge()
{
    ending.erase(std::remove_if(ending.begin(), ending.end(), [](const auto& r) { return r->Ended(); }), ending.end());
}

} // namespace lirra::sig
