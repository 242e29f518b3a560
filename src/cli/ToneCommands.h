#pragma once
// lirra-cli's tone values:
//   tones SITE [--plot OUT.png]   the measured tone values of the site (sig::AnalyseTones over
//                                 phonology::ToneValues), as one line of JSON; --plot draws the chart
// A site without segmented, recorded syllables exits 1 with the message; a usage error exits 2.

#include <QString>
#include <QStringList>

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace lirra::cli {

QString toneCommandsHelp();

// The program's application object: a GUI application on the offscreen
// platform when the command line asks for `tones --plot` (the chart's text
// needs a font database), else a plain core application.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv);

// args[0] is the command name; nullopt when the command is not this one.
std::optional<int> dispatchToneCommand(const QString& home, const QStringList& args);

} // namespace lirra::cli
