// Properties of the built-in reference tables over every row, plus sample
// rows checked by hand against the Guangyun.

#include "refdata/MiddleChineseTable.h"
#include "refdata/ReferenceLists.h"
#include "refdata/RhymeGroups.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace lirra::refdata;

namespace {

// Allowed values per column. Each is a set of single characters except division, whose 三a and 三b
// are two characters each and are listed whole. The result of constFind is dereferenced unchecked,
// so `column` must be one of the six names.
const QSet<QString>& vocabulary(const char* column)
{
    static const QHash<QString, QSet<QString>> sets = [] {
        auto chars = [](const QString& s) {
            QSet<QString> out;
            for (QChar c : s)
                out.insert(QString(c));
            return out;
        };
        QHash<QString, QSet<QString>> v;
        v["initial"] = chars(QStringLiteral(
            "見來匣影定溪曉以心明疑精幫並端章清羣透從澄日禪滂生書知奉云邪泥非徹莊昌初崇微敷娘群船雲俟"));
        v["rhyme"] = chars(QStringLiteral(
            "陽真尤支仙脂虞寒模麻東齊之豪唐魚宵歌先侯屋青庚鍾灰魂侵微肴咍元鹽蕭清鐸質文覃曷錫職祭屑删薛"
            "覺昔蒸佳耕陌皆泰藥緝談燭山登麥合江没葉月德咸帖添黠桓戈物銜盍洽冬殷沃幽諄鎋痕狎夬業嚴廢凡末迄術欣櫛乏臻"));
        v["group"] = chars(QStringLiteral("山止臻蟹遇梗宕效通咸流假曾果深江"));
        v["tone"] = chars(QStringLiteral("平上去入"));
        v["openness"] = chars(QStringLiteral("開合"));
        v["division"] = {"一", "二", "三", "四", "三a", "三b"};
        return v;
    }();
    return *sets.constFind(QString::fromLatin1(column));
}

// Counts code points rather than UTF-16 units, so a character outside the BMP counts as 1.
int codePointCount(const QString& s)
{
    return static_cast<int>(s.toUcs4().size());
}

} // namespace

class RefdataTest : public QObject {
    Q_OBJECT

private slots:
    void everyValueIsInTheVocabulary()
    {
        const auto& rows = middleChineseRows();
        // The lower bound keeps an empty or truncated table from passing the loop with nothing to
        // check.
        QVERIFY(rows.size() > 30000);
        for (const MiddleChineseRow& r : rows) {
            QCOMPARE(codePointCount(r.character), 1);
            QVERIFY2(vocabulary("initial").contains(r.initial), qPrintable(r.character + r.initial));
            QVERIFY2(vocabulary("rhyme").contains(r.rhyme), qPrintable(r.character + r.rhyme));
            QVERIFY2(vocabulary("tone").contains(r.tone), qPrintable(r.character + r.tone));
            QVERIFY2(vocabulary("openness").contains(r.openness), qPrintable(r.character + r.openness));
            QVERIFY2(vocabulary("division").contains(r.division), qPrintable(r.character + r.division));
            // The group may be empty, as it is throughout section 1.
            QVERIFY2(r.group.isEmpty() || vocabulary("group").contains(r.group), qPrintable(r.character + r.group));
        }
    }

    // Section 1 has no rhyme group and sections 2 and 3 always have one;
    // simplified forms are characters that sections 1 and 2 do not hold.
    void sectionsKeepTheirOrder()
    {
        const auto& rows = middleChineseRows();
        const MiddleChineseSections s = middleChineseSections();
        QVERIFY(s.commonEnd > 3000);
        // All three sections are non-empty and in order.
        QVERIFY(s.commonEnd < s.fullEnd && s.fullEnd < static_cast<int>(rows.size()));
        QSet<QString> earlier;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            const MiddleChineseRow& r = rows[static_cast<size_t>(i)];
            // The group is empty exactly for the rows of section 1.
            QCOMPARE(r.group.isEmpty(), i < s.commonEnd);
            // Rows from sections 1 and 2 are gathered in the same pass. Section 3 comes after
            // both, so each of its rows is checked against the complete set.
            if (i < s.fullEnd)
                earlier.insert(r.character);
            else
                QVERIFY2(!earlier.contains(r.character), qPrintable(r.character));
        }
        // Every common character is in the full set again, with its group.
        QSet<QString> full;
        for (int i = s.commonEnd; i < s.fullEnd; ++i)
            full.insert(rows[static_cast<size_t>(i)].character);
        for (int i = 0; i < s.commonEnd; ++i)
            QVERIFY2(full.contains(rows[static_cast<size_t>(i)].character), qPrintable(rows[static_cast<size_t>(i)].character));
    }

    // The hash look-up gives what the plain scan from the first row gives, for every character.
    void firstMatchRuleHolds()
    {
        const auto& rows = middleChineseRows();
        // Keeps only the first index of each character, the same rule the hash in the table
        // applies.
        QHash<QString, int> scanned;
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (!scanned.contains(rows[static_cast<size_t>(i)].character))
                scanned.insert(rows[static_cast<size_t>(i)].character, i);
        QVERIFY(scanned.size() > 20000);
        for (auto it = scanned.cbegin(); it != scanned.cend(); ++it)
            QCOMPARE(FindMiddleChineseRow(it.key()), it.value());
    }

    // Each text here is either not exactly one code point or a character with no row, such as "a".
    // A lone high surrogate has size 1 but is rejected because it is a surrogate.
    void textsOtherThanOneCharacterFindNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << QStringLiteral("东西");
        QTest::newRow("traditional word") << QStringLiteral("東西");
        QTest::newRow("leading blank") << QStringLiteral(" 東");
        QTest::newRow("trailing blank") << QStringLiteral("東 ");
        QTest::newRow("ideographic space") << QStringLiteral("東\u3000");
        QTest::newRow("empty") << QString();
        QTest::newRow("latin") << QStringLiteral("a");
        QTest::newRow("lone high surrogate") << QString(QChar(0xD840));
    }
    void textsOtherThanOneCharacterFindNothing()
    {
        QFETCH(QString, text);
        QCOMPARE(FindMiddleChineseRow(text), -1);
        QVERIFY(!MiddleChineseValues(text).has_value());
    }

    // Positions checked by hand against the Guangyun fanqie and the customary
    // labels of the survey character list.
    void sampleCharactersHaveTheirPositions_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("rhyme");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("openness");
        QTest::addColumn<QString>("division");
        // Adds one data row, converting each UTF-8 literal to QString.
        auto row = [](const char* name, const char* c, const char* ini, const char* yun, const char* she,
                      const char* diao, const char* hu, const char* deng) {
            QTest::newRow(name) << QString::fromUtf8(c) << QString::fromUtf8(ini) << QString::fromUtf8(yun)
                                << QString::fromUtf8(she) << QString::fromUtf8(diao) << QString::fromUtf8(hu)
                                << QString::fromUtf8(deng);
        };
        // Common characters: found in section 1, so the group is empty.
        row("dong east: rounded by convention", "東", "端", "東", "", "平", "合", "一");
        row("a", "阿", "影", "歌", "", "平", "開", "一");
        // 行 has several readings; the look-up gives its first one in section 1, 庚 division 二.
        row("xing walk: first reading", "行", "匣", "庚", "", "平", "開", "二");
        row("yi one: chongniu A", "一", "影", "質", "", "入", "開", "三a");
        row("bi brush: chongniu B", "筆", "幫", "質", "", "入", "開", "三b");
        row("fen: light labial", "分", "非", "文", "", "平", "合", "三");
        row("fei fly: light labial", "飛", "非", "微", "", "平", "合", "三");
        row("mou plan: 明 of 尤 stays", "謀", "明", "尤", "", "平", "開", "三");
        row("bo wave: 戈 split from 歌", "波", "幫", "戈", "", "平", "合", "一");
        row("huan: 桓 split from 寒", "桓", "匣", "桓", "", "平", "合", "一");
        row("han cold", "寒", "匣", "寒", "", "平", "開", "一");
        row("yu fish: 遇攝 rounded", "魚", "疑", "魚", "", "平", "合", "三");
        row("ba eight: 黠", "八", "幫", "黠", "", "入", "開", "二");
        row("shi ten: 禪 for 常", "十", "禪", "緝", "", "入", "開", "三");
        row("ren person", "人", "日", "真", "", "平", "開", "三");
        row("bai white", "白", "並", "陌", "", "入", "開", "二");
        row("zhu pillar", "柱", "澄", "虞", "", "上", "合", "三");
        // Found only among the simplified forms: the group is filled.
        row("dong simplified", "东", "端", "東", "通", "平", "合", "一");
        row("fa simplified: 元 rhymes in 山", "发", "非", "月", "山", "入", "合", "三");
        row("yan mole: simplified, chongniu A", "黡", "影", "鹽", "咸", "上", "開", "三a");
    }
    void sampleCharactersHaveTheirPositions()
    {
        QFETCH(QString, character);
        const auto v = MiddleChineseValues(character);
        QVERIFY2(v.has_value(), qPrintable(character));
        QFETCH(QString, initial);
        QFETCH(QString, rhyme);
        QFETCH(QString, group);
        QFETCH(QString, tone);
        QFETCH(QString, openness);
        QFETCH(QString, division);
        QCOMPARE(v->midIni, initial);
        QCOMPARE(v->midYun, rhyme);
        QCOMPARE(v->midShe, group);
        QCOMPARE(v->midDiao, tone);
        QCOMPARE(v->midKaiHe, openness);
        QCOMPARE(v->midDeng, division);
    }

    // The group is a function of the rhyme: every row that carries one agrees
    // with the map, and the standard assignment agrees with the table.
    void everyRhymeHasTheGroupItsRowsCarry()
    {
        for (const MiddleChineseRow& r : middleChineseRows()) {
            // The learnt map has to give one of the sixteen groups for every rhyme in use, and the
            // standard fallback has to agree with it.
            const QString group = RhymeGroupOfRhyme(r.rhyme);
            QVERIFY2(vocabulary("group").contains(group), qPrintable(r.character + r.rhyme));
            QVERIFY2(StandardRhymeGroup(r.rhyme) == group, qPrintable(r.rhyme + group));
            if (!r.group.isEmpty())
                QVERIFY2(r.group == group, qPrintable(r.character + r.rhyme + r.group));
        }
        // An empty text, a word and a group name are not rhymes, so each gives "".
        for (const QString& notARhyme : {QString(), QStringLiteral("東西"), QStringLiteral("通")})
            QCOMPARE(RhymeGroupOfRhyme(notARhyme), QString());
    }

    void fillValuesSupplyTheGroupOfTheFirstRow_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("group");
        // For common characters the group comes from the rhyme, e.g. 東 has rhyme 東, which maps to
        // 通.
        QTest::newRow("東, common") << "東" << "通";
        QTest::newRow("天, common") << "天" << "山";
        QTest::newRow("多, common") << "多" << "果";
        QTest::newRow("行, first reading 庚") << "行" << "梗";
        QTest::newRow("白, entering 陌") << "白" << "梗";
        // 黡 is found in section 3 with its group already set, and that group is kept.
        QTest::newRow("黡, simplified, group given") << "黡" << "咸";
    }
    void fillValuesSupplyTheGroupOfTheFirstRow()
    {
        QFETCH(QString, character);
        QFETCH(QString, group);
        const auto row = MiddleChineseValues(character);
        const auto fill = MiddleChineseFillValues(character);
        QVERIFY(row && fill);
        QCOMPARE(fill->midShe, group);
        // Putting the row's own group back into the filled values must reproduce the row exactly,
        // compared with the defaulted ==.
        MidValues rest = *fill;
        rest.midShe = row->midShe;
        QCOMPARE(rest, *row);   // nothing else differs from the table's row
        QVERIFY(!MiddleChineseFillValues(QStringLiteral("东西")));
    }

    // 東 appears again in the full set with its group; the look-up never returns that row.
    void commonCharacterHasALaterRowWithGroup()
    {
        const auto& rows = middleChineseRows();
        const int first = FindMiddleChineseRow(QStringLiteral("東"));
        // The look-up lands in section 1.
        QVERIFY(first >= 0 && first < middleChineseSections().commonEnd);
        int later = -1;
        for (int i = first + 1; i < static_cast<int>(rows.size()) && later < 0; ++i)
            if (rows[static_cast<size_t>(i)].character == QStringLiteral("東") && !rows[static_cast<size_t>(i)].group.isEmpty())
                later = i;
        // A later section-2 row for 東 exists with group 通, yet the look-up by text never returns
        // it; only the index overload reaches it.
        QVERIFY(later > first);
        QCOMPARE(rows[static_cast<size_t>(later)].group, QStringLiteral("通"));
        QCOMPARE(MiddleChineseValues(later).midShe, QStringLiteral("通"));
    }

    void characterOutsideTheBmpIsFound()
    {
        const auto& rows = middleChineseRows();
        // The first row held in two UTF-16 units, that is, a character outside the BMP. Being the
        // first such row, it is also the first occurrence of its character.
        const auto it = std::find_if(rows.begin(), rows.end(), [](const MiddleChineseRow& r) { return r.character.size() == 2; });
        QVERIFY(it != rows.end());
        const int index = static_cast<int>(it - rows.begin());
        QCOMPARE(FindMiddleChineseRow(it->character), index);
        // Doubled, the text is two code points and finds nothing.
        QCOMPARE(FindMiddleChineseRow(it->character + it->character), -1);
    }

    // The character list is section 1 of the table, row for row.
    void surveyCharacterListIsTheCommonSection()
    {
        const auto& list = surveyCharacterList();
        const auto& rows = middleChineseRows();
        QCOMPARE(static_cast<int>(list.size()), middleChineseSections().commonEnd);
        for (size_t i = 0; i < list.size(); ++i) {
            const SurveyListRow& e = list[i];
            QCOMPARE(e.id, static_cast<int>(i) + 1);
            // The list repeats section 1 row for row, id i + 1 at index i.
            QCOMPARE(e.phrase, rows[i].character);
            const int found = FindMiddleChineseRow(e.phrase);
            // found may be below i, because an earlier reading of the same character comes first.
            QVERIFY(found >= 0 && found <= static_cast<int>(i));   // a common character is found in section 1
            // Notes are the character, a full-width colon and at least one more character.
            QVERIFY2(e.notes.startsWith(e.phrase + QStringLiteral("：")) && e.notes.size() > e.phrase.size() + 1,
                     qPrintable(e.notes));
            // Notes become part of recording file names.
            for (QChar c : e.notes)
                QVERIFY2(!QStringLiteral("\\/:*?\"<>|").contains(c) && c.unicode() >= 0x20, qPrintable(e.notes));
            QVERIFY(e.notes.size() <= 255);
        }
    }

    void vocabularyListIsNumberedAndUsable()
    {
        const auto& list = surveyVocabularyList();
        // The list must hold at least 1500 items and begin with 人（一般指称）.
        QVERIFY(list.size() >= 1500);
        QCOMPARE(list.front().phrase, QStringLiteral("人（一般指称）"));
        QSet<QString> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const SurveyListRow& e = list[i];
            QCOMPARE(e.id, static_cast<int>(i) + 1);
            QVERIFY(!e.phrase.isEmpty() && e.phrase.size() <= 255);
            QVERIFY2(!seen.contains(e.phrase), qPrintable(e.phrase));
            seen.insert(e.phrase);
            for (QChar c : e.phrase)
                QVERIFY2(!QStringLiteral("\\/:*?\"<>|()").contains(c) && c.unicode() > 0x20, qPrintable(e.phrase));
        }
    }

    // Provinces, prefectures and counties hang together through Parent_ID, and
    // the site window's provinces are there by name (重庆 as 重庆市).
    void areasFormAThreeLevelTree()
    {
        const auto& areas = administrativeAreas();
        QHash<QString, const AreaRow*> byId;
        for (const AreaRow& a : areas) {
            QVERIFY2(!byId.contains(a.areaId), qPrintable(a.areaId));
            byId.insert(a.areaId, &a);
            // Every area code is exactly six characters long.
            QCOMPARE(a.areaCode.size(), 6);
        }
        QHash<QString, int> children;
        for (const AreaRow& a : areas) {
            if (a.parentId.isEmpty()) {
                // A province's code ends in 0000.
                QVERIFY(a.areaCode.endsWith(QStringLiteral("0000")));
                continue;
            }
            QVERIFY2(byId.contains(a.parentId), qPrintable(a.areaName));
            ++children[a.parentId];
            const AreaRow* parent = byId.value(a.parentId);
            // A prefecture shares the first two digits with its province, and a county shares the
            // first four with its prefecture. For example, under a province coded 120000, every
            // prefecture code must start with 12.
            QCOMPARE(a.areaCode.left(parent->parentId.isEmpty() ? 2 : 4), parent->areaCode.left(parent->parentId.isEmpty() ? 2 : 4));
        }
        const QStringList provinces = QStringLiteral(
            "安徽省 北京市 福建省 甘肃省 广东省 广西壮族自治区 贵州省 海南省 河北省 河南省 黑龙江省 湖北省 湖南省 吉林省 "
            "江苏省 江西省 辽宁省 内蒙古自治区 宁夏回族自治区 青海省 山东省 山西省 陕西省 上海市 四川省 天津市 西藏自治区 "
            "新疆维吾尔自治区 云南省 浙江省 重庆市").split(QLatin1Char(' '));
        for (const QString& name : provinces) {
            // Each listed name has to be a top-level area with at least one child.
            const auto p = std::find_if(areas.begin(), areas.end(), [&](const AreaRow& a) { return a.areaName == name && a.parentId.isEmpty(); });
            QVERIFY2(p != areas.end(), qPrintable(name));
            QVERIFY2(children.value(p->areaId) > 0, qPrintable(name));
            // Every prefecture of a surveyed province offers at least one county.
            for (const AreaRow& city : areas)
                if (city.parentId == p->areaId)
                    QVERIFY2(children.value(city.areaId) > 0, qPrintable(name + city.areaName));
        }
    }

    // The first 152 (the restricted segmentation run) cover every initial,
    // rhyme group and tone class that the common characters have.
    void representativeCharactersCoverTheSoundSystem()
    {
        const auto& list = representativeCharacters();
        QVERIFY(list.size() >= 152);
        const auto& rows = middleChineseRows();
        const int commonEnd = middleChineseSections().commonEnd;
        const int fullEnd = middleChineseSections().fullEnd;
        // A character's first reading, with its group from the full set.
        QHash<QString, const MiddleChineseRow*> firstFull;
        for (int i = commonEnd; i < fullEnd; ++i)
            if (!firstFull.contains(rows[static_cast<size_t>(i)].character))
                firstFull.insert(rows[static_cast<size_t>(i)].character, &rows[static_cast<size_t>(i)]);
        // The tone class is the tone plus 清 when the initial is in this list and 濁 otherwise; 4
        // tones × 2 gives the 8 classes counted below.
        const QString voiceless = QStringLiteral("幫滂非敷端透知徹精清心莊初生章昌書見溪影曉");
        // The initial and tone come from the look-up row in section 1, and the group from the
        // section-2 row. f is dereferenced unchecked, which relies on every common character
        // reappearing in section 2, as sectionsKeepTheirOrder checks.
        auto features = [&](const QString& c) {
            const int first = FindMiddleChineseRow(c);
            const MiddleChineseRow& r = rows[static_cast<size_t>(first)];
            const MiddleChineseRow* f = firstFull.value(c);
            return QStringList{QStringLiteral("i") + r.initial, QStringLiteral("g") + f->group,
                               QStringLiteral("t") + r.tone + (voiceless.contains(r.initial) ? QStringLiteral("清") : QStringLiteral("濁"))};
        };
        QSet<QString> wanted;
        // The wanted features are gathered from every common character.
        for (int i = 0; i < commonEnd; ++i)
            for (const QString& f : features(rows[static_cast<size_t>(i)].character))
                wanted.insert(f);
        QSet<QString> covered;
        QSet<QString> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i].id, static_cast<int>(i) + 1);
            QVERIFY2(!seen.contains(list[i].chr), qPrintable(list[i].chr));
            seen.insert(list[i].chr);
            const int first = FindMiddleChineseRow(list[i].chr);
            // Every representative character is a common character, found in section 1.
            QVERIFY2(first >= 0 && first < commonEnd, qPrintable(list[i].chr));
            // ids 1 to 152 are the first 152, the only ones counted toward coverage.
            if (list[i].id < 153)
                for (const QString& f : features(list[i].chr))
                    covered.insert(f);
        }
        QVERIFY(wanted.size() >= 60);   // ~40 initials, 16 groups, 8 tone classes
        for (const QString& f : wanted)
            QVERIFY2(covered.contains(f), qPrintable(f));
    }
};

// QTEST_GUILESS_MAIN uses a core application, since these tests show no widgets.
QTEST_GUILESS_MAIN(RefdataTest)
#include "tst_refdata.moc"
