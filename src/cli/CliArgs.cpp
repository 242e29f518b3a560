#include "cli/CliArgs.h"

#include <cmath>

namespace lirra::cli {

bool parseNumber(const QString& s, double& value)
{
    bool ok = false;
    value = s.toDouble(&ok);   // QString::toDouble uses the C locale
    return ok && std::isfinite(value);
}

bool optionNumber(const QStringList& args, int& i, double& value)
{
    return i + 1 < args.size() && parseNumber(args[++i], value);
}

} // namespace lirra::cli
