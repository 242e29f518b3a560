#pragma once
// Measured tone values: the F0 contour of one syllable's voiced stretch, and
// what a site's contours say about its tones.
//
// MeasureContour samples a syllable's F0 at kContourPoints equidistant points
// of normalised time over its voiced stretch, with kContourTrim of the stretch
// dropped at each end (the onset is bent by the initial consonant, the offset
// by creak and the closing glottis). Unvoiced frames inside are bridged when
// a gap is at most kMaxGapMs; a longer gap makes the syllable unusable,
// because a straight line across it would invent the very part of the contour
// that tells a dipping tone from a rising one. 50 ms is five periods of a low
// voice: longer than the tracker losing a few periods at a creaky or
// breathy stretch, shorter than a voiceless consonant (which would mean the
// stretch runs into another syllable).
//
// The tone values (AnalyseTones) are on the five-level scale of T-values,
//   T = 5 * (log f - log lo) / (log hi - log lo),  clamped to 0..5,
// with lo and hi the 5th and 95th percentiles of every usable contour point
// of the speaker (one site is one speaker): robust extremes, so that a few
// octave errors or a creaky end do not stretch the scale. T is the same in
// semitones. Level k (1..5) is the band k-1 <= T < k (5 includes T = 5).
// The plain T-value was chosen over an LZ-score (a z-score of log F0): the
// five-level scale it gives maps straight onto Chao's five levels, which is
// what the linguist writes; an LZ-score needs a further, arbitrary mapping.
//
// Units: Hz for F0, ms for time, T-units (0..5) for the scale. Std only.

#include "common/Result.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lirra::sig {

inline constexpr int kContourPoints = 10;
inline constexpr double kContourTrim = 0.05;    // of the stretch, at each end
inline constexpr double kMaxGapMs = 50.0;       // longest unvoiced gap bridged
inline constexpr double kMinStretchMs = 60.0;   // shorter stretches say nothing of a contour

using ContourPoints = std::array<double, kContourPoints>;

struct ToneContour {
    ContourPoints hz{};
    double duration_ms = 0;   // of the whole voiced stretch, before the trim
};

// F0 track codes (F0Track format) as hertz, 0 where unvoiced.
std::vector<double> TrackHz(const std::vector<std::int16_t>& track);

// The contour over from_ms..to_ms of a track sampled every step_ms from 0
// (hz[i] at i * step_ms; 0 = unvoiced). Fails with the reason the syllable is
// unusable (shown to the user).
Result<ToneContour> MeasureContour(const std::vector<double>& hz, double step_ms, double from_ms, double to_ms);

struct SpeakerRange {
    double lo_hz = 0, hi_hz = 0;
};

// The 5th and 95th percentiles of all points of the contours given.
SpeakerRange RobustRange(const std::vector<ContourPoints>& contours);

double TValue(double hz, const SpeakerRange& range);   // 0..5
int ChaoLevel(double t);                                 // 1..5

enum class ToneShape { Level, Rising, Falling, Dipping, Peaking };

struct ChaoValue {
    ToneShape shape = ToneShape::Level;
    std::string numeral;   // two digits, three for a dipping or peaking contour
};

// A turning point counts when it lies this far (T-units) beyond both ends;
// ends closer than kLevelSpan make a level tone.
inline constexpr double kTurnDepth = 0.5;
inline constexpr double kLevelSpan = 0.5;

// The Chao numeral of a contour of T-values: level when start and end lie
// within kLevelSpan (both digits the level of its mean), dipping or peaking
// when an inner point lies kTurnDepth beyond both ends and on its own level,
// else rising or falling from start to end.
ChaoValue ChaoNumeral(const ContourPoints& t);

// One token: a syllable's contour in T-values and the category it is
// transcribed with (an index into the categories of its group).
struct ToneToken {
    ContourPoints t{};
    double duration_ms = 0;
    int category = 0;
};

// The mean, spread, duration and numeral leave out the category's listed
// outliers; `tokens` counts every token transcribed with it.
struct CategoryValue {
    ContourPoints mean{}, spread{};   // T-values; spread is the standard deviation per point
    int tokens = 0;
    double duration_ms = 0;           // mean
    ChaoValue chao;
};

struct ToneOutlier {
    int token = 0;        // index into the tokens given
    int closer_to = 0;    // the category it resembles
    double distance = 0;  // to its own category (T-units, RMS over the points)
    double distance_to_other = 0;
};

struct ToneAnalysis {
    std::vector<CategoryValue> categories;
    std::vector<ToneOutlier> outliers;
    double threshold = 0;   // the distance beyond which a token is far from its category
};

// A token is far from its category when its RMS distance from the category's
// pointwise median contour (robust against the very slips looked for) passes
// median + 3 * 1.4826 * MAD of all tokens' distances from their own
// categories, and at least kMinOutlierDistance; it is listed when another
// category's median lies closer.
inline constexpr double kMinOutlierDistance = 0.6;

ToneAnalysis AnalyseTones(const std::vector<ToneToken>& tokens, int categoryCount);

} // namespace lirra::sig
