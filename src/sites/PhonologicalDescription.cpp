/*
 * Builds the phonological description document for one site. readRows runs CheckSYD, reads the cut
 * syllable rows, and orders the initial and final inventories; it caches the result until build()
 * clears the flag. Each SetUp step turns the cached rows into display lists and example lines, and
 * SetUpTongYZB nests them by final, initial and tone for the homophone table. document() only lays
 * out what the steps stored and reports progress. writeDescription chains resolve, build, document
 * and save. Lists follow the query order syid, ID, syRecNo, so equal data give the same output.
 */
#include "sites/PhonologicalDescription.h"

#include "base/comm/CodePointOrder.h"

#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/PhoneticTables.h"
#include "phonology/SyllableTable.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace lirra::sites {

using docx::Align;
using docx::Runs;

namespace {

QString shown(const QString& element)
{
    return phonology::shownElement(element);
}

// Up to five examples: with more than four different entries, the first five
// of them; otherwise the first five rows (an entry may stand twice).
template <typename Rows>
QStringList examples(const Rows& rows)
{
    // Example: phrases A, A, B, C, where both A rows have the same ph. all holds A A B C and
    // distinct holds A B C; three distinct entries are not more than four, so A A B C is returned.
    // With six different phrases, distinct reaches five and the loop stops early.
    QStringList distinct, all;
    QSet<QString> seen;
    for (const auto* r : rows) {
        if (all.size() < 5)
            all << r->phrase;
        // The U+0001 separator keeps ph "ab" with phrase "c" apart from ph "a" with phrase "bc".
        const QString key = r->ph + QChar(1) + r->phrase;
        if (!seen.contains(key)) {
            seen.insert(key);
            distinct << r->phrase;
            // Once five distinct entries are found, at least five rows have been seen, so all is
            // already full and stopping loses nothing.
            if (distinct.size() == 5)
                break;
        }
    }
    // distinct never exceeds five, so "more than four" means exactly five.
    return distinct.size() > 4 ? distinct : all;
}

// An inventory line: the item, three blanks, each example and a blank.
Runs itemLine(const QString& item, const QStringList& ex)
{
    // Every example, including the last, is followed by one space.
    QString text = item + QStringLiteral("   ");
    for (const QString& e : ex)
        text += e + QLatin1Char(' ');
    return Runs{{text}};
}

} // namespace

QString descriptionProgressText(const QString& site)
{
    return QStringLiteral("       正在生成 ") + site + QStringLiteral("的音系描写文章，请稍候... ...");
}

QString notSegmentedMessage(const QString& site)
{
    return site + QStringLiteral("还没切分声、韵、调，请先把它设为当前语言点并切分。");
}

QString descriptionFileName(const QString& site)
{
    return QStringLiteral("data/") + site + QStringLiteral("的音系描写.docx");
}

PhonologicalDescription::PhonologicalDescription(store::TDataModuleAllUse& db, QString site)
    : db_(db), site_(std::move(site))
{
}

Result<void> PhonologicalDescription::readRows()
{
    // Rows read once are reused by every SetUp step. Only build() clears the flag to force a fresh
    // read.
    if (rowsRead_)
        return {};
    // The shared builder makes the working tables CurIniTb and CurFnTb and the
    // inventories; only their items found in rows with a final are listed.
    phonology::CheckSYD check(db_, site_);
    // Must run before the CurIniTb query below, because the builder rebuilds that working table.
    if (auto r = check.build(); !r)
        return r;
    auto q = db_.query(QStringLiteral("SELECT ID, syid, ini, fn, ptList, phrase, ph FROM %1 "
                                      "WHERE ini IS NOT NULL AND fn IS NOT NULL AND fn <> '' AND ptList IS NOT NULL "
                                      "ORDER BY syid, ID, syRecNo")
                           .arg(store::quoteIdent(phonology::syllableTableName(site_))));
    if (!q)
        return fail(q.error());
    rows_.clear();
    QSet<QString> inis, fns;
    while (q->next()) {
        // The ptList text becomes the tone key through elementKey. Rows with the same key
        // therefore share a tone even when their spacing differs.
        Row r{q->value(0).toLongLong(), q->value(1).toInt(),         q->value(2).toString(),
              q->value(3).toString(),   phonology::elementKey(q->value(4).toString()), q->value(5).toString(),
              q->value(6).toString()};
        // Only initials and finals that occur in these rows are kept from CheckSYD's inventories
        // below.
        inis.insert(r.ini);
        fns.insert(r.fn);
        rows_.append(std::move(r));
    }

    // Initials by the sort number of the basic initial (its last row in the
    // initial table), then by the initial itself.
    auto cur = db_.query(QStringLiteral("SELECT ini, BasicIni FROM CurIniTb"));
    if (!cur)
        return fail(cur.error());
    QHash<QString, int> sortNo;
    while (cur->next()) {
        const QString ini = cur->value(0).toString();
        const int n = phonology::initialSortNoLast(cur->value(1).toString());
        // An initial listed on several rows of CurIniTb keeps its smallest number. For example,
        // rows giving 3 and 1 for the same initial leave 1.
        if (!sortNo.contains(ini) || n < sortNo.value(ini))
            sortNo[ini] = n;
    }
    iniStored_.clear();
    for (const phonology::InventoryItem& i : check.inventories().initials)
        if (inis.contains(i.value))
            iniStored_ << i.value;
    // An initial missing from CurIniTb counts as 0. Equal numbers fall back to code-point order,
    // and the stable sort keeps inventory order for exact ties.
    std::stable_sort(iniStored_.begin(), iniStored_.end(), [&](const QString& a, const QString& b) {
        const int x = sortNo.value(a), y = sortNo.value(b);
        return x != y ? x < y : comm::codePointLess(a, b);
    });
    fnList_.clear();
    // Finals keep the order of CheckSYD's inventory, limited to those present in rows_.
    for (const phonology::InventoryItem& f : check.inventories().finals)
        if (fns.contains(f.value))
            fnList_ << f.value;
    // Set only after every query succeeded, so a failed read is tried again on the next call.
    rowsRead_ = true;
    return {};
}

Result<void> PhonologicalDescription::build()
{
    // Forces the first step to re-read the database; the later steps reuse those rows.
    rowsRead_ = false;
    // The steps run in this order, and the first failure stops the rest. SetUpTongYZB relies on
    // ptKeys_ from SetUpPtList.
    for (auto step : {&PhonologicalDescription::SetUpIniList, &PhonologicalDescription::SetUpFnList,
                      &PhonologicalDescription::SetUpPtList, &PhonologicalDescription::SetUpTongYZB})
        if (auto r = (this->*step)(); !r)
            return r;
    return {};
}

Result<void> PhonologicalDescription::SetUpIniList()
{
    if (auto r = readRows(); !r)
        return r;
    QHash<QString, QList<const Row*>> byIni;
    // The pointers stay valid because rows_ is not changed after readRows until the next build.
    for (const Row& r : rows_)
        byIni[r.ini] << &r;
    iniList_.clear();
    iniLines_.clear();
    for (const QString& g : iniStored_) {
        iniList_ << shown(g);
        iniLines_ << itemLine(shown(g), examples(byIni.value(g)));
    }
    return {};
}

Result<void> PhonologicalDescription::SetUpFnList()
{
    if (auto r = readRows(); !r)
        return r;
    QHash<QString, QList<const Row*>> byFn;
    for (const Row& r : rows_)
        byFn[r.fn] << &r;
    fnLines_.clear();
    for (const QString& f : fnList_)
        fnLines_ << itemLine(f, examples(byFn.value(f)));
    return {};
}

Result<void> PhonologicalDescription::SetUpPtList()
{
    if (auto r = readRows(); !r)
        return r;
    // Tone examples are entries (one row each, by ID), as the word table holds them.
    std::map<qint64, const Row*> entries;
    for (const Row& r : rows_)
        entries.emplace(r.id, &r);
    QHash<QString, QList<const Row*>> byTone;
    for (const auto& [id, r] : entries)
        byTone[r->tone] << r;
    QStringList tones = byTone.keys();
    // ptKeys_ keeps the stored keys in this order for the homophone table; ptList_ holds the shown
    // form.
    std::sort(tones.begin(), tones.end(), comm::codePointLess);
    ptKeys_ = tones;
    ptList_.clear();
    ptLines_.clear();
    for (const QString& p : tones) {
        ptList_ << shown(p);
        Runs line = docx::superscriptDigits(shown(p));
        QString ex;
        for (const QString& e : examples(byTone.value(p)))
            ex += e + QLatin1Char(' ');
        // All examples go in one run after the tone's runs, each followed by a space.
        line.append({ex});
        ptLines_ << line;
    }
    return {};
}

Result<void> PhonologicalDescription::SetUpTongYZB()
{
    if (auto r = readRows(); !r)
        return r;
    // Lets SetUpTongYZB run on its own: without tone keys, every line would have no tone groups.
    if (ptKeys_.isEmpty())
        if (auto r = SetUpPtList(); !r)
            return r;
    // final → initial → tone → items, in row order (syid, ID).
    QHash<QString, QHash<QString, QHash<QString, QStringList>>> cells;
    for (const Row& r : rows_)
        cells[r.fn][r.ini][r.tone] << r.phrase;
    homophones_.clear();
    for (const QString& f : fnList_) {
        HomophoneFinal section{f, {}};
        const auto& byIni = cells.value(f);
        // Lines follow initial order; an initial with no rows under this final gets no line. Tone
        // groups follow ptKeys_ order.
        for (const QString& g : iniStored_) {
            const auto it = byIni.constFind(g);
            if (it == byIni.constEnd())
                continue;
            HomophoneLine line{g, {}};
            for (const QString& p : ptKeys_)
                if (const auto t = it->constFind(p); t != it->constEnd())
                    line.groups.append({p, *t});
            section.lines << line;
        }
        homophones_ << section;
    }
    return {};
}

docx::DocxWriter PhonologicalDescription::document(const DocumentProgress& progress) const
{
    // Progress is optional; a null callback is skipped.
    auto report = [&](int percent, const QString& text) {
        if (progress)
            progress(percent, text);
    };
    const QString& s = site_;
    const docx::ParagraphFormat title{Align::Center, 33}, centred{Align::Center, 11}, left{Align::Left, 11};
    docx::DocxWriter doc;
    doc.paragraph(s + QStringLiteral("的音系描写"), title);
    doc.paragraph(QStringLiteral("第一部分 ") + s + QStringLiteral("的语音系统"), title);
    doc.paragraph(QStringLiteral(" 一 声韵调分析"), title);
    doc.paragraph(QStringLiteral("（一）声母"), centred);

    report(20, kProgressInitials);
    doc.paragraph(QStringLiteral("    %1共有%2个声母，它们是：").arg(s).arg(iniList_.size()), left);
    for (const Runs& line : iniLines_)
        doc.paragraph(line, left);
    report(40, kProgressFinals);
    doc.paragraph(QStringLiteral("    %1共有%2个韵母，它们是：").arg(s).arg(fnList_.size()), left);
    for (const Runs& line : fnLines_)
        doc.paragraph(line, left);
    report(60, kProgressTones);
    doc.paragraph(QStringLiteral("    %1共有%2个声调，它们是：").arg(s).arg(ptList_.size()), left);
    for (const Runs& line : ptLines_)
        doc.paragraph(line, left);

    report(80, kProgressHomophones);
    doc.paragraph(QStringLiteral("第二部分 ") + s + QStringLiteral("的同音字汇"), centred);
    doc.paragraph(QStringLiteral("    本字汇根据") + s
                      + QStringLiteral("方言的韵母、声母、声调的次序排练。写不出本字的音节用方框“♢”来表示，后面用小字做注释或举例。"
                                       "举例中用“~”代替所释字。字下加“—”表示白读音，加“=”表示文读音。"),
                  left);
    // Each final is a heading paragraph, followed by one paragraph per initial and an empty
    // paragraph as a separator.
    for (const HomophoneFinal& section : homophones_) {
        doc.paragraph(section.final, left);
        for (const HomophoneLine& line : section.lines) {
            // Each initial is followed by three spaces, then each tone as "[tone]" with its items.
            Runs runs{{shown(line.initial) + QStringLiteral("   ")}};
            for (const ToneGroup& g : line.groups) {
                runs.append({QStringLiteral("[")});
                runs.append(docx::superscriptDigits(shown(g.tone)));
                QString items = QStringLiteral("]  ");
                for (const QString& item : g.items)
                    items += item + QLatin1Char(' ');
                runs.append({items});
            }
            doc.paragraph(runs, left);
        }
        doc.paragraph(QString(), left);
    }
    doc.paragraph(QString(), left);
    report(98, kProgressDescriptionDone);
    return doc;
}

Result<DescribedSite> writeDescription(store::TDataModuleAllUse& db, const QString& site, const QString& file,
                                       const DocumentProgress& progress)
{
    // Everything after uses the registered spelling of the site name, not the one given.
    auto name = store::SiteRegister(db).resolve(site);
    if (!name)
        return fail(name.error());
    // Checked before building, so an unsegmented site gets its own message instead of a query
    // error.
    if (!db.tablePresent(phonology::syllableTableName(*name)))
        return fail(notSegmentedMessage(*name).toStdString());
    PhonologicalDescription d(db, *name);
    if (auto r = d.build(); !r)
        return fail(r.error());
    const docx::DocxWriter doc = d.document(progress);
    // The writer's own error text is replaced by a message naming the file.
    if (auto r = doc.save(file); !r)
        return fail((QStringLiteral("无法保存文件“") + file + QStringLiteral("”。")).toStdString());
    // The lists are in shown form, with the zero initial as "∅".
    return DescribedSite{*name, file, d.initials(), d.finals(), d.tones()};
}

} // namespace lirra::sites
