#pragma once
// The two built-in survey lists, compiled into the program and written into
// the survey database the first time one of them is chosen: the standard
// dialect-survey character list (FangYanDCZB) and the basic-vocabulary list
// (CiHuiBiao).

#include "common/Result.h"
#include "sites/SourceTable.h"
#include "store/Unit_DataModelAllUse.h"

#include <functional>
#include <vector>

namespace lirra::sites {

inline const QString kCharacterTable = QStringLiteral("FangYanDCZB");
inline const QString kVocabularyTable = QStringLiteral("CiHuiBiao");
inline const QString kFirstUseProgressText = QStringLiteral("首次使用词表模板，配置中，请稍候... ...");

struct BuiltinEntry {
    QString phrase;
    QString notes;   // empty for the vocabulary list
};

struct BuiltinListData {
    std::vector<BuiltinEntry> characters;
    std::vector<BuiltinEntry> vocabulary;
};

// Creates and fills both tables in one transaction unless both already exist.
// Reports progress (20, 80, 100). Answers whether it created them.
Result<bool> ensureBuiltinTables(store::TDataModuleAllUse& data, const BuiltinListData& lists,
                                 const std::function<void(int)>& progress = {});

// A built-in table as an import source (ID, Phrase[, Notes]), in list order.
Result<SourceTable> readBuiltinTable(store::TDataModuleAllUse& data, const QString& table);

} // namespace lirra::sites
