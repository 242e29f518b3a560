#pragma once
// Exports the word tables of chosen sites as .xlsx workbooks, one per site,
// named by the site, for colleagues and archives: every column in table
// order under a bold caption row, every entry in recording order (RecNo, then
// table order), on one worksheet "Sheet 1". Integers are numbers, the yes/no
// columns booleans, text is text.
//
// The current site is neither read through nor changed: each site's table is
// read by its name. Each workbook is written beside its target and renamed over
// it; a failure stops the run, leaving the workbooks already written and no
// partial file.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lirra::sites {

namespace export_text {
inline const QString kNoFolder = QStringLiteral(" 请选择要导出的Excel存放路径！ ");
inline const QString kFolderMissing = QStringLiteral(" 该导出路径不存在，请重新选择！ ");
inline const QString kNothingToExport = QStringLiteral("右侧列表框没有要导出的语言点！");
inline const QString kDone = QStringLiteral("  导 出 完 毕 ！ ");
inline QString exporting(const QString& site)
{
    return QStringLiteral("正在导出语言点“") + site + QStringLiteral("”，请稍候... ...");
}
inline QString failed(const QString& file)
{
    return QStringLiteral("导出失败：") + file;
}
} // namespace export_text

// The text of the progress window and its bar (0..100).
using ProgressFn = std::function<void(const QString& text, int percent)>;

struct ExportedList {
    QString site;   // as registered
    QString file;
    int rows = 0;
};

// Writes one site's word table to `file` (which should end in ".xlsx").
// The site must be registered.
Result<ExportedList> exportWordList(store::TDataModuleAllUse& data, const QString& site, const QString& file);

// Writes each named site, in the order given, to folder/<site>.xlsx. The
// folder must exist and at least one site be named; every name is checked
// against the register before the first file is written.
Result<QList<ExportedList>> exportWordLists(store::TDataModuleAllUse& data, const QStringList& sites,
                                            const QString& folder, const ProgressFn& progress = {});

} // namespace lirra::sites
