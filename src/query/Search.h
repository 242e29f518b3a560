#pragma once
// Searching entries across survey sites: the logic behind the search window
// and `lirra-cli search`.
//
// A simple search reads the sites' word tables (number, item, gloss,
// transcription, remark); an advanced search reads their syllable tables and
// can also match initial, final, tone and syllable. Each condition matches
// exactly ("=") or by containment (instr: letter case counts and % _ are
// plain characters). Every value is bound; site tables are quoted names.
//
// One statement runs per site, all inside one read transaction, so the number
// of sites has no ceiling. When more than one site is searched, a site's
// identical rows show once (as a union of the per-site selects would); a
// single site keeps them. Rows come ordered by ID, then by the site's place in
// the list, then in table order.
//
// A segmented syllable that is not the last of its word keeps the blank that
// separated it ("ta55 pa33" stores tone "55 "), so an exact tone or syllable
// also matches the value followed by one U+0020 or U+3000; rows show the
// stored text.
//
// Usage:
//   SearchRequest r;
//   r.conditions = {{SearchField::Phrase, MatchMode::Exact, u"阿"_s}};
//   auto found = search(dataModule, r);   // every site, one row per hit
//   if (!found) show(found.error());      // isSearchNotice() tells a notice from an engine error

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::query {

// Texts shown with the title "提示".
inline const QString kMsgChooseSite = QStringLiteral("请先选择一个语言点，再进行查询！");
inline const QString kMsgNotSegmented =
    QStringLiteral("有语言点还没有切分，请先点击“声韵调校验”—>“检查、切分声韵调”。");
inline const QString kMsgNoSegmentedSite =
    QStringLiteral("可能由于您的词表没有记音，或没有进行声韵调切分，所以没有搜索到任何结果！");
inline const QString kMsgNoCondition = QStringLiteral("请至少输入一个查询条件！");
// Not an error of the search: the window shows it when the result is empty.
inline const QString kMsgNothingFound = QStringLiteral("没有搜索到任何结果！");

// True for the messages above that search() returns as errors; false for an
// engine error (shown as the engine reports it).
bool isSearchNotice(const std::string& message);

enum class SearchField { ID, Phrase, Notes, PH, BeiZhu, Ini, Fn, Pt, Syllable };
enum class MatchMode { Exact, Fuzzy };

// The field's name as the command line spells it ("ID", "Phrase" … "Syllable"),
// and back (case ignored; nothing for an unknown name).
QString fieldName(SearchField field);
std::optional<SearchField> fieldFromName(const QString& name);
// Ini, Fn, Pt and Syllable exist only in the syllable tables.
bool isAdvancedField(SearchField field);

struct SearchCondition {
    SearchField field = SearchField::Phrase;
    MatchMode mode = MatchMode::Exact;
    QString value;   // taken as typed: a blank is a value
};

struct SearchRequest {
    bool advanced = false;      // also made advanced by a condition on an advanced field
    bool singleSite = false;    // single-site mode: `sites` holds the chosen site, or nothing
    QStringList sites;          // multi-site mode: the checked sites in list order; empty = every site
    QList<SearchCondition> conditions;   // an empty value adds no condition
};

struct SearchRow {
    QVariant id;
    QString phrase;     // 字项
    QString notes;      // 义项
    QString ph;         // 读音
    QString beizhu;     // 备注
    QString site;       // 地区
    QString ini, fn, pt, syllable;   // 声母 韵母 声调 音节; "" for a simple search
};

} // namespace lirra::query

// Rows are moved in bulk when a result grows or is sorted.
Q_DECLARE_TYPEINFO(lirra::query::SearchRow, Q_RELOCATABLE_TYPE);

namespace lirra::query {

struct SearchResult {
    bool advanced = false;
    QStringList sitesSearched;   // in list order
    QList<SearchRow> rows;       // empty when nothing was found
};

Result<SearchResult> search(store::TDataModuleAllUse& data, const SearchRequest& request);

} // namespace lirra::query
