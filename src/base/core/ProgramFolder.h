#pragma once
// Where the database, user.ini and the data folder live: the executable's
// folder, or the folder given with --home.

#include <QString>
#include <QStringList>

namespace lirra::app {

// With a trailing "/". `homeOption` empty means the executable's folder.
QString resolveProgramFolder(const QString& homeOption);

// Takes "--home DIR" or "--home=DIR" out of the arguments; returns DIR or an
// empty string. *error is set when --home has no value.
QString takeHomeOption(QStringList& args, QString* error = nullptr);

// The database file in the folder, matched without regard to case; empty when absent.
QString findDatabaseFile(const QString& programFolder);

} // namespace lirra::app
