#pragma once
// lirra-cli commands of the speech analyses:
//   f0 FILE.wav [-o FILE.f0]
//       computes the F0 track of channel 1 and writes the pitch file (to
//       standard output without -o);
//   readout FILE.wav [--kind endpoints|stats|RMS_dB] [--from-ms A] [--to-ms B] [--f0]
//       prints the readout of a selection of channel 1 (default: "stats" over
//       the whole file) as a plot shows it, tab-separated; with --f0 of the
//       file's F0 track, in hertz ("endpoints" and "stats" only).
// Errors print their message on stderr and give exit code 1, usage errors 2.
// No window system: the picture of a spectrogram is drawn by
// SpectrogramCommand (with the plot commands).

#include <QStringList>

#include <optional>

// args[0] is the command name. Answers the exit code, or nullopt when the
// command is not one of these.
std::optional<int> dispatchAnalysisCommand(const QStringList& args);
