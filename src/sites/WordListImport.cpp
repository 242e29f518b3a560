/*
 * Replaces every entry of the current site with the rows of a source table. Columns are found by
 * their accepted names, and ids are validated unless numbering is automatic. Then, in one
 * transaction, the old entries, the site's sy-prefixed table and its correction undo journal are
 * removed, and each usable row is inserted. Each row carries its item, gloss, normalised
 * transcription, representative number and Middle Chinese values. After the commit the site is
 * switched to again and the state flags are set; rows with neither item nor gloss are counted as
 * skipped.
 */
#include "sites/WordListImport.h"

#include "phonology/Correction.h"

#include "base/comm/NormalizeIPA.h"
#include "base/comm/Unit_Comm.h"
#include "common/CrashPoints.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace lirra::sites {

namespace {

using comm::IsBlankText;
using comm::trimBlanks;

// Only the first tab goes: a<tab>b<tab>c becomes ab<tab>c.
QString withoutFirstTab(QString s)
{
    const qsizetype tab = s.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        s.remove(tab, 1);
    return s;
}

// Indexes of the source columns, each found by any of its accepted names. The code treats a
// negative index as an absent column.
struct Columns {
    int id, phrase, notes, ph, zx, beizhu, recNo, isConfirm;
    int mid[6];   // MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng

    explicit Columns(const SourceTable& t)
    {
        auto c = [&](std::initializer_list<const char*> names) {
            QStringList l;
            for (const char* n : names)
                l << QString::fromUtf8(n);
            return t.column(l);
        };
        id = c({"id"});
        phrase = c({"Phrase", "字项", "词项"});
        notes = c({"Notes", "义项"});
        ph = c({"PH", "读音"});
        zx = c({"zx"});
        beizhu = c({"beizhu", "备注", "bz"});
        recNo = c({"RecNo"});
        isConfirm = c({"IsConfirm"});
        mid[0] = c({"MidIni"});
        // A list may call this column MidHu; it fills MidKaiHe either way.
        mid[1] = c({"MidHu", "MidKaiHe"});
        mid[2] = c({"MidYun"});
        mid[3] = c({"MidShe"});
        mid[4] = c({"MidDiao"});
        mid[5] = c({"MidDeng"});
    }
};

struct Item {
    QString phrase, gloss;
};

// With no item column, the gloss serves as the item; a blank gloss then takes the item. Only the
// gloss loses its first tab. A gloss still blank after this means the row has neither, and callers
// skip it.
Item itemAndGloss(const SourceTable& t, const Columns& c, qsizetype row)
{
    Item it{t.cell(row, c.phrase), t.cell(row, c.notes)};
    if (c.phrase < 0)
        it.phrase = it.gloss;
    if (IsBlankText(it.gloss))
        it.gloss = it.phrase;
    it.gloss = withoutFirstTab(it.gloss);
    return it;
}

bool truthy(const QString& v)
{
    const QString t = trimBlanks(v).toLower();
    // Compared after trimming and lowercasing, so " Yes " and "TRUE" both count, and -1 is a yes
    // value too. Anything else, including an empty cell, is false.
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1")
        || t == QLatin1String("yes") || t == QStringLiteral("是");
}

// The list's own ids must be whole numbers, and distinct: two entries with one
// id would share one recording file.
Result<void> checkIds(const SourceTable& t, const Columns& c)
{
    QHash<qint64, qsizetype> seen;
    for (qsizetype row = 0; row < t.rows.size(); ++row) {
        // Rows that the import will skip need no id.
        if (IsBlankText(itemAndGloss(t, c, row).gloss))
            continue;
        const QString text = trimBlanks(t.cell(row, c.id));
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        // Index 0 is the first data row, which the sheet shows as row 2 under the header.
        const int sheetRow = int(row + 2);   // row 1 is the header
        if (!ok)
            return fail(QStringLiteral("词表第 %1 行的编号“%2”不是整数，请修改词表，或勾选“自动产生编号”。")
                            .arg(sheetRow).arg(text).toStdString());
        // The message names the earlier row, taken from the stored index, before the current one.
        if (auto it = seen.constFind(id); it != seen.constEnd())
            return fail(QStringLiteral("词表第 %1 行和第 %2 行的编号都是 %3，同一编号的录音会互相覆盖。"
                                       "请修改词表，或勾选“自动产生编号”。")
                            .arg(int(*it + 2)).arg(sheetRow).arg(id).toStdString());
        seen.insert(id, row);
    }
    return {};
}

Result<QHash<QString, int>> representativeIds(store::TDataModuleAllUse& data)
{
    QHash<QString, int> ids;
    // Without this table, every single-character item later keeps the default 99999.
    if (!data.tablePresent(QStringLiteral("YinXiZi")))
        return ids;
    auto q = data.query(QStringLiteral("SELECT chr, id FROM YinXiZi ORDER BY rowid"));
    if (!q)
        return fail(q.error());
    // Rows come in rowid order, so a character's earliest row wins: a list holding 多 with id 1 and
    // then 3 maps 多 to 1.
    while (q->next()) {
        const QString chr = q->value(0).toString();
        if (!ids.contains(chr))   // the first row of a character counts
            ids.insert(chr, q->value(1).toInt());
    }
    return ids;
}

} // namespace

Result<ImportReport> importWordList(app::AppCore& core, const SourceTable& source, const ImportOptions& options)
{
    const QString site = core.state().CurrentSiteName;
    if (site.isEmpty())
        return fail("没有当前语言点。");
    const Columns c(source);
    if (c.phrase < 0 && c.notes < 0)
        return fail(import_text::kNoItemColumn.toStdString());
    // An absent id column forces running numbers, whatever the option says.
    const bool autoNumber = options.autoNumber || c.id < 0;
    // Ids are checked before anything is deleted, so a bad id leaves the site untouched.
    if (!autoNumber)
        if (auto r = checkIds(source, c); !r)
            return fail(r.error());

    auto& data = core.data();
    auto yx = representativeIds(data);
    if (!yx)
        return fail(yx.error());
    // A pending take of the current list is saved before its entries go.
    if (auto r = core.notifyBeforeSwitch(); !r)
        return fail(r.error());

    ImportReport report;
    {
        store::Transaction tx(data.database());
        if (!tx.started())
            return fail(tx.error().toStdString());
        // Every early return below comes before tx.commit(), so none of these removals is
        // committed when a later step fails.
        if (auto r = data.exec(QStringLiteral("DELETE FROM %1").arg(store::quoteIdent(site))); !r)
            return fail(r.error());
        // IF EXISTS means a site without an sy-prefixed table is no error.
        if (auto r = data.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(store::quoteIdent(QStringLiteral("sy") + site))); !r)
            return fail(r.error());
        // The entries the corrections were made on are gone: none can be undone.
        if (auto r = phonology::clearUndoJournal(data, site); !r)
            return fail(r.error());

        QSqlQuery insert(data.database());
        // Fifteen placeholders, with IsRec and IsVerify fixed at 0, PtNeedCheck at 1 and sel at 0.
        // The addBindValue calls below must follow the placeholder order exactly.
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO %1 (ID, Phrase, YXNum, zx, PH, MidIni, MidKaiHe, MidYun, MidShe, MidDiao, MidDeng, "
                "RecNo, Notes, IsRec, IsVerify, IsConfirm, BeiZhu, PtNeedCheck, sel) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, 1, 0)")
                                .arg(store::quoteIdent(site))))
            return fail(insert.lastError().text().toStdString());

        const qsizetype total = source.rows.size();
        qint64 running = 0;
        int lastPercent = -1;
        for (qsizetype row = 0; row < total; ++row) {
            if (options.progress) {
                // Rounded to the nearest percent and reported only when it changes. Three rows
                // give 33, 67 and 100.
                const int percent = int(std::nearbyint(double(row + 1) / double(total) * 100.0));
                if (percent != lastPercent)
                    options.progress(lastPercent = percent);
            }
            // The running number advances before the blank-row check, so skipped rows use up a
            // number: rows 1, 2, blank and 4 get ids 1, 2 and 4. With the list's ids, every row
            // that is kept was already checked to hold a whole number.
            running = autoNumber ? running + 1 : trimBlanks(source.cell(row, c.id)).toLongLong();
            const Item it = itemAndGloss(source, c, row);
            if (IsBlankText(it.gloss)) {
                ++report.skipped;
                continue;
            }
            const QString phrase = trimBlanks(it.phrase);
            int yxNum = 99999;
            // Only one-character items are looked up; longer items and unlisted characters keep
            // 99999.
            if (phrase.size() == 1)
                yxNum = yx->value(phrase, 99999);

            QStringList mid;
            bool allGiven = true;
            for (int col : c.mid) {
                mid << trimBlanks(source.cell(row, col));
                // The list's values are used only when all six columns exist and all are filled
                // in. A single missing value discards all six in favour of the lookup.
                allGiven = allGiven && col >= 0 && !mid.last().isEmpty();
            }
            if (!allGiven) {
                mid = options.middleChinese ? options.middleChinese(phrase) : QStringList();
                // A missing lookup, a character without a row, or a result of the wrong length
                // gives six empty values, each stored as NULL.
                if (mid.size() != 6)
                    mid = QStringList(6, QString());
            }
            const QString recNoText = trimBlanks(source.cell(row, c.recNo));
            bool recNoOk = false;
            const qint64 recNo = recNoText.toLongLong(&recNoOk);

            insert.addBindValue(running);
            insert.addBindValue(phrase);
            insert.addBindValue(yxNum);
            insert.addBindValue(source.cell(row, c.zx));
            insert.addBindValue(trimBlanks(comm::NormalizeIPA(withoutFirstTab(source.cell(row, c.ph)))));
            for (const QString& m : mid)
                insert.addBindValue(m.isEmpty() ? QVariant() : QVariant(m));
            // The list's RecNo is used when the column exists and holds a whole number. Otherwise
            // the entry's id doubles as its recording number.
            insert.addBindValue(c.recNo >= 0 && recNoOk ? recNo : running);
            insert.addBindValue(trimBlanks(it.gloss));
            // IsConfirm is 1 only for a yes value in an existing column.
            insert.addBindValue(c.isConfirm >= 0 && truthy(source.cell(row, c.isConfirm)) ? 1 : 0);
            insert.addBindValue(source.cell(row, c.beizhu));
            if (!insert.exec())
                return fail(insert.lastError().text().toStdString());
            ++report.imported;
            crashPoint("import.row");
        }
        if (auto r = tx.commit(); !r)
            return fail(r.error());
        crashPoint("import.committed");
    }

    // Rebinding frees the windows that showed the old list and marks the
    // inventories stale.
    if (auto r = core.switchSite(site); !r)
        return fail(r.error());
    // Reached only after both the commit and the switch have succeeded.
    core.state().BoolNewWordList = true;
    core.state().InventoriesStale = true;
    return report;
}

Result<bool> siteHasEntries(store::TDataModuleAllUse& data, const QString& site)
{
    // A failed count is passed on as an error, not reported as an empty site.
    auto rows = data.rowCount(site);
    if (!rows)
        return fail(rows.error());
    return *rows > 0;
}

} // namespace lirra::sites
