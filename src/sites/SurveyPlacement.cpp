/*
 * Builds the survey table's slots and initial rows from compiled-in strings, and places an entry
 * by its Middle Chinese values. The slot list and the simplified-to-traditional map are built
 * once, on first use, in function-local statics. placeSurveyEntry passes the division, rhyme and
 * initial through that map and searches the slots for the key. It then turns the slot's table and
 * number, together with the initial's row, into a document table, row and column. When either the
 * slot or the row is missing, it produces a note instead.
 */
#include "sites/SurveyPlacement.h"

#include <QHash>

#include <vector>

namespace lirra::sites {

namespace {

// Each survey table's slot keys, four characters each, slot 1 first.
const char16_t* const kTableKeys[kSurveyTableCount] = {
    u"一開歌平一開歌上一開歌去一開戈平",  // 01
    u"一合戈平一合戈上一合戈去三合戈平",  // 02
    u"二開麻平二開麻上二開麻去",  // 03
    u"三開麻平三開麻上三開麻去",  // 04
    u"二合麻平二合麻上二合麻去",  // 05
    u"一合模平一合模上一合模去",  // 06
    u"三合魚平三合魚上三合魚去",  // 07
    u"三合虞平三合虞上三合虞去",  // 08
    u"一開咍平一開咍上一開咍去一開泰去",  // 09
    u"二開皆平二開皆上二開皆去",  // 10
    u"二開佳平二開佳上二開佳去二開夬去",  // 11
    u"c開祭去三開廢去四開齊平四開齊上四開齊去",  // 12
    u"一合灰平一合灰上一合灰去一合泰去",  // 13
    u"二合皆平二合皆去二合佳平二合佳上二合佳去二合夬去",  // 14
    u"c合祭去三合廢去四合齊平四合齊去",  // 15
    u"c開支平c開支上c開支去",  // 16
    u"c開脂平c開脂上c開脂去",  // 17
    u"三開之平三開之上三開之去",  // 18
    u"三開微平三開微上三開微去",  // 19
    u"c合支平c合支上c合支去",  // 20
    u"c合脂平c合脂上c合脂去",  // 21
    u"三合微平三合微上三合微去",  // 22
    u"一開豪平一開豪上一開豪去",  // 23
    u"二開肴平二開肴上二開肴去",  // 24
    u"c開宵平c開宵上c開宵去",  // 25
    u"四開蕭平四開蕭上四開蕭去",  // 26
    u"一開侯平一開侯上一開侯去",  // 27
    u"三開尤平三開尤上三開尤去",  // 28
    u"三開幽平三開幽上三開幽去",  // 29
    u"一開覃平一開覃上一開覃去一開合入",  // 30
    u"一開談平一開談上一開談去一開盍入",  // 31
    u"二開咸平二開咸上二開咸去二開洽入",  // 32
    u"二開銜平二開銜上二開銜去二開狎入",  // 33
    u"c開鹽平c開鹽上c開鹽去c開葉入",  // 34
    u"三開嚴平三開嚴上三開嚴去三開業入",  // 35
    u"四開添平四開添上四開添去四開帖入",  // 36
    u"三合凡平三合凡上三合凡去三合乏入",  // 37
    u"c開侵平c開侵上",  // 38
    u"c開侵去c開緝入",  // 39
    u"一開寒平一開寒上",  // 40
    u"一開寒去一開曷入",  // 41
    u"二開山平二開山上二開山去二開黠入",  // 42
    u"二開刪平二開刪上二開刪去二開鎋入",  // 43
    u"c開仙平c開仙上",  // 44
    u"c開仙去c開薛入",  // 45
    u"三開元平三開元上三開元去三開月入",  // 46
    u"四開先平四開先上四開先去四開屑入",  // 47
    u"一合桓平一合桓上",  // 48
    u"一合桓去一合末入",  // 49
    u"二合山平二合山去二合黠入",  // 50
    u"二合刪平二合刪上二合刪去二合鎋入",  // 51
    u"c合仙平c合仙上c合仙去c合薛入",  // 52
    u"三合元平三合元上三合元去三合月入",  // 53
    u"四合先平四合先上四合先去四合屑入",  // 54
    u"一開痕平一開痕上一開痕去",  // 55
    u"c開真平c開真上c開真去c開質入",  // 56
    u"三開殷平三開殷上三開殷去三開迄入",  // 57
    u"一合魂平一合魂上一合魂去一合沒入",  // 58
    u"c合諄平c合諄上c合諄去c合術入",  // 59
    u"三合文平三合文上三合文去三合物入",  // 60
    u"一開唐平一開唐上一開唐去一開鐸入",  // 61
    u"三開陽平三開陽上",  // 62
    u"三開陽去三開藥入",  // 63
    u"一合唐平一合唐上一合唐去一合鐸入",  // 64
    u"三合陽平三合陽上三合陽去三合藥入",  // 65
    u"二開江平二開江上二開江去二開覺入",  // 66
    u"一開登平一開登上一開登去一開德入",  // 67
    u"三開蒸平三開蒸上三開蒸去三開職入",  // 68
    u"一合登平一合德入三合職入",  // 69
    u"二開庚平二開庚上二開庚去二開陌入",  // 70
    u"二開耕平二開耕上二開耕去二開麥入",  // 71
    u"三開庚平三開庚上三開庚去三開陌入",  // 72
    u"三開清平三開清上三開清去三開昔入",  // 73
    u"四開青平四開青上四開青去四開錫入",  // 74
    u"二合庚平二合庚上二合庚去二合陌入二合耕平二合耕去二合麥入",  // 75
    u"三合庚平三合庚上三合庚去三合清平三合清上三合昔入四合青平四合青上",  // 76
    u"一合東平一合東上一合東去一合屋入",  // 77
    u"一合冬平一合冬去一合沃入",  // 78
    u"三合東平三合東去三合屋入",  // 79
    u"三合鍾平三合鍾上三合鍾去三合燭入",  // 80
};

const std::vector<SurveySlot>& slotList()
{
    static const std::vector<SurveySlot> all = [] {
        std::vector<SurveySlot> out;
        // Each table's string is cut into four-character keys, and its slot count is the string's
        // length over four. For example, table 12's twenty characters give five slots, the first
        // with descriptor "c開祭去5.1-12".
        for (int t = 0; t < kSurveyTableCount; ++t) {
            const QString keys = QString::fromUtf16(kTableKeys[t]);
            const int n = int(keys.size() / 4);
            for (int s = 0; s < n; ++s)
                out.push_back({keys.mid(s * 4, 4), n, s + 1, t + 1});
        }
        return out;
    }();
    return all;
}

const QHash<QChar, QChar>& traditionalPairs()
{
    static const QHash<QChar, QChar> pairs = [] {
        // The two strings are parallel: the character at each index maps to the one at the same
        // index, and the assert checks that their lengths agree. The digits 1 to 4 map to 一二三四 so
        // that numeric divisions match the keys.
        const QString simplified = QStringLiteral("鱼废齐萧谈衔盐叶严缉黠质谆铎阳药觉职麦东钟烛并来从庄床审书禅见群晓櫛臻换欣没删1234");
        const QString traditional = QStringLiteral("魚廢齊蕭談銜鹽葉嚴緝黠質諄鐸陽藥覺職麥東鍾燭並來從莊牀審書禪見羣曉質真換殷沒刪一二三四");
        Q_ASSERT(simplified.size() == traditional.size());
        QHash<QChar, QChar> h;
        for (qsizetype i = 0; i < simplified.size(); ++i)
            h.insert(simplified.at(i), traditional.at(i));
        return h;
    }();
    return pairs;
}

} // namespace

QString SurveySlot::descriptor() const
{
    // Key, slot count, slot, then the table padded to two digits; table 1's first slot gives
    // "一開歌平4.1-01".
    return QStringLiteral("%1%2.%3-%4").arg(key).arg(slotCount).arg(slot).arg(table, 2, 10, QLatin1Char('0'));
}

std::span<const SurveySlot> surveySlots()
{
    return slotList();
}

const QString& surveyColumnInitials()
{
    static const QString initials = QStringLiteral("幫滂並明端透定泥來精清從心邪知徹澄照穿牀審章昌船書禪日見溪羣疑曉匣影喻以");
    return initials;
}

const QStringList& surveySharedInitials()
{
    static const QStringList shared = {QStringLiteral("娘08"), QStringLiteral("莊18"), QStringLiteral("初19"),
                                       QStringLiteral("崇20"), QStringLiteral("生21"), QStringLiteral("云35"),
                                       QStringLiteral("非01"), QStringLiteral("敷02"), QStringLiteral("奉03"),
                                       QStringLiteral("微04")};
    return shared;
}

QChar surveyTraditional(QChar c)
{
    // A character without a partner comes back unchanged.
    return traditionalPairs().value(c, c);
}

int surveyInitialRow(const QString& initial)
{
    // One character exactly: an empty text would be "found" at position 0 by
    // indexOf, and a longer one at the position of its first character.
    if (initial.size() != 1)
        return 0;
    const qsizetype at = surveyColumnInitials().indexOf(initial.at(0));
    if (at >= 0)
        return int(at) + 1;
    // A sharing entry carries its row in two digits after the initial, so "娘08" returns 8, the row
    // of 泥.
    for (const QString& s : surveySharedInitials())
        if (s.at(0) == initial.at(0))
            return s.mid(1).toInt();
    return 0;
}

QString surveyRowLabel(int row)
{
    // Row 8 gives "泥（娘）" and row 1 gives "幫（非）"; a row that no initial shares gets no brackets.
    // `row` must lie in 1..36, since at(row - 1) indexes the string directly.
    QString label = surveyColumnInitials().at(row - 1);
    QString shared;
    for (const QString& s : surveySharedInitials())
        if (s.mid(1).toInt() == row)
            shared += s.at(0);
    if (!shared.isEmpty())
        label += QStringLiteral("（") + shared + QStringLiteral("）");
    return label;
}

SurveyPlacement placeSurveyEntry(const refdata::MidValues& v)
{
    QString division = v.midDeng;
    // Only the first character is converted, so a digit division such as "3a" becomes "三a" and
    // then "c", matching the keys' "c" for 三a and 三b.
    if (!division.isEmpty())
        division[0] = surveyTraditional(division.at(0));
    if (division == QStringLiteral("三a") || division == QStringLiteral("三b"))
        division = QStringLiteral("c");
    QString key = division + v.midKaiHe + v.midYun + v.midDiao;
    // The third character is the rhyme's first when division and openness are one character each;
    // "鱼" becomes "魚", so 三合鱼平 finds 三合魚平.
    if (key.size() >= 3)
        key[2] = surveyTraditional(key.at(2));
    QString initial = v.midIni;
    // An initial of several characters is left as it is and later gets row 0, so the entry goes to
    // the note.
    if (initial.size() == 1)
        initial = surveyTraditional(initial.at(0));

    // The exact key first; a 三 or 四 that has none takes the first slot of
    // its rhyme, openness and tone in any division.
    auto slotFor = [](const QString& k) -> const SurveySlot* {
        for (const SurveySlot& s : slotList())
            if (s.key == k)
                return &s;
        // For example, 三開支平 has no exact key, but its tail 開支平 finds c開支平, which is table 16, slot
        // 1. Keys starting with 一, 二 or c get no fallback.
        if (k.startsWith(QStringLiteral("三")) || k.startsWith(QStringLiteral("四"))) {
            const QString tail = k.right(3);
            for (const SurveySlot& s : slotList())
                if (QStringView(s.key).mid(1) == tail)
                    return &s;
        }
        return nullptr;
    };
    const SurveySlot* found = slotFor(key);
    // The reference data keeps the 合口 syllables of 真/質 in those rhymes, as
    // the rhyme books do (筠, 窘, 率); the survey table sets all 合口 of the
    // group under 諄/術.
    if (!found && key.size() == 4 && key.at(1) == QChar(u'合') && (key.at(2) == QChar(u'真') || key.at(2) == QChar(u'質'))) {
        // For example, "c合真平" has no slot of its own and is retried as "c合諄平".
        QString merged = key;
        merged[2] = key.at(2) == QChar(u'真') ? QChar(u'諄') : QChar(u'術');
        found = slotFor(merged);
    }
    const int row = surveyInitialRow(initial);

    SurveyPlacement p;
    // Worked example: initial 見 (row 29) in c開支平 (table 16, slot 1) lands in document table 17,
    // row 32, column 2. The offsets skip the particulars table, the three heading rows and the
    // initial-name column.
    if (found && row > 0) {
        p.documentTable = found->table + 1;
        p.row = row + kSurveyHeadingRows;
        p.column = found->slot + 1;
        p.slot = found;
        return p;
    }
    // Both kinds of failure share this note. It uses the converted initial and division (so 三a
    // shows as c), but the openness, rhyme and tone as stored.
    p.note = QStringLiteral("：") + initial + QStringLiteral("母") + v.midKaiHe + QStringLiteral("口") + division
        + QStringLiteral("等") + v.midYun + QStringLiteral("韵") + v.midDiao + QStringLiteral("声");
    return p;
}

} // namespace lirra::sites
