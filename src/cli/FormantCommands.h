#pragma once
// lirra-cli commands of the formant analysis (channel 1 of a WAV file):
//   formants FILE.wav [-o OUT.fbw] [--ncoef N] [--fbw IN.fbw] [--smooth|--track]
//            [--from-ms A] [--to-ms B] [--table]
//       computes the formant data (or opens IN.fbw), smooths or tracks it
//       between A and B ms (default: all) and writes the fbw file (standard
//       output without -o); --table prints time, F1-F3 and their bandwidths
//       in Hz, tab-separated, instead;
//   formants FILE.wav [--fbw IN.fbw] [--ncoef N] --at-ms T
//       the frame at T ms as one JSON line (kHz);
//   readout FILE.wav --kind formants|formant-stats [--from-ms A] [--to-ms B] [--fbw IN.fbw]
//       the formant readout at the two cursors A and B, or the mean and SD of
//       F1-F3 (Hz) over the voiced frames between them.
// The order N (of the analysis at its reduced rate, see sig::FormantStep) is
// 12 unless given (2..256). Errors: exit 1 with "Unable to
// open "/"Unable to write " + name; usage errors exit 2.

#include <QStringList>

#include <optional>

namespace lirra::cli {

// args[0] is the command name; nullopt when the command is not "formants".
std::optional<int> dispatchFormantCommand(const QStringList& args);
// The readout kinds "formants" and "formant-stats"; nullopt for other kinds.
std::optional<int> runFormantReadout(const QStringList& args);

} // namespace lirra::cli
