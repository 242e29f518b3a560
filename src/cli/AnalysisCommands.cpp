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
#include "signal/views/FileF0Track.h"
#include "signal/views/FileSamples.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>

#include <sys/mman.h>
#include <unistd.h>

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
    auto f0 = sig::ComputeFileF0Track(in.toStdString());
    if (!f0) return failure(f0.error());
    const std::vector<std::int16_t>& track = f0->track;
    const double track_ms = f0->track_ms;
    // An empty track would write nothing, and an old file of that name would pass for the result.
    if (track.empty() || !(track_ms > 0))
        return failure(in.toStdString() + " is too short for an F0 track");
    if (out.isEmpty()) {
        const std::string text = sig::FormatPitchFile(track.data(), int(track.size()), track_ms);
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failure("Unable to write standard output");
        return 0;
    }
    const auto r = sig::SaveF0(out.toStdString(), track.data(), int(track.size()), track_ms);
    return r.ok() ? 0 : failure(r.error());
}

// Copies a track into an image a block at a time and gives the copied pages of
// the track back to the system as it goes, so that the two are never held whole
// at once (an hour's track is 159 MB). The track is left empty.
void moveIntoImage(std::vector<std::int16_t>& track, sig::IWaveImgRW* img)
{
    constexpr int kBlock = 1 << 20;
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<std::uintptr_t>(track.data());
    const int n = int(track.size());
    for (int i = 0; i < n; i += kBlock) {
        const int count = std::min(kBlock, n - i);
        img->SetSmallintLst(track.data() + i, 1, i, count);
        img->Set_nsamp(i + count);
        // Whole pages of what was copied so far: their contents are not read again.
        const std::uintptr_t from = (base + page - 1) / page * page;
        const std::uintptr_t to = (base + std::uintptr_t(i + count) * sizeof(std::int16_t)) / page * page;
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
    track = {};
}

int printReadout(std::string text)
{
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return failure("Unable to write standard output");
    return 0;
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

    if (f0) {
        // Only the track is measured: the file is streamed through the tracker,
        // never held whole (an hour at 44.1 kHz is 318 MB of codes).
        auto f = sig::ComputeFileF0Track(in.toStdString());
        if (!f) return failure(f.error());
        const double ms = f->format.sample_ms;
        const int last = int(std::min<long long>(f->format.frames, INT_MAX)) - 1;
        if (last < 1 || ms <= 0) return failure(in.toStdString() + " holds no samples");
        const int icur = std::clamp(int(from / ms), 0, last);
        const int fcur = to < 0 ? last : std::clamp(int(to / ms), 0, last);
        auto img = sig::makeRef<sig::TWaveImg>();
        sig::FormatF0Image(img.get(), int(f->track.size()), f->track_ms);
        moveIntoImage(f->track, img.get());
        return printReadout(sig::MeasureSelection(*r, img.get(), icur, fcur, ms));
    }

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
    return printReadout(sig::MeasureSelection(*r, wave.get(), icur, fcur, ms));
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
