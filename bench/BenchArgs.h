#pragma once
// The benchmarks' option values: "--name VALUE" pairs on the command line,
// with the default when the option is missing.

#include <QStringList>

namespace lirra::bench {

inline int argValue(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

inline double argDouble(const QStringList& args, const QString& name, double fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toDouble() : fallback;
}

} // namespace lirra::bench
