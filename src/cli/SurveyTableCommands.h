#pragma once
// lirra-cli survey-table: the filled-in survey table document of sites.

#include <QString>
#include <QStringList>

#include <optional>

namespace lirra::cli {

// args[0] is the command; `home` the program folder. nullopt when not ours.
std::optional<int> dispatchSurveyTableCommand(const QString& home, const QStringList& args);

QString surveyTableCommandsHelp();

} // namespace lirra::cli
