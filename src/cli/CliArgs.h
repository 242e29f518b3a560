#pragma once
// Reading the values of lirra-cli's options: numbers are read in the C
// locale whatever the system's, and only finite ones count.

#include <QString>
#include <QStringList>

namespace lirra::cli {

// A finite number in s; false when s is none.
bool parseNumber(const QString& s, double& value);
// The number after option args[i]; i moves past it. False when there is none.
bool optionNumber(const QStringList& args, int& i, double& value);

} // namespace lirra::cli
