#pragma once
// The one set of rules a site name must pass before it reaches the database or
// the file system. A site's name is also its word table's name, the name of
// its syllable table after "sy", and the name of its data folder; creation,
// rename and conversion all go through validateSiteName().

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QString>

namespace lirra::sites {

namespace site_text {
inline const QString kNameBlank = QStringLiteral("语言点名称不能为空！");
inline const QString kLeadingDigit = QStringLiteral("语言点名称不能以 数字 开头，请修改命名！");
inline const QString kNameExists = QStringLiteral("该语言点名称已存在，请命名其他名称！");
} // namespace site_text

// A new site's name as the window shows it: every space and then every "-"
// becomes "_".
QString normalizeNewSiteName(const QString& name);
// A renamed site's name: every "-" becomes "_".
QString normalizeRenamedSiteName(const QString& name);

// Refuses a name that is blank, starts with a digit, holds a character a file
// or folder name cannot hold, is reserved by the database, is too long for a
// folder name, or clashes (without regard to case) with a registered site, any
// table, or a table's "sy" twin. `renaming` names the site being renamed, whose
// own tables do not count as clashes.
Result<void> validateSiteName(store::TDataModuleAllUse& data, const QString& name,
                              const QString& renaming = QString());

} // namespace lirra::sites
