#include "phonology/DSW_han_CheckSYD.h"

#include "base/comm/Unit_Comm.h"
#include "phonology/PhoneticTables.h"
#include "phonology/SyllableTable.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace lirra::phonology {

using store::quoteIdent;

namespace {

constexpr int kRemarkWidth = 255;
const QChar kCombinationSeparator(u'\u0001');

Error toError(const std::string& message)
{
    return fail(message);
}

// A text bound as a value: a null QString would bind NULL, and the zero
// initial and the empty tone are "".
QVariant bound(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// SQL text of a column's key: the value without U+0020 and U+3000.
QString keyOf(const QString& column)
{
    return QStringLiteral("replace(replace(%1, ' ', ''), char(12288), '')").arg(column);
}

} // namespace

QString checkKindName(CheckKind kind)
{
    static const QString names[] = {QStringLiteral("声母"), QStringLiteral("韵母"), QStringLiteral("声韵"),
                                    QStringLiteral("声调"), QStringLiteral("音节"), QStringLiteral("切音表")};
    return names[int(kind)];
}

QString checkKindField(CheckKind kind)
{
    static const QString fields[] = {QStringLiteral("ini"), QStringLiteral("fn"),       QStringLiteral("IniFn"),
                                     QStringLiteral("pt"),  QStringLiteral("syllable"), QStringLiteral("syllable")};
    return fields[int(kind)];
}

std::optional<CheckKind> checkKindFromKey(const QString& key)
{
    static const QString keys[] = {QStringLiteral("ini"), QStringLiteral("fn"),       QStringLiteral("inifn"),
                                   QStringLiteral("pt"),  QStringLiteral("syllable"), QStringLiteral("row")};
    for (int i = 0; i < kCheckKindCount; ++i)
        if (key == keys[i])
            return CheckKind(i);
    return std::nullopt;
}

QString elementKey(const QString& text)
{
    QString k = text;
    k.remove(QChar(u' '));
    k.remove(QChar(u'\u3000'));
    return k;
}

QString shownElement(const QString& element)
{
    return element.isEmpty() ? QStringLiteral("∅") : element;
}

QString toneListName(int list)
{
    static const QString names[] = {QStringLiteral("单字调"), QStringLiteral("双字调"), QStringLiteral("三字调"),
                                    QStringLiteral("多字调")};
    return list >= 0 && list < kToneListCount ? names[list] : QString();
}

int toneListOf(const QString& ptList)
{
    const auto dashes = ptList.count(QLatin1Char('-'));
    if (dashes <= 2)
        return int(dashes);
    return dashes <= 4 ? 3 : -1;
}

QString FinalsChart::Row::tailLabel() const
{
    return key.startsWith(QLatin1Char('+')) ? QStringLiteral("-") : QStringLiteral("~") + tail;
}

QString FinalsChart::Row::glideLabel() const
{
    return key.endsWith(QLatin1Char('+')) ? QStringLiteral("-") : glide + QStringLiteral("~");
}

QList<QStringList> FinalsChart::texts() const
{
    QList<QStringList> grid;
    grid << (QStringList{QString(), QString()} + columns);
    for (qsizetype r = 0; r < rows.size(); ++r)
        grid << (QStringList{rows[r].glideLabel(), rows[r].tailLabel()} + cells[r]);
    return grid;
}

QString FinalsChart::finalAt(int gridRow, int gridColumn) const
{
    const int r = gridRow - 1, c = gridColumn - 2;
    if (r < 0 || r >= rows.size() || c < 0 || c >= columns.size())
        return QString();
    return cells[r][c];
}

bool Inventories::combines(const QString& initial, const QString& final) const
{
    return combinations.contains(initial + kCombinationSeparator + final);
}

QList<QStringList> Inventories::iniFnTable() const
{
    QList<QStringList> table;
    QStringList head{QString()};
    for (const InventoryItem& i : initials)
        head << i.value;
    table << head;
    for (const InventoryItem& f : finals) {
        QStringList row{f.value};
        for (const InventoryItem& i : initials)
            row << (combines(i.value, f.value) ? QStringLiteral("+") : QString());
        table << row;
    }
    return table;
}

int Inventories::count(CheckKind kind) const
{
    switch (kind) {
    case CheckKind::Initial: return int(initials.size());
    case CheckKind::Final: return int(finals.size());
    case CheckKind::IniFn: return int(iniFns.size());
    case CheckKind::Tone: {
        int n = 0;
        for (const auto& list : tones)
            n += int(list.size());
        return n;
    }
    case CheckKind::Syllable: return int(syllables.size());
    case CheckKind::SyllableRow: return syllableRows;
    }
    return 0;
}

QList<InventoryItem> Inventories::items(CheckKind kind) const
{
    switch (kind) {
    case CheckKind::Initial: return initials;
    case CheckKind::Final: return finals;
    case CheckKind::IniFn: return iniFns;
    case CheckKind::Tone: {
        QList<InventoryItem> all;
        for (const auto& list : tones)
            all += list;
        return all;
    }
    case CheckKind::Syllable: return syllables;
    case CheckKind::SyllableRow: return {};
    }
    return {};
}

int Inventories::rowsOf(CheckKind kind, const QString& value) const
{
    for (const InventoryItem& i : items(kind))
        if (i.value == value)
            return i.rows;
    return 0;
}

QString countPaneText(CheckKind kind, int count)
{
    const QString n = QString::number(count);
    switch (kind) {
    case CheckKind::Syllable: return QStringLiteral("音节共有 ") + n + QStringLiteral(" 个");
    case CheckKind::SyllableRow: return QStringLiteral("切分成单音节后共有 ") + n + QStringLiteral(" 条");
    default: return checkKindName(kind) + QStringLiteral(" 共有 ") + n + QStringLiteral(" 个");
    }
}

QString elementCountText(CheckKind kind, const QString& element, int entries)
{
    return checkKindName(kind) + QLatin1Char(' ') + element + QStringLiteral(" 共有 ") + QString::number(entries)
        + QStringLiteral(" 个");
}

const std::array<QString, 6>& middleChineseColumns()
{
    static const std::array<QString, 6> cols = {QStringLiteral("MidIni"),  QStringLiteral("MidYun"),
                                                QStringLiteral("MidDiao"), QStringLiteral("MidShe"),
                                                QStringLiteral("MidKaiHe"), QStringLiteral("MidDeng")};
    return cols;
}

CheckSYD::CheckSYD(store::TDataModuleAllUse& db, QString site) : db_(db), site_(std::move(site)) {}

QString CheckSYD::wordTable() const
{
    const QString stored = db_.storedTableName(site_);
    return stored.isEmpty() ? site_ : stored;
}

QString CheckSYD::syllableTable() const
{
    // An existing table keeps the letter case it was created with.
    const QString stored = db_.storedTableName(syllableTableName(site_));
    return stored.isEmpty() ? syllableTableName(site_) : stored;
}

bool CheckSYD::segmented() const
{
    return db_.tablePresent(syllableTable());
}

Result<void> CheckSYD::ensureRecordNumbers()
{
    const QString sy = syllableTable();
    if (!db_.tablePresent(sy))
        return toError(kMsgNoSyllableTable.toStdString());
    if (db_.fieldPresent(sy, QStringLiteral("syRecNo")))
        return {};
    // SQLite cannot add a primary key to a table: the table is made again
    // with the column and the rows copied over in their order.
    const QSqlRecord old = db_.database().record(sy);
    QStringList common;
    for (const SyllableColumn& c : syllableTableColumns()) {
        const QString name = QLatin1String(c.name);
        if (name != QLatin1String("syRecNo") && old.indexOf(name) >= 0)
            common << quoteIdent(name);
    }
    const QString fresh = sy + QStringLiteral("_renumbered");
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    if (auto r = db_.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(fresh))); !r)
        return r;
    if (auto r = db_.exec(syllableTableCreateSql(fresh)); !r)
        return r;
    const QString cols = common.join(QStringLiteral(", "));
    if (auto r = db_.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                              .arg(quoteIdent(fresh), cols, quoteIdent(sy)));
        !r)
        return r;
    if (auto r = db_.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(sy))); !r)
        return r;
    if (auto r = db_.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(fresh), quoteIdent(sy))); !r)
        return r;
    for (const QString& sql : syllableTableIndexSql(sy))
        if (auto r = db_.exec(sql); !r)
            return r;
    return tx.commit();
}

Result<void> CheckSYD::buildWorkingTables()
{
    const QString sy = quoteIdent(syllableTable());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    const QStringList statements = {
        QStringLiteral("DROP TABLE IF EXISTS CurIniTb"),
        QStringLiteral("CREATE TABLE CurIniTb (ini TEXT, BasicIni TEXT, SortNo INTEGER, SingleIni INTEGER)"),
        QStringLiteral("INSERT INTO CurIniTb SELECT DISTINCT ini, BasicIni, 0, singleIni FROM %1 "
                       "WHERE ini IS NOT NULL ORDER BY ini")
            .arg(sy),
        QStringLiteral("DROP TABLE IF EXISTS CurFnTb"),
        QStringLiteral("CREATE TABLE CurFnTb (Fn TEXT, MainGlideA TEXT, GlideBefore TEXT, MainVowel TEXT, "
                       "GlideAfter TEXT, TailVowel TEXT, TailGlideB TEXT)"),
        QStringLiteral("INSERT INTO CurFnTb SELECT DISTINCT fn, MainGlideA, GlideBefore, MainVowel, GlideAfter, "
                       "tailVowel, TailGlideB FROM %1 WHERE fn IS NOT NULL AND TailGlideB IS NOT NULL "
                       "AND TailGlideB <> '' ORDER BY fn")
            .arg(sy),
    };
    for (const QString& sql : statements)
        if (auto r = db_.exec(sql); !r)
            return r;
    // The sort number of an initial is that of its basic initial in the initial table.
    auto rows = db_.query(QStringLiteral("SELECT rowid, BasicIni FROM CurIniTb"));
    if (!rows)
        return fail(rows.error());
    QList<std::pair<qint64, int>> sortNos;
    while (rows->next())
        sortNos.append({rows->value(0).toLongLong(), initialSortNo(rows->value(1).toString())});
    QSqlQuery update(db_.database());
    if (!update.prepare(QStringLiteral("UPDATE CurIniTb SET SortNo = ? WHERE rowid = ?")))
        return fail(update.lastError().text().toStdString());
    for (const auto& [rowid, sortNo] : sortNos) {
        update.bindValue(0, sortNo);
        update.bindValue(1, rowid);
        if (!update.exec())
            return fail(update.lastError().text().toStdString());
    }
    return tx.commit();
}

namespace {

// value → rows, read from "SELECT value, count" in the query's order.
Result<QList<InventoryItem>> counted(store::TDataModuleAllUse& db, const QString& sql)
{
    auto q = db.query(sql);
    if (!q)
        return fail(q.error());
    QList<InventoryItem> items;
    while (q->next())
        items.append({q->value(0).toString(), q->value(1).toInt()});
    return items;
}

} // namespace

Result<void> CheckSYD::build(const std::function<void(int)>& progress)
{
    auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    if (auto r = ensureRecordNumbers(); !r)
        return r;
    if (auto r = buildWorkingTables(); !r)
        return r;
    Inventories inv;
    const QString sy = quoteIdent(syllableTable());

    // Initials: by sort number, then the initial, each once.
    auto rowsPerInitial = counted(db_, QStringLiteral("SELECT ini, count(*) FROM %1 WHERE ini IS NOT NULL GROUP BY ini").arg(sy));
    if (!rowsPerInitial)
        return fail(rowsPerInitial.error());
    QHash<QString, int> iniRows;
    for (const InventoryItem& i : *rowsPerInitial)
        iniRows.insert(i.value, i.rows);
    auto ini = db_.query(QStringLiteral("SELECT ini FROM CurIniTb ORDER BY SortNo, SingleIni, ini"));
    if (!ini)
        return fail(ini.error());
    QSet<QString> seen;
    while (ini->next()) {
        const QString v = ini->value(0).toString();
        if (!seen.contains(v)) {
            seen.insert(v);
            inv.initials.append({v, iniRows.value(v)});
        }
    }
    report(30);

    // Finals and their chart.
    auto finals = counted(db_, QStringLiteral("SELECT fn, count(*) FROM %1 WHERE fn IS NOT NULL AND TailGlideB IS NOT NULL "
                                              "AND TailGlideB <> '' GROUP BY fn ORDER BY fn")
                                   .arg(sy));
    if (!finals)
        return fail(finals.error());
    inv.finals = *finals;
    FinalsChart& chart = inv.chart;
    auto columns = db_.query(QStringLiteral("SELECT DISTINCT MainGlideA FROM CurFnTb WHERE MainGlideA IS NOT NULL "
                                            "AND MainGlideA <> '' ORDER BY MainGlideA"));
    if (!columns)
        return fail(columns.error());
    while (columns->next())
        chart.columns << columns->value(0).toString();
    auto rowKeys = db_.query(QStringLiteral("SELECT DISTINCT TailGlideB FROM CurFnTb ORDER BY TailGlideB"));
    if (!rowKeys)
        return fail(rowKeys.error());
    auto makeRow = [](const QString& key) {
        const qsizetype plus = key.indexOf(QLatin1Char('+'));
        FinalsChart::Row row{key, plus < 0 ? key : key.left(plus), plus < 0 ? QString() : key.mid(plus + 1)};
        return row;
    };
    // The first row always stands for "+": no tail, no glide.
    chart.rows << makeRow(QStringLiteral("+"));
    while (rowKeys->next()) {
        const QString key = rowKeys->value(0).toString();
        if (key != QLatin1String("+"))
            chart.rows << makeRow(key);
    }
    QSet<QString> unused;
    for (const InventoryItem& f : inv.finals)
        unused.insert(f.value);
    for (const FinalsChart::Row& row : chart.rows) {
        QStringList cells;
        for (const QString& column : chart.columns) {
            const QString final = row.glide + column + row.tail;
            cells << (unused.remove(final) ? final : QString());
        }
        chart.cells << cells;
    }
    for (const InventoryItem& f : inv.finals)
        if (unused.contains(f.value))
            chart.unplaced << f.value;
    report(60);

    // Initial–final combinations.
    auto iniFns = counted(db_, QStringLiteral("SELECT inifn, count(*) FROM %1 WHERE inifn IS NOT NULL AND ini IS NOT NULL "
                                              "GROUP BY inifn ORDER BY inifn")
                                   .arg(sy));
    if (!iniFns)
        return fail(iniFns.error());
    inv.iniFns = *iniFns;
    auto pairs = db_.query(QStringLiteral("SELECT DISTINCT ini, fn FROM %1 WHERE ini IS NOT NULL AND fn IS NOT NULL").arg(sy));
    if (!pairs)
        return fail(pairs.error());
    while (pairs->next())
        inv.combinations.insert(pairs->value(0).toString() + kCombinationSeparator + pairs->value(1).toString());
    report(80);

    // Tone sequences of the entries that have syllable rows (a restricted run
    // leaves the sequences of the others as they were).
    auto tones = counted(db_, QStringLiteral("SELECT %1 AS k, count(*) FROM %2 WHERE ptList IS NOT NULL "
                                             "AND ID IN (SELECT ID FROM %3) GROUP BY k ORDER BY k")
                                  .arg(keyOf(QStringLiteral("ptList")), quoteIdent(wordTable()), sy));
    if (!tones)
        return fail(tones.error());
    for (const InventoryItem& t : *tones)
        if (const int list = toneListOf(t.value); list >= 0)
            inv.tones[list].append(t);
    report(90);

    auto syllables = counted(db_, QStringLiteral("SELECT %1 AS k, count(*) FROM %2 WHERE syllable IS NOT NULL "
                                                 "GROUP BY k ORDER BY k")
                                      .arg(keyOf(QStringLiteral("syllable")), sy));
    if (!syllables)
        return fail(syllables.error());
    inv.syllables = *syllables;
    auto total = db_.rowCount(syllableTable());
    if (!total)
        return fail(total.error());
    inv.syllableRows = *total;
    inv_ = std::move(inv);
    return {};
}

Result<QList<EntryRow>> CheckSYD::select(const QString& where, const QVariantList& values, bool wordTable) const
{
    const QString word = quoteIdent(this->wordTable());
    QString sql;
    if (wordTable) {
        sql = QStringLiteral("SELECT 0, ID, 0, Phrase, Notes, PH, NULL, IsConfirm, sel, BeiZhu");
        for (const QString& c : middleChineseColumns())
            sql += db_.fieldPresent(this->wordTable(), c) ? QStringLiteral(", ") + c : QStringLiteral(", NULL");
        sql += QStringLiteral(" FROM %1 ").arg(word) + where;
    } else {
        // The remark is the word table's: the syllable table's own is never filled.
        sql = QStringLiteral("SELECT s.syRecNo, s.ID, s.syid, s.phrase, s.Notes, s.ph, s.syllable, s.IsConfirm, s.sel, "
                             "(SELECT w.BeiZhu FROM %1 AS w WHERE w.ID = s.ID ORDER BY w.rowid LIMIT 1)")
                  .arg(word);
        for (const QString& c : middleChineseColumns())
            sql += QStringLiteral(", s.") + c;
        sql += QStringLiteral(" FROM %1 AS s ").arg(quoteIdent(syllableTable())) + where;
    }
    auto q = db_.query(sql, values);
    if (!q)
        return fail(q.error());
    QList<EntryRow> out;
    while (q->next()) {
        EntryRow r;
        r.syRecNo = q->value(0).toLongLong();
        r.id = q->value(1).toLongLong();
        r.syid = q->value(2).toInt();
        r.phrase = q->value(3).toString();
        r.notes = q->value(4).toString();
        r.ph = q->value(5).toString();
        r.syllable = q->value(6).toString();
        r.isConfirm = q->value(7).toLongLong() != 0;
        r.sel = q->value(8).toLongLong() != 0;
        r.beiZhu = q->value(9).toString();
        for (int i = 0; i < 6; ++i)
            r.middleChinese[i] = q->value(10 + i).toString();
        out.append(r);
    }
    return out;
}

Result<QList<EntryRow>> CheckSYD::entries(CheckKind kind, const QString& value) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    const QString order = QStringLiteral(" ORDER BY s.syid, s.ID, s.syRecNo");
    switch (kind) {
    case CheckKind::Initial: return select(QStringLiteral("WHERE s.ini = ?") + order, {bound(value)}, false);
    case CheckKind::Final:
        return select(QStringLiteral("WHERE s.fn = ? AND s.TailGlideB IS NOT NULL") + order, {bound(value)}, false);
    case CheckKind::IniFn: return select(QStringLiteral("WHERE s.inifn = ?") + order, {bound(value)}, false);
    case CheckKind::Syllable:
        return select(QStringLiteral("WHERE %1 = ?").arg(keyOf(QStringLiteral("s.syllable"))) + order, {bound(value)}, false);
    case CheckKind::SyllableRow: return select(QStringLiteral("WHERE s.syRecNo = ?"), {value.toLongLong()}, false);
    case CheckKind::Tone:
        return select(QStringLiteral("WHERE ptList IS NOT NULL AND %1 = ? AND ID IN (SELECT ID FROM %2) ORDER BY ID, rowid")
                          .arg(keyOf(QStringLiteral("ptList")), quoteIdent(syllableTable())),
                      {bound(value)}, true);
    }
    return QList<EntryRow>{};
}

Result<QList<EntryRow>> CheckSYD::syllableRows() const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    return select(QStringLiteral("ORDER BY s.syRecNo"), {}, false);
}

namespace {

// SQL text of a comparison field on the syllable table (alias s); empty when unknown.
QString comparedColumn(const QString& field)
{
    if (field == QLatin1String("ini") || field == QLatin1String("fn") || field == QLatin1String("inifn")
        || field == QLatin1String("ph"))
        return QStringLiteral("s.") + field;
    if (field == QLatin1String("pt") || field == QLatin1String("syllable"))
        return keyOf(QStringLiteral("s.") + field);
    return QString();
}

} // namespace

Result<QStringList> CheckSYD::syllablesWhere(const QString& field, const QString& value) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    const QString column = comparedColumn(field);
    if (!field.isEmpty() && column.isEmpty())
        return fail(QStringLiteral("unknown field %1").arg(field).toStdString());
    const QString where = field.isEmpty() ? QString() : QStringLiteral(" AND %1 = ?").arg(column);
    auto q = db_.query(QStringLiteral("SELECT DISTINCT %1 AS k FROM %2 AS s WHERE s.syllable IS NOT NULL%3 ORDER BY k")
                           .arg(keyOf(QStringLiteral("s.syllable")), quoteIdent(syllableTable()), where),
                       field.isEmpty() ? QVariantList{} : QVariantList{bound(value)});
    if (!q)
        return fail(q.error());
    QStringList out;
    while (q->next())
        out << q->value(0).toString();
    return out;
}

Result<QList<EntryRow>> CheckSYD::rowsByField(const QString& field, const QString& value) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    const QString column = comparedColumn(field);
    if (column.isEmpty())
        return fail(QStringLiteral("unknown field %1").arg(field).toStdString());
    return select(QStringLiteral("WHERE %1 = ? ORDER BY s.ID, s.syid, s.syRecNo").arg(column), {bound(value)}, false);
}

Result<QList<EntryRow>> CheckSYD::rowsContaining(const QString& text) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    return select(QStringLiteral("WHERE instr(s.syllable, ?) > 0 ORDER BY s.ID, s.syid, s.syRecNo"), {bound(text)}, false);
}

Result<std::optional<EntryRow>> CheckSYD::firstRowOfEntry(qint64 id) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    auto rows = select(QStringLiteral("WHERE s.ID = ? ORDER BY s.syid, s.syRecNo LIMIT 1"), {id}, false);
    if (!rows)
        return fail(rows.error());
    if (rows->isEmpty())
        return std::optional<EntryRow>();
    return std::optional<EntryRow>(rows->first());
}

Result<QString> CheckSYD::search(CheckKind kind, const QString& text) const
{
    switch (kind) {
    case CheckKind::Initial:
        for (const InventoryItem& i : inv_.initials)
            if (i.value == text)
                return text;
        return toError(kMsgInitialNotFound.toStdString());
    case CheckKind::Syllable: {
        const QString key = elementKey(text);
        for (const InventoryItem& i : inv_.syllables)
            if (i.value == key)
                return key;
        return toError(kMsgSyllableNotFound.toStdString());
    }
    case CheckKind::SyllableRow: {
        bool ok = false;
        const qint64 id = comm::trimBlanks(text).toLongLong(&ok);
        if (!ok)
            return toError(kMsgIdNotNumber.toStdString());
        auto first = firstRowOfEntry(id);
        if (!first)
            return fail(first.error());
        if (!*first)
            return toError(kMsgEntryNotFound.toStdString());
        return QString::number((*first)->syRecNo);
    }
    default: return fail(std::string());
    }
}

Result<EntryRow> CheckSYD::reread(CheckKind kind, const EntryRow& row) const
{
    Result<QList<EntryRow>> rows = kind == CheckKind::Tone
        ? select(QStringLiteral("WHERE ID = ? ORDER BY rowid LIMIT 1"), {row.id}, true)
        : row.syRecNo > 0 ? select(QStringLiteral("WHERE s.syRecNo = ?"), {row.syRecNo}, false)
                          : select(QStringLiteral("WHERE s.ID = ? AND s.syid = ? ORDER BY s.syRecNo LIMIT 1"),
                                   {row.id, row.syid}, false);
    if (!rows)
        return fail(rows.error());
    if (rows->isEmpty())
        return toError(kMsgNoSuchEntry.toStdString());
    return rows->first();
}

namespace {

// The syllable row a mark goes to: by its record number when known.
std::pair<QString, QVariantList> syllableRowWhere(const EntryRow& row)
{
    if (row.syRecNo > 0)
        return {QStringLiteral("syRecNo = ?"), {row.syRecNo}};
    return {QStringLiteral("ID = ? AND syid = ?"), {row.id, row.syid}};
}

} // namespace

Result<EntryRow> CheckSYD::setConfirm(CheckKind kind, const EntryRow& row, bool on)
{
    auto target = reread(kind, row);
    if (!target)
        return target;
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    if (auto r = db_.exec(QStringLiteral("UPDATE %1 SET IsConfirm = ? WHERE ID = ?").arg(quoteIdent(wordTable())),
                          {on ? 1 : 0, target->id});
        !r)
        return fail(r.error());
    // Tone sequences belong to the whole entry: all its syllable rows.
    auto [where, values] = kind == CheckKind::Tone ? std::pair<QString, QVariantList>{QStringLiteral("ID = ?"), {target->id}}
                                                   : syllableRowWhere(*target);
    values.prepend(on ? 1 : 0);
    if (auto r = db_.exec(QStringLiteral("UPDATE %1 SET IsConfirm = ? WHERE ").arg(quoteIdent(syllableTable())) + where,
                          values);
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return reread(kind, *target);
}

Result<EntryRow> CheckSYD::setSelected(CheckKind kind, const EntryRow& row, bool on)
{
    auto target = reread(kind, row);
    if (!target)
        return target;
    Result<void> r;
    if (kind == CheckKind::Tone) {
        r = db_.exec(QStringLiteral("UPDATE %1 SET sel = ? WHERE ID = ?").arg(quoteIdent(wordTable())),
                     {on ? 1 : 0, target->id});
    } else {
        auto [where, values] = syllableRowWhere(*target);
        values.prepend(on ? 1 : 0);
        r = db_.exec(QStringLiteral("UPDATE %1 SET sel = ? WHERE ").arg(quoteIdent(syllableTable())) + where, values);
    }
    if (!r)
        return fail(r.error());
    return reread(kind, *target);
}

Result<int> CheckSYD::selectAll(CheckKind kind, const QString& value, bool on)
{
    auto listed = entries(kind, value);
    if (!listed)
        return fail(listed.error());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    QSqlQuery update(db_.database());
    const bool tone = kind == CheckKind::Tone;
    if (!update.prepare(tone ? QStringLiteral("UPDATE %1 SET sel = ? WHERE ID = ?").arg(quoteIdent(wordTable()))
                             : QStringLiteral("UPDATE %1 SET sel = ? WHERE syRecNo = ?").arg(quoteIdent(syllableTable()))))
        return fail(update.lastError().text().toStdString());
    for (const EntryRow& r : *listed) {
        update.bindValue(0, on ? 1 : 0);
        update.bindValue(1, tone ? r.id : r.syRecNo);
        if (!update.exec())
            return fail(update.lastError().text().toStdString());
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return int(listed->size());
}

Result<EntryRow> CheckSYD::setRemark(CheckKind kind, const EntryRow& row, const QString& remark)
{
    const QString text = comm::trimBlanks(remark);
    if (text.isEmpty())
        return reread(kind, row);
    if (text.size() > kRemarkWidth)
        return fail(QStringLiteral("备注不能超过 %1 个字符。").arg(kRemarkWidth).toStdString());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    auto confirmed = setConfirm(kind, row, true);
    if (!confirmed)
        return confirmed;
    if (auto r = db_.exec(QStringLiteral("UPDATE %1 SET BeiZhu = ? WHERE ID = ?").arg(quoteIdent(wordTable())),
                          {text, confirmed->id});
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return reread(kind, *confirmed);
}

Result<int> CheckSYD::setMiddleChinese(qint64 id, const QString& column, const QString& value)
{
    QString name;
    for (const QString& c : middleChineseColumns())
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            name = c;
    if (name.isEmpty())
        return fail(QStringLiteral("没有中古音栏“%1”。").arg(column).toStdString());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    int changed = 0;
    for (const QString& table : {wordTable(), syllableTable()}) {
        auto q = db_.query(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(quoteIdent(table), name), {bound(value), id});
        if (!q)
            return fail(q.error());
        if (table == wordTable() && q->numRowsAffected() == 0)
            return toError(kMsgNoSuchEntry.toStdString());
        changed += q->numRowsAffected();
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return changed;
}

} // namespace lirra::phonology
