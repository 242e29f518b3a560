#pragma once
// lirra-cli commands of the application core: init, sites, normalize-ipa,
// syllables, recording-path.

#include "store/ShippedDatabase.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lirra::cli {

// Reference rows for a new shipped database; set by main() once the reference
// data library is linked, so that this file does not depend on it.
void setShippedDataProvider(std::function<store::ShippedReferenceData()> provider);

// args[0] is the command; `home` is the program folder ("/"-terminated).
// Answers the exit code, or nullopt when the command is not one of these.
std::optional<int> dispatchCoreCommand(const QString& home, const QStringList& args);

QString coreCommandsHelp();

} // namespace lirra::cli
