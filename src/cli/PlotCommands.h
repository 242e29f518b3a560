#pragma once
// lirra-cli commands that draw signals into pictures.
//
//   plot FILE.wav -o OUT.png [--width W] [--height H] [--from-ms A] [--to-ms B] [--yexp N]
//
// Renders the waveform plot of every channel of FILE (one pane per channel,
// under them a time axis) as a PNG of W x H pixels (default 1200 x 360),
// showing A..B ms of the file (default all of it). The envelope is the plot
// window's own: the same column table and per-column minima and maxima the
// widget computes, drawn by its vector rendering (dark grey on white, grid
// and zero line) for printing. N is the vertical scale exponent (3..14, as
// the plot's "Scale up"/"Scale down"); by default the smallest that keeps
// the loudest sample of the shown range inside the pane.
//
// The command line runs under a QCoreApplication, with no display and no
// font database: the picture is drawn with QPainter into a QImage, and its
// labels (digits and a few letters) with a small stroke font of our own.
//
// A recording of more than hold_limit samples per channel (by default
// kPlotHoldSamples) is never held: the waveform's
// columns are folded from blocks read in turn, the spectrogram's columns
// from windows read around their instants, and the F0 track is computed in
// one streamed pass into the pane's image (held once, at one code per track
// period). The picture is the same as when the recording is held. The
// formant overlay reads the whole recording and is refused above the limit.
//
//   spectrogram FILE.wav -o OUT.png ...   (see SpectrogramCommand.h)

#include <QStringList>

#include <optional>

namespace lirra::cli {

// 2^24 samples, 6.3 minutes at 44.1 kHz. A held recording costs more than its
// codes: the F0 pane's lanes read a float copy of it, so that at twice this
// plot --f0 --spectrogram would peak above 300 MB; streamed, an hour takes 182 MB.
inline constexpr long long kPlotHoldSamples = 1LL << 24;

// args[0] is the command; nullopt when the command is not one of these.
std::optional<int> dispatchPlotCommand(const QStringList& args);
// plot (args[0] "plot") with the hold limit given; a negative limit holds every file.
int runPlot(const QStringList& args, long long hold_limit);
QString plotCommandsHelp();

} // namespace lirra::cli
