#pragma once
// Measuring one recording and judging it for the after-recording check.
//
// A recording is read once (channel 1 of the WAV file, as 16-bit samples;
// 8-bit files are scaled to the same range) and cut into frames of kFrameMs.
// Levels are in dBFS: a peak relative to 32768, a frame's energy as the RMS of
// its samples (the file's mean removed) relative to 32768, so a full-scale
// square wave is 0 dBFS and a full-scale sine -3 dBFS. Digital silence is
// counted as kDigitalSilenceDbfs so every figure stays finite.
//
// Pause and speech levels are low and high percentiles of the frame energies;
// their difference is the signal-to-noise ratio. Whether a take is silent is
// judged against the noise floor of the site it belongs to (see
// RecordingCheck.h for how a site's floor is found); every other problem
// needs the file alone.
//
// QtCore only, no window; measureRecording may run on any thread.

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace lirra::recording {

namespace level {
inline constexpr double kFrameMs = 20.0;              // frame length of the energy measures
inline constexpr double kPausePercentile = 0.10;      // of the frame energies: the pause level
inline constexpr double kSpeechPercentile = 0.90;     // of the frame energies: the speech level
inline constexpr double kSilenceMarginDb = 20.0;      // a frame this far above the noise floor holds sound
inline constexpr double kTooQuietPeakDbfs = -30.0;    // a peak below this is too quiet
inline constexpr double kMinSnrDb = 15.0;             // speech level minus pause level below this is noisy
inline constexpr double kSpeechAbovePauseDb = 10.0;   // a frame this far above the take's own pauses is speech
inline constexpr double kTailMs = 100.0;              // speech in the last kTailMs means the take was cut off
inline constexpr int kClipSample = 32735;             // |sample| at or above 99.9 % of full scale
inline constexpr int kClipRunSamples = 3;             // this many full-scale samples in a row are clipping
inline constexpr double kDcOffsetLimit = 0.01;        // |mean sample| above 1 % of full scale (-40 dBFS)
// The lowest noise floor a site is given. A microphone chain at speech gain
// never sits below it (16-bit quantisation alone is about -101 dBFS), and a
// take whose loudest frame stays under the floor + kSilenceMarginDb (-50 dBFS
// RMS) holds no usable speech; without it a site of clean digital pauses
// would let faint hiss pass as sound.
inline constexpr double kNoiseFloorMinDbfs = -70.0;
inline constexpr double kDigitalSilenceDbfs = -120.0; // the level given to a frame of zeros
} // namespace level

// One flag per problem, in order of severity (the worst first).
enum class Problem : unsigned {
    Missing = 1u << 0,      // marked recorded, but no candidate file exists
    Unreadable = 1u << 1,   // the file exists but is not a readable WAV file
    Silent = 1u << 2,       // no frame above the site's noise floor + kSilenceMarginDb
    Clipped = 1u << 3,      // a run of kClipRunSamples full-scale samples
    CutOff = 1u << 4,       // speech in the last kTailMs
    TooQuiet = 1u << 5,     // peak below kTooQuietPeakDbfs
    LowSnr = 1u << 6,       // speech level minus pause level below kMinSnrDb
    DcOffset = 1u << 7,     // mean sample beyond kDcOffsetLimit of full scale
};
using Problems = unsigned;   // a set of Problem flags
inline constexpr Problem kAllProblems[] = {Problem::Missing, Problem::Unreadable, Problem::Silent,
                                           Problem::Clipped, Problem::CutOff,     Problem::TooQuiet,
                                           Problem::LowSnr,  Problem::DcOffset};

inline bool has(Problems set, Problem p) { return (set & static_cast<unsigned>(p)) != 0; }
// Rank of the worst problem of a set (0 = missing); problem-free sets rank last.
int severity(Problems set);
// "missing", "unreadable", "silent", "clipped", "cut-off", "too-quiet", "low-snr", "dc-offset".
QString problemName(Problem p);
QStringList problemNames(Problems set);

struct RecordingMeasures {
    int sampleRate = 0;
    qint64 samples = 0;             // frames of the file (channel 1)
    double ms = 0.0;                // length
    double peakDbfs = level::kDigitalSilenceDbfs;   // largest |sample|
    int longestClipRun = 0;         // longest run of samples at or beyond kClipSample
    double dcOffset = 0.0;          // mean sample / 32768 (signed)
    double loudestFrameDbfs = level::kDigitalSilenceDbfs;
    double pauseDbfs = level::kDigitalSilenceDbfs;  // kPausePercentile of the frame energies
    double speechDbfs = level::kDigitalSilenceDbfs; // kSpeechPercentile of the frame energies
    double tailDbfs = level::kDigitalSilenceDbfs;   // loudest frame of the last kTailMs
    double snrDb() const { return speechDbfs - pauseDbfs; }
};

// Reads and measures a recording. The error says why the file is not readable.
Result<RecordingMeasures> measureRecording(const QString& path);

struct CheckParams {
    double noiseFloorDbfs = level::kNoiseFloorMinDbfs;   // of the site the take belongs to
};

// The problems of a readable take. A silent take is judged for nothing that
// needs speech (level, cut-off, signal-to-noise), only for its DC offset.
Problems judgeRecording(const RecordingMeasures& m, const CheckParams& params);

struct RecordingVerdict {
    Problems problems = 0;
    RecordingMeasures measures;   // meaningful unless the file is missing or unreadable
    QString error;                // why the file is unreadable
};

// Measures and judges one file; a file that does not exist is missing.
RecordingVerdict checkRecording(const QString& path, const CheckParams& params = {});

// The reasons of a verdict for a person, each with its figure
// ("削波（连续 12 个满幅样本）", "信噪比过低（9.8 dB）"), joined by "；".
QString describeProblems(const RecordingVerdict& v);

} // namespace lirra::recording
