/*
 * Checks a stored Praat path and builds its start arguments; neither function starts a process.
 */
#include "base/core/PraatProgram.h"

#include <QFileInfo>

namespace lirra::app {

bool isAcceptablePraat(const QString& path)
{
    const QFileInfo fi(path);
    // The name test looks only at the file name, not at the folder path.
    return fi.isFile() && fi.isExecutable() && fi.fileName().contains(QStringLiteral("praat"), Qt::CaseInsensitive);
}

QStringList praatArguments(const QString& wavPath, const QString& textGridPath)
{
    QStringList args{QStringLiteral("--open"), wavPath};
    if (!textGridPath.isEmpty())
        args << textGridPath;
    return args;
}

} // namespace lirra::app
