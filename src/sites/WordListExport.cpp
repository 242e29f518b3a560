/*
 * Writes registered sites' word tables to .xlsx workbooks. Each site name is first resolved
 * through the site register. Its table is then read with SELECT * in RecNo-then-rowid order, and
 * each value becomes a cell whose kind follows the column's yes/no status or the value's own type.
 * exportWordLists checks the folder, the list and every name, then calls exportWordList once per
 * site and reports progress between sites. Any failure returns at once, and the workbooks already
 * finished stay on disk.
 */
#include "sites/WordListExport.h"

#include "base/comm/Unit_Comm.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "workbook/XlsxWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlRecord>

namespace lirra::sites {

namespace {

// The word table's yes/no columns: those the schema declares as 0/1 integers.
const QSet<QString>& logicalColumns()
{
    // Built once, on first use. A column counts as yes/no when its schema definition contains "NOT
    // NULL DEFAULT 0", and its name is the definition's first space-separated word, lowercased: a
    // definition such as "IsRec INTEGER NOT NULL DEFAULT 0" yields "isrec".
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const QString& def : store::wordTableColumns())
            if (def.contains(QLatin1String("NOT NULL DEFAULT 0")))
                s.insert(def.section(QLatin1Char(' '), 0, 0).toLower());
        return s;
    }();
    return names;
}

workbook::XlsxCell cellOf(const QVariant& v, bool logical)
{
    // A null stays an empty cell even in a yes/no column. A yes/no value is true for any non-zero
    // integer, so both 1 and -1 become true.
    if (v.isNull())
        return std::monostate{};
    if (logical)
        return v.toLongLong() != 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

Result<QString> registered(store::TDataModuleAllUse& data, const QString& site)
{
    // The shared resolution also refuses the database's own tables.
    return store::SiteRegister(data).resolve(site);
}

} // namespace

Result<ExportedList> exportWordList(store::TDataModuleAllUse& data, const QString& site, const QString& file)
{
    auto name = registered(data, site);
    if (!name)
        return fail(name.error());
    // The registered name, not the caller's spelling, is quoted into the query. rowid orders
    // entries that share a RecNo.
    auto q = data.query(QStringLiteral("SELECT * FROM %1 ORDER BY RecNo, rowid").arg(store::quoteIdent(*name)));
    if (!q)
        return fail(q.error());
    const QSqlRecord rec = q->record();
    QStringList header;
    QList<bool> logical;
    for (int c = 0; c < rec.count(); ++c) {
        header << rec.fieldName(c);
        // The set holds lowercased names, so the field name is lowercased too and the match
        // ignores case.
        logical << logicalColumns().contains(rec.fieldName(c).toLower());
    }
    auto book = workbook::XlsxWriter::create(file, QStringLiteral("Sheet 1"), header);
    if (!book)
        return fail(export_text::failed(file).toStdString());
    // One buffer sized to the column count is reused for every row. Each cell is overwritten
    // before addRow, so nothing carries over from the previous row.
    QList<workbook::XlsxCell> cells(rec.count());
    while (q->next()) {
        for (int c = 0; c < rec.count(); ++c)
            cells[c] = cellOf(q->value(c), logical.at(c));
        if (!book->addRow(cells))
            return fail(export_text::failed(file).toStdString());
    }
    // Read before finish(), while the writer is still open.
    const int rows = book->rows();
    if (!book->finish())
        return fail(export_text::failed(file).toStdString());
    return ExportedList{*name, file, rows};
}

Result<QList<ExportedList>> exportWordLists(store::TDataModuleAllUse& data, const QStringList& sites,
                                            const QString& folder, const ProgressFn& progress)
{
    // The checks run in this order, so a blank folder reports kNoFolder even when the list is
    // empty as well.
    if (comm::IsBlankText(folder))
        return fail(export_text::kNoFolder.toStdString());
    if (!QFileInfo(folder).isDir())
        return fail(export_text::kFolderMissing.toStdString());
    if (sites.isEmpty())
        return fail(export_text::kNothingToExport.toStdString());
    // Every name is resolved before the first file is written, so one unknown site refuses the
    // whole run with nothing written.
    QStringList names;
    for (const QString& site : sites) {
        auto name = registered(data, site);
        if (!name)
            return fail(name.error());
        names << *name;
    }
    QList<ExportedList> done;
    const QDir dir(folder);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (progress)
            progress(export_text::exporting(names.at(i)), int(100 * i / names.size()));
        // The file takes the registered name returned by the check above, not the caller's
        // spelling.
        auto one = exportWordList(data, names.at(i), dir.filePath(names.at(i) + QStringLiteral(".xlsx")));
        if (!one)
            return fail(one.error());
        done << *one;
    }
    if (progress)
        progress(QString(), 100);
    return done;
}

} // namespace lirra::sites
