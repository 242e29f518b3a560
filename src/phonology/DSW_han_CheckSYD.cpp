/*
 * Derives the inventory of a segmented site's elements from its syllable table: initials, finals
 * with their chart, initial+final pairs, tone sequences and syllables. It also lists, finds and
 * marks the entries behind them. build() first makes sure the syllable table has record numbers.
 * It then groups all syllable rows by their parts in one query and rewrites the working tables
 * CurIniTb and CurFnTb only when their contents differ. From these groups and the cached key folds
 * it fills inv_. keyed() caches, per column, the folded keys with their stored spellings and row
 * counts until the next build(). Listing goes through select(), which reads either table into
 * EntryRow values, and each mark method rereads the row after writing.
 */
#include "phonology/DSW_han_CheckSYD.h"

#include "base/comm/CodePointOrder.h"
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

// Longest remark setRemark accepts, counted after trimming.
constexpr int kRemarkWidth = 255;
// Joins an initial and a final in a combination key; a control character keeps "a"+"bc" apart from
// "ab"+"c".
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

} // namespace

QString checkKindName(CheckKind kind)
{
    static const QString names[] = {QStringLiteral("声母"), QStringLiteral("韵母"), QStringLiteral("声韵"),
                                    QStringLiteral("声调"), QStringLiteral("音节"), QStringLiteral("切音表")};
    // Indexed by int(kind), so the order follows the CheckKind values; both syllable kinds read
    // the same column.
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
    // Exact, case-sensitive match against the command keys; an unknown key gives nullopt.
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
    // The zero initial is stored as "", which would show as nothing.
    return element.isEmpty() ? QStringLiteral("∅") : element;
}

QString toneListName(int list)
{
    static const QString names[] = {QStringLiteral("单字调"), QStringLiteral("双字调"), QStringLiteral("三字调"),
                                    QStringLiteral("多字调")};
    // An index outside the four lists gives a null string.
    return list >= 0 && list < kToneListCount ? names[list] : QString();
}

int toneListOf(const QString& ptList)
{
    // The list follows the dash count: 0 single, 1 double, 2 triple, 3 or 4 the multi list, 5 or
    // more none. For example "35-21-44" has two dashes and gives list 2.
    const auto dashes = ptList.count(QLatin1Char('-'));
    if (dashes <= 2)
        return int(dashes);
    return dashes <= 4 ? 3 : -1;
}

QString FinalsChart::Row::tailLabel() const
{
    // A row key beginning with "+" has no tail and shows "-". Key "i+ŋ" has tail ŋ and shows "~ŋ";
    // the glide label below shows "i~".
    return key.startsWith(QLatin1Char('+')) ? QStringLiteral("-") : QStringLiteral("~") + tail;
}

QString FinalsChart::Row::glideLabel() const
{
    return key.endsWith(QLatin1Char('+')) ? QStringLiteral("-") : glide + QStringLiteral("~");
}

QList<QStringList> FinalsChart::texts() const
{
    QList<QStringList> grid;
    // The grid's first row holds two blank corner cells, then the column heads. Each chart row is
    // prefixed by its glide and tail labels.
    grid << (QStringList{QString(), QString()} + columns);
    for (qsizetype r = 0; r < rows.size(); ++r)
        grid << (QStringList{rows[r].glideLabel(), rows[r].tailLabel()} + cells[r]);
    return grid;
}

QString FinalsChart::finalAt(int gridRow, int gridColumn) const
{
    // Undoes the texts() layout: one header row and two label columns. For example, grid (1,2) is
    // cells[0][0], and any other position outside the cells gives a null string.
    const int r = gridRow - 1, c = gridColumn - 2;
    if (r < 0 || r >= rows.size() || c < 0 || c >= columns.size())
        return QString();
    return cells[r][c];
}

bool Inventories::combines(const QString& initial, const QString& final) const
{
    // combinations holds each initial and final that share a syllable row, joined by the
    // separator.
    return combinations.contains(initial + kCombinationSeparator + final);
}

QList<QStringList> Inventories::iniFnTable() const
{
    QList<QStringList> table;
    // Column heads are the initials in inventory order; each final row marks "+" under each
    // initial it occurs with.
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
        // Tone sequences are kept in four lists by length; the count is their sum.
        int n = 0;
        for (const auto& list : tones)
            n += int(list.size());
        return n;
    }
    case CheckKind::Syllable: return int(syllables.size());
    // The syllable-row kind counts rows of the syllable table, not distinct values, and has no
    // items.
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
    // Linear search; a value absent from the inventory counts 0 rows.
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
    // The word table's stored name, with its stored letter case, is used when known; otherwise the
    // site name itself.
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
    // A site counts as segmented exactly when its syllable table exists.
    return db_.tablePresent(syllableTable());
}

Result<void> CheckSYD::ensureRecordNumbers()
{
    const QString sy = syllableTable();
    if (!db_.tablePresent(sy))
        return toError(kMsgNoSyllableTable.toStdString());
    // A table that already has syRecNo is left untouched, so the rebuild runs at most once per
    // table.
    if (db_.fieldPresent(sy, QStringLiteral("syRecNo")))
        return {};
    // SQLite cannot add a primary key to a table: the table is made again
    // with the column and the rows copied over in their order.
    const QSqlRecord old = db_.database().record(sy);
    // Only columns both in the current layout and in the old table are copied. syRecNo is left out
    // so the recreated table numbers the rows itself.
    QStringList common;
    for (const SyllableColumn& c : syllableTableColumns()) {
        const QString name = QLatin1String(c.name);
        if (name != QLatin1String("syRecNo") && old.indexOf(name) >= 0)
            common << quoteIdent(name);
    }
    // A table left over under this name by an earlier run is dropped first.
    const QString fresh = sy + QStringLiteral("_renumbered");
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    if (auto r = db_.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(fresh))); !r)
        return r;
    if (auto r = db_.exec(syllableTableCreateSql(fresh)); !r)
        return r;
    const QString cols = common.join(QStringLiteral(", "));
    // Copying in rowid order makes the new record numbers follow the rows' original order.
    if (auto r = db_.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY rowid")
                              .arg(quoteIdent(fresh), cols, quoteIdent(sy)));
        !r)
        return r;
    if (auto r = db_.exec(QStringLiteral("DROP TABLE %1").arg(quoteIdent(sy))); !r)
        return r;
    // Dropping the old table removed its indexes, so they are created again on the renamed table.
    if (auto r = db_.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(fresh), quoteIdent(sy))); !r)
        return r;
    for (const QString& sql : syllableTableIndexSql(sy))
        if (auto r = db_.exec(sql); !r)
            return r;
    return tx.commit();
}

Result<const CheckSYD::KeyedColumn*> CheckSYD::keyed(KeyedColumnId which) const
{
    // Served from the cache; keyed_ is emptied only by build().
    if (keyed_[which])
        return &*keyed_[which];
    // The tone-sequence query reads ptList from the word table, limited to entries that have
    // syllable rows.
    const QString sy = quoteIdent(syllableTable());
    // Grouped by the stored value, which the indexes serve; the keys are folded here.
    const QString sql = which == SyllableKeys
        ? QStringLiteral("SELECT syllable, count(*) FROM %1 WHERE syllable IS NOT NULL GROUP BY syllable").arg(sy)
        : which == PtKeys
        ? QStringLiteral("SELECT pt, count(*) FROM %1 WHERE pt IS NOT NULL GROUP BY pt").arg(sy)
        : QStringLiteral("SELECT ptList, count(*) FROM %1 WHERE ptList IS NOT NULL AND ID IN (SELECT ID FROM %2) "
                         "GROUP BY ptList")
              .arg(quoteIdent(wordTable()), sy);
    auto q = db_.query(sql);
    if (!q)
        return fail(q.error());
    KeyedColumn k;
    QHash<QString, int> rows;
    // Several stored spellings can fold to one key. stored keeps each spelling under its key, and
    // the row counts add up. For example, "ta" with 3 rows and "t a" with 2 give key "ta" with 5
    // rows.
    while (q->next()) {
        const QString stored = q->value(0).toString();
        const QString key = elementKey(stored);
        k.stored[key].append(stored);
        rows[key] += q->value(1).toInt();
    }
    QStringList keys = rows.keys();
    // Keys are listed in code-point order.
    std::sort(keys.begin(), keys.end(), comm::codePointLess);
    for (const QString& key : keys)
        k.items.append({key, rows.value(key)});
    keyed_[which] = std::move(k);
    return &*keyed_[which];
}

Result<std::pair<QString, QVariantList>> CheckSYD::matchKey(KeyedColumnId which, const QString& column,
                                                           const QString& key) const
{
    auto k = keyed(which);
    if (!k)
        return fail(k.error());
    const QStringList stored = (*k)->stored.value(key);
    // With no spelling for the key the condition is "0", which matches no row.
    if (stored.isEmpty())
        return std::pair<QString, QVariantList>{QStringLiteral("0"), {}};
    // One placeholder per stored spelling, so the comparison is on stored values that an index can
    // serve.
    QStringList marks;
    QVariantList values;
    for (const QString& v : stored) {
        marks << QStringLiteral("?");
        values << v;
    }
    return std::pair<QString, QVariantList>{QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", "))),
                                            values};
}

// One group of syllable rows with the same initial and final parts.
struct CheckSYD::PartsGroup {
    QVariant ini, basicIni, singleIni, fn, mainGlideA, glideBefore, mainVowel, glideAfter, tailVowel, tailGlideB,
        iniFn;
    int rows = 0;
    // Only rows with a final and a non-empty TailGlideB belong to the finals chart and the finals
    // inventory.
    bool inChart() const { return !fn.isNull() && !tailGlideB.isNull() && !tailGlideB.toString().isEmpty(); }
};

namespace {

QList<InventoryItem> sortedItems(const QHash<QString, int>& rows)
{
    QStringList keys = rows.keys();
    std::sort(keys.begin(), keys.end(), comm::codePointLess);
    QList<InventoryItem> items;
    for (const QString& k : keys)
        items.append({k, rows.value(k)});
    return items;
}

} // namespace

Result<void> CheckSYD::buildWorkingTables(const QList<PartsGroup>& groups)
{
    // CurIniTb: each initial with its basic initial's sort number; CurFnTb:
    // each final of the chart with its parts. Both in code-point order.
    QList<const PartsGroup*> inis, fns;
    QSet<QString> seenIni, seenFn;
    for (const PartsGroup& g : groups) {
        // An initial is listed once per distinct triple of initial, basic initial and single flag;
        // rows without an initial are skipped.
        const QString iniKey = g.ini.toString() + QChar(1) + g.basicIni.toString() + QChar(1) + g.singleIni.toString();
        if (!g.ini.isNull() && !seenIni.contains(iniKey)) {
            seenIni.insert(iniKey);
            inis << &g;
        }
        const QStringList parts = {g.fn.toString(), g.mainGlideA.toString(), g.glideBefore.toString(),
                                   g.mainVowel.toString(), g.glideAfter.toString(), g.tailVowel.toString(),
                                   g.tailGlideB.toString()};
        const QString fnKey = parts.join(QChar(1));
        // A final enters CurFnTb once per distinct set of its seven parts, and only from chart
        // rows.
        if (g.inChart() && !seenFn.contains(fnKey)) {
            seenFn.insert(fnKey);
            fns << &g;
        }
    }
    // Stable sorts keep the query's order among groups with the same initial or final.
    std::stable_sort(inis.begin(), inis.end(),
                     [](const PartsGroup* a, const PartsGroup* b) { return comm::codePointLess(a->ini.toString(), b->ini.toString()); });
    std::stable_sort(fns.begin(), fns.end(),
                     [](const PartsGroup* a, const PartsGroup* b) { return comm::codePointLess(a->fn.toString(), b->fn.toString()); });

    QList<QVariantList> iniRows, fnRows;
    for (const PartsGroup* g : inis)
        // The sort number of an initial is that of its basic initial in the initial table.
        iniRows.append({g->ini, g->basicIni, QVariant(initialSortNo(g->basicIni.toString())), g->singleIni});
    for (const PartsGroup* g : fns)
        fnRows.append({g->fn, g->mainGlideA, g->glideBefore, g->mainVowel, g->glideAfter, g->tailVowel, g->tailGlideB});
    // Tables that already hold exactly these rows are left as they are: a
    // rebuild is a write transaction (and a wait for the disk) on every refresh.
    if (holds(QStringLiteral("CurIniTb"), iniRows) && holds(QStringLiteral("CurFnTb"), fnRows))
        return {};

    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Both tables are dropped and created empty before the rows are inserted.
    for (const QString& sql :
         {QStringLiteral("DROP TABLE IF EXISTS CurIniTb"),
          QStringLiteral("CREATE TABLE CurIniTb (ini TEXT, BasicIni TEXT, SortNo INTEGER, SingleIni INTEGER)"),
          QStringLiteral("DROP TABLE IF EXISTS CurFnTb"),
          QStringLiteral("CREATE TABLE CurFnTb (Fn TEXT, MainGlideA TEXT, GlideBefore TEXT, MainVowel TEXT, "
                         "GlideAfter TEXT, TailVowel TEXT, TailGlideB TEXT)")})
        if (auto r = db_.exec(sql); !r)
            return r;
    QSqlQuery ini(db_.database()), fn(db_.database());
    if (!ini.prepare(QStringLiteral("INSERT INTO CurIniTb VALUES (?, ?, ?, ?)"))
        || !fn.prepare(QStringLiteral("INSERT INTO CurFnTb VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return fail((ini.lastError().isValid() ? ini : fn).lastError().text().toStdString());
    for (const QVariantList& row : iniRows) {
        for (const QVariant& v : row)
            ini.addBindValue(v);
        if (!ini.exec())
            return fail(ini.lastError().text().toStdString());
    }
    for (const QVariantList& row : fnRows) {
        for (const QVariant& v : row)
            fn.addBindValue(v);
        if (!fn.exec())
            return fail(fn.lastError().text().toStdString());
    }
    return tx.commit();
}

bool CheckSYD::holds(const QString& table, const QList<QVariantList>& rows) const
{
    // A missing table or a failed read counts as different, so the caller rebuilds.
    if (!db_.tablePresent(table))
        return false;
    auto q = db_.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdent(table)));
    if (!q)
        return false;
    qsizetype n = 0;
    while (q->next()) {
        // Extra stored rows or a different column count mean the table differs.
        if (n >= rows.size() || q->record().count() != rows[n].size())
            return false;
        const QVariantList& row = rows[n++];
        for (qsizetype i = 0; i < row.size(); ++i) {
            // As stored: NULL stays apart from "", values compare by their text.
            const QVariant v = q->value(int(i));
            if (v.isNull() != row[i].isNull() || v.toString() != row[i].toString())
                return false;
        }
    }
    // Fewer stored rows than expected also mean it differs.
    return n == rows.size();
}

Result<void> CheckSYD::build(const std::function<void(int)>& progress)
{
    // Cached key folds are dropped so they are recomputed from the current rows.
    keyed_ = {};
    auto report = [&](int p) {
        if (progress)
            progress(p);
    };
    // Fails when the site has no syllable table; otherwise select() and the record-number queries
    // can rely on syRecNo.
    if (auto r = ensureRecordNumbers(); !r)
        return r;
    Inventories inv;
    const QString sy = quoteIdent(syllableTable());

    // One pass over the syllable table gives every count of initials, finals
    // and their combinations.
    auto q = db_.query(QStringLiteral("SELECT ini, BasicIni, singleIni, fn, MainGlideA, GlideBefore, MainVowel, "
                                      "GlideAfter, tailVowel, TailGlideB, inifn, count(*) FROM %1 "
                                      "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11")
                           .arg(sy));
    if (!q)
        return fail(q.error());
    QList<PartsGroup> groups;
    while (q->next()) {
        PartsGroup g;
        // Positions 0 to 10 follow the SELECT's column order; the row count is column 11.
        QVariant* fields[] = {&g.ini,       &g.basicIni,  &g.singleIni, &g.fn,         &g.mainGlideA, &g.glideBefore,
                              &g.mainVowel, &g.glideAfter, &g.tailVowel, &g.tailGlideB, &g.iniFn};
        for (int i = 0; i < 11; ++i)
            *fields[i] = q->value(i);
        g.rows = q->value(11).toInt();
        groups << g;
    }
    if (auto r = buildWorkingTables(groups); !r)
        return r;

    // Initials count every row with an initial, and finals only chart rows. Pairs need an initial,
    // and combinations need an initial and a final even outside the chart.
    QHash<QString, int> iniRows, finalRows, iniFnRows;
    for (const PartsGroup& g : groups) {
        if (!g.ini.isNull())
            iniRows[g.ini.toString()] += g.rows;
        if (g.inChart())
            finalRows[g.fn.toString()] += g.rows;
        if (!g.ini.isNull() && !g.iniFn.isNull())
            iniFnRows[g.iniFn.toString()] += g.rows;
        if (!g.ini.isNull() && !g.fn.isNull())
            inv.combinations.insert(g.ini.toString() + kCombinationSeparator + g.fn.toString());
    }

    // Initials: by sort number, then the initial, each once.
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
    inv.finals = sortedItems(finalRows);
    FinalsChart& chart = inv.chart;
    QSet<QString> columnKeys, rowKeys;
    // Columns are the non-empty MainGlideA values of chart rows, and chart rows are their
    // TailGlideB keys.
    for (const PartsGroup& g : groups)
        if (g.inChart()) {
            if (!g.mainGlideA.toString().isEmpty())
                columnKeys.insert(g.mainGlideA.toString());
            rowKeys.insert(g.tailGlideB.toString());
        }
    chart.columns = QStringList(columnKeys.begin(), columnKeys.end());
    std::sort(chart.columns.begin(), chart.columns.end(), comm::codePointLess);
    QStringList rowKeyList(rowKeys.begin(), rowKeys.end());
    std::sort(rowKeyList.begin(), rowKeyList.end(), comm::codePointLess);
    auto makeRow = [](const QString& key) {
        // A key is split at its first "+": glide before it, tail after. A key without "+" is all
        // glide with a null tail.
        const qsizetype plus = key.indexOf(QLatin1Char('+'));
        return FinalsChart::Row{key, plus < 0 ? key : key.left(plus), plus < 0 ? QString() : key.mid(plus + 1)};
    };
    // The first row always stands for "+": no tail, no glide.
    chart.rows << makeRow(QStringLiteral("+"));
    for (const QString& key : rowKeyList)
        if (key != QLatin1String("+"))
            chart.rows << makeRow(key);
    QSet<QString> unused;
    for (const InventoryItem& f : inv.finals)
        unused.insert(f.value);
    for (const FinalsChart::Row& row : chart.rows) {
        QStringList cells;
        for (const QString& column : chart.columns) {
            // A cell holds glide + column + tail when that final exists; row key "i+ŋ" with column
            // "a" gives "iaŋ". remove() succeeds only once, so each final fills at most one cell.
            const QString final = row.glide + column + row.tail;
            cells << (unused.remove(final) ? final : QString());
        }
        chart.cells << cells;
    }
    // Finals that no glide, column and tail spell out are listed apart.
    for (const InventoryItem& f : inv.finals)
        if (unused.contains(f.value))
            chart.unplaced << f.value;
    report(60);

    inv.iniFns = sortedItems(iniFnRows);
    report(80);

    // Tone sequences of the entries that have syllable rows (a restricted run
    // leaves the sequences of the others as they were).
    auto tones = keyed(ToneSequenceKeys);
    if (!tones)
        return fail(tones.error());
    // Sequences with five or more dashes fit no list and are left out of the inventory.
    for (const InventoryItem& t : (*tones)->items)
        if (const int list = toneListOf(t.value); list >= 0)
            inv.tones[list].append(t);
    report(90);

    auto syllables = keyed(SyllableKeys);
    if (!syllables)
        return fail(syllables.error());
    inv.syllables = (*syllables)->items;
    auto total = db_.rowCount(syllableTable());
    if (!total)
        return fail(total.error());
    inv.syllableRows = *total;
    // inv_ is replaced only after every step succeeded; an earlier failure keeps the previous
    // inventories.
    inv_ = std::move(inv);
    return {};
}

Result<QList<EntryRow>> CheckSYD::select(const QString& where, const QVariantList& values, bool wordTable) const
{
    const QString word = quoteIdent(this->wordTable());
    QString sql;
    if (wordTable) {
        // Word-table rows have no record number, syllable number or syllable, so constants fill
        // those positions and the column indexes below stay the same.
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
        // Any non-zero IsConfirm or sel counts as set.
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
    // Rows are listed by syllable position, then entry, then record number.
    const QString order = QStringLiteral(" ORDER BY s.syid, s.ID, s.syRecNo");
    switch (kind) {
    // bound() makes an empty value match the zero initial, stored as "".
    case CheckKind::Initial: return select(QStringLiteral("WHERE s.ini = ?") + order, {bound(value)}, false);
    case CheckKind::Final:
        // Finals are listed only from chart rows, as in the finals inventory.
        return select(QStringLiteral("WHERE s.fn = ? AND s.TailGlideB IS NOT NULL") + order, {bound(value)}, false);
    case CheckKind::IniFn: return select(QStringLiteral("WHERE s.inifn = ?") + order, {bound(value)}, false);
    case CheckKind::Syllable: {
        auto match = matchKey(SyllableKeys, QStringLiteral("s.syllable"), value);
        if (!match)
            return fail(match.error());
        return select(QStringLiteral("WHERE ") + match->first + order, match->second, false);
    }
    // The value is a record number in text; exactly one row at most, so no order is given.
    case CheckKind::SyllableRow: return select(QStringLiteral("WHERE s.syRecNo = ?"), {value.toLongLong()}, false);
    case CheckKind::Tone: {
        // Tone sequences are matched on the word table's ptList, limited to entries with syllable
        // rows, as in the inventory.
        auto match = matchKey(ToneSequenceKeys, QStringLiteral("ptList"), value);
        if (!match)
            return fail(match.error());
        return select(QStringLiteral("WHERE %1 AND ID IN (SELECT ID FROM %2) ORDER BY ID, rowid")
                          .arg(match->first, quoteIdent(syllableTable())),
                      match->second, true);
    }
    }
    // Reached only for a kind value outside the enum.
    return QList<EntryRow>{};
}

Result<QList<EntryRow>> CheckSYD::syllableRows() const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    return select(QStringLiteral("ORDER BY s.syRecNo"), {}, false);
}

namespace {

// The syllable table's column of a comparison field; empty when unknown.
QString comparedColumn(const QString& field)
{
    // Only these names reach the SQL text; any other field gives an empty column, and
    // fieldCondition then fails.
    for (const char* f : {"ini", "fn", "inifn", "ph", "pt", "syllable"})
        if (field == QLatin1String(f))
            return QStringLiteral("s.") + field;
    return QString();
}

} // namespace

Result<std::pair<QString, QVariantList>> CheckSYD::fieldCondition(const QString& field, const QString& value) const
{
    const QString column = comparedColumn(field);
    if (column.isEmpty())
        return fail(QStringLiteral("unknown field %1").arg(field).toStdString());
    // Syllables and tones match by their keys, through the stored values that have it.
    if (field == QLatin1String("pt"))
        return matchKey(PtKeys, column, value);
    if (field == QLatin1String("syllable"))
        return matchKey(SyllableKeys, column, value);
    // Other fields compare the stored value itself.
    return std::pair<QString, QVariantList>{column + QStringLiteral(" = ?"), {bound(value)}};
}

Result<QStringList> CheckSYD::syllablesWhere(const QString& field, const QString& value) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    QStringList out;
    // An empty field lists every syllable key from the cache.
    if (field.isEmpty()) {
        auto all = keyed(SyllableKeys);
        if (!all)
            return fail(all.error());
        for (const InventoryItem& i : (*all)->items)
            out << i.value;
        return out;
    }
    auto condition = fieldCondition(field, value);
    if (!condition)
        return fail(condition.error());
    auto q = db_.query(QStringLiteral("SELECT DISTINCT s.syllable FROM %1 AS s WHERE s.syllable IS NOT NULL AND %2")
                           .arg(quoteIdent(syllableTable()), condition->first),
                       condition->second);
    if (!q)
        return fail(q.error());
    QSet<QString> seen;
    // Stored spellings are folded and repeated keys dropped, since several spellings can share one
    // key.
    while (q->next()) {
        const QString key = elementKey(q->value(0).toString());
        if (!seen.contains(key)) {
            seen.insert(key);
            out << key;
        }
    }
    std::sort(out.begin(), out.end(), comm::codePointLess);
    return out;
}

Result<QList<EntryRow>> CheckSYD::rowsByField(const QString& field, const QString& value) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    auto condition = fieldCondition(field, value);
    if (!condition)
        return fail(condition.error());
    return select(QStringLiteral("WHERE %1 ORDER BY s.ID, s.syid, s.syRecNo").arg(condition->first), condition->second,
                  false);
}

Result<QList<EntryRow>> CheckSYD::rowsContaining(const QString& text) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    // Substring match on the stored syllable, not on its folded key.
    return select(QStringLiteral("WHERE instr(s.syllable, ?) > 0 ORDER BY s.ID, s.syid, s.syRecNo"), {bound(text)}, false);
}

Result<std::optional<EntryRow>> CheckSYD::firstRowOfEntry(qint64 id) const
{
    if (!segmented())
        return toError(kMsgNoSyllableTable.toStdString());
    // The entry's first row is its lowest syid, then lowest record number; an entry without rows
    // gives an empty optional.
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
    // Initials are searched in inv_, so they are found only after build(); the match is exact.
    case CheckKind::Initial:
        for (const InventoryItem& i : inv_.initials)
            if (i.value == text)
                return text;
        return toError(kMsgInitialNotFound.toStdString());
    case CheckKind::Syllable: {
        // Syllables are searched by folded key and the key is returned.
        const QString key = elementKey(text);
        for (const InventoryItem& i : inv_.syllables)
            if (i.value == key)
                return key;
        return toError(kMsgSyllableNotFound.toStdString());
    }
    case CheckKind::SyllableRow: {
        bool ok = false;
        // The text is an entry ID; the result is the record number of that entry's first syllable
        // row.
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
    // Other kinds are not searchable and fail with an empty message.
    default: return fail(std::string());
    }
}

Result<EntryRow> CheckSYD::reread(CheckKind kind, const EntryRow& row) const
{
    // Tone rows come from the word table by ID. Other rows are found by record number when known,
    // else by entry and syllable number.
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
    // The row is reread first: this fails when the row is gone and gives its current ID.
    auto target = reread(kind, row);
    if (!target)
        return target;
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // The word table flag is set on every row with this ID.
    if (auto r = db_.exec(QStringLiteral("UPDATE %1 SET IsConfirm = ? WHERE ID = ?").arg(quoteIdent(wordTable())),
                          {on ? 1 : 0, target->id});
        !r)
        return fail(r.error());
    // Tone sequences belong to the whole entry: all its syllable rows.
    auto [where, values] = kind == CheckKind::Tone ? std::pair<QString, QVariantList>{QStringLiteral("ID = ?"), {target->id}}
                                                   : syllableRowWhere(*target);
    // The flag is bound first, matching the placeholder order of the statement.
    values.prepend(on ? 1 : 0);
    if (auto r = db_.exec(QStringLiteral("UPDATE %1 SET IsConfirm = ? WHERE ").arg(quoteIdent(syllableTable())) + where,
                          values);
        !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    // The row is read again so the caller gets the stored state.
    return reread(kind, *target);
}

Result<EntryRow> CheckSYD::setSelected(CheckKind kind, const EntryRow& row, bool on)
{
    auto target = reread(kind, row);
    if (!target)
        return target;
    Result<void> r;
    // For a tone sequence the word table's sel is set; for other kinds only the one syllable
    // row's.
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
    // The rows listed for this kind and value are the rows marked: by ID for tone sequences, by
    // record number otherwise. The count returned is the number listed.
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
    // A blank remark writes nothing and returns the row as stored.
    if (text.isEmpty())
        return reread(kind, row);
    // The width is counted in QChar units after trimming.
    if (text.size() > kRemarkWidth)
        return fail(QStringLiteral("备注不能超过 %1 个字符。").arg(kRemarkWidth).toStdString());
    store::Transaction tx(db_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // Writing a remark also marks the row confirmed, through setConfirm.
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
    // The caller's name is matched case-insensitively, but only the canonical column name goes
    // into the SQL.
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
        // Both tables are updated by ID; bound() keeps an empty value as "".
        auto q = db_.query(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(quoteIdent(table), name), {bound(value), id});
        if (!q)
            return fail(q.error());
        // No word-table row means no such entry, and the syllable table is not touched. The count
        // adds both tables: one word row and three syllable rows give 4.
        if (table == wordTable() && q->numRowsAffected() == 0)
            return toError(kMsgNoSuchEntry.toStdString());
        changed += q->numRowsAffected();
    }
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    return changed;
}

} // namespace lirra::phonology
