// lirra-cli: the command-line companion of Lirra.
//
//   lirra-cli [--home DIR] COMMAND [ARGS...]
//   lirra-cli --version
//
// DIR is the program folder holding dialect_New.db, user.ini and data/
// (default: the folder of this executable).

#include "base/core/ProgramFolder.h"
#include "cli/AnalysisCommands.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/CoreCommands.h"
#include "cli/DataCommands.h"
#include "cli/DocumentCommands.h"
#include "cli/CorrectionCommands.h"
#include "cli/InterchangeCommands.h"
#include "cli/ToneCommands.h"
#include "cli/FormantCommands.h"
#include "cli/PhonologyCommands.h"
#include "cli/PlotCommands.h"
#include "cli/QueryCommands.h"
#include "cli/RecordingCommands.h"
#include "cli/RefdataCommands.h"
#include "cli/ShippedData.h"
#include "cli/SignalCommands.h"
#include "cli/SitesCommands.h"
#include "cli/SurveyTableCommands.h"
#include "cli/VerificationCommands.h"
#include "common/Version.h"

#include <QCoreApplication>

#ifdef LIRRA_CRASH_POINTS
#include "cli/tests/CrashPointsFromEnv.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <unistd.h>

using namespace lirra;

namespace {

// Builds the whole usage text by joining each command group's help in a fixed order; the literal
// at the end lists the signal, formant and readout commands, whose groups are not asked for help
// here.
QString helpText()
{
    return QStringLiteral("usage: lirra-cli [--home DIR] COMMAND [ARGS...]\n"
                          "       lirra-cli --version\n\ncommands:\n")
        + cli::coreCommandsHelp() + cli::sitesCommandsHelp() + cli::phonologyCommandsHelp() + cli::refdataCommandsHelp() + cli::plotCommandsHelp() + cli::recordingCommandsHelp()
        + cli::dataCommandsHelp()
        + cli::queryCommandsHelp()
        + cli::verificationCommandsHelp()
        + cli::correctionCommandsHelp()
        + cli::interchangeCommandsHelp()
        + cli::documentCommandsHelp()
        + cli::surveyTableCommandsHelp()
        + cli::toneCommandsHelp()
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

namespace {

// An allocation that cannot be made ends the command with a message, on any
// thread (the analyses run workers), instead of an abort: nothing is half
// written, since every file is saved through a temporary file.
[[noreturn]] void outOfMemory()
{
    // The message is a static array written straight to descriptor 2, so reporting the failure
    // needs no further allocation; sizeof text - 1 leaves out the terminating NUL, and the (void)!
    // discards the result of write.
    static const char text[] = "Not enough memory to finish the command\n";
    (void)!::write(2, text, sizeof text - 1);
    // _Exit ends the process at once with the error code and runs no destructors or atexit
    // handlers, so nothing more runs after the failed allocation.
    std::_Exit(cli::kExitError);
}

// Declared ahead so that main, which only sets up the memory handling, can come before it.
int run(int argc, char** argv);

} // namespace

int main(int argc, char** argv)
{
    // With this handler installed, a failing operator new calls outOfMemory instead of throwing
    // std::bad_alloc.
    std::set_new_handler(outOfMemory);
    // Only std::length_error is caught here; any other exception propagates out of main.
    try {
        return run(argc, argv);
    } catch (const std::length_error&) {
        outOfMemory();   // a size no container can hold, from a hostile header
    }
}

namespace {

int run(int argc, char** argv)
{
    // `tones --plot` draws text, which needs a GUI application's font database (offscreen).
    const std::unique_ptr<QCoreApplication> application = cli::makeApplication(argc, argv);
#ifdef LIRRA_CRASH_POINTS
    cli::installCrashPointsFromEnvironment();   // the crash-test build only
#endif
    // mid(1) drops the program name, so args starts with the options and the command.
    QStringList args = cli::argumentsAsGiven(argc, argv).mid(1);
    QString homeError;
    // The --home option, as --home DIR or --home=DIR (the tests use both), is taken out of args so
    // that args.first() below is the command; a problem such as a missing folder comes back in
    // homeError and is a usage error, which exits 2.
    const QString homeOption = app::takeHomeOption(args, &homeError);
    if (!homeError.isEmpty())
        return cli::usageError(homeError);
    // A list that is empty once --home is removed is also a usage error.
    if (args.isEmpty())
        return cli::usageError(QStringLiteral("no command given"));
    // --version and --help are answered before the program folder is resolved, so they work with
    // no folder or database present.
    if (args.first() == QLatin1String("--version")) {
        std::printf("lirra-cli %s\n", kVersion);
        return cli::kExitOk;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("help")) {
        std::fputs(helpText().toUtf8().constData(), stdout);
        return cli::kExitOk;
    }
    // An empty homeOption leaves the choice to resolveProgramFolder, which per the usage note at
    // the top falls back to this executable's folder.
    const QString home = app::resolveProgramFolder(homeOption);

    // The shipped-data provider is set once, before any dispatcher runs, so whichever command
    // claims args finds it in place.
    cli::setShippedDataProvider(cli::shippedReferenceData);
    // Each dispatcher returns nullopt for a command it does not own, so the first one that
    // recognises args.first() decides the exit code; if two groups used the same name, the earlier
    // one in this chain would win.
    if (auto rc = cli::dispatchCoreCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchSitesCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchPhonologyCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchRecordingCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchDataCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchQueryCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchVerificationCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchCorrectionCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchInterchangeCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchDocumentCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchSurveyTableCommand(home, args))
        return *rc;
    if (auto rc = cli::dispatchToneCommand(home, args))
        return *rc;
    // The remaining dispatchers are given only the arguments, not the program folder.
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
    // No group claimed the command, so it is reported by name as a usage error.
    return cli::usageError(QStringLiteral("unknown command: %1").arg(args.first()));
}

} // namespace
