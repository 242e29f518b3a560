/*
 * Implements wav-info and wav-cut. wav-info reads a WAV file's format and prints it as JSON.
 * wav-cut loads the file as channels, selects the requested span on the first channel's wave and
 * saves it. runSignalCommand does the work against given streams, and dispatchSignalCommand,
 * outside the namespace, binds it to stdout and stderr.
 */
#include "cli/SignalCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"

#include "signal/core/MultiCh.h"
#include "signal/core/WFileIn.h"
#include "signal/core/WFileOut.h"

#include <QFile>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace lirra::cli {

namespace {

std::string localPath(const QString& p)
{
    // Converts the name to the local file-name encoding that the std::string file routines take.
    return QFile::encodeName(p).toStdString();
}

int wavInfo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2)
        return usage(err, QStringLiteral("wav-info FILE"));
    sig::WavReader reader;
    auto f = reader.Open(localPath(args[1]), 1);
    if (!f)
        return error(err, QString::fromStdString(f.error()));
    QJsonObject o;
    o["rate"] = static_cast<double>(f->rate);
    o["channels"] = f->channels;
    o["bits"] = f->bits;
    o["frames"] = static_cast<double>(f->frames);
    // seconds is frames over rate; 88200 frames at 44100 Hz gives 2.0.
    o["seconds"] = static_cast<double>(f->frames) / f->rate;
    printJson(out, o);
    return kExitOk;
}

// A time in milliseconds from an option value; false when it is not a number >= 0.
bool parseMs(const QString& s, double& ms)
{
    return parseNumber(s, ms) && ms >= 0.0;
}

int wavCut(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString synopsis = QStringLiteral("wav-cut IN OUT --from-ms A --to-ms B");
    QStringList pos;
    double from = -1, to = -1;
    // The options may come anywhere among the two positionals, and a repeated option keeps its
    // last value.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--from-ms" || args[i] == "--to-ms") {
            double v;
            if (i + 1 >= args.size() || !parseMs(args[i + 1], v))
                return usage(err, synopsis);
            (args[i] == "--from-ms" ? from : to) = v;
            ++i;
        } else {
            pos << args[i];
        }
    }
    // The -1 starting values mark an unset time, so both options are required, and B must lie
    // after A.
    if (pos.size() != 2 || from < 0 || to < 0 || to <= from)
        return usage(err, synopsis);
    const std::string in = localPath(pos[0]);
    const std::string outName = localPath(pos[1]);

    sig::TMultiCh channels;
    if (auto r = channels.OpenWaveFile(in); !r)
        return error(err, QString::fromStdString(r.error()));
    sig::Ref<sig::IWaveObj> w = channels.GetWaveObj(1);
    sig::Ref<sig::IWaveImgR> img;
    w->GetWaveImgI(img);
    const double ms = img->Get_sample_ms();
    const int msamp = img->Get_msamp();
    // Times become sample indices by rounding: 250 ms at 0.0625 ms per sample gives 4000. The end
    // is clamped to the wave's length, so a B past the end cuts to the end.
    const double i0 = std::nearbyint(from / ms);
    const double i1 = std::min(std::nearbyint(to / ms), static_cast<double>(msamp));
    // A start at or past the end of the wave leaves nothing to save and is reported as a write
    // failure of OUT.
    if (!(i0 < i1))
        return error(err, QString::fromStdString(sig::unableToWrite(outName)));
    // A screen one sample wider than the wave on both sides keeps both cursors
    // off its edges, so the save takes exactly the selection.
    w->SetScreen(-1, msamp, static_cast<int>(i0), static_cast<int>(i1) - 1);
    auto saved = sig::SaveWave(channels.Get_multi_wave(), outName);
    if (!saved)
        return error(err, QString::fromStdString(saved.error()));
    // The written file is read back to report its real length; if that fails, 0 frames and 0
    // seconds print while the exit stays 0.
    sig::WavReader check;
    auto f = check.Open(outName, 1);
    QJsonObject o;
    o["file"] = pos[1];
    o["frames"] = f ? static_cast<double>(f->frames) : 0.0;
    o["seconds"] = f ? static_cast<double>(f->frames) / f->rate : 0.0;
    printJson(out, o);
    return kExitOk;
}

} // namespace

std::optional<int> runSignalCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return std::nullopt;
    if (args[0] == "wav-info")
        return wavInfo(args, out, err);
    if (args[0] == "wav-cut")
        return wavCut(args, out, err);
    return std::nullopt;
}

} // namespace lirra::cli

std::optional<int> dispatchSignalCommand(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return lirra::cli::runSignalCommand(args, out, err);
}
