#pragma once
// The recording checks of a site's word table.
//
// FindRecordings ("自动检查录音") marks every entry recorded or not by whether
// one of its candidate recordings exists (full gloss, gloss cut to 6
// characters, legacy bucket). It reads the whole table first and writes all
// IsRec values in one transaction, so a failure leaves the marks as they were.
//
// The after-recording check lists the entries marked qualified through a query
// of its own; it never filters the shared current-site binding.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>

#include <functional>

namespace lirra::recording {

inline const QString kMsgFindingRecordings = QStringLiteral("正在自动对应所有录音，请稍候... ...");
inline const QString kMsgCheckDone = QStringLiteral("检 查 完 毕！");

struct FindRecordingsResult {
    int entries = 0;
    int recorded = 0;
};

// `progress` gets round(row / rows * 100) for each row.
Result<FindRecordingsResult> FindRecordings(store::TDataModuleAllUse& data, const QString& programFolder,
                                            const QString& site, const std::function<void(int)>& progress = {});

struct CheckedEntry {
    qint64 id = 0;
    QString notes;
};

// The entries of the site marked qualified, in table order.
Result<QList<CheckedEntry>> qualifiedEntries(store::TDataModuleAllUse& data, const QString& site);

// "开始检查": no signal measure is made, so no entry fails.
QString checkReport(int failures);

} // namespace lirra::recording
