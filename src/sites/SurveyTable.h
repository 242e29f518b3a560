#pragma once
// The filled-in survey table of a site ("生成调查字表"): a document whose
// first table holds the site's particulars, followed by the 80 tables of the
// standard dialect-survey character table (each on its own page, built in code
// from the placement tables of SurveyPlacement), with every single-character
// entry written into the cell of its Middle Chinese category, and at the end
// the entries that could not be placed.
//
// An entry whose MidIni, MidKaiHe, MidYun, MidDiao and MidDeng are all filled
// is placed by them and keeps them (a corrected reading stays). Any other
// single-character entry is looked up in the Middle Chinese reference table;
// the six values found are stored in the entry and in its syllable rows, in one
// transaction committed only after the document is saved: a failed write keeps
// the old document and the stored values as they were.
//
//   auto r = writeSurveyTable(data, site, home + surveyTableFileName(site));
//   if (r) show(r->placed, r->unplaced); else show(r.error());

#include "common/Result.h"
#include "sites/PhonologicalDescription.h"
#include "store/Unit_DataModelAllUse.h"

#include <QString>
#include <QStringList>

namespace lirra::sites {

// The output file under the program folder: "data/" + S + "的 调查对照字表.docx".
QString surveyTableFileName(const QString& site);
// The progress text of the site's run: "       正在生成 S的 调查对照字表，时间较长，请稍候... ...".
QString surveyTableProgressText(const QString& site);
// The heading of the list of entries that could not be placed.
inline const QString kSurveyUnplacedHeading = QStringLiteral("无法填入的字有：");

struct SurveyTableResult {
    QString site;   // as registered
    QString file;   // as given
    int placed = 0;
    // Note lines, in table order: ID + item + "词汇无音韵地位" | "：该字未找到音韵地位" | "：…母…口…等…韵…声".
    QStringList unplaced;
};

// Resolves the site and writes its survey table to `file`. Progress: the
// percentage of the entries done, with surveyTableProgressText(). The error is the
// message the user sees: an unknown site, notSegmentedMessage() for a site
// without syllable table (nothing written, nothing stored),
// "无法保存文件“FILE”。" (the old document and the stored values stay), or
// the database's own.
Result<SurveyTableResult> writeSurveyTable(store::TDataModuleAllUse& data, const QString& site, const QString& file,
                                           const DocumentProgress& progress = {});

} // namespace lirra::sites
