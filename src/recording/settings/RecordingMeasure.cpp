/*
 * Reads channel 1 of a WAV file once through an Accumulator that tracks the peak, the longest run
 * of near-full-scale samples and the sums of each frame, then turns these into dBFS figures in
 * measureRecording. The frame sums are kept until the last sample is read because each frame's
 * energy is taken with the whole file's mean removed. judgeRecording maps the measures to Problem
 * flags against a site's noise floor, and checkRecording chains the existence test, the
 * measurement and the judgement into one verdict. describeProblems and problemNames render a flag
 * set in kAllProblems order, the worst first.
 */
#include "recording/settings/RecordingMeasure.h"

#include "signal/core/WFileIn.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace lirra::recording {

namespace {

// Full scale of a 16-bit sample; peaks are taken relative to it and energies relative to its
// square.
constexpr double kFullScale = 32768.0;

// A peak of 16384 gives 20·log10(0.5) ≈ -6.02 dBFS, and a peak of 32768 (from a -32768 sample)
// gives 0. Zero maps to the silence level so log10 never sees 0.
double peakDbfs(int peak)
{
    return peak > 0 ? 20.0 * std::log10(peak / kFullScale) : level::kDigitalSilenceDbfs;
}

// A mean square against full scale squared: 10·log10 of a power ratio equals 20·log10 of the RMS
// ratio, so a mean square of 32768²/100 gives -20 dBFS. The clamp keeps tiny non-zero energies
// from reading below -120, so every frame reads at least the silence level.
double energyDbfs(double meanSquare)
{
    const double db = meanSquare > 0.0 ? 10.0 * std::log10(meanSquare / (kFullScale * kFullScale))
                                       : level::kDigitalSilenceDbfs;
    return std::max(db, level::kDigitalSilenceDbfs);
}

// The value at fraction p of the sorted values (nearest rank below).
double percentile(std::vector<double> v, double p)
{
    // An empty list has no rank; the silence level keeps the result finite.
    if (v.empty())
        return level::kDigitalSilenceDbfs;
    // k rounds down: with 11 frames, p = 0.10 gives k = 1 and p = 0.90 gives k = 9.
    const auto k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
    // nth_element puts the k-th smallest value at v[k] without sorting the rest; because v is a
    // copy, the caller's energies keep their time order, which the tail measure needs.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

// Per frame the sum and the sum of squares, so the file's mean can be taken
// out of each frame once the whole file is read.
struct FrameSums {
    qint64 n = 0;
    qint64 sum = 0;
    // Each square reaches at most 2^30, so a frame's total needs 64 bits.
    qint64 squares = 0;
};

// One pass over the samples: peak, clipping runs and the frames' sums.
struct Accumulator {
    // frameLen must be at least 1, which measureRecording ensures. The reserve uses the frame
    // count from the header, plus one for a partial frame.
    Accumulator(int frameLen, int64_t expected) : frameLen(frameLen)
    {
        frames.reserve(static_cast<size_t>(expected / frameLen + 1));
    }

    // Splits each block at frame edges: every pass takes at most what the current frame still
    // needs, so a frame can span several blocks. Example: with frameLen 882, 300 samples already
    // in cur and n = 1000, the first pass takes 582 and closes the frame, and the second puts 418
    // into a fresh one.
    void add(const int16_t* p, int n)
    {
        total += n;
        while (n > 0) {
            const int take = static_cast<int>(std::min<qint64>(n, frameLen - cur.n));
            qint64 sum = 0, squares = 0;
            int most = 0;
            // Branch-free so the compiler can vectorise the common case.
            for (int j = 0; j < take; ++j) {
                const int s = p[j];
                sum += s;
                // s·s is at most 32768² = 2^30, which still fits in an int.
                squares += s * s;
                most = std::max(most, s < 0 ? -s : s);
            }
            cur.sum += sum;
            cur.squares += squares;
            cur.n += take;
            peak = std::max(peak, most);
            // The run scan runs only when this chunk reaches the clip level. Otherwise no sample
            // of the chunk clips, so any run in progress ends.
            if (most >= level::kClipSample) {
                for (int j = 0; j < take; ++j) {
                    // run carries over between chunks and blocks, so a clip that spans a frame or
                    // buffer edge still counts as one run.
                    run = std::abs(int(p[j])) >= level::kClipSample ? run + 1 : 0;
                    longestRun = std::max(longestRun, run);
                }
            } else {
                run = 0;
            }
            // A filled frame is stored and cur restarts. A partial cur stays for the next call, or
            // for measureRecording to read after the last block.
            if (cur.n == frameLen) {
                frames.push_back(cur);
                cur = {};
            }
            p += take;
            n -= take;
        }
    }

    const int frameLen;
    std::vector<FrameSums> frames;
    FrameSums cur;
    qint64 total = 0;
    // peak is the largest |sample| seen; run is the current count of clipping samples in a row;
    // longestRun is the largest run seen.
    int peak = 0, run = 0, longestRun = 0;
};

// Fixed-point text: -9.84 with one decimal reads "-9.8".
QString figure(double v, int decimals = 1)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

// Index of the first flag of the set in kAllProblems, which is ordered worst first. An empty set
// gets the array's size, 8, so it ranks after every problem.
int severity(Problems set)
{
    for (size_t i = 0; i < std::size(kAllProblems); ++i)
        if (has(set, kAllProblems[i]))
            return static_cast<int>(i);
    return static_cast<int>(std::size(kAllProblems));
}

QString problemName(Problem p)
{
    switch (p) {
    case Problem::Missing: return QStringLiteral("missing");
    case Problem::Unreadable: return QStringLiteral("unreadable");
    case Problem::Silent: return QStringLiteral("silent");
    case Problem::Clipped: return QStringLiteral("clipped");
    case Problem::CutOff: return QStringLiteral("cut-off");
    case Problem::TooQuiet: return QStringLiteral("too-quiet");
    case Problem::LowSnr: return QStringLiteral("low-snr");
    case Problem::DcOffset: return QStringLiteral("dc-offset");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

QStringList problemNames(Problems set)
{
    QStringList out;
    // Names follow kAllProblems order, whatever order the flags were set in.
    for (Problem p : kAllProblems)
        if (has(set, p))
            out << problemName(p);
    return out;
}

Result<RecordingMeasures> measureRecording(const QString& path)
{
    sig::WavReader in;
    in.SetRawSamples(true);
    auto format = in.Open(QFile::encodeName(path).toStdString(), 1);
    if (!format)
        return fail(sig::describe(in.problem()));

    RecordingMeasures m;
    m.sampleRate = static_cast<int>(format->rate);
    // Frame length in samples: 44100 × 20 / 1000 = 882 at 44100 Hz, and 160 at 8000 Hz. max(1, …)
    // keeps the length positive at a zero or very low rate.
    Accumulator acc(std::max(1, static_cast<int>(std::lround(m.sampleRate * level::kFrameMs / 1000.0))),
                    format->frames);
    std::vector<int16_t> buf(16384);
    // Reads blocks of up to 16384 frames until ReadFrames returns zero or less.
    for (int got; (got = in.ReadFrames(buf.data(), static_cast<int>(buf.size()))) > 0;)
        acc.add(buf.data(), got);
    std::vector<FrameSums>& frames = acc.frames;
    const qint64 total = acc.total;
    qint64 allSum = acc.cur.sum;   // the samples after the last whole frame
    for (const FrameSums& f : frames)
        allSum += f.sum;
    m.longestClipRun = acc.longestRun;
    const int peak = acc.peak;
    // A last frame shorter than a whole one counts only when there is no whole frame.
    if (frames.empty() && acc.cur.n > 0)
        frames.push_back(acc.cur);

    m.samples = total;
    // 88200 samples at 44100 Hz give 2000 ms; a zero rate gives 0 instead of dividing by zero.
    m.ms = m.sampleRate > 0 ? total * 1000.0 / m.sampleRate : 0.0;
    m.peakDbfs = peakDbfs(peak);
    // No frame at all means no samples at all. This return also keeps the division below from
    // seeing a zero total; judgeRecording finds such a take silent through samples == 0.
    if (frames.empty())
        return m;
    // The mean covers every sample, including those of a trailing partial frame.
    const double mean = double(allSum) / double(total);
    m.dcOffset = mean / kFullScale;

    std::vector<double> energies;
    energies.reserve(frames.size());
    for (const FrameSums& f : frames) {
        // sum (s - mean)^2 = sum s^2 - 2 mean sum s + n mean^2
        const double dev = double(f.squares) - 2.0 * mean * double(f.sum) + double(f.n) * mean * mean;
        // Rounding can push dev slightly below zero when a frame is nearly constant, so it is
        // clamped first. A frame equal to the mean reads -120 dBFS.
        energies.push_back(energyDbfs(std::max(0.0, dev) / double(f.n)));
    }
    m.loudestFrameDbfs = *std::max_element(energies.begin(), energies.end());
    m.pauseDbfs = percentile(energies, level::kPausePercentile);
    m.speechDbfs = percentile(energies, level::kSpeechPercentile);
    // 100 / 20 = 5 frames. ceil counts a tail that is not a whole number of frames as one more
    // frame.
    const auto tailFrames = static_cast<size_t>(std::ceil(level::kTailMs / level::kFrameMs));
    // A take shorter than the tail uses all of its frames. A trailing partial frame is never among
    // them once there is a whole frame.
    const size_t tailFrom = energies.size() > tailFrames ? energies.size() - tailFrames : 0;
    m.tailDbfs = *std::max_element(energies.begin() + static_cast<std::ptrdiff_t>(tailFrom), energies.end());
    return m;
}

Problems judgeRecording(const RecordingMeasures& m, const CheckParams& params)
{
    Problems out = 0;
    auto flag = [&](Problem p) { out |= static_cast<unsigned>(p); };
    // DC offset is tested before the silence test, so a silent take can still carry dc-offset.
    if (std::abs(m.dcOffset) > level::kDcOffsetLimit)
        flag(Problem::DcOffset);
    // Silent ends the judgement: clipping, level, SNR and cut-off are not tested. With the default
    // floor of -70, a loudest frame at or below -50 dBFS is silent.
    if (m.samples == 0 || m.loudestFrameDbfs <= params.noiseFloorDbfs + level::kSilenceMarginDb) {
        flag(Problem::Silent);
        return out;
    }
    if (m.longestClipRun >= level::kClipRunSamples)
        flag(Problem::Clipped);
    if (m.peakDbfs < level::kTooQuietPeakDbfs)
        flag(Problem::TooQuiet);
    if (m.snrDb() < level::kMinSnrDb)
        flag(Problem::LowSnr);
    // Speech must stand out both from the site's floor and from the take's own
    // pauses, so a noisy take's noise running to the end is not taken for speech.
    const double speechFrom = std::max(params.noiseFloorDbfs + level::kSilenceMarginDb,
                                       m.pauseDbfs + level::kSpeechAbovePauseDb);
    // Example: with floor -70 and pauses at -60, speechFrom = max(-50, -50) = -50; with pauses at
    // -30 it rises to -20, so a tail of steady -30 noise does not count as cut off.
    if (m.tailDbfs >= speechFrom)
        flag(Problem::CutOff);
    return out;
}

RecordingVerdict checkRecording(const QString& path, const CheckParams& params)
{
    RecordingVerdict v;
    // Existence is decided before any read, so a missing file and an unreadable one both keep
    // default measures.
    if (!QFileInfo::exists(path)) {
        v.problems = static_cast<unsigned>(Problem::Missing);
        return v;
    }
    auto m = measureRecording(path);
    if (!m) {
        v.problems = static_cast<unsigned>(Problem::Unreadable);
        // The reader's description is carried so describeProblems can show it.
        v.error = QString::fromStdString(m.error());
        return v;
    }
    v.measures = *m;
    v.problems = judgeRecording(*m, params);
    return v;
}

QString describeProblems(const RecordingVerdict& v)
{
    const RecordingMeasures& m = v.measures;
    QStringList out;
    // Reasons follow kAllProblems, so they are listed worst first. Each reason takes its figure
    // from v.measures, which are the default values unless the file was measured.
    for (Problem p : kAllProblems) {
        if (!has(v.problems, p))
            continue;
        switch (p) {
        case Problem::Missing: out << QStringLiteral("录音文件不存在"); break;
        case Problem::Unreadable: out << QStringLiteral("录音文件无法读取（%1）").arg(v.error); break;
        case Problem::Silent:
            out << QStringLiteral("无声（最响帧 %1 dBFS）").arg(figure(m.loudestFrameDbfs));
            break;
        case Problem::Clipped:
            out << QStringLiteral("削波（连续 %1 个满幅样本）").arg(m.longestClipRun);
            break;
        case Problem::CutOff:
            // The cut-off reason shows the constant tail length next to the measured tail level.
            out << QStringLiteral("语音被截断（最后 %1 ms 为 %2 dBFS）").arg(level::kTailMs).arg(figure(m.tailDbfs));
            break;
        case Problem::TooQuiet: out << QStringLiteral("音量过低（峰值 %1 dBFS）").arg(figure(m.peakDbfs)); break;
        case Problem::LowSnr: out << QStringLiteral("信噪比过低（%1 dB）").arg(figure(m.snrDb())); break;
        case Problem::DcOffset:
            // dcOffset is a fraction, shown as a percentage: 0.03 prints as 3.0.
            out << QStringLiteral("直流偏移（%1 %）").arg(figure(m.dcOffset * 100.0));
            break;
        }
    }
    return out.join(QStringLiteral("；"));
}

} // namespace lirra::recording
