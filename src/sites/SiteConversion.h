#pragma once
// Brings the sites of another survey database (an earlier release's Access
// file, a colleague's database) into this one: each chosen site gets a
// register row, a data folder, a word table and every entry of its old word
// table, and a workbook of the old table is left in the program folder as a
// record of what was read.
//
// A conversion changes everything or nothing: every name is checked before the
// first write (not yet registered, a valid site name, its old word table
// present with the columns the entries need), all sites go in within one
// transaction, and any failure rolls it back, removing the folders and
// workbooks it made; the current site stays current. After the commit the
// last converted site becomes current.
//
// Entries are read as the word-list import reads a list: a blank gloss takes
// the item and a row still without gloss is skipped; texts are trimmed,
// transcriptions normalised, single characters get their representative
// number; the Middle Chinese columns stay empty.

#include "base/core/AppCore.h"
#include "common/Result.h"
#include "sites/OldDatabase.h"
#include "sites/WordListExport.h"

#include <QList>
#include <QStringList>

namespace lirra::sites {

namespace convert_text {
inline const QString kNothingToConvert = QStringLiteral("右侧没有要转换的语言点，请从左侧选择！");
inline const QString kNoRegistry = QStringLiteral("该数据库中没有语言点表，不能转换。");
inline const QString kConverted = QStringLiteral("转换成功！");
inline const QString kLeadingToneMark =
    QStringLiteral("语言点不能以数字开头，请更换名称后再导出该语言点点！");
// Asked when a database of this release is chosen; for an Access file only
// its second sentence is asked.
inline const QString kAskSqlite = QStringLiteral(
    " 該版本不需要轉換，直接拷貝至原來的Lirra文件夾下就可以直接使用。您是否要把该数据库内语料导入到现有数据库？");
inline const QString kAskAccess = QStringLiteral("您是否要把该数据库内语料导入到现有数据库？");
inline QString exists(const QString& site)
{
    return QStringLiteral("语言点") + site + QStringLiteral("已存在，请重命名 或删除该已有语言点！");
}
inline QString missingColumn(const QString& site, const QString& column)
{
    return QStringLiteral("语言点“") + site + QStringLiteral("”的旧词表缺少字段 ") + column + QStringLiteral("，不能转换。");
}
inline QString missingTable(const QString& site)
{
    return QStringLiteral("语言点“") + site + QStringLiteral("”的旧词表不存在，不能转换。");
}
// A site "X" and a site "syX" cannot both exist: "syX" is the name of X's syllable table.
inline QString syllableTableClash(const QString& site, const QString& twin)
{
    return QStringLiteral("语言点“") + twin + QStringLiteral("”与语言点“") + site
        + QStringLiteral("”的音节表同名，不能一起转换，请重命名后再转换。");
}
inline QString folderFailed(const QString& site)
{
    return QStringLiteral("语言点") + site + QStringLiteral("数据目录建立不成功！");
}
inline QString converting(const QString& site)
{
    return QStringLiteral("正在转换语言点“") + site + QStringLiteral("”，请稍候... ...");
}
} // namespace convert_text

// The sites of an old database as its register lists them.
struct OldSiteList {
    bool shortNames = false;   // the first release's register columns (yyd, fyr, csrq…)
    QStringList sites;         // in register order
    QStringList movable;       // those that ">>" moves: not starting with a tone-mark character
};

// A name that starts with a tone-mark character (digits among them) cannot be
// converted under that name.
bool startsWithToneMark(const QString& name);

Result<OldSiteList> listOldSites(const OldDatabase& old);

struct ConvertedSite {
    QString site;
    int imported = 0;
    int skipped = 0;   // rows without gloss and item
};

Result<QList<ConvertedSite>> convertSites(app::AppCore& core, const OldDatabase& old, const QStringList& names,
                                          const ProgressFn& progress = {});

} // namespace lirra::sites
