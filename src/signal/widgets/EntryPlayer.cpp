/*
 * Plays an entry's recording through the waveform pane of an EntryPlots set. A player built by
 * default has no pane, so each of its calls returns at once without error.
 */
#include "signal/widgets/EntryPlayer.h"

#include "signal/widgets/EntryPlots.h"
#include "signal/widgets/WavePlot.h"

namespace lirra::sig {

EntryPlayer::EntryPlayer(const EntryPlots& plots, int stopWaitMs) : wave_(plots.wave), waitMs_(stopWaitMs) {}

void EntryPlayer::attach(const std::function<PlayServices()>& source)
{
    // An empty source leaves the player unattached, so a later call can still attach.
    if (attached_ || !source || !wave_)
        return;
    wave_->SetAudio(source());
    attached_ = true;
}

void EntryPlayer::stop()
{
    if (wave_)
        wave_->PlayStopAndWait(waitMs_);
}

Result<void> EntryPlayer::load(const QString& path)
{
    if (!wave_)
        return {};
    stop();
    // The pane is emptied first, so a path that fails to open leaves no earlier recording loaded.
    wave_->SetFileName(QString());
    if (!path.isEmpty() && !wave_->SetFileName(path))
        return fail(wave_->LastError().toStdString());
    return {};
}

Result<void> EntryPlayer::play()
{
    if (!wave_)
        return {};
    stop();
    if (wave_->FileName().isEmpty())
        return {};
    wave_->SetNChan(1);
    if (auto r = wave_->PlayWave(false); !r)
        return fail(r.error());
    return {};
}

} // namespace lirra::sig
