/*
 * Creates, edits, deletes and renames survey sites. Each operation validates its input first, then
 * changes the register and the site's tables inside one transaction, and only then touches folders
 * or the current site. renameSite renames tables together with their indexes and records the
 * planned folder moves in the same commit. It moves the folders afterwards, so an interrupted move
 * is finished by finishFolderMoves at the start of a later rename. Errors come back as the text
 * shown to the user.
 */
#include "sites/SiteAdmin.h"

#include "phonology/Correction.h"

#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "base/core/SiteFolderMoves.h"
#include "common/CrashPoints.h"
#include "sites/SiteNames.h"
#include "store/RenameJournal.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>

namespace lirra::sites {

namespace {

using store::quoteIdent;

Result<void> refuse(const QString& text)
{
    return fail(text.toStdString());
}

// Only ASCII 0-9 count, so full-width digits are refused. An empty string passes; checkSpeakerForm
// refuses a blank number before calling this.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Renames a table and gives its indexes the new table's prefix (index names
// are global, so a later site with the old name would collide with them).
Result<void> renameTable(store::TDataModuleAllUse& data, const QString& from, const QString& to)
{
    struct Index {
        QString name;
        bool unique = false;
        QStringList columns;
    };
    QList<Index> indexes;
    {
        // Only indexes made by CREATE INDEX (origin "c") are collected. Their column lists are
        // read while the table still has its old name.
        auto list = data.query(QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(from)));
        if (!list)
            return fail(list.error());
        while (list->next()) {
            if (list->value(3).toString() != QLatin1String("c"))
                continue;   // automatic indexes go with the table
            indexes.append({list->value(1).toString(), list->value(2).toInt() != 0, {}});
        }
    }
    for (Index& ix : indexes) {
        auto cols = data.query(QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdent(ix.name)));
        if (!cols)
            return fail(cols.error());
        while (cols->next())
            ix.columns << quoteIdent(cols->value(2).toString());
    }
    // SQLite refuses a rename that differs only in case; go through a free name.
    QString via = from;
    // Example: "Wuhan" to "wuhan" goes through "Wuhan__renaming" in two steps.
    if (from.compare(to, Qt::CaseInsensitive) == 0) {
        via = from + QStringLiteral("__renaming");
        if (auto r = data.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(from), quoteIdent(via))); !r)
            return r;
    }
    if (auto r = data.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdent(via), quoteIdent(to))); !r)
        return r;
    const QString prefix = from + QLatin1Char('_');
    for (const Index& ix : indexes) {
        // Example: index "Wuhan_phrase" on Wuhan, renamed to Hankou, passes "phrase" and "Hankou"
        // to store::indexName. An index without the prefix passes its whole name.
        const QString logical = ix.name.startsWith(prefix, Qt::CaseInsensitive) ? ix.name.mid(prefix.size()) : ix.name;
        if (auto r = data.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(ix.name))); !r)
            return r;
        if (auto r = data.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                                        quoteIdent(store::indexName(to, logical)), quoteIdent(to),
                                        ix.columns.join(QStringLiteral(", "))));
            !r)
            return r;
    }
    return {};
}

// The register's speaker and location fields, by column name.
store::RegisterFields speakerFields(const SpeakerData& d)
{
    // noTones is stored as 1 or 0 in BoolNonePt.
    return {{QStringLiteral("FYRName"), d.speaker},       {QStringLiteral("Birthday"), d.birthday},
            {QStringLiteral("Job"), d.job},               {QStringLiteral("Education"), d.education},
            {QStringLiteral("UseLanguage"), d.languages}, {QStringLiteral("Notes"), d.notes},
            {QStringLiteral("sex"), d.sex},               {QStringLiteral("Tel"), d.tel},
            {QStringLiteral("BoolNonePt"), d.noTones ? 1 : 0}, {QStringLiteral("FYRAddress"), d.address},
            {QStringLiteral("GISAreaID"), d.areaCode},    {QStringLiteral("GISProvince"), d.province},
            {QStringLiteral("GISCity"), d.city},          {QStringLiteral("GISCountry"), d.county},
            {QStringLiteral("GISTown"), d.town},          {QStringLiteral("GISVillage"), d.village}};
}

} // namespace

Result<void> checkSpeakerForm(const SpeakerData& d, bool checkName)
{
    // The site name is checked only on creation. After it come, in order, speaker, job, education,
    // languages, phone, phone digits and location; the first failure is the message shown.
    if (checkName && comm::IsBlankText(d.siteName))
        return refuse(site_text::kNameBlank);
    const std::pair<const QString*, const QString*> required[] = {
        {&d.speaker, &site_text::kSpeakerBlank},     {&d.job, &site_text::kJobBlank},
        {&d.education, &site_text::kEducationBlank}, {&d.languages, &site_text::kLanguagesBlank},
        {&d.tel, &site_text::kTelBlank},
    };
    for (const auto& [value, message] : required)
        if (comm::IsBlankText(*value))
            return refuse(*message);
    if (!allDigits(comm::trimBlanks(d.tel)))
        return refuse(site_text::kTelDigits);
    // These three use isEmpty rather than IsBlankText. Address, town and village are optional.
    if (d.province.isEmpty() || d.city.isEmpty() || d.county.isEmpty())
        return refuse(site_text::kLocationIncomplete);
    return {};
}

Result<QString> createSite(app::AppCore& core, SpeakerData d)
{
    if (auto r = checkSpeakerForm(d, true); !r)
        return fail(r.error());
    // The name is normalized before validation, so the check sees the form that will be stored.
    d.siteName = normalizeNewSiteName(d.siteName);
    auto& data = core.data();
    if (auto r = validateSiteName(data, d.siteName); !r)
        return fail(r.error());
    // The folder first: a site that cannot have recordings is not registered.
    const QString folder = comm::siteFolder(core.state().ProgramFolder, d.siteName);
    // If a later step fails, this folder is left behind.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(site_text::kFolderFailed.toStdString());

    // The register row and the word table are committed together, only after both succeed.
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    store::SiteRegister siteRegister(data);
    auto id = siteRegister.nextSiteId();
    if (!id)
        return fail(id.error());
    store::RegisterFields fields = speakerFields(d);
    // New sites start with YXNum 0.
    fields.append({QStringLiteral("YXNum"), 0});
    if (auto r = siteRegister.add(*id, d.siteName, fields); !r)
        return fail(r.error());
    if (auto r = data.createWordTable(d.siteName); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    // The switch happens after commit; if it fails, the site stays created and the error is still
    // returned.
    if (auto r = core.switchSite(d.siteName); !r)
        return fail(r.error());
    return d.siteName;
}

Result<SpeakerData> readSpeakerData(store::TDataModuleAllUse& data, const QString& site)
{
    store::SiteRegister siteRegister(data);
    auto registered = siteRegister.resolve(site);
    if (!registered)
        return fail(registered.error());
    auto row = siteRegister.row(*registered);
    if (!row)
        return fail(row.error());
    // A successful look-up with no row means the site is not registered.
    if (!*row)
        return fail(store::unknownSiteMessage(site).toStdString());
    const QSqlRecord& r = **row;
    auto text = [&](const char* field) { return r.value(QLatin1String(field)).toString(); };
    SpeakerData d;
    d.siteName = text("YYDName");
    d.speaker = text("FYRName");
    // Any stored value other than 男 is read as 女.
    d.sex = text("sex") == QStringLiteral("男") ? QStringLiteral("男") : QStringLiteral("女");
    d.birthday = text("Birthday");
    d.job = text("Job");
    d.education = text("Education");
    d.languages = text("UseLanguage");
    d.notes = text("Notes");
    d.tel = text("Tel");
    d.noTones = r.value(QStringLiteral("BoolNonePt")).toInt() != 0;
    d.address = text("FYRAddress");
    d.areaCode = text("GISAreaID");
    d.province = text("GISProvince");
    d.city = text("GISCity");
    d.county = text("GISCountry");
    d.town = text("GISTown");
    d.village = text("GISVillage");
    return d;
}

Result<void> updateSpeakerData(app::AppCore& core, const QString& site, const SpeakerData& d)
{
    // The name is not checked here, and the site keeps its name.
    if (auto r = checkSpeakerForm(d, false); !r)
        return r;
    store::SiteRegister siteRegister(core.data());
    auto registered = siteRegister.resolve(site);
    if (!registered)
        return fail(registered.error());
    if (auto r = siteRegister.update(*registered, speakerFields(d)); !r)
        return r;
    // The folder is made again if missing. A failure here is reported after the register has
    // already been updated.
    const QString folder = comm::siteFolder(core.state().ProgramFolder, *registered);
    if (!QDir().mkpath(folder))
        return refuse(site_text::kFolderFailed);
    return {};
}

Result<QString> deleteSite(app::AppCore& core, const QString& givenName)
{
    auto& data = core.data();
    auto registered = store::SiteRegister(data).resolve(givenName);
    if (!registered)
        return fail(registered.error());
    const QString site = *registered;
    // The current site cannot be deleted; the comparison ignores case.
    if (site.compare(core.state().CurrentSiteName, Qt::CaseInsensitive) == 0)
        return fail(site_text::kDeleteCurrent.toStdString());
    // The stored spelling is taken before the register row goes. It names the two tables to drop,
    // the journal to clear and the folder, and falls back to the registered name when no table
    // exists.
    const QString stored = data.storedTableName(site);
    store::Transaction tx(data.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    auto removed = store::SiteRegister(data).remove(site);
    if (!removed)
        return fail(removed.error());
    if (!*removed)
        return fail(QStringLiteral("找不到语言点“%1”。").arg(site).toStdString());
    if (!stored.isEmpty()) {
        if (auto r = data.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(stored))); !r)
            return fail(r.error());
        // The syllable table is the word table's name with the "sy" prefix.
        if (auto r = data.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdent(QStringLiteral("sy") + stored))); !r)
            return fail(r.error());
    }
    if (auto r = phonology::clearUndoJournal(data, stored.isEmpty() ? site : stored); !r)
        return fail(r.error());
    if (auto r = tx.commit(); !r)
        return fail(r.error());
    // The folder is named after the site as the registry wrote it.
    const QString folder = comm::siteFolder(core.state().ProgramFolder, stored.isEmpty() ? site : stored);
    // The folder is not deleted. Its native path is returned if it exists, otherwise an empty
    // string.
    return QFileInfo(folder).isDir() ? QDir::toNativeSeparators(folder) : QString();
}

Result<QString> renameSite(app::AppCore& core, const QString& oldName, const QString& newName)
{
    if (comm::IsBlankText(newName))
        return fail(site_text::kRenameBlank.toStdString());
    auto& data = core.data();
    const QString home = core.state().ProgramFolder;
    // A rename that a crash cut short is finished first: its folders must be
    // where the register says before another rename plans its moves.
    if (auto r = app::finishFolderMoves(data, home); !r)
        return fail(r.error());
    auto registered = store::SiteRegister(data).resolve(oldName);
    if (!registered)
        return fail(registered.error());
    const QString from = data.storedTableName(*registered);
    if (from.isEmpty())
        return fail(store::unknownSiteMessage(oldName).toStdString());
    const QString to = normalizeRenamedSiteName(newName);
    // An exact match needs no work. A change in case only differs and goes through renameTable's
    // two-step path.
    if (to == from)
        return to;
    if (auto r = validateSiteName(data, to, from); !r)
        return fail(r.error());
    const QString newFolder = comm::siteFolder(home, to);
    // An existing folder with the new name, such as one left by a deleted site, blocks the rename
    // before anything changes.
    if (QFileInfo::exists(newFolder))
        return fail(QStringLiteral("文件夹“%1”已存在（可能是已删除语言点留下的录音），请换一个名称，或先移走该文件夹。")
                        .arg(QDir::toNativeSeparators(newFolder))
                        .toStdString());
    // The recording and picture buckets are named after the site: each moves, then the folder.
    const QList<store::FolderMove> moves = app::planSiteFolderMoves(home, from, to);
    if (const QStringList taken = app::takenTargets(home, moves); !taken.isEmpty())
        return fail(QStringLiteral("下列文件夹或文件已存在，语言点未改名。请移走后再试：\n%1")
                        .arg(taken.join(QLatin1Char('\n')))
                        .toStdString());

    // Compared with the stored name, ignoring case, so the current site is recognized however it
    // was typed.
    const bool wasCurrent = from.compare(core.state().CurrentSiteName, Qt::CaseInsensitive) == 0;
    // A pending take of the current site is saved under the old name first.
    if (wasCurrent)
        if (auto r = core.notifyBeforeSwitch(); !r)
            return fail(r.error());

    // The database commits first, with the journal of the folder moves; the
    // folders move after, so a crash in between is finished on the next start.
    {
        store::Transaction tx(data.database());
        if (!tx.started())
            return fail(tx.error().toStdString());
        if (auto r = renameTable(data, from, to); !r)
            return fail(r.error());
        // The syllable table is looked up by its stored spelling; a site without one renames only
        // the word table.
        const QString syFrom = data.storedTableName(QStringLiteral("sy") + from);
        if (!syFrom.isEmpty())
            if (auto r = renameTable(data, syFrom, QStringLiteral("sy") + to); !r)
                return fail(r.error());
        if (auto r = store::SiteRegister(data).rename(from, to); !r)
            return fail(r.error());
        // The site's corrections can still be undone under its new name.
        if (auto r = phonology::renameUndoJournal(data, from, to); !r)
            return fail(r.error());
        // The planned moves are journaled in the same transaction, so the database never shows a
        // rename without its moves.
        if (auto r = store::RenameJournal(data).record(moves); !r)
            return fail(r.error());
        if (auto r = tx.commit(); !r)
            return fail(r.error());
    }
    crashPoint("rename.committed");

    // The result is kept rather than returned at once, so the current site is still switched to
    // the new name when some moves failed.
    Result<void> moved = app::finishFolderMoves(data, home);
    if (wasCurrent)
        if (auto r = core.switchSite(to); !r)
            return fail(r.error());
    // The rename itself has committed; this error tells the user which folders are still waiting
    // to be moved.
    if (!moved)
        return fail((site_text::renamed(from, to) + QStringLiteral("\n但录音文件夹未能全部移动（下次启动程序时会再试）：\n")
                     + QString::fromStdString(moved.error()))
                        .toStdString());
    return to;
}

} // namespace lirra::sites
