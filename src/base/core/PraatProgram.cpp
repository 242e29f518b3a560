#include "base/core/PraatProgram.h"

#include <QFileInfo>

namespace lirra::app {

bool isAcceptablePraat(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable() && fi.fileName().contains(QStringLiteral("praat"), Qt::CaseInsensitive);
}

QStringList praatArguments(const QString& wavPath)
{
    return {QStringLiteral("--open"), wavPath};
}

} // namespace lirra::app
