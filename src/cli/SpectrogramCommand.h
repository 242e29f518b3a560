#pragma once
// The lirra-cli command that draws a spectrogram into a picture:
//   spectrogram FILE.wav -o OUT.png [--from-ms A] [--to-ms B] [--width W]
//       [--height H] [--bw HZ] [--floor DB] [--range 32|48|64] [--no-preem]
//       renders the wideband spectrogram of channel 1 as an 8-bit indexed PNG
//       with the plot's grey palette (0 Hz at the bottom); defaults: the whole
//       file, 1280 x 256 pixels (at most 16384 x 2048), bandwidth 300 Hz, a
//       64 dB range above a floor of -88 dB (the survey windows' settings),
//       pre-emphasis on.
// Reached through dispatchPlotCommand(): like plot, it needs Qt Gui (QImage).
// Errors print their message on stderr and give exit code 1, usage errors 2.

#include <QStringList>

namespace lirra::cli {

// args[0] is "spectrogram"; answers the exit code.
int runSpectrogramCommand(const QStringList& args);

} // namespace lirra::cli
