#pragma once
// Reading lirra-cli's arguments and the values of its options: arguments are
// taken as given (UTF-8, a leading U+FEFF kept), numbers are read in the C
// locale whatever the system's, and only finite ones count.

#include <QString>
#include <QStringList>

namespace lirra::cli {

// argv[0..argc) as text, nothing dropped: Qt's own decoding drops a leading
// byte order mark, which would make a command act on another name than the
// one given (a file or a site whose name starts with U+FEFF). A name that may
// not hold it is refused where names are checked.
QStringList argumentsAsGiven(int argc, char* const* argv);

// A finite number in s; false when s is none.
bool parseNumber(const QString& s, double& value);
// The number after option args[i]; i moves past it. False when there is none.
bool optionNumber(const QStringList& args, int& i, double& value);

} // namespace lirra::cli
