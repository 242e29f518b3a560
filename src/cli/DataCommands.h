#pragma once
// lirra-cli commands for whole sites and the database: export (word lists to
// .xlsx), old-sites and convert (sites of an older database), vacuum.

#include <QString>
#include <QStringList>

#include <optional>

namespace lirra::cli {

// args[0] is the command; `home` the program folder. nullopt when not ours.
std::optional<int> dispatchDataCommand(const QString& home, const QStringList& args);

QString dataCommandsHelp();

} // namespace lirra::cli
