#pragma once
// lirra-cli commands of the speech analyses:
//   f0 FILE.wav [-o FILE.f0]
//       computes the F0 track of channel 1 and writes the pitch file (to
//       standard output without -o);
//   spectrogram FILE.wav -o OUT.png [--from-ms A] [--to-ms B] [--width W]
//       [--height H] [--bw HZ] [--floor DB] [--range 32|48|64] [--no-preem]
//       renders the wideband spectrogram of channel 1 as an 8-bit indexed PNG
//       with the plot's grey palette (0 Hz at the bottom); defaults: the whole
//       file, 1280 x 256 pixels (at most 16384 x 2048), bandwidth 300 Hz, a
//       64 dB range above a floor of -88 dB (the survey windows' settings),
//       pre-emphasis on;
//   readout FILE.wav [--kind endpoints|stats|RMS_dB] [--from-ms A] [--to-ms B] [--f0]
//       prints the readout of a selection of channel 1 (default: "stats" over
//       the whole file) as a plot shows it, tab-separated; with --f0 of the
//       file's F0 track, in hertz ("endpoints" and "stats" only).
// Errors print their message on stderr and give exit code 1, usage errors 2.

#include <QStringList>

#include <optional>

// args[0] is the command name. Answers the exit code, or nullopt when the
// command is not one of these.
std::optional<int> dispatchAnalysisCommand(const QStringList& args);
