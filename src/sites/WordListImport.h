#pragma once
// Imports a word list into the current site: every entry of the site is
// replaced (its transcriptions too; recordings on disk are never touched).
// Transcriptions are normalised, single characters get their number in the
// representative-character list and their Middle Chinese position.
//
// The whole replacement is one transaction: a list that fails part-way leaves
// the site exactly as it was. Ids are checked before anything is deleted.

#include "base/core/AppCore.h"
#include "common/Result.h"
#include "sites/SourceTable.h"

#include <functional>

namespace lirra::sites {

namespace import_text {
inline const QString kNoItemColumn = QStringLiteral(
    "“Notes”（或“字项”、“词项”）和“Phrase”（或“义项”）字段（即义项和词项）都不存在，请在Excel词表中添加！");
inline const QString kImported = QStringLiteral(" 词表导入成功！ ");
inline const QString kMoreTips = QStringLiteral(
    "   您可以在xls词表中事先加入中古音，也可以缺省（此时将由系统在导入时自动加入，但可能会有部分错误）.\r\r"
    "   自行加入中古音的字段标示为：\r"
    "   MidIni为声，MidYun为韵，MidDiao为调，MidDeng为等，MidHu为呼，MidShe为摄，MidPH为中古拟音");
inline QString replaceQuestion(const QString& site)
{
    return QStringLiteral("该语言点 已有语料时，如果执行此导入，将覆盖 “") + site
        + QStringLiteral("” 的原有语料！（该点记音等都会被覆盖！但录音绝不会被覆盖。）是否确认继续导入？");
}
} // namespace import_text

// Middle Chinese values of one character in word-table order: MidIni,
// MidKaiHe, MidYun, MidShe, MidDiao, MidDeng; empty when it has no row.
using MiddleChineseLookup = std::function<QStringList(const QString& item)>;

struct ImportOptions {
    bool autoNumber = true;                 // running numbers instead of the list's ids
    MiddleChineseLookup middleChinese;      // may be empty: nothing is looked up
    std::function<void(int percent)> progress;
};

struct ImportReport {
    int imported = 0;
    int skipped = 0;   // rows without item and gloss
};

Result<ImportReport> importWordList(app::AppCore& core, const SourceTable& source, const ImportOptions& options);

// Whether the site's word table holds any entry: only then has an import
// something to replace, and only then is the user asked first.
Result<bool> siteHasEntries(store::TDataModuleAllUse& data, const QString& site);

} // namespace lirra::sites
