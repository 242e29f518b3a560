#pragma once
// lirra-cli commands for survey sites: new-site, import, rename, delete,
// add-entry, entries.

#include <QString>
#include <QStringList>

#include <optional>

namespace lirra::cli {

// args[0] is the command; `home` the program folder. nullopt when not ours.
std::optional<int> dispatchSitesCommand(const QString& home, const QStringList& args);

QString sitesCommandsHelp();

} // namespace lirra::cli
