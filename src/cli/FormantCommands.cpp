/*
 * Runs the formants and readout commands on a WAV file. readOptions parses the shared flags into
 * Options. prepare then reads the samples and either computes a TFFBList or opens one from --fbw;
 * the samples and the list live side by side in the caller. The list is computed step by step
 * through UpdateSamp, and each mode drives it only as far as it needs: --at-ms until its frame
 * exists, the table, smoothing and fbw output to the end, and the formants readout until its text
 * is ready. All output goes through writeStdout.
 */
#include "cli/FormantCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"

#include "signal/analysis/FFBList.h"
#include "signal/views/FileSamples.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace lirra::cli {

namespace {

constexpr const char* kFormantsUsage =
    "formants FILE.wav [-o OUT.fbw] [--ncoef N] [--fbw IN.fbw] [--smooth|--track] [--from-ms A] [--to-ms B] "
    "[--table] | formants FILE.wav [--fbw IN.fbw] --at-ms T";
constexpr const char* kReadoutUsage =
    "readout FILE.wav --kind formants|formant-stats [--from-ms A] [--to-ms B] [--fbw IN.fbw] [--ncoef N]";

int failure(const std::string& message) { return error(QString::fromStdString(message)); }

// Writes raw bytes through stdio. A failed flush or the error flag on stdout gives the error exit;
// otherwise the result is 0.
int writeStdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failure("Unable to write standard output");
    return 0;
}

// from defaults to 0, and to and at use -1 to mean "not given". ncoef is read as a double and
// checked to be whole in readOptions.
struct Options {
    QString in, out, fbw;
    double ncoef = 0, from = 0, to = -1, at = -1;
    bool ncoefGiven = false;   // otherwise the recording's default order
    bool smooth = false, track = false, table = false;
    QString kind;
};

// Shared option reading; false on a usage error.
bool readOptions(const QStringList& args, Options& o, bool readout)
{
    // An option not allowed for this command (chosen by readout), or -o, --fbw or --kind with no
    // value after it, falls through to the positional case. It fails there because it starts with
    // '-'. Only one positional argument, the input file, is accepted. A repeated option overwrites
    // the earlier value.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "-o" && !readout && i + 1 < args.size()) o.out = args[++i];
        else if (a == "--fbw" && i + 1 < args.size()) o.fbw = args[++i];
        else if (a == "--kind" && readout && i + 1 < args.size()) o.kind = args[++i];
        else if (a == "--ncoef") { if (!optionNumber(args, i, o.ncoef)) return false; o.ncoefGiven = true; }
        else if (a == "--from-ms") { if (!optionNumber(args, i, o.from)) return false; }
        else if (a == "--to-ms") { if (!optionNumber(args, i, o.to)) return false; }
        else if (a == "--at-ms" && !readout) { if (!optionNumber(args, i, o.at) || o.at < 0) return false; }
        else if (a == "--smooth" && !readout) o.smooth = true;
        else if (a == "--track" && !readout) o.track = true;
        else if (a == "--table" && !readout) o.table = true;
        else if (o.in.isEmpty() && !a.startsWith('-')) o.in = a;
        else return false;
    }
    if (o.in.isEmpty() || (o.smooth && o.track)) return false;
    // The order must be a whole number from 2 to 256, so 12.5 and 300 both fail.
    if (o.ncoefGiven && (o.ncoef != std::floor(o.ncoef) || o.ncoef < 2 || o.ncoef > 256)) return false;
    // A negative start, or an end before the start, fails. to = -1 means up to the last frame.
    if (o.from < 0 || (o.to >= 0 && o.to < o.from)) return false;
    return true;
}

// The list of the file (computed, or opened from --fbw); an error text on failure.
std::optional<std::string> prepare(const Options& o, sig::FileSamples& samples, sig::TFFBList& list)
{
    auto w = sig::ReadFileSamples(o.in.toStdString());
    if (!w) return w.error();
    samples = std::move(*w);
    const sig::SampleSource src = samples.Source();
    // An empty recording, or a sample period that is not positive (NaN included), is reported as
    // "Unable to open".
    if (src.nsamp < 1 || !(src.sample_ms > 0)) return "Unable to open " + o.in.toStdString();
    list.AttachWaveImg(src);
    int n = o.ncoefGiven ? int(o.ncoef) : sig::DefaultFormantOrder(src.sample_ms);
    if (!o.fbw.isEmpty()) {
        if (!list.OpenFFBList(o.fbw.toStdString(), n)) return "Unable to open " + o.fbw.toStdString();
    } else {
        list.ComputeFFBList(n);
    }
    return std::nullopt;
}

// Calls UpdateSamp in steps of 1 << 20 (1048576) until it returns false or the list stops
// computing.
void complete(sig::TFFBList& list)
{
    while (list.UpdateSamp(1 << 20)) {
        if (!list.Computing()) break;
    }
}

// Turns milliseconds into a frame index by dividing by the frame period Get_ms and truncating,
// then clamps it to 0..Get_msamp()-1. Example: with 5 ms frames and 100 frames, 12 ms gives 2 and
// 900 ms gives 99.
int sampleAt(const sig::TFFBList& list, double ms)
{
    return int(std::clamp(std::trunc(ms / list.Get_ms()), 0.0, double(std::max(list.Get_msamp() - 1, 0))));
}

// v rounded to the given unit (a power of ten below 1), as the nearest double.
double rounded(double v, double unit)
{
    // Example: unit 1e-3 gives scale 1000, so 1.23456 becomes 1.235. Rounding the scale keeps an
    // inexact 1/unit from skewing the result.
    const double scale = std::round(1.0 / unit);
    return std::round(v * scale) / scale;
}

// The bandwidth of the candidate a formant was taken from (0 when none).
double bandwidthOf(const sig::ffb_entryT* e, float f)
{
    // Finds the formant among the (frequency, bandwidth) candidate pairs by exact float equality.
    // A zero formant, or no match, gives 0.
    if (f <= 0) return 0.0;
    for (int k = 0; k < e->nffb; ++k)
        if (e->c()[2 * k] == f) return e->c()[2 * k + 1];
    return 0.0;
}

std::string shortest(double v)
{
    char buf[64];
    // Assigning 0 turns -0.0 into +0, and to_chars then gives the shortest text that reads back as
    // the same double.
    if (v == 0) v = 0;   // no "-0"
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    // snprintf uses the C locale's decimal point, so a comma is turned back into a dot.
    std::replace(s.begin(), s.end(), ',', '.');   // whatever the C library's locale
    return s;
}

int runFormants(const QStringList& args)
{
    Options o;
    if (!readOptions(args, o, false)) return usage(kFormantsUsage);
    // --at-ms cannot be combined with --smooth, --track, --table or -o.
    if (o.at >= 0 && (o.smooth || o.track || o.table || !o.out.isEmpty())) return usage(kFormantsUsage);
    sig::FileSamples samples;
    sig::TFFBList list;
    if (auto err = prepare(o, samples, list)) return failure(*err);

    if (o.at >= 0) {
        const double T = list.Get_ms();
        // Computes only until frame s exists, 16384 samples at a time. Example: 5 ms frames and T
        // = 12 ms give s = 2, so frames 0 to 2 are needed.
        const int s = int(std::trunc(o.at / T));
        while (list.Get_nsamp() <= s && list.UpdateSamp(16384)) {
            if (!list.Computing()) break;
        }
        // An index past Get_msamp() lies beyond the recording; that case, like a missing entry, is
        // reported as no frame.
        const sig::ffb_entryT* e = s < list.Get_msamp() ? list.FindEntry(s) : nullptr;
        if (!e) return failure("no formant frame at " + fixed(o.at, 3) + " ms");
        // Written by hand: the shortest text of each rounded number.
        std::string line = "{\"ms\":" + shortest(o.at) + ",\"frame_ms\":" + shortest(rounded(e->iframe * T, 1e-6))
            + ",\"length_ms\":" + shortest(rounded(e->lframe * T, 1e-6));
        // F1 to F3 and the candidate pairs are rounded to 1e-6 and the level to 1e-3; the header
        // gives these frames in kHz.
        for (int k = 0; k < 3; ++k)
            line += ",\"F" + std::to_string(k + 1) + "\":" + shortest(rounded(e->formant.f[k], 1e-6));
        line += ",\"dB\":" + shortest(rounded(e->RMS_dB, 1e-3)) + ",\"candidates\":[";
        for (int k = 0; k < e->nffb; ++k)
            line += std::string(k ? "," : "") + "[" + shortest(rounded(e->c()[2 * k], 1e-6)) + ","
                + shortest(rounded(e->c()[2 * k + 1], 1e-6)) + "]";
        line += "]}\n";
        return writeStdout(line);
    }

    complete(list);
    // --smooth averages and then tracks, while --track only tracks. Both use the range from A to
    // B, with B defaulting to the last frame.
    if (o.smooth || o.track) {
        const int isamp = sampleAt(list, o.from);
        const int fsamp = o.to < 0 ? std::max(list.Get_msamp() - 1, 0) : sampleAt(list, o.to);
        if (o.smooth) list.ApplyAverage(isamp, fsamp);
        list.ApplyTrack(isamp, fsamp);
    }
    if (o.table) {
        std::string text = "ms\tF1\tF2\tF3\tB1\tB2\tB3\n";
        const double T = list.Get_ms();
        for (const sig::ffb_entryT* e = list.FirstEntry(); e; e = list.NextEntry(e)) {
            // Frames with no length are left out of the table.
            if (e->lframe <= 0) continue;
            text += fixed(e->iframe * T, 3);
            // Values are multiplied by 1000 and rounded, so the table is in Hz.
            for (int k = 0; k < 3; ++k) text += "\t" + std::to_string(std::lround(e->formant.f[k] * 1000.0));
            for (int k = 0; k < 3; ++k) text += "\t" + std::to_string(std::lround(bandwidthOf(e, e->formant.f[k]) * 1000.0));
            text += "\n";
        }
        return writeStdout(text);
    }
    // Without -o, the fbw text goes to standard output.
    if (o.out.isEmpty()) {
        const std::string text = list.FormatFFBList();
        return writeStdout(text);
    }
    const auto r = list.SaveFFBList(o.out.toStdString());
    return r.ok() ? 0 : failure(r.error());
}

} // namespace

// When parsing fails, this claims the command only if --kind names a formant kind; otherwise it
// returns nullopt so another readout handler can take it.
std::optional<int> runFormantReadout(const QStringList& args)
{
    Options o;
    if (!readOptions(args, o, true)) {
        // Only the formant kinds are answered here.
        const int k = int(args.indexOf(QStringLiteral("--kind")));
        if (k < 0 || k + 1 >= args.size() || (args[k + 1] != "formants" && args[k + 1] != "formant-stats"))
            return std::nullopt;
        return usage(kReadoutUsage);
    }
    if (o.kind != "formants" && o.kind != "formant-stats") return std::nullopt;
    sig::FileSamples samples;
    sig::TFFBList list;
    if (auto err = prepare(o, samples, list)) return failure(*err);
    const int icur = sampleAt(list, o.from);
    const int fcur = o.to < 0 ? std::max(list.Get_msamp() - 1, 0) : sampleAt(list, o.to);
    // The statistics need the whole list, while the formants readout below computes only as far as
    // it needs.
    if (o.kind == "formant-stats") {
        complete(list);
        return writeStdout(sig::FormantStatsText(list.FormantStats(icur, fcur)) + "\n");
    }
    list.ReadoutInit(0, 0, icur, fcur, 1.0);
    std::string text;
    // ReadoutUpdate returns true once the text is ready, and each false answer leads to 16384 more
    // samples. When computation ends, one last try is made, and a readout that still fails is
    // reported against the input file.
    while (!list.ReadoutUpdate(text)) {
        if (!list.UpdateSamp(16384)) {
            if (!list.ReadoutUpdate(text)) return failure("Unable to open " + o.in.toStdString());
            break;
        }
    }
    return writeStdout(text + "\n");
}

std::optional<int> dispatchFormantCommand(const QStringList& args)
{
    // Returns nullopt for an empty list or any command other than "formants".
    if (args.isEmpty() || args[0] != "formants") return std::nullopt;
    return runFormants(args);
}

} // namespace lirra::cli
