// lirra-cli: the command-line companion of Lirra.
//
//   lirra-cli [--home DIR] COMMAND [ARGS...]
//   lirra-cli --version
//
// DIR is the program folder holding dialect_New.db, user.ini and data/
// (default: the folder of this executable).

#include "base/core/ProgramFolder.h"
#include "cli/AnalysisCommands.h"
#include "cli/CliOutput.h"
#include "cli/CoreCommands.h"
#include "cli/FormantCommands.h"
#include "cli/PhonologyCommands.h"
#include "cli/PlotCommands.h"
#include "cli/RecordingCommands.h"
#include "cli/RefdataCommands.h"
#include "cli/ShippedData.h"
#include "cli/SignalCommands.h"
#include "cli/SitesCommands.h"
#include "common/Version.h"

#include <QCoreApplication>

#include <cstdio>

using namespace lirra;

namespace {

QString helpText()
{
    return QStringLiteral("usage: lirra-cli [--home DIR] COMMAND [ARGS...]\n"
                          "       lirra-cli --version\n\ncommands:\n")
        + cli::coreCommandsHelp() + cli::sitesCommandsHelp() + cli::phonologyCommandsHelp() + cli::refdataCommandsHelp() + cli::plotCommandsHelp() + cli::recordingCommandsHelp()
        + QStringLiteral("  wav-info FILE                       rate, channels, bits, frames and seconds of a WAV file (JSON)\n"
                         "  wav-cut IN OUT --from-ms A --to-ms B\n"
                         "                                      save the part between A and B ms as 16-bit PCM\n"
                         "  f0 FILE.wav [-o FILE.f0]            the F0 track as a pitch file (ms, tab, Hz; 0 = unvoiced)\n"
                         "  spectrogram FILE.wav -o OUT.png [--from-ms A --to-ms B --width W --height H]\n"
                         "  readout FILE.wav [--kind endpoints|stats|RMS_dB] [--from-ms A] [--to-ms B] [--f0]\n"
                         "                                      the readout of a selection of channel 1 (of its F0\n"
                         "                                      track with --f0), as the plots show it\n"
                         "  formants FILE.wav [-o OUT.fbw] [--ncoef N] [--fbw IN.fbw] [--smooth|--track]\n"
                         "           [--from-ms A] [--to-ms B] [--table]\n"
                         "                                      formant data of channel 1 as an fbw file (or a table)\n"
                         "  formants FILE.wav [--fbw IN.fbw] --at-ms T\n"
                         "                                      the formant frame at T ms (JSON, kHz)\n"
                         "  readout FILE.wav --kind formants|formant-stats [--from-ms A] [--to-ms B] [--fbw IN.fbw]\n"
                         "                                      F1-F3 at both cursors, or their mean and SD between\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString homeError;
    const QString homeOption = app::takeHomeOption(args, &homeError);
    if (!homeError.isEmpty())
        return cli::usageError(homeError);
    if (args.isEmpty())
        return cli::usageError(QStringLiteral("no command given"));
    if (args.first() == QLatin1String("--version")) {
        std::printf("lirra-cli %s\n", kVersion);
        return cli::kExitOk;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return cli::kExitOk;
    }
    const QString home = app::resolveProgramFolder(homeOption);

    cli::setShippedDataProvider(cli::shippedReferenceData);
    if (auto rc = cli::dispatchCoreCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchSitesCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchPhonologyCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchRecordingCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchRefdataCommand(args))
        return *rc;
    if (auto rc = dispatchSignalCommand(args))
        return *rc;
    if (auto rc = cli::dispatchPlotCommand(args))
        return *rc;
    if (auto rc = cli::dispatchFormantCommand(args))
        return *rc;
    if (auto rc = dispatchAnalysisCommand(args))
        return *rc;
    return cli::usageError(QStringLiteral("unknown command: %1").arg(args.first()));
}
