#include "refdata/RhymeGroups.h"

#include <QHash>

#include <utility>

namespace lirra::refdata {
namespace {

// The standard assignment of the rhymes (named by their level tone, or by the
// entering tone for 入; 祭泰夬廢 have the departing tone only) to the groups,
// with the variant spellings 刪 沒 殷 beside 删 没 欣.
const std::pair<const char16_t*, const char16_t*> kStandardGroups[] = {
    {u"通", u"東冬鍾屋沃燭"},
    {u"江", u"江覺"},
    {u"止", u"支脂之微"},
    {u"遇", u"魚虞模"},
    {u"蟹", u"齊佳皆灰咍祭泰夬廢"},
    {u"臻", u"真諄臻文欣殷魂痕質術櫛物迄没沒"},
    {u"山", u"元寒桓删刪山先仙月曷末黠鎋屑薛"},
    {u"效", u"蕭宵肴豪"},
    {u"果", u"歌戈"},
    {u"假", u"麻"},
    {u"宕", u"陽唐藥鐸"},
    {u"梗", u"庚耕清青陌麥昔錫"},
    {u"曾", u"蒸登職德"},
    {u"流", u"尤侯幽"},
    {u"深", u"侵緝"},
    {u"咸", u"覃談鹽添咸銜嚴凡合盍葉帖洽狎業乏"},
};

const QHash<QString, QString>& standardGroups()
{
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> m;
        for (const auto& [group, rhymes] : kStandardGroups)
            for (const char16_t* r = rhymes; *r; ++r)
                m.insert(QString(QChar(*r)), QString::fromUtf16(group));
        return m;
    }();
    return m;
}

// Learnt from the rows that carry a group; where rows disagree, the group
// most of them give wins. Rhymes no row places keep their standard group.
QHash<QString, QString> buildRhymeGroups()
{
    QHash<QString, QHash<QString, int>> counts;
    for (const MiddleChineseRow& r : middleChineseRows())
        if (!r.group.isEmpty())
            ++counts[r.rhyme][r.group];
    QHash<QString, QString> m = standardGroups();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        QString best;
        int most = 0;
        for (auto g = it->cbegin(); g != it->cend(); ++g)
            if (g.value() > most || (g.value() == most && g.key() < best))
                best = g.key(), most = g.value();
        m.insert(it.key(), best);
    }
    return m;
}

} // namespace

QString StandardRhymeGroup(const QString& rhyme)
{
    return standardGroups().value(rhyme);
}

QString RhymeGroupOfRhyme(const QString& rhyme)
{
    static const QHash<QString, QString> groups = buildRhymeGroups();   // thread-safe one-time initialisation
    return groups.value(rhyme);
}

std::optional<MidValues> MiddleChineseFillValues(const QString& text)
{
    auto v = MiddleChineseValues(text);
    if (v && v->midShe.isEmpty())
        v->midShe = RhymeGroupOfRhyme(v->midYun);
    return v;
}

} // namespace lirra::refdata
