/*
 * Provides the desktop services behind Shell: opening a URL, showing a file in the file manager,
 * and starting a program detached so that the caller does not wait for it.
 */
#include "base/ui/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace lirra::app {

bool DesktopShell::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopShell::showInFileManager(const QString& path)
{
    // The freedesktop file-manager interface selects the item; gdbus ships with
    // GLib on every desktop that has such a file manager.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    // QProcess::execute blocks until gdbus ends and returns its exit code, or a negative value
    // when gdbus cannot start or crashes. The trailing empty string fills ShowItems' second
    // argument.
    const int rc = QProcess::execute(QStringLiteral("gdbus"),
                                     {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("--object-path"),
                                      QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("--method"),
                                      QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                                      QStringLiteral("['%1']").arg(uri), QString()});
    if (rc == 0)
        return true;
    // The fallback opens the containing folder without selecting the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool DesktopShell::startDetached(const QString& program, const QStringList& arguments)
{
    // Program and arguments are passed as a list, with no shell string to split.
    return QProcess::startDetached(program, arguments);
}

} // namespace lirra::app
