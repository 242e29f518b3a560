/*
 * Works out the program folder from the command line and finds the database file in it.
 */
#include "base/core/ProgramFolder.h"

#include "store/Unit_DataModelAllUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lirra::app {

QString resolveProgramFolder(const QString& homeOption)
{
    // A relative --home folder is made absolute against the current working folder. cleanPath then
    // drops any trailing "/", so exactly one is added back; a root "/" stays as it is.
    QString dir = homeOption.isEmpty() ? QCoreApplication::applicationDirPath()
                                       : QFileInfo(homeOption).absoluteFilePath();
    dir = QDir::cleanPath(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString takeHomeOption(QStringList& args, QString* error)
{
    // Only the first --home is taken. A bare --home at the end is removed and sets *error.
    // "--home=" with nothing after it returns empty without an error, which means the executable's
    // folder.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--home")) {
            if (i + 1 >= args.size()) {
                if (error)
                    *error = QStringLiteral("--home needs a folder");
                args.removeAt(i);
                return {};
            }
            const QString dir = args.at(i + 1);
            args.remove(i, 2);
            return dir;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            const QString dir = a.mid(7);
            args.removeAt(i);
            return dir;
        }
    }
    return {};
}

QString findDatabaseFile(const QString& programFolder)
{
    const QDir dir(programFolder);
    const QString exact = dir.filePath(store::kDatabaseFileName);
    // The exact name is tried first, so the case-insensitive scan is used only when that name is
    // absent.
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(store::kDatabaseFileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    return {};
}

} // namespace lirra::app
