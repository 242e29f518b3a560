#pragma once
// The three panes under an entry's recording in the list windows (segmentation,
// verification, search): waveform (one channel), spectrogram and pitch trace
// in a vertical splitter, the last two following the waveform's cursors. The
// splitter and the plots are children of `parent`; Qt owns them.

class QSplitter;
class QWidget;

namespace lirra::sig {

class TWavePlot;
class TTFPlot;
class TF0Plot;

struct EntryPlots {
    QSplitter* panes = nullptr;   // object name "PlotPanes"
    TWavePlot* wave = nullptr;    // "WavePlot1"
    TTFPlot* tf = nullptr;        // "TFPlot1"
    TF0Plot* f0 = nullptr;        // "F0Plot1"
};

// dBFloor: the spectrogram's floor in dB (the windows differ).
EntryPlots makeEntryPlots(QWidget* parent, int dBFloor);

} // namespace lirra::sig
