/*
 * Brings chosen sites of an old database into the current one in two passes. plan reads the old
 * register and each old word table and refuses the whole run on the first bad name, before
 * anything is written. convertSites then saves any pending take, opens one transaction and, for
 * each plan in order, adds a register row, makes the data folder, creates the word table, writes a
 * workbook of the old rows and inserts them through importRows. FileUndo deletes the new files and
 * empty folders on any early return, and is disarmed only once the commit succeeds. After that,
 * the last plan's site becomes current.
 */
#include "sites/SiteConversion.h"

#include "base/comm/NormalizeIPA.h"
#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "sites/SiteNames.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "workbook/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace lirra::sites {

namespace {

using comm::trimBlanks;

// Looked up through storedTableName; an empty answer means the old database has no register,
// reported as kNoRegistry.
const QString kRegistry = QStringLiteral("yuyandian");

// The old word table's columns the entries are read from; IsConfirm may be absent.
const char* const kRequiredColumns[] = {"id", "zx", "phrase", "ph", "BeiZhu", "RecNo", "notes", "IsRec"};

// New register column ← the first release's column (short names) and a later
// release's (long names).
struct Mapping {
    // The register column written here, which is also the later release's column name.
    const char* column;
    // The first release's name for the same column.
    const char* shortName;
};
// A pair whose source column is missing from the old register is skipped, so the new row leaves
// that column unset.
const Mapping kSpeakerColumns[] = {
    {"FYRName", "fyr"}, {"Birthday", "csrq"}, {"Job", "zy"}, {"Education", "whcd"},
    {"UseLanguage", "syyy"}, {"Notes", "bz"},
};
// Copied when the old register has them, under the same name in either release.
const char* const kOptionalColumns[] = {"sex", "Tel", "FYRAddress", "BoolNonePt", "YXNum", "GISAreaID",
                                        "GISProvince", "GISCity", "GISCountry", "GISTown", "GISVillage"};

// One register schema is picked per database: a register with a "YYD" column is read entirely by
// the short names.
QString nameColumn(bool shortNames)
{
    return shortNames ? QStringLiteral("YYD") : QStringLiteral("YYDName");
}

// An Access yes/no holds -1 or 0, ours 1 or 0; text may say TRUE.
bool nonzero(const QVariant& v)
{
    if (v.isNull())
        return false;
    // Text is trimmed and lowercased first: "-1" parses as -1 and gives true, " TRUE " gives true,
    // "no" and "" fail to parse and are neither "true" nor "yes", so they give false.
    if (v.typeId() == QMetaType::QString) {
        const QString t = trimBlanks(v.toString()).toLower();
        bool isNumber = false;
        const double x = t.toDouble(&isNumber);
        return isNumber ? x != 0 : (t == QLatin1String("true") || t == QLatin1String("yes"));
    }
    // Access's -1 and our 1 both give true, as does a bool true.
    return v.toDouble() != 0;
}

QString text(const QVariant& v)
{
    // NULL becomes a null QString, so blank checks and trimming treat it like empty text.
    return v.isNull() ? QString() : v.toString();
}

// An id or a RecNo as an integer; NULL stays NULL, and so does text that is no number.
QVariant integer(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    // Text such as " 7 " is trimmed and gives 7; "12a" fails to parse and is stored as NULL rather
    // than 0.
    const qint64 n = v.typeId() == QMetaType::QString ? trimBlanks(v.toString()).toLongLong(&ok) : v.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// NULL gives an empty cell; integers of any width are widened to qint64; dates and every other
// type are written as their text.
workbook::XlsxCell cellOf(const QVariant& v)
{
    if (v.isNull())
        return std::monostate{};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    default:
        return v.toString();
    }
}

// What one site needs, read and checked before anything is written.
struct Plan {
    QString name;
    store::RegisterFields fields;
    OldTable words;
};

// Undoes the files a failed conversion made; the database is the transaction's.
// A workbook that replaced one of the same name stays: the earlier one is gone
// and this one is as true a record of the old table.
struct FileUndo {
    // Only files that did not exist before the run; a replaced workbook is never listed.
    QStringList files;     // new files, not replacements
    // Deleted in reverse order of making, so a folder made later goes first; rmdir refuses a
    // non-empty folder, so nothing placed in one is lost.
    QStringList folders;   // made by us, removed only while still empty
    // Set only after the commit succeeds; until then, every return path runs the cleanup.
    bool keep = false;
    ~FileUndo()
    {
        if (keep)
            return;
        for (const QString& f : files)
            QFile::remove(f);
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            QDir().rmdir(*it);
    }
};

Result<void> writeBackup(const OldTable& words, const QString& file)
{
    // The old table's columns become the header row.
    auto book = workbook::XlsxWriter::create(file, QStringLiteral("Sheet 1"), words.columns);
    if (!book)
        return fail(book.error());
    // One cell list reused for every row; row.value(c) gives a null QVariant past the row's end,
    // so a short row is padded with empty cells.
    QList<workbook::XlsxCell> cells(words.columns.size());
    for (const QVariantList& row : words.rows) {
        for (qsizetype c = 0; c < cells.size(); ++c)
            cells[c] = cellOf(row.value(c));
        if (auto r = book->addRow(cells); !r)
            return r;
    }
    if (auto done = book->finish(); !done)
        return fail(done.error());
    return {};
}

// Answers one Plan per name, in the order given, or fails on the first name that cannot go in.
Result<QList<Plan>> plan(store::TDataModuleAllUse& data, const OldDatabase& old, const QStringList& names)
{
    const QString registry = old.storedTableName(kRegistry);
    if (registry.isEmpty())
        return fail(convert_text::kNoRegistry.toStdString());
    auto reg = old.table(registry);
    if (!reg)
        return fail(reg.error());
    // An old register with neither name column leaves nameCol at -1; the row search then never
    // runs and every name fails as unknown.
    const bool shortNames = reg->column(QStringLiteral("YYD")) >= 0;
    const int nameCol = reg->column(nameColumn(shortNames));

    QList<Plan> plans;
    store::SiteRegister siteRegister(data);
    for (const QString& name : names) {
        auto registered = siteRegister.registeredName(name);
        if (!registered)
            return fail(registered.error());
        // Case-insensitive, so choosing "Abc" and "abc" in one run fails at the second with the
        // exists message.
        const bool twice = std::any_of(plans.cbegin(), plans.cend(), [&](const Plan& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (*registered || twice)
            return fail(convert_text::exists(name).toStdString());
        // The validator sees only what exists; two names of this run may clash too.
        for (const Plan& other : plans) {
            const QString sy = QStringLiteral("sy");
            if (name.compare(sy + other.name, Qt::CaseInsensitive) == 0)
                return fail(convert_text::syllableTableClash(other.name, name).toStdString());
            if (other.name.compare(sy + name, Qt::CaseInsensitive) == 0)
                return fail(convert_text::syllableTableClash(name, other.name).toStdString());
        }
        if (auto valid = validateSiteName(data, name); !valid)
            return fail(valid.error());

        Plan p;
        p.name = name;
        qsizetype row = -1;
        // Matched case-sensitively against the register's text; the first equal row wins.
        for (qsizetype r = 0; r < reg->rows.size() && nameCol >= 0; ++r)
            if (text(reg->rows.at(r).value(nameCol)) == name) {
                row = r;
                break;
            }
        if (row < 0)
            return fail(store::unknownSiteMessage(name).toStdString());
        for (const Mapping& m : kSpeakerColumns) {
            const QString from = shortNames ? QLatin1String(m.shortName) : QLatin1String(m.column);
            if (reg->column(from) >= 0)
                p.fields.append({QLatin1String(m.column), reg->value(row, from)});
        }
        for (const char* c : kOptionalColumns) {
            const QString column = QLatin1String(c);
            if (reg->column(column) < 0)
                continue;
            QVariant v = reg->value(row, column);
            // The old value may be -1, text or NULL; our register keeps it as 1 or 0.
            if (column == QLatin1String("BoolNonePt"))
                v = nonzero(v) ? 1 : 0;   // never NULL in our register
            p.fields.append({column, v});
        }

        const QString table = old.storedTableName(name);
        if (table.isEmpty())
            return fail(convert_text::missingTable(name).toStdString());
        auto words = old.table(table);
        if (!words)
            return fail(words.error());
        // IsConfirm is not required: importRows reads it as 0 when the column is absent.
        for (const char* c : kRequiredColumns)
            if (words->column(QLatin1String(c)) < 0)
                return fail(convert_text::missingColumn(name, QLatin1String(c)).toStdString());
        p.words = std::move(*words);
        plans << p;
    }
    return plans;
}

// Puts the old rows in the new word table by the import rules.
Result<ConvertedSite> importRows(store::TDataModuleAllUse& data, const Plan& p, const QString& text0,
                                 const ProgressFn& progress)
{
    QSqlQuery insert(data.database());
    // Prepared once for every row; sel is always written as 0, and the bind order below must
    // follow this column list.
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (ID, Phrase, YXNum, zx, PH, RecNo, Notes, BeiZhu, IsRec, "
                                       "IsConfirm, sel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)")
                            .arg(store::quoteIdent(p.name))))
        return fail(insert.lastError().text().toStdString());
    // Without a YinXiZi table every entry keeps the default number 99999.
    const bool haveYinXiZi = data.tablePresent(QStringLiteral("YinXiZi"));
    QSqlQuery yinXiZi(data.database());
    if (haveYinXiZi && !yinXiZi.prepare(QStringLiteral("SELECT id FROM YinXiZi WHERE chr = ? ORDER BY rowid LIMIT 1")))
        return fail(yinXiZi.lastError().text().toStdString());

    const OldTable& t = p.words;
    const int cId = t.column(QStringLiteral("id")), cZx = t.column(QStringLiteral("zx")),
              cPhrase = t.column(QStringLiteral("phrase")), cPh = t.column(QStringLiteral("ph")),
              cBeiZhu = t.column(QStringLiteral("BeiZhu")), cRecNo = t.column(QStringLiteral("RecNo")),
              cNotes = t.column(QStringLiteral("notes")), cIsRec = t.column(QStringLiteral("IsRec")),
              cIsConfirm = t.column(QStringLiteral("IsConfirm"));
    ConvertedSite done{p.name, 0, 0};
    const qsizetype total = t.rows.size();
    int lastPercent = -1;
    for (qsizetype r = 0; r < total; ++r) {
        // The row's position, not its id: ids need not run from 1 to the count.
        const int percent = int(std::clamp<qint64>(qint64(r) * 100 / std::max<qint64>(total, 1), 0, 100));
        // Reported only when the percentage changes, so 10000 rows make at most 101 calls.
        if (progress && percent != lastPercent)
            progress(text0, lastPercent = percent);
        const QVariantList& row = t.rows.at(r);
        const QString item = text(row.value(cPhrase));
        QString gloss = text(row.value(cNotes));
        // A blank gloss falls back to the item; when both are blank the row is counted as skipped
        // and not inserted.
        if (comm::IsBlankText(gloss))
            gloss = item;
        if (comm::IsBlankText(gloss)) {
            ++done.skipped;
            continue;
        }
        const QString phrase = trimBlanks(item);
        int yxNum = 99999;
        // Only a one-unit phrase is looked up; a character outside the Basic Multilingual Plane
        // has size 2 and keeps 99999. An unmatched character also keeps 99999.
        if (haveYinXiZi && phrase.size() == 1) {
            yinXiZi.addBindValue(phrase);
            if (!yinXiZi.exec())
                return fail(yinXiZi.lastError().text().toStdString());
            if (yinXiZi.next())
                yxNum = yinXiZi.value(0).toInt();
            // Releases the result before the next row rebinds and runs the same query.
            yinXiZi.finish();
        }
        insert.addBindValue(integer(row.value(cId)));
        insert.addBindValue(phrase);
        insert.addBindValue(yxNum);
        insert.addBindValue(trimBlanks(text(row.value(cZx))));
        insert.addBindValue(trimBlanks(comm::NormalizeIPA(text(row.value(cPh)))));
        insert.addBindValue(integer(row.value(cRecNo)));
        insert.addBindValue(trimBlanks(gloss));
        insert.addBindValue(trimBlanks(text(row.value(cBeiZhu))));
        insert.addBindValue(nonzero(row.value(cIsRec)) ? 1 : 0);
        insert.addBindValue(cIsConfirm >= 0 && nonzero(row.value(cIsConfirm)) ? 1 : 0);
        if (!insert.exec())
            return fail(insert.lastError().text().toStdString());
        ++done.imported;
    }
    if (progress)
        progress(text0, 100);
    return done;
}

} // namespace

bool startsWithToneMark(const QString& name)
{
    // An empty name answers false.
    return !name.isEmpty() && comm::IsToneMarkChar(name.front());
}

Result<OldSiteList> listOldSites(const OldDatabase& old)
{
    const QString registry = old.storedTableName(kRegistry);
    if (registry.isEmpty())
        return fail(convert_text::kNoRegistry.toStdString());
    auto reg = old.table(registry);
    if (!reg)
        return fail(reg.error());
    OldSiteList list;
    list.shortNames = reg->column(QStringLiteral("YYD")) >= 0;
    const int c = reg->column(nameColumn(list.shortNames));
    if (c < 0)
        return fail(convert_text::kNoRegistry.toStdString());
    // sites keeps every row, blanks included; movable drops blank names and names that
    // startsWithToneMark.
    for (const QVariantList& row : reg->rows) {
        const QString name = text(row.value(c));
        list.sites << name;
        if (!comm::IsBlankText(name) && !startsWithToneMark(name))
            list.movable << name;
    }
    return list;
}

Result<QList<ConvertedSite>> convertSites(app::AppCore& core, const OldDatabase& old, const QStringList& names,
                                          const ProgressFn& progress)
{
    // Fails before the database or any file is touched.
    if (names.isEmpty())
        return fail(convert_text::kNothingToConvert.toStdString());
    auto& data = core.data();
    // Every check happens here, before notifyBeforeSwitch, so a refused name leaves the pending
    // take and the current site untouched.
    auto plans = plan(data, old, names);
    if (!plans)
        return fail(plans.error());
    // A pending take of the current list is saved before the sites change.
    if (auto r = core.notifyBeforeSwitch(); !r)
        return fail(r.error());

    const QString home = core.state().ProgramFolder;
    QList<ConvertedSite> converted;
    FileUndo undo;
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    store::SiteRegister siteRegister(data);
    for (const Plan& p : *plans) {
        const QString text0 = convert_text::converting(p.name);
        if (progress)
            progress(text0, 0);
        // Asked inside the transaction, so each id accounts for the rows already added in this
        // run.
        auto id = siteRegister.nextSiteId();
        if (!id)
            return fail(id.error());
        if (auto r = siteRegister.add(*id, p.name, p.fields); !r)
            return fail(r.error());

        const QString folder = comm::siteFolder(home, p.name);
        // A folder that already exists is reused and not recorded, so a failed run leaves it in
        // place.
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
                return fail(convert_text::folderFailed(p.name).toStdString());
            undo.folders << folder;
        }
        if (auto r = data.createWordTable(p.name); !r)
            return fail(r.error());
        // As an earlier release made it: the open-site upgrade narrows it again.
        if (auto r = data.alterColumnType(p.name, QStringLiteral("BeiZhu"), QStringLiteral("Memo")); !r)
            return fail(r.error());

        const QString backup = QDir(home).filePath(p.name + QStringLiteral(".xlsx"));
        // Checked before writing: an existing workbook of that name is overwritten and stays after
        // a failure, since it is not added to undo.
        const bool replacing = QFileInfo::exists(backup);
        if (auto r = writeBackup(p.words, backup); !r)
            return fail(r.error());
        if (!replacing)
            undo.files << backup;

        auto rows = importRows(data, p, text0, progress);
        if (!rows)
            return fail(rows.error());
        converted << *rows;
    }
    // If the commit fails, undo still runs, because keep is set only on the next line.
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    undo.keep = true;

    // Runs only after the commit, so the sites stay converted even when this switch fails.
    if (auto r = core.switchSite(plans->last().name); !r)
        return fail(r.error());
    core.state().BoolNewWordList = true;
    return converted;
}

} // namespace lirra::sites
