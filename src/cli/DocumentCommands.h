#pragma once
// lirra-cli commands that write a site's documents: describe (the
// phonological description as .docx).

#include <QString>
#include <QStringList>

#include <optional>

namespace lirra::cli {

// args[0] is the command; `home` the program folder. nullopt when not ours.
std::optional<int> dispatchDocumentCommand(const QString& home, const QStringList& args);

QString documentCommandsHelp();

} // namespace lirra::cli
