#pragma once
// Survey sites as a whole: create a site, read and update its speaker data,
// delete it, rename it. Every change to the database runs in one transaction,
// so a failure leaves the sites as they were; folder moves come after the
// database has committed, journalled with it (store::RenameJournal), and any
// that fail are reported by name and made on the next start.

#include "base/core/AppCore.h"
#include "common/Result.h"
#include "sites/SpeakerData.h"

#include <QStringList>

namespace lirra::sites {

namespace site_text {
inline const QString kSpeakerBlank = QStringLiteral("发音人名称不能为空！");
inline const QString kJobBlank = QStringLiteral("发音人职业不能为空！");
inline const QString kEducationBlank = QStringLiteral("发音人文化程度不能为空！");
inline const QString kLanguagesBlank = QStringLiteral("发音人使用语言不能为空！");
inline const QString kTelBlank = QStringLiteral("发音人联系方式不能为空！");
inline const QString kTelDigits = QStringLiteral("发音人联系电话只能由数字组成！");
inline const QString kLocationIncomplete = QStringLiteral("请完整选择您的语言点位置！");
inline const QString kFolderFailed = QStringLiteral("数据目录建立不成功！");
inline const QString kDeleteCurrent = QStringLiteral(" 不能删除当前正在处理的语言点！ ");
inline const QString kRenameBlank =
    QStringLiteral("要修改的语言点名称不能为空！如不重命名该语言点请点击“取消”退出。");
inline QString deleteQuestion(const QString& site)
{
    return QStringLiteral("警告：确定要删除语言点“%1”？删除后数据将无法恢复！！！").arg(site);
}
inline QString deleted(const QString& site)
{
    return QStringLiteral(" 已删除该语言点：“ ") + site + QStringLiteral(" ”！");
}
// The done message when the site's data folder (its recordings) is left on disk.
inline QString deletedKeepingFolder(const QString& site, const QString& folder)
{
    return deleted(site) + QStringLiteral("\n该语言点的录音文件夹仍保留在：\n") + folder;
}
inline QString renamed(const QString& from, const QString& to)
{
    return QStringLiteral(" 已重命名语言点“ ") + from + QStringLiteral(" ” 为 “ ") + to + QStringLiteral(" ” ！ ");
}
} // namespace site_text

// The checks of the speaker form, in the order the user meets them: the
// blank fields, then the location. `checkName` is false when the name is not
// being edited (speaker data of an existing site).
Result<void> checkSpeakerForm(const SpeakerData& d, bool checkName);

// Creates a site: checks the form, normalises and validates the name, makes its
// data folder, registers it and creates its word table (one transaction), and
// makes it the current site. Answers the name as stored.
Result<QString> createSite(app::AppCore& core, SpeakerData data);

Result<SpeakerData> readSpeakerData(store::TDataModuleAllUse& data, const QString& site);
// Writes the speaker and location fields of a site's registry row; the name never changes here.
Result<void> updateSpeakerData(app::AppCore& core, const QString& site, const SpeakerData& data);

// Deletes a site other than the current one: its registry row, word table and
// syllable table. Its data folder with the recordings stays on disk: answers
// that folder (native separators), or "" when the site has none.
Result<QString> deleteSite(app::AppCore& core, const QString& site);

// Renames a site's tables, registry row and folders (the site folder and its
// recording buckets). A name, folder or bucket already taken is refused before
// anything changes. The database commits first, together with a journal of
// the folder moves; the folders move after, and a move that a crash (or a busy
// folder) prevents is finished by the next start or the next rename, which
// first finish any rename left unfinished. Answers the new name as stored
// (after "-" → "_").
Result<QString> renameSite(app::AppCore& core, const QString& oldName, const QString& newName);

} // namespace lirra::sites
