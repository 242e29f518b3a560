/*
 * Implements the dialog service with Qt's standard message boxes and file pickers, each method
 * fixing its own title. WarnIfBlank works through any Dialogs, so tests can script its box.
 */
#include "base/ui/Dialogs.h"

#include "base/comm/Unit_Comm.h"

#include <QFileDialog>
#include <QMessageBox>

namespace lirra::app {

void QtDialogs::information(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("提示"), text);
}

void QtDialogs::warning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("警告"), text);
}

bool QtDialogs::question(QWidget* parent, const QString& text)
{
    // OK is the default button here, so Enter accepts the question.
    return QMessageBox::question(parent, QStringLiteral("询问"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok)
        == QMessageBox::Ok;
}

bool QtDialogs::confirm(QWidget* parent, const QString& text)
{
    // Cancel is the default button, so pressing Enter does not replace or delete anything.
    return QMessageBox::warning(parent, QStringLiteral("警告"), text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void QtDialogs::error(QWidget* parent, const QString& text)
{
    // Critical boxes carry the program name rather than one of the three titles.
    QMessageBox::critical(parent, QStringLiteral("Lirra"), text);
}

QString QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& caption)
{
    return QFileDialog::getExistingDirectory(parent, caption);
}

bool WarnIfBlank(Dialogs& dialogs, QWidget* parent, const QString& text, const QString& message)
{
    // False tells the caller the text is usable and it may go on; blankness is decided by
    // comm::IsBlankText.
    if (!comm::IsBlankText(text))
        return false;
    dialogs.information(parent, message);
    return true;
}

} // namespace lirra::app
