#include "cli/CliArgs.h"

#include <QStringDecoder>

#include <cmath>

namespace lirra::cli {

QStringList argumentsAsGiven(int argc, char* const* argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i) {
        // A fresh decoder per argument, so each argument's own leading byte order mark sits at the
        // decoder's start and is kept.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        out << utf8.decode(QByteArrayView(argv[i]));
    }
    return out;
}

bool parseNumber(const QString& s, double& value)
{
    bool ok = false;
    value = s.toDouble(&ok);   // QString::toDouble uses the C locale
    // Rejects a parsed infinity or NaN, so such an option value counts as no number.
    return ok && std::isfinite(value);
}

bool optionNumber(const QStringList& args, int& i, double& value)
{
    // On success, i is left on the value just read, so the caller's loop moves past it.
    return i + 1 < args.size() && parseNumber(args[++i], value);
}

} // namespace lirra::cli
