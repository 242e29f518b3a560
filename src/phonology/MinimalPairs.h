#pragma once
// Minimal pairs: the comparison of two elements of a site's sound system. The
// comparison list collects at most two elements ("声母: p"); the pair search
// finds the syllables of the site that differ only in them (pa⁵⁵；pʰa⁵⁵); when
// there is none, or for kinds that are not searched (tone sequences,
// syllables, transcriptions), the entries of the two elements are listed side
// by side. The manual comparison lists the syllable rows that hold each of
// two typed texts.
//
// Syllables are compared by their keys (blanks removed, see DSW_han_CheckSYD.h).
// Everything here only reads.
//
// Usage:
//   MinimalPairs pairs(check);   // a CheckSYD of the site
//   auto r = pairs.compare(CompareField::Ini, u"p"_s, u"pʰ"_s);
//   r->pairs.first() == SyllablePair{u"pa⁵⁵"_s, u"pʰa⁵⁵"_s}

#include "common/Result.h"
#include "phonology/DSW_han_CheckSYD.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace lirra::phonology {

inline const QString kMsgChooseElementFirst = QStringLiteral("  请单击选中一个音素再添加！  ");
inline const QString kMsgCompareAtMostTwo = QStringLiteral("  比较数量不能超过两个，请先移除一个再加入新项目  ");
inline const QString kStatusPairsFound =
    QStringLiteral("提示：左侧是最小对立列表。在任一比较词表里点击“Enter”键，即可播放该当前选中的对立词条。");
inline const QString kStatusTonePairsFound =
    QStringLiteral("提示：左侧是最小对立列表。在任一比较词表里点击“Enter”，即可播放该当前选中的对立词条。");
inline const QString kStatusNoPairs = QStringLiteral("提示：没有找到最小对立，上面是直接比较的结果。");
// The separator of a pair's two syllables (full-width semicolon).
inline const QString kPairSeparator = QStringLiteral("；");

// What two elements are compared by: the kind's field, or the whole transcription for 切音表.
enum class CompareField { Ini, Fn, IniFn, Pt, Syllable, Ph };
CompareField compareFieldOf(CheckKind kind);
// ini, fn, inifn, pt, syllable, ph.
QString compareFieldName(CompareField field);
std::optional<CompareField> compareFieldFromName(const QString& name);

// One element in the comparison list.
struct CompareItem {
    CheckKind kind = CheckKind::Initial;
    QString value;
    // kind name + ": " + value.
    QString text() const;
};

class ComparisonList {
public:
    // Adds the current element (a null element: nothing chosen). For 切音表
    // the entry's whole transcription is compared. Refused with the message
    // when nothing is chosen or two are listed.
    Result<void> add(CheckKind kind, const QString& element, const QString& transcription);
    void remove(int index);
    void clear() { items_.clear(); }
    const QList<CompareItem>& items() const { return items_; }
    bool canStart() const { return items_.size() == 2; }
    // The first item's kind decides the field.
    CompareField field() const;

private:
    QList<CompareItem> items_;
};

struct SyllablePair {
    QString first, second;
    QString text() const { return first + kPairSeparator + second; }
    friend bool operator==(const SyllablePair&, const SyllablePair&) = default;
};

// Whether pairs are searched for: not for tone sequences ("-" in the first
// value), syllables and transcriptions.
bool searchesPairs(CompareField field, const QString& a);
// The pair search: for every syllable S of `withA` (the syllables whose field
// is a, in order) the candidate that has b in its place; a candidate that is
// one of `syllables` and is not S itself gives the pair S；candidate.
QList<SyllablePair> findPairs(CompareField field, const QString& a, const QString& b, const QStringList& withA,
                              const QSet<QString>& syllables);

struct Comparison {
    CompareField field = CompareField::Ini;
    QString a, b;
    bool searched = false;
    QList<SyllablePair> pairs;
    // The lists shown: the first pair's syllables when there is a pair, else
    // the entries of a and of b (word-table entries for tones: syid 0, no syllable).
    QList<EntryRow> list1, list2;
    QString status;
};

class MinimalPairs {
public:
    explicit MinimalPairs(const CheckSYD& check) : check_(check) {}

    Result<Comparison> compare(CompareField field, const QString& a, const QString& b) const;
    // The rows of both syllables of a pair.
    Result<Comparison> choosePair(const Comparison& from, const SyllablePair& pair) const;
    // The manual comparison: the rows whose syllable holds a, and b.
    Result<Comparison> manual(const QString& a, const QString& b) const;

private:
    const CheckSYD& check_;
};

} // namespace lirra::phonology
