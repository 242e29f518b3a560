/*
 * Maps check kinds to comparison fields and their names, keeps a list of at most two items to
 * compare, and runs the minimal-pair comparison against a CheckSYD. compare first asks
 * searchesPairs whether to search at all. If it searches, it fetches the syllables whose field
 * equals a and a set of syllables from check_, and lets findPairs substitute b to build pairs.
 * When there is a pair, choosePair loads the rows of the first one. Otherwise the rows of a and of
 * b are listed side by side, and manual lists the rows holding each typed text.
 */
#include "phonology/MinimalPairs.h"

namespace lirra::phonology {

CompareField compareFieldOf(CheckKind kind)
{
    switch (kind) {
    case CheckKind::Initial: return CompareField::Ini;
    case CheckKind::Final: return CompareField::Fn;
    case CheckKind::IniFn: return CompareField::IniFn;
    case CheckKind::Tone: return CompareField::Pt;
    case CheckKind::Syllable: return CompareField::Syllable;
    case CheckKind::SyllableRow: return CompareField::Ph;
    }
    // Reached only when kind holds a value outside the listed enumerators.
    return CompareField::Ini;
}

QString compareFieldName(CompareField field)
{
    static const QString names[] = {QStringLiteral("ini"), QStringLiteral("fn"),       QStringLiteral("inifn"),
                                    QStringLiteral("pt"),  QStringLiteral("syllable"), QStringLiteral("ph")};
    // The name is taken by the enum's integer value, so this array must stay in the same order as
    // CompareField's enumerators.
    return names[int(field)];
}

std::optional<CompareField> compareFieldFromName(const QString& name)
{
    // Tries every enumerator up to Ph against its name; a name that matches none gives nullopt.
    for (int i = 0; i <= int(CompareField::Ph); ++i)
        if (compareFieldName(CompareField(i)) == name)
            return CompareField(i);
    return std::nullopt;
}

QString CompareItem::text() const
{
    return checkKindName(kind) + QStringLiteral(": ") + value;
}

Result<void> ComparisonList::add(CheckKind kind, const QString& element, const QString& transcription)
{
    if (element.isNull())
        return fail(kMsgChooseElementFirst.toStdString());
    if (items_.size() >= 2)
        return fail(kMsgCompareAtMostTwo.toStdString());
    // For SyllableRow the whole transcription is stored and compared instead of the element.
    items_.append({kind, kind == CheckKind::SyllableRow ? transcription : element});
    return {};
}

void ComparisonList::remove(int index)
{
    if (index >= 0 && index < items_.size())
        items_.removeAt(index);
}

CompareField ComparisonList::field() const
{
    // An empty list falls back to Ini.
    return items_.isEmpty() ? CompareField::Ini : compareFieldOf(items_.first().kind);
}

bool searchesPairs(CompareField field, const QString& a)
{
    switch (field) {
    case CompareField::Ini:
    case CompareField::IniFn:
    case CompareField::Fn: return true;
    // A value with "-" is not searched, so with Pt this returns false.
    case CompareField::Pt: return !a.contains(QLatin1Char('-'));
    default: return false;
    }
}

QList<SyllablePair> findPairs(CompareField field, const QString& a, const QString& b, const QStringList& withA,
                              const QSet<QString>& syllables)
{
    QList<SyllablePair> pairs;
    if (!searchesPairs(field, a))
        return pairs;
    for (const QString& s : withA) {
        QString candidate;
        switch (field) {
        case CompareField::Ini:
        case CompareField::IniFn:
            if (!s.startsWith(a))
                continue;
            // Swaps the prefix: a "p", b "pʰ", s "pa⁵⁵" gives the candidate "pʰa⁵⁵".
            candidate = b + s.mid(a.size());
            break;
        case CompareField::Fn: {
            const qsizetype at = s.indexOf(a);
            // Only the first occurrence of a is replaced. An empty a is skipped, because indexOf
            // would return 0 and the candidate would be b put in front of s.
            if (at < 0 || a.isEmpty())
                continue;
            candidate = s.left(at) + b + s.mid(at + a.size());
            break;
        }
        case CompareField::Pt:
            if (!s.endsWith(a))
                continue;
            // Swaps the suffix: a "⁵⁵", b "³⁵", s "pa⁵⁵" gives "pa³⁵".
            candidate = s.chopped(a.size()) + b;
            break;
        default: continue;
        }
        // A syllable is no pair with itself (a and b the same).
        if (candidate != s && syllables.contains(candidate))
            pairs.append({s, candidate});
    }
    return pairs;
}

Result<Comparison> MinimalPairs::compare(CompareField field, const QString& a, const QString& b) const
{
    Comparison c;
    c.field = field;
    c.a = a;
    c.b = b;
    c.searched = searchesPairs(field, a);
    if (c.searched) {
        auto withA = check_.syllablesWhere(compareFieldName(field), a);
        if (!withA)
            return fail(withA.error());
        // The candidates from findPairs count as pairs only if they are in this set.
        auto all = check_.syllablesWhere(QString(), QString());
        if (!all)
            return fail(all.error());
        const QSet<QString> syllables(all->begin(), all->end());
        c.pairs = findPairs(field, a, b, *withA, syllables);
        if (!c.pairs.isEmpty()) {
            // The first pair found decides which lists are shown. The status is then set on the
            // returned copy, not on c.
            auto chosen = choosePair(c, c.pairs.first());
            if (!chosen)
                return chosen;
            chosen->status = field == CompareField::Pt ? kStatusTonePairsFound : kStatusPairsFound;
            return chosen;
        }
        // The code falls through and fills list1 and list2 from a and b directly.
        c.status = kStatusNoPairs;
    }
    // The entries of each element side by side.
    for (auto [value, list] : {std::pair{a, &c.list1}, std::pair{b, &c.list2}}) {
        // Pt reads word-table entries of the Tone kind. The other fields read rows by the field's
        // name.
        auto rows = field == CompareField::Pt ? check_.entries(CheckKind::Tone, value)
                                              : check_.rowsByField(compareFieldName(field), value);
        if (!rows)
            return fail(rows.error());
        *list = *rows;
    }
    return c;
}

Result<Comparison> MinimalPairs::choosePair(const Comparison& from, const SyllablePair& pair) const
{
    // The copy keeps field, a, b, pairs and status; only the two lists are replaced.
    Comparison c = from;
    auto one = check_.entries(CheckKind::Syllable, pair.first);
    if (!one)
        return fail(one.error());
    auto two = check_.entries(CheckKind::Syllable, pair.second);
    if (!two)
        return fail(two.error());
    c.list1 = *one;
    c.list2 = *two;
    return c;
}

Result<Comparison> MinimalPairs::manual(const QString& a, const QString& b) const
{
    Comparison c;
    // A manual comparison is always labelled Syllable, and searched stays false with no pairs.
    c.field = CompareField::Syllable;
    c.a = a;
    c.b = b;
    auto one = check_.rowsContaining(a);
    if (!one)
        return fail(one.error());
    auto two = check_.rowsContaining(b);
    if (!two)
        return fail(two.error());
    c.list1 = *one;
    c.list2 = *two;
    return c;
}

} // namespace lirra::phonology
