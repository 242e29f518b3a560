/*
 * Tests a name before an analysis file action and returns the first problem found as a message, or
 * an empty string when there is none.
 */
#include "signal/widgets/AnalysisFileCheck.h"

#include <QDir>
#include <QFileInfo>

namespace lirra::sig {

QString analysisFileProblem(const QString& name, bool write)
{
    const QFileInfo fi(name);
    const QString folder = fi.absolutePath();
    if (!QDir(folder).exists())
        return QStringLiteral("Path ") + folder + QStringLiteral(" does not exist");
    if (write) {
        // A file that does not exist yet passes here, and then only the folder's writability
        // decides.
        if (fi.exists() && !fi.isWritable())
            return QStringLiteral("File ") + name + QStringLiteral(" is read-only");
        if (!QFileInfo(folder).isWritable())
            return QStringLiteral("Path ") + folder + QStringLiteral(" is read-only");
    }
    return {};
}

} // namespace lirra::sig
