#include "cli/AnalysisCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/FormantCommands.h"

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/F0WholeTrack.h"
#include "signal/analysis/PitchFile.h"
#include "signal/core/MultiCh.h"
#include "signal/core/WaveReadout.h"
#include "signal/views/F0View.h"
#include "signal/views/FileSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace lirra::cli {

namespace {

int failure(const std::string& message)
{
    return error(QString::fromStdString(message));
}

constexpr const char* kF0Usage = "f0 FILE.wav [-o FILE.f0]";

int runF0(const QStringList& args)
{
    QString in, out;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
        else if (in.isEmpty() && !args[i].startsWith('-')) in = args[i];
        else return usage(kF0Usage);
    }
    if (in.isEmpty()) return usage(kF0Usage);
    const auto w = sig::ReadFileSamples(in.toStdString());
    if (!w) return failure(w.error());
    double track_ms = 0;
    const auto track = sig::ComputeF0Track(w->Source(), track_ms);
    if (out.isEmpty()) {
        const std::string text = sig::FormatPitchFile(track.data(), int(track.size()), track_ms);
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failure("Unable to write standard output");
        return 0;
    }
    const auto r = sig::SaveF0(out.toStdString(), track.data(), int(track.size()), track_ms);
    return r.ok() ? 0 : failure(r.error());
}

constexpr const char* kReadoutUsage =
    "readout FILE.wav [--kind endpoints|stats|RMS_dB] [--from-ms A] [--to-ms B] [--f0]";

// The readout a wave window shows for a selection of channel 1 (with --f0, of
// the file's pitch trace, in hertz).
int runReadout(const QStringList& args)
{
    if (auto rc = runFormantReadout(args)) return *rc;
    QString in, kind = QStringLiteral("stats");
    double from = 0, to = -1;
    bool f0 = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "--kind" && i + 1 < args.size()) kind = args[++i];
        else if (a == "--from-ms") { if (!optionNumber(args, i, from)) return usage(kReadoutUsage); }
        else if (a == "--to-ms") { if (!optionNumber(args, i, to)) return usage(kReadoutUsage); }
        else if (a == "--f0") f0 = true;
        else if (in.isEmpty() && !a.startsWith('-')) in = a;
        else return usage(kReadoutUsage);
    }
    sig::Ref<sig::IWaveReadout> r = sig::MakeWaveReadout(kind.toStdString(), 1, f0);
    if (in.isEmpty() || !r || from < 0 || (to >= 0 && to <= from)) return usage(kReadoutUsage);

    sig::TMultiCh ch;
    if (!ch.OpenWaveFile(in.toStdString()))
        return failure("Unable to open " + in.toStdString());
    sig::Ref<sig::IWaveImgR> wave;
    if (!ch.Get_wave(1) || !ch.Get_wave(1)->GetWaveImgI(wave) || !wave)
        return failure("Unable to open " + in.toStdString());
    while (wave->UpdateSamp(1 << 20)) {
    }
    const double ms = wave->Get_sample_ms();
    const int last = wave->Get_nsamp() - 1;
    if (last < 1 || ms <= 0) return failure(in.toStdString() + " holds no samples");
    const int icur = std::clamp(int(from / ms), 0, last);
    const int fcur = to < 0 ? last : std::clamp(int(to / ms), 0, last);

    sig::Ref<sig::IWaveImgR> measured = wave;
    if (f0) {
        std::vector<std::int16_t> codes(size_t(wave->Get_nsamp()));
        wave->GetSmallintLst(codes.data(), 1, 0, int(codes.size()));
        sig::SampleSource src;
        src.codes = codes.data();
        src.nsamp = int(codes.size());
        src.complete = true;
        src.sample_ms = ms;
        src.range = wave->Get_range();
        src.res = wave->Get_res();
        double track_ms = 0;
        const auto track = sig::ComputeF0Track(src, track_ms);
        auto img = sig::makeRef<sig::TWaveImg>();
        sig::FormatF0Image(img.get(), int(track.size()), track_ms);
        img->SetSmallintLst(track.data(), 1, 0, int(track.size()));
        img->Set_nsamp(int(track.size()));
        measured = img;
    }
    std::string text = sig::MeasureSelection(*r, measured.get(), icur, fcur, ms);
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failure("Unable to write standard output");
    return 0;
}

} // namespace

} // namespace lirra::cli

std::optional<int> dispatchAnalysisCommand(const QStringList& args)
{
    if (args.isEmpty()) return std::nullopt;
    if (args[0] == "f0") return lirra::cli::runF0(args);
    if (args[0] == "readout") return lirra::cli::runReadout(args);
    return std::nullopt;
}
