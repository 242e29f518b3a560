#include "SignalCommands.h"

#include "signal/core/MultiCh.h"
#include "signal/core/WFileIn.h"
#include "signal/core/WFileOut.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace lirra::cli {

namespace {

std::string localPath(const QString& p)
{
    return QFile::encodeName(p).toStdString();
}

void printJson(QTextStream& out, const QJsonObject& o)
{
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
}

int wavInfo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) {
        err << "usage: lirra-cli wav-info FILE\n";
        return 2;
    }
    sig::WavReader reader;
    auto f = reader.Open(localPath(args[1]), 1);
    if (!f) {
        err << QString::fromStdString(f.error()) << '\n';
        return 1;
    }
    QJsonObject o;
    o["rate"] = static_cast<double>(f->rate);
    o["channels"] = f->channels;
    o["bits"] = f->bits;
    o["frames"] = static_cast<double>(f->frames);
    o["seconds"] = static_cast<double>(f->frames) / f->rate;
    printJson(out, o);
    return 0;
}

// A time in milliseconds from an option value; false when it is not a number >= 0.
bool parseMs(const QString& s, double& ms)
{
    bool ok = false;
    ms = s.toDouble(&ok);   // QString::toDouble uses the C locale
    return ok && std::isfinite(ms) && ms >= 0.0;
}

int wavCut(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const char* usage = "usage: lirra-cli wav-cut IN OUT --from-ms A --to-ms B\n";
    QStringList pos;
    double from = -1, to = -1;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--from-ms" || args[i] == "--to-ms") {
            double v;
            if (i + 1 >= args.size() || !parseMs(args[i + 1], v)) {
                err << usage;
                return 2;
            }
            (args[i] == "--from-ms" ? from : to) = v;
            ++i;
        } else {
            pos << args[i];
        }
    }
    if (pos.size() != 2 || from < 0 || to < 0 || to <= from) {
        err << usage;
        return 2;
    }
    const std::string in = localPath(pos[0]);
    const std::string outName = localPath(pos[1]);

    sig::TMultiCh channels;
    if (auto r = channels.OpenWaveFile(in); !r) {
        err << QString::fromStdString(r.error()) << '\n';
        return 1;
    }
    sig::Ref<sig::IWaveObj> w = channels.GetWaveObj(1);
    sig::Ref<sig::IWaveImgR> img;
    w->GetWaveImgI(img);
    const double ms = img->Get_sample_ms();
    const int msamp = img->Get_msamp();
    const double i0 = std::nearbyint(from / ms);
    const double i1 = std::min(std::nearbyint(to / ms), static_cast<double>(msamp));
    if (!(i0 < i1)) {
        err << QString::fromStdString(sig::unableToWrite(outName)) << '\n';
        return 1;
    }
    // A screen one sample wider than the wave on both sides keeps both cursors
    // off its edges, so the save takes exactly the selection.
    w->SetScreen(-1, msamp, static_cast<int>(i0), static_cast<int>(i1) - 1);
    auto saved = sig::SaveWave(channels.Get_multi_wave(), outName);
    if (!saved) {
        err << QString::fromStdString(saved.error()) << '\n';
        return 1;
    }
    sig::WavReader check;
    auto f = check.Open(outName, 1);
    QJsonObject o;
    o["file"] = pos[1];
    o["frames"] = f ? static_cast<double>(f->frames) : 0.0;
    o["seconds"] = f ? static_cast<double>(f->frames) / f->rate : 0.0;
    printJson(out, o);
    return 0;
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
