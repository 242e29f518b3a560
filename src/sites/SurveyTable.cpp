/*
 * Builds a site's filled survey-table document. writeSurveyTable resolves the site, reads its
 * particulars, and reads every entry in rowid order inside one transaction. Missing Middle Chinese
 * values are filled from the reference table and written back through MidWriter. Each
 * single-character entry is placed into SurveyCells with placeSurveyEntry. DocxWriter then writes
 * the particulars, the 80 tables (one per page) and the list of unplaced entries. The transaction
 * is committed only after the file is saved, so every earlier return leaves it uncommitted.
 */
#include "sites/SurveyTable.h"

#include "base/comm/Unit_Comm.h"
#include "docx/DocxWriter.h"
#include "phonology/SyllableTable.h"
#include "refdata/RhymeGroups.h"
#include "sites/SiteAdmin.h"
#include "sites/SurveyPlacement.h"
#include "store/SqlBatch.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QSqlQuery>

#include <cmath>
#include <vector>

namespace lirra::sites {

namespace {

Error fail(const QString& message)
{
    return Error{message.toStdString()};
}

// Code points, not UTF-16 units: a character outside the BMP is one character.
int characterCount(const QString& text)
{
    int n = 0;
    // A surrogate pair counts once, so an item made of one character outside the BMP is still
    // single and gets placed; an empty item counts 0.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

struct Entry {
    qint64 rowid = 0;
    QVariant id;
    QString number;   // ID as text, trimmed
    QString item;     // Phrase, trimmed
    QString ph;       // PH, trimmed
    refdata::MidValues mid;
};

bool fullyFilled(const refdata::MidValues& v)
{
    // MidShe is not required here, so a missing MidShe on its own does not trigger a lookup in the
    // reference table.
    return !v.midIni.isEmpty() && !v.midKaiHe.isEmpty() && !v.midYun.isEmpty() && !v.midDiao.isEmpty()
        && !v.midDeng.isEmpty();
}

// The cells of the 80 survey tables, filled as entries are placed.
class SurveyCells {
public:
    SurveyCells()
    {
        // The cells of survey table t live in tables_[t - 1], row-major, as 36 initial rows by the
        // table's slot count. Every slot of a table carries the same slotCount, so writing the
        // count once per slot still gives the table's count.
        tables_.resize(kSurveyTableCount);
        std::vector<int> counts(kSurveyTableCount, 0);
        for (const SurveySlot& s : surveySlots())
            counts[size_t(s.table - 1)] = s.slotCount;
        for (int t = 0; t < kSurveyTableCount; ++t)
            tables_[size_t(t)].assign(size_t(36 * counts[size_t(t)]), docx::Runs());
    }

    // Entries sharing a cell are separated by one blank.
    void add(const SurveyPlacement& p, const Entry& e)
    {
        // Document table d is survey table d - 1, hence index d - 2. Row 4 is initial row 1 and
        // column 2 is slot 1; for table 16's three slots, row 32, column 2 is cell 28 × 3 + 0 =
        // 84.
        docx::Runs& cell = tables_[size_t(p.documentTable - 2)][size_t((p.row - 4) * p.slot->slotCount + p.column - 2)];
        if (!cell.isEmpty())
            cell.append({QStringLiteral(" ")});
        cell.append({e.number + e.item});
        // Each entry is its number and item in one run, followed by its PH with the digits set as
        // superscript.
        cell.append(docx::superscriptDigits(e.ph));
    }

    docx::Table table(int surveyTable) const;

private:
    std::vector<std::vector<docx::Runs>> tables_;
};

docx::Runs plain(const QString& text)
{
    return {docx::Run{text}};
}

docx::Table SurveyCells::table(int surveyTable) const
{
    std::vector<const SurveySlot*> own;
    for (const SurveySlot& s : surveySlots())
        if (s.table == surveyTable)
            own.push_back(&s);
    const int n = int(own.size());

    docx::Table t;
    t.headingRows = kSurveyHeadingRows;
    t.points = 11;
    const int first = 1300;
    t.columnWidths << first;
    // The first column is 1300 wide, and the rest of the text width is split evenly by integer
    // division, so a remainder smaller than n is left over.
    for (int i = 0; i < n; ++i)
        t.columnWidths << (docx::kTextWidth - first) / n;

    // Heading: the table's number and each slot's rhyme group; each slot's
    // division, openness and rhyme ("c" read as 三); each slot's tone.
    QList<docx::Runs> groups{plain(QStringLiteral("%1").arg(surveyTable, 2, 10, QLatin1Char('0')))};
    QList<docx::Runs> rhymes{plain(QString())};
    QList<docx::Runs> tones{plain(QStringLiteral("声母"))};
    for (const SurveySlot* s : own) {
        const QString division = s->key.at(0) == QLatin1Char('c') ? QStringLiteral("三") : QString(s->key.at(0));
        groups << plain(refdata::StandardRhymeGroup(s->key.at(2)) + QStringLiteral("攝"));
        // Openness comes before division here, so c開支平 heads its column "開三支", over the tone "平".
        rhymes << plain(s->key.at(1) + division + s->key.at(2));
        tones << plain(s->key.at(3));
    }
    t.rows << groups << rhymes << tones;

    const std::vector<docx::Runs>& cells = tables_[size_t(surveyTable - 1)];
    for (int r = 1; r <= 36; ++r) {
        QList<docx::Runs> row{plain(surveyRowLabel(r))};
        for (int c = 0; c < n; ++c)
            row << cells[size_t((r - 1) * n + c)];
        t.rows << row;
    }
    return t;
}

docx::Table particulars(const SpeakerData& d)
{
    // The place is the five levels joined with no separator.
    const QString place = QStringList{d.province, d.city, d.county, d.town, d.village}.join(QString());
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("语言点"), d.siteName},     {QStringLiteral("发音人"), d.speaker},
        {QStringLiteral("性别"), d.sex},            {QStringLiteral("出生日期"), d.birthday},
        {QStringLiteral("职业"), d.job},            {QStringLiteral("文化程度"), d.education},
        {QStringLiteral("使用语言"), d.languages},  {QStringLiteral("联系电话"), d.tel},
        {QStringLiteral("联系地址"), d.address},    {QStringLiteral("所在地"), place},
        {QStringLiteral("行政区划代码"), d.areaCode}, {QStringLiteral("备注"), d.notes},
    };
    docx::Table t;
    t.columnWidths << 2400 << docx::kTextWidth - 2400;
    for (const auto& [label, value] : fields)
        t.rows << QList<docx::Runs>{plain(label), plain(value)};
    return t;
}

Result<std::vector<Entry>> readEntries(store::TDataModuleAllUse& data, const QString& site)
{
    // ORDER BY rowid keeps the unplaced list in table order; the rowid is kept to address the word
    // row when values are written back.
    auto q = data.query(QStringLiteral("SELECT rowid, ID, Phrase, PH, MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng "
                                       "FROM %1 ORDER BY rowid")
                            .arg(store::quoteIdent(site)));
    if (!q)
        return fail(QString::fromStdString(q.error()));
    std::vector<Entry> entries;
    while (q->next()) {
        Entry e;
        e.rowid = q->value(0).toLongLong();
        e.id = q->value(1);
        e.number = comm::trimBlanks(e.id.toString());
        e.item = comm::trimBlanks(q->value(2).toString());
        e.ph = comm::trimBlanks(q->value(3).toString());
        e.mid = {q->value(4).toString(), q->value(5).toString(), q->value(6).toString(),
                 q->value(7).toString(), q->value(8).toString(), q->value(9).toString()};
        entries.push_back(std::move(e));
    }
    return entries;
}

// The Mid values found for the entries that lacked them: the word rows and the
// syllable rows of the same ID.
class MidWriter {
public:
    // Two statements on the same database; prepare() must succeed before store() is called.
    explicit MidWriter(store::TDataModuleAllUse& data) : words_(data.database()), syllables_(data.database()) {}

    Result<void> prepare(const QString& site)
    {
        const QString set = QStringLiteral(
            "UPDATE %1 SET MidIni = ?, MidKaiHe = ?, MidYun = ?, MidShe = ?, MidDiao = ?, MidDeng = ? WHERE %2 = ?");
        if (auto r = words_.prepare(set.arg(store::quoteIdent(site), QStringLiteral("rowid"))); !r)
            return r;
        return syllables_.prepare(
            set.arg(store::quoteIdent(phonology::syllableTableName(site)), QStringLiteral("ID")));
    }

    Result<void> store(const Entry& e, const refdata::MidValues& v)
    {
        for (store::SqlBatch* b : {&words_, &syllables_}) {
            b->bindText(0, v.midIni);
            b->bindText(1, v.midKaiHe);
            b->bindText(2, v.midYun);
            b->bindText(3, v.midShe);
            b->bindText(4, v.midDiao);
            b->bindText(5, v.midDeng);
            if (b == &words_)
                b->bindInt(6, e.rowid);
            else
                b->bindVariant(6, e.id);
            // A statement that does not report Done stops the store at that point; a word update
            // that already ran remains inside the uncommitted transaction.
            if (b->run() != store::SqlBatch::Outcome::Done)
                return fail(b->lastError());
        }
        return {};
    }

private:
    store::SqlBatch words_, syllables_;
};

} // namespace

QString surveyTableFileName(const QString& site)
{
    return QStringLiteral("data/") + site + QStringLiteral("的 调查对照字表.docx");
}

QString surveyTableProgressText(const QString& site)
{
    return QStringLiteral("       正在生成 ") + site + QStringLiteral("的 调查对照字表，时间较长，请稍候... ...");
}

Result<SurveyTableResult> writeSurveyTable(store::TDataModuleAllUse& data, const QString& named, const QString& file,
                                           const DocumentProgress& progress)
{
    auto name = store::SiteRegister(data).resolve(named);
    if (!name)
        return Error{name.error()};
    const QString& site = *name;
    // This is checked before the transaction starts, so a site without a syllable table gets its
    // message with nothing written.
    if (!data.tablePresent(phonology::syllableTableName(site)))
        return fail(notSegmentedMessage(site));
    auto speaker = readSpeakerData(data, site);
    if (!speaker)
        return fail(QString::fromStdString(speaker.error()));

    // The values stored below are committed together with a saved document, and only after it is
    // saved.
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error());
    auto entries = readEntries(data, site);
    if (!entries)
        return fail(QString::fromStdString(entries.error()));
    MidWriter mid(data);
    if (auto r = mid.prepare(site); !r)
        return fail(QString::fromStdString(r.error()));

    SurveyTableResult result;
    result.site = site;
    result.file = file;
    SurveyCells cells;
    // `shown` starts at -1 so the first entry reports 0%. After that, progress is called only when
    // the rounded percentage changes; three entries report 0, 33 and 67, then 100 after the
    // commit.
    int shown = -1;
    const QString text = surveyTableProgressText(site);
    const size_t total = entries->size();
    for (size_t i = 0; i < total; ++i) {
        const Entry& e = (*entries)[i];
        if (progress) {
            const int percent = int(std::nearbyint(double(i) * 100.0 / double(total)));
            if (percent != shown)
                progress(shown = percent, text);
        }
        // Items of two or more characters are vocabulary, so they are listed as unplaced rather
        // than looked up.
        if (characterCount(e.item) >= 2) {
            result.unplaced << e.number + e.item + QStringLiteral("词汇无音韵地位");
            continue;
        }
        refdata::MidValues v = e.mid;
        if (!fullyFilled(v)) {
            const auto found = refdata::MiddleChineseFillValues(e.item);
            if (!found) {
                result.unplaced << e.number + e.item + QStringLiteral("：该字未找到音韵地位");
                continue;
            }
            v = *found;
            // Values that were found are stored before placement, so they are kept even when the
            // entry then fails to place.
            if (auto r = mid.store(e, v); !r)
                return fail(QString::fromStdString(r.error()));
        }
        const SurveyPlacement p = placeSurveyEntry(v);
        if (!p.placed()) {
            result.unplaced << e.number + e.item + p.note;
            continue;
        }
        cells.add(p, e);
        ++result.placed;
    }

    docx::DocxWriter doc;
    doc.paragraph(site + QStringLiteral("的调查对照字表"), {docx::Align::Center, 16});
    doc.table(particulars(*speaker));
    // Survey table t becomes document table t + 1, after the particulars table, which matches the
    // numbers placeSurveyEntry returns.
    for (int t = 1; t <= kSurveyTableCount; ++t) {
        doc.pageBreak();
        doc.table(cells.table(t));
    }
    doc.pageBreak();
    doc.paragraph(kSurveyUnplacedHeading);
    for (const QString& line : result.unplaced)
        doc.paragraph(line);
    // A failed save returns before the commit, leaving the values stored in this run uncommitted.
    if (auto r = doc.save(file); !r)
        return fail(QStringLiteral("无法保存文件“%1”。").arg(file));
    if (auto r = tx.commit(); !r)
        return fail(QString::fromStdString(r.error()));
    // With no entries the loop reports nothing, so this is the only progress call.
    if (progress)
        progress(100, text);
    return result;
}

} // namespace lirra::sites
