/*
 * Builds the phonology sheets (initials, finals, the initial-final table, tones, syllables and the
 * full syllable table) from the checked syllable data and writes each as an xlsx workbook.
 * prepare() must succeed before any sheet is made: it fails when check_.segmented() is false,
 * rebuilds the inventories through check_.build() and drops the cached syllable examples.
 * examplesSheet() fills the shared SyllableExamples cache with one query, and the initial, final
 * and syllable sheets all read from it. Tone examples come from the word table on every call.
 * exportTable() writes one kind and exportAll() writes all six in a fixed order; the syllable
 * table is streamed to the writer instead of being built as a sheet.
 */
#include "phonology/PhonologyExport.h"

#include "phonology/SyllableTable.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"
#include "workbook/XlsxWriter.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

Error failText(const QString& text)
{
    // fail() takes a std::string, so the Qt message is converted here.
    return fail(text.toStdString());
}

using Example = QPair<QString, QString>;  // notes, transcription

// The example rows of every element of one field, in example order.
struct ExampleRows {
    QHash<QString, QList<Example>> byElement;
};

// Up to five examples: the first five distinct transcriptions when there are
// more than four, else the first five rows.
QList<Example> pickExamples(const QList<Example>& rows)
{
    // Collects rows in order, skipping exact repeats (same notes and same transcription). Example:
    // A,A,B,C,D,E,F gives the five distinct rows A,B,C,D,E.
    QList<Example> distinct;
    QSet<Example> seen;
    for (const Example& e : rows) {
        if (seen.contains(e))
            continue;
        seen.insert(e);
        distinct.append(e);
        // A size above four means five distinct examples have been gathered, so the search stops
        // early.
        if (distinct.size() > 4)
            return distinct.mid(0, 5);
    }
    // With fewer than five distinct rows, repeats are kept. Example: A,A,B returns A,A,B rather
    // than A,B.
    return rows.mid(0, 5);
}

// Texts of the export of all six, by step.
const QStringList& allProgressTexts()
{
    // The index is the text argument that exportAll's report() receives for each step, from 0 for
    // preparing to 6 for the syllable table.
    static const QStringList texts = {
        QStringLiteral("       正在准备导出声母表，韵母表，声韵配合表，请稍候... ..."),
        QStringLiteral("                  正在导出声母表，请稍候... ..."),
        QStringLiteral("                  声母表导出完毕，正在导出韵母表，请稍候... ..."),
        QStringLiteral("        声母表、韵母表导出完毕，正在导出 声韵配合表 ，请稍候... ..."),
        QStringLiteral("   声母表、韵母表、声韵配合表导出完毕，正在导出 声调表 ，请稍候... ..."),
        QStringLiteral("  声母表、韵母表、声韵配合表、声调表导出完毕，正在导出 同音字表，请稍候... ..."),
        QStringLiteral("声母表、韵母表、声韵配合表、声调表、同音字表导出完毕，正在导出 切音表 ，请稍候... ...")
    };
    return texts;
}

QString tableKey(CheckKind kind)
{
    // Indexed by int(kind), like the name array in allTablesFileName; both arrays list the kinds
    // in the order Initial, Final, IniFn, Tone, Syllable, SyllableRow.
    static const char* const keys[] = {"ini", "fn", "inifn", "pt", "syllable", "row"};
    return QLatin1String(keys[int(kind)]);
}

} // namespace

QString exampleCell(const QList<Example>& examples, bool* cut, int limit)
{
    QString cell;
    // cut is cleared first, so it reads true only when this call dropped examples.
    if (cut)
        *cut = false;
    const QString more = QStringLiteral("……");
    for (qsizetype i = 0; i < examples.size(); ++i) {
        const QString one = examples[i].first + examples[i].second + QStringLiteral("；");
        // The last example may use the room the mark would have taken.
        const qsizetype room = i + 1 == examples.size() ? limit : limit - more.size();
        // A non-last example must leave room for the mark, so the result never exceeds limit.
        // Example: with limit 10, "……" of length 2 and three 4-character examples, the first two
        // fit (8 ≤ 8) and the third fails (12 > 10), giving 8 characters plus the mark, 10 in all.
        if (cell.size() + one.size() > room) {
            if (cut)
                *cut = true;
            return cell + more;
        }
        cell += one;
    }
    return cell;
}

QString singleTableFileName(const QString& site, CheckKind kind)
{
    return site + QStringLiteral("_") + checkKindName(kind) + QStringLiteral(".xlsx");
}

QString allTablesFileName(const QString& site, CheckKind kind)
{
    static const QString names[] = {QStringLiteral("_声母表"), QStringLiteral("_韵母表"), QStringLiteral("_声韵配合表"),
                                    QStringLiteral("_声调表"), QStringLiteral("_音节表"), QStringLiteral("_切音表")};
    return site + names[int(kind)] + QStringLiteral(".xlsx");
}

Result<void> writeSheet(const PhonologySheet& sheet, const QString& file, const QString& sheetName)
{
    // Every failure in this function reports this same message, which names the file.
    const QString failed = kMsgExportFailed + file;
    auto w = workbook::XlsxWriter::create(file, sheetName, sheet.header);
    if (!w)
        return failText(failed);
    for (const QStringList& row : sheet.rows) {
        QList<workbook::XlsxCell> cells;
        for (const QString& v : row) {
            // A null string becomes an empty cell, while an empty non-null string is written as
            // text. ExportIniFnTable relies on this to leave its blanks empty.
            if (v.isNull())
                cells.append(std::monostate());
            else
                cells.append(v);
        }
        if (!w->addRow(cells))
            return failText(failed);
    }
    if (!w->finish())
        return failText(failed);
    return {};
}

PhonologyExport::PhonologyExport(store::TDataModuleAllUse& db, QString site)
    : db_(db), site_(std::move(site)), check_(db, site_)
{
}

Result<void> PhonologyExport::prepare()
{
    if (!check_.segmented())
        return failText(kMsgNoSyllableTable);
    if (auto r = check_.build(); !r)
        return r;
    // build() may have changed the data, so the cached examples are dropped and the next
    // examplesSheet call reads them again.
    examples_.reset();
    prepared_ = true;
    return {};
}

struct PhonologyExport::SyllableExamples {
    QHash<QString, QList<Example>> byIni, byFn, bySyllable;
};

Result<PhonologySheet> PhonologyExport::examplesSheet(CheckKind kind) const
{
    const Inventories& inv = check_.inventories();
    const bool tone = kind == CheckKind::Tone;
    const bool all = kind == CheckKind::Syllable;
    QHash<QString, QList<Example>> toneRows;
    if (tone) {
        // Tone examples are not cached. They are read on each call and keyed by elementKey of
        // ptList, in ID then rowid order.
        auto q = db_.query(QStringLiteral("SELECT ptList, Notes, PH FROM %1 WHERE ptList IS NOT NULL ORDER BY ID, rowid")
                               .arg(quoteIdent(check_.wordTable())));
        if (!q)
            return fail(q.error());
        while (q->next())
            toneRows[elementKey(q->value(0).toString())].append({q->value(1).toString(), q->value(2).toString()});
    } else if (!examples_) {
        // One read of the syllable table serves the three sheets (each was a
        // full read and sort of its own).
        auto q = db_.query(QStringLiteral("SELECT ini, fn, syllable, Notes, ph FROM %1 WHERE syid IS NOT NULL "
                                          "ORDER BY syid, ID, syRecNo")
                               .arg(quoteIdent(check_.syllableTable())));
        if (!q)
            return fail(q.error());
        // The cache is created inside a const method and stays valid until the next prepare().
        auto ex = std::make_shared<SyllableExamples>();
        while (q->next()) {
            const Example example{q->value(3).toString(), q->value(4).toString()};
            const QVariant ini = q->value(0), fn = q->value(1), syllable = q->value(2);
            // Each column is checked on its own, so a row with a null initial can still add
            // examples for its final and its syllable. Initials and finals are keyed by their raw
            // text; syllables are keyed through elementKey.
            if (!ini.isNull())
                ex->byIni[ini.toString()].append(example);
            if (!fn.isNull())
                ex->byFn[fn.toString()].append(example);
            if (!syllable.isNull())
                ex->bySyllable[elementKey(syllable.toString())].append(example);
        }
        examples_ = ex;
    }
    // Tone uses the local map, Initial and Final use their own caches, and every other kind
    // reaches bySyllable.
    const QHash<QString, QList<Example>>& rows = tone                         ? toneRows
                                                 : kind == CheckKind::Initial ? examples_->byIni
                                                 : kind == CheckKind::Final   ? examples_->byFn
                                                                              : examples_->bySyllable;

    PhonologySheet sheet;
    sheet.header = {checkKindName(kind), QStringLiteral("例字")};
    QList<InventoryItem> items;
    // The tone sheet lists the items of every tone list in inv.tones, one after another.
    if (tone)
        for (const auto& list : inv.tones)
            items += list;
    else
        items = inv.items(kind);
    for (const InventoryItem& item : items) {
        // An item with no example rows gets an empty list and so an empty cell.
        const QList<Example> list = rows.value(item.value);
        bool cut = false;
        // The syllable sheet passes all of its examples to exampleCell and is limited only by
        // length; the other sheets keep at most five.
        const QString cell = exampleCell(all ? list : pickExamples(list), &cut);
        if (cut)
            ++sheet.cut;
        sheet.rows.append({shownElement(item.value), cell});
    }
    return sheet;
}

Result<PhonologySheet> PhonologyExport::ExportInitials() const
{
    return examplesSheet(CheckKind::Initial);
}

Result<PhonologySheet> PhonologyExport::ExportFinals() const
{
    return examplesSheet(CheckKind::Final);
}

Result<PhonologySheet> PhonologyExport::ExportTones() const
{
    return examplesSheet(CheckKind::Tone);
}

Result<PhonologySheet> PhonologyExport::ExportSyllables() const
{
    return examplesSheet(CheckKind::Syllable);
}

PhonologySheet PhonologyExport::ExportIniFnTable() const
{
    // Initials across, finals down, "+" where the two occur together.
    const QList<QStringList> table = check_.inventories().iniFnTable();
    PhonologySheet sheet;
    if (table.isEmpty())
        return sheet;
    // table[0][0] is not used. Row 0 holds the initials from column 1 onward, and column 0 of each
    // later row holds a final.
    sheet.header << QStringLiteral("");
    for (qsizetype c = 1; c < table[0].size(); ++c)
        sheet.header << shownElement(table[0][c]);
    for (qsizetype r = 1; r < table.size(); ++r) {
        QStringList row{shownElement(table[r][0])};
        for (qsizetype c = 1; c < table[r].size(); ++c)
            row << (table[r][c].isEmpty() ? QString() : table[r][c]);
        sheet.rows.append(row);
    }
    return sheet;
}

namespace {

const QStringList& syllableTableHeader()
{
    // The 17 headers follow the column order of the SELECT in syllableTableRows. Both readers
    // below loop over exactly 17 values.
    static const QStringList header = {
        QStringLiteral("ID"),       QStringLiteral("音节号"),   QStringLiteral("词项"),     QStringLiteral("义项"),
        QStringLiteral("读音"),     QStringLiteral("音节"),     QStringLiteral("声母"),     QStringLiteral("韵母"),
        QStringLiteral("前置辅音"), QStringLiteral("基本辅音"), QStringLiteral("后置辅音"), QStringLiteral("前滑音"),
        QStringLiteral("主元音"),   QStringLiteral("后滑音"),   QStringLiteral("韵尾"),     QStringLiteral("声调"),
        QStringLiteral("声韵")};
    return header;
}

// Every row of the syllable table in record order, each value as text.
Result<QSqlQuery> syllableTableRows(store::TDataModuleAllUse& db, const QString& sy)
{
    return db.query(QStringLiteral("SELECT ID, SyID, Phrase, Notes, PH, Syllable, Ini, Fn, PreIni, BasicIni, "
                                   "PostIni, GlideBefore, MainVowel, GlideAfter, TailVowel, pt, IniFn FROM %1 "
                                   "ORDER BY syRecNo")
                        .arg(quoteIdent(sy)));
}

} // namespace

Result<PhonologySheet> PhonologyExport::ExportSyllableTable() const
{
    PhonologySheet sheet;
    sheet.header = syllableTableHeader();
    auto q = syllableTableRows(db_, check_.syllableTable());
    if (!q)
        return fail(q.error());
    while (q->next()) {
        QStringList row;
        for (int i = 0; i < 17; ++i)
            row << (q->value(i).isNull() ? QString() : q->value(i).toString());
        sheet.rows.append(row);
    }
    return sheet;
}

Result<int> PhonologyExport::writeSyllableTable(const QString& file) const
{
    // Row by row from the query to the writer: the largest table is never
    // held twice.
    const QString failed = kMsgExportFailed + file;
    auto q = syllableTableRows(db_, check_.syllableTable());
    if (!q)
        return fail(q.error());
    // Streamed: the largest table is never held in memory, and written faster.
    auto w = workbook::XlsxWriter::createStreaming(file, checkKindName(CheckKind::SyllableRow), syllableTableHeader());
    if (!w)
        return failText(failed);
    int rows = 0;
    // One list of 17 cells is reused for every row. Each index is overwritten before every addRow,
    // so no value carries over from the previous row.
    QList<workbook::XlsxCell> cells(17);
    while (q->next()) {
        for (int i = 0; i < 17; ++i) {
            const QVariant v = q->value(i);
            if (v.isNull())
                cells[i] = std::monostate();
            else
                cells[i] = v.toString();
        }
        if (!w->addRow(cells))
            return failText(failed);
        ++rows;
    }
    if (!w->finish())
        return failText(failed);
    return rows;
}

Result<PhonologySheet> PhonologyExport::sheet(CheckKind kind) const
{
    switch (kind) {
    case CheckKind::Initial: return ExportInitials();
    case CheckKind::Final: return ExportFinals();
    case CheckKind::IniFn: return ExportIniFnTable();
    case CheckKind::Tone: return ExportTones();
    case CheckKind::Syllable: return ExportSyllables();
    case CheckKind::SyllableRow: return ExportSyllableTable();
    }
    // Reached only for a kind value outside the switch, which yields an empty sheet.
    return PhonologySheet();
}

Result<ExportedFile> PhonologyExport::exportTable(CheckKind kind, const QString& file)
{
    // Each single export runs prepare() again, so the inventories are rebuilt and the example
    // cache is cleared on every call.
    if (auto r = prepare(); !r)
        return fail(r.error());
    if (kind == CheckKind::SyllableRow) {
        auto rows = writeSyllableTable(file);
        if (!rows)
            return fail(rows.error());
        // The streamed table reports the rows written and a cut count of 0, since its cells are
        // never shortened.
        return ExportedFile{tableKey(kind), file, *rows, 0};
    }
    auto s = sheet(kind);
    if (!s)
        return fail(s.error());
    if (auto r = writeSheet(*s, file, checkKindName(kind)); !r)
        return fail(r.error());
    return ExportedFile{tableKey(kind), file, int(s->rows.size()), s->cut};
}

Result<QList<ExportedFile>> PhonologyExport::exportAll(const QString& folder, const ExportProgress& progress)
{
    // Progress is optional. The text argument indexes allProgressTexts().
    auto report = [&](int percent, int text) {
        if (progress)
            progress(percent, allProgressTexts()[text]);
    };
    report(10, 0);
    // prepare() runs once, after the first report. If it fails, no file is written.
    if (auto r = prepare(); !r)
        return fail(r.error());
    // The window's order and steps.
    const struct {
        CheckKind kind;
        int percent, text;
    } steps[] = {{CheckKind::Initial, 20, 1}, {CheckKind::Final, 40, 2},    {CheckKind::IniFn, 60, 3},
                 {CheckKind::Tone, 70, 4},    {CheckKind::Syllable, 80, 5}, {CheckKind::SyllableRow, 90, 6}};
    QList<ExportedFile> files;
    for (const auto& step : steps) {
        report(step.percent, step.text);
        // The file names come from check_.site() and allTablesFileName, not from site_.
        const QString file = QDir(folder).filePath(allTablesFileName(check_.site(), step.kind));
        if (step.kind == CheckKind::SyllableRow) {
            auto rows = writeSyllableTable(file);
            if (!rows)
                return fail(rows.error());
            files.append({tableKey(step.kind), file, *rows, 0});
            continue;
        }
        auto s = sheet(step.kind);
        if (!s)
            return fail(s.error());
        if (auto r = writeSheet(*s, file, checkKindName(step.kind)); !r)
            return fail(r.error());
        files.append({tableKey(step.kind), file, int(s->rows.size()), s->cut});
    }
    return files;
}

} // namespace lirra::phonology
