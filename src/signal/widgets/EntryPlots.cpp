/*
 * Builds the entry panes from top to bottom as waveform, spectrogram and pitch, and wires both
 * analysis plots to the waveform so they follow its file and cursors.
 */
#include "signal/widgets/EntryPlots.h"

#include "signal/widgets/F0Plot.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"

#include <QSplitter>

namespace lirra::sig {

EntryPlots makeEntryPlots(QWidget* parent, int dBFloor)
{
    EntryPlots p;
    p.panes = new QSplitter(Qt::Vertical, parent);
    p.panes->setObjectName(QStringLiteral("PlotPanes"));
    p.wave = new TWavePlot(p.panes);
    p.wave->setObjectName(QStringLiteral("WavePlot1"));
    // One channel, matching the one-channel playback that EntryPlayer::play sets.
    p.wave->SetNChan(1);
    p.tf = new TTFPlot(p.panes);
    p.tf->setObjectName(QStringLiteral("TFPlot1"));
    // Set only after the waveform exists, because the spectrogram binds to it here.
    p.tf->SetWavePlot(p.wave);
    p.tf->Set_dB_floor(dBFloor);
    p.f0 = new TF0Plot(p.panes);
    p.f0->setObjectName(QStringLiteral("F0Plot1"));
    p.f0->SetWavePlot(p.wave);
    // Each pane stays readable however the splitters are dragged.
    for (QWidget* pane : {static_cast<QWidget*>(p.wave), static_cast<QWidget*>(p.tf), static_cast<QWidget*>(p.f0)})
        pane->setMinimumHeight(60);
    return p;
}

} // namespace lirra::sig
