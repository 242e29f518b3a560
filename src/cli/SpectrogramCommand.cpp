/*
 * Parses the spectrogram command's options, reads the WAV file's samples and maps the chosen time
 * span onto one sample instant per pixel column. Those instants and the plot settings go into a
 * TFAnalysis sized to the picture, which is run over the samples. Its pixel values are then copied
 * row by row into an 8-bit indexed image with a fixed colour table and saved as PNG. Option
 * parsing must finish before the file is read, and the span is checked only after reading, because
 * the default end is the file's length.
 */
#include "cli/SpectrogramCommand.h"

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/PngFile.h"

#include "signal/analysis/TFAnalysis.h"
#include "signal/views/FileSamples.h"

#include <QImage>

#include <cmath>
#include <vector>

namespace lirra::cli {

namespace {

// Printed by usage() for any malformed or out-of-range option, and also for a time span that turns
// out empty once the file's length is known.
constexpr const char* kSpecUsage =
    "spectrogram FILE.wav -o OUT.png [--from-ms A] [--to-ms B] [--width W] [--height H] "
    "[--bw HZ] [--floor DB] [--range 32|48|64] [--no-preem]";

// Wraps error() for the std::string messages that the sample reader returns.
int failure(const std::string& message)
{
    return error(QString::fromStdString(message));
}

} // namespace

int runSpectrogramCommand(const QStringList& args)
{
    QString in, out;
    // to = -1 means no --to-ms was given; it is replaced by the file's end once the samples are
    // read.
    double from = 0, to = -1, width = 1280, height = 256, bw = 300, floor = -88, range = 64;
    bool preem = true, haveFloor = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // A trailing -o with no value falls through to the last branch and becomes a usage error;
        // so does a second positional argument, because in is already set.
        if (a == "-o" && i + 1 < args.size()) out = args[++i];
        else if (a == "--from-ms") { if (!optionNumber(args, i, from)) return usage(kSpecUsage); }
        else if (a == "--to-ms") { if (!optionNumber(args, i, to)) return usage(kSpecUsage); }
        else if (a == "--width") { if (!optionNumber(args, i, width)) return usage(kSpecUsage); }
        else if (a == "--height") { if (!optionNumber(args, i, height)) return usage(kSpecUsage); }
        else if (a == "--bw") { if (!optionNumber(args, i, bw)) return usage(kSpecUsage); }
        else if (a == "--floor") { if (!optionNumber(args, i, floor)) return usage(kSpecUsage); haveFloor = true; }
        else if (a == "--range") { if (!optionNumber(args, i, range)) return usage(kSpecUsage); }
        else if (a == "--no-preem") preem = false;
        else if (in.isEmpty() && !a.startsWith('-')) in = a;
        else return usage(kSpecUsage);
    }
    if (in.isEmpty() || out.isEmpty() || width < 1 || width > 16384 || height < 1 || height > 2048 || bw <= 0
        || (range != 32 && range != 48 && range != 64))
        return usage(kSpecUsage);
    const auto w = sig::ReadFileSamples(in.toStdString());
    if (!w) return failure(w.error());
    const sig::SampleSource src = w->Source();
    if (src.nsamp < 1) return failure(in.toStdString() + " holds no samples");
    const double total_ms = src.nsamp * src.sample_ms;
    if (to < 0) to = total_ms;
    // For example, --from-ms 500 on a 400 ms file leaves to at 400, and to <= from gives a usage
    // error.
    if (from < 0 || to <= from) return usage(kSpecUsage);
    const int W = int(width), H = int(height);
    const long long i0 = (long long)std::floor(from / src.sample_ms);
    const long long i1 = (long long)std::floor(to / src.sample_ms);
    // Sample steps per pixel column, usually fractional. For example, 0 to 1000 ms at 0.05 ms per
    // sample gives i0 = 0 and i1 = 20000. With W = 1280, spc is 15.625, so column 1 starts at
    // sample 15 and column 2 at sample 31.
    const double spc = double(i1 - i0) / W;
    std::vector<long long> instants(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) instants[size_t(x)] = i0 + (long long)std::floor(x * spc);

    // Settings in the plot's order, then the window's floor.
    sig::TFAnalysis tf(W, H);
    tf.Set_BW(float(bw));
    tf.Set_dB_range(float(range));
    tf.Set_preem(preem);
    tf.Set_dB_floor(float(haveFloor ? floor : -88.0));
    tf.SetImage(src.sample_ms);
    // instants is moved into the analysis here and is not touched again.
    tf.SetScreen(W, H, std::move(instants), spc);
    tf.RunToIdle(src);

    QImage img(W, H, QImage::Format_Indexed8);
    QList<QRgb> palette(256, qRgb(0, 0, 0));
    // Grey ramp: index 64 is black, and each step up adds 2, so index 191 is 254. Indices below 64
    // and above 194 stay black.
    for (int i = 64; i <= 191; ++i) palette[i] = qRgb(2 * i - 128, 2 * i - 128, 2 * i - 128);
    palette[192] = qRgb(255, 255, 0);
    palette[193] = qRgb(0, 255, 0);
    palette[194] = qRgb(255, 0, 0);
    img.setColorTable(palette);
    for (int y = 0; y < H; ++y) {
        uchar* line = img.scanLine(y);
        const int row = H - 1 - y;   // 0 Hz at the bottom
        for (int x = 0; x < W; ++x) line[x] = tf.pixel(row, x);
    }
    return savePng(img, out);
}

} // namespace lirra::cli
