#pragma once
// What the program does before its main window is shown: find and open the
// survey database, refuse a first-release one, finish the folder moves of a
// rename that a crash cut short, prepare the data folders,
// restore the current site from user.ini and apply the schema upgrades.
//
// Returns the messages to show (in order) and whether the program must end;
// the window layer shows them. Nothing here touches a widget.

#include "base/core/AppCore.h"

#include <QList>
#include <QString>

namespace lirra::app {

struct StartupMessage {
    QString title;   // "警告" or "提示"
    QString text;
};

struct StartupResult {
    bool exitProgram = false;
    QList<StartupMessage> messages;
};

namespace startup_text {
inline const QString kMissingDatabase =
    QStringLiteral("语言点数据库不存在，请确认您的文件夹下是否有 Dialect_New.db 文件！");
inline const QString kFirstReleaseDatabase = QStringLiteral(
    "您当前目录下不是旧版数据库，请把 正确的 新版的Dialect_New.Abs文件放在您的程序执行目录下！");
inline const QString kDataFolderFailed = QStringLiteral("数据目录 data建立不成功！");
inline QString siteFolderFailed(const QString& site)
{
    return QStringLiteral("语言点") + site + QStringLiteral("数据目录建立不成功！");
}
} // namespace startup_text

// The main window's creation steps, run once per program start.
StartupResult runStartup(AppCore& core);

// Run when the main window is first shown: the RecNo index of the current word
// table. Answers whether the introduction pages are to be shown (the user has
// not yet ticked that they have read them).
bool prepareFirstShow(AppCore& core, QList<StartupMessage>* messages);

// Stores that the introduction pages were read ("1" in TipInfoShow).
Result<void> markIntroductionRead(AppCore& core);

} // namespace lirra::app
