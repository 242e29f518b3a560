/*
 * Carries out the site commands new-site, import, rename, delete, add-entry and entries. Each
 * command checks its arguments first and only then opens the program folder with openCore, so a
 * usage error never touches the database. The work itself goes to the sites and store routines,
 * and the result prints as one JSON object, or as JSON rows for entries. Options is a small parser
 * shared by the commands that take --name VALUE options and --name flags.
 */
#include "cli/SitesCommands.h"

#include "cli/ProgramFolderCore.h"

#include "base/core/Startup.h"
#include "cli/CliOutput.h"
#include "sites/AddEntry.h"
#include "sites/BuiltinLists.h"
#include "sites/GisAreas.h"
#include "sites/ReferenceData.h"
#include "sites/SiteAdmin.h"
#include "sites/SiteEntries.h"
#include "sites/WordListImport.h"
#include "store/SiteRegister.h"
#include "workbook/Workbook.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <memory>

namespace lirra::cli {

namespace {

// Options of the form --name VALUE and flags of the form --name.
struct Options {
    // Arguments not beginning with "--", in the order given.
    QStringList positional;
    // Option values by option name; a repeated option keeps its last value.
    QHash<QString, QString> values;
    QSet<QString> flags;
    // Set at the first unknown option or at a value option with nothing after it. Parsing stops
    // there, so the other fields hold only what came before.
    QString error;

    Options(const QStringList& args, const QSet<QString>& valueNames, const QSet<QString>& flagNames)
    {
        // Starts at 1 because args[0] is the command name.
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QString& a = args.at(i);
            // Any argument without a leading "--" is positional. A value that itself starts with
            // "--" is still taken as a value, because it is consumed before this test sees it.
            if (!a.startsWith(QLatin1String("--"))) {
                positional << a;
            } else if (valueNames.contains(a)) {
                if (i + 1 >= args.size()) {
                    error = a + QStringLiteral(" needs a value");
                    return;
                }
                values.insert(a, args.at(++i));
            } else if (flagNames.contains(a)) {
                flags.insert(a);
            } else {
                error = QStringLiteral("unknown option: ") + a;
                return;
            }
        }
    }
    QString value(const char* name) const { return values.value(QLatin1String(name)); }
    // True for a given flag, and for a given value option even when its value is empty.
    bool has(const char* name) const { return flags.contains(QLatin1String(name)) || values.contains(QLatin1String(name)); }
};

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}


int cmdNewSite(const QString& home, const QStringList& args)
{
    const Options o(args,
                    {"--province", "--city", "--county", "--speaker", "--job", "--education", "--languages", "--tel",
                     "--sex", "--birthday", "--town", "--village", "--address", "--notes"},
                    {"--no-tones"});
    // An option error, or anything but exactly one site name, ends in a usage error; the option
    // error's text is shown in place of the general synopsis.
    if (!o.error.isEmpty() || o.positional.size() != 1)
        return usageError(o.error.isEmpty() ? QStringLiteral("usage: lirra-cli new-site NAME --province P --city C "
                                                             "--county X --speaker S --job J --education E "
                                                             "--languages L --tel T [--sex 男|女] [--birthday YYYY-MM-DD] [--no-tones]")
                                            : o.error);
    sites::SpeakerData d;
    d.siteName = o.positional.first();
    d.province = o.value("--province");
    d.city = o.value("--city");
    d.county = o.value("--county");
    d.speaker = o.value("--speaker");
    d.job = o.value("--job");
    d.education = o.value("--education");
    d.languages = o.value("--languages");
    d.tel = o.value("--tel");
    d.town = o.value("--town");
    d.village = o.value("--village");
    d.address = o.value("--address");
    d.notes = o.value("--notes");
    d.noTones = o.has("--no-tones");
    // --sex is optional, but when it is given it must be exactly 男 or 女.
    if (o.has("--sex")) {
        d.sex = o.value("--sex");
        if (d.sex != QStringLiteral("男") && d.sex != QStringLiteral("女"))
            return usageError(QStringLiteral("--sex must be 男 or 女"));
    }
    // Without --birthday the date is 1960-01-01. A given date must match yyyy-MM-dd with two-digit
    // month and day, so 2001-2-3 is refused.
    QDate birthday(1960, 1, 1);
    if (o.has("--birthday")) {
        birthday = QDate::fromString(o.value("--birthday"), QStringLiteral("yyyy-MM-dd"));
        if (!birthday.isValid())
            return usageError(QStringLiteral("--birthday must be YYYY-MM-DD"));
    }
    d.birthday = sites::formatBirthday(birthday);

    // The folder is opened only after every argument has passed its checks.
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    // The speaker form is checked before the location is looked up in the area table.
    if (auto r = sites::checkSpeakerForm(d, true); !r)
        return error(text(r.error()));
    // The location must be one the area table knows, as the window's lists are.
    auto& data = core->data();
    // Each level is searched under the id of the level above. A level found with an empty id is
    // passed down unchanged, so the county test below refuses it. A province that is not found
    // gives no county at all.
    const auto province = sites::findArea(data, d.province);
    const auto city = province && !province->id.isEmpty() ? sites::findArea(data, d.city, province->id) : province;
    const auto county = city && !city->id.isEmpty() ? sites::findArea(data, d.county, city->id) : city;
    if (!county || county->id.isEmpty())
        return error(QStringLiteral("找不到地区：%1 %2 %3").arg(d.province, d.city, d.county));
    // The site takes the county's code, the deepest of the three levels.
    d.areaCode = county->code;
    auto created = sites::createSite(*core, d);
    if (!created)
        return error(text(created.error()));
    // The new site's ID is looked up by the name createSite returned; when no ID is found, the
    // JSON shows 0.
    auto id = store::SiteRegister(data).siteId(*created);
    printJson(QJsonObject{{QStringLiteral("site"), *created}, {QStringLiteral("ID"), id ? *id : 0}});
    return kExitOk;
}

int cmdImport(const QString& home, const QStringList& args)
{
    const Options o(args, {"--builtin", "--file", "--sheet"}, {"--auto-number"});
    const bool builtin = o.has("--builtin");
    // Exactly one of --builtin and --file must be given: builtin == has("--file") is true both
    // when both are given and when neither is.
    if (!o.error.isEmpty() || o.positional.size() != 1 || builtin == o.has("--file"))
        return usageError(o.error.isEmpty() ? QStringLiteral("usage: lirra-cli import SITE --builtin survey|vocabulary\n"
                                                             "       lirra-cli import SITE --file PATH [--sheet NAME] [--auto-number]")
                                            : o.error);
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    // importWordList receives the core, not a site name, so the named site is switched to first;
    // an unknown site stops here.
    if (auto r = core->switchSite(o.positional.first()); !r)
        return error(text(r.error()));

    sites::SourceTable source;
    // A built-in list always imports with autoNumber true. A file imports with it only when
    // --auto-number is given or autoNumberForced says the table requires it.
    bool autoNumber = true;
    if (builtin) {
        const QString which = o.value("--builtin");
        if (which != QLatin1String("survey") && which != QLatin1String("vocabulary"))
            return usageError(QStringLiteral("--builtin must be survey or vocabulary"));
        // The built-in tables are ensured in the database from the compiled-in list data before
        // one of them is read.
        if (auto r = sites::ensureBuiltinTables(core->data(), sites::builtinListData()); !r)
            return error(text(r.error()));
        auto t = sites::readBuiltinTable(core->data(), which == QLatin1String("survey") ? sites::kCharacterTable
                                                                                       : sites::kVocabularyTable);
        if (!t)
            return error(text(t.error()));
        source = std::move(*t);
    } else {
        auto wb = workbook::Workbook::open(o.value("--file"));
        if (!wb)
            return error(text(wb.error()));
        const QStringList sheets = wb->sheetNames();
        // Without --sheet the first sheet is used. A workbook with no sheets gives an empty name,
        // which the contains test refuses.
        const QString sheetName = o.has("--sheet") ? o.value("--sheet") : sheets.value(0);
        if (!sheets.contains(sheetName))
            return error(QStringLiteral("工作簿中没有工作表“%1”。").arg(sheetName));
        auto sheet = wb->sheet(sheetName);
        if (!sheet)
            return error(text(sheet.error()));
        source = sites::SourceTable{sheet->header, sheet->rows};
        autoNumber = o.has("--auto-number") || sites::autoNumberForced(source);
    }
    sites::ImportOptions options;
    options.autoNumber = autoNumber;
    options.middleChinese = sites::middleChineseLookup();
    auto r = sites::importWordList(*core, source, options);
    if (!r)
        return error(text(r.error()));
    // The site name printed comes from the core's state after the switch, not from the argument.
    printJson(QJsonObject{{QStringLiteral("site"), core->state().CurrentSiteName},
                          {QStringLiteral("imported"), r->imported},
                          {QStringLiteral("skipped"), r->skipped}});
    return kExitOk;
}

int cmdRename(const QString& home, const QStringList& args)
{
    if (args.size() != 3)
        return usageError(QStringLiteral("usage: lirra-cli rename OLD NEW"));
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    auto r = sites::renameSite(*core, args.at(1), args.at(2));
    if (!r)
        return error(text(r.error()));
    // After the rename, the core's last site position is written to the LastYYD setting.
    core->settings().writeInt(QStringLiteral("LastYYD"), core->state().LastSitePosition);
    printJson(QJsonObject{{QStringLiteral("old"), args.at(1)}, {QStringLiteral("new"), *r}});
    return kExitOk;
}

int cmdDelete(const QString& home, const QStringList& args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("usage: lirra-cli delete SITE"));
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    auto kept = sites::deleteSite(*core, args.at(1));
    if (!kept)
        return error(text(kept.error()));
    // The remembered position may have moved past the deleted row.
    core->settings().writeInt(QStringLiteral("LastYYD"), qMax(1, core->sitePosition(core->state().CurrentSiteName)));
    QJsonObject out{{QStringLiteral("deleted"), args.at(1)}};
    // recordings_kept_in appears only when deleteSite answers a non-empty folder.
    if (!kept->isEmpty())
        out.insert(QStringLiteral("recordings_kept_in"), *kept);
    printJson(out);
    return kExitOk;
}

int cmdAddEntry(const QString& home, const QStringList& args)
{
    const Options o(args, {"--after", "--item", "--gloss"}, {});
    bool ok = false;
    // A missing --after gives an empty string, which toLongLong refuses, so --after is required
    // like --item and --gloss.
    const qint64 after = o.value("--after").toLongLong(&ok);
    // --item and --gloss must be present but may be empty.
    if (!o.error.isEmpty() || o.positional.size() != 1 || !ok || !o.has("--item") || !o.has("--gloss"))
        return usageError(o.error.isEmpty() ? QStringLiteral("usage: lirra-cli add-entry SITE --after ID --item I --gloss G")
                                            : o.error);
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    auto r = sites::addEntryAfter(*core, o.positional.first(), after, o.value("--item"), o.value("--gloss"));
    if (!r)
        return error(text(r.error()));
    printJson(QJsonObject{{QStringLiteral("ID"), r->id}, {QStringLiteral("RecNo"), r->recNo}});
    return kExitOk;
}

int cmdEntries(const QString& home, const QStringList& args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("usage: lirra-cli entries SITE"));
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    // The argument is first resolved to a registered site name. A resolved site whose stored table
    // name is empty is still refused as unknown.
    auto site = store::SiteRegister(core->data()).resolve(args.at(1));
    if (!site)
        return error(text(site.error()));
    const QString table = core->data().storedTableName(*site);
    if (table.isEmpty())
        return error(store::unknownSiteMessage(args.at(1)));
    auto q = sites::entriesInSurveyOrder(core->data(), table);
    if (!q)
        return error(text(q.error()));
    printRows(*q);
    return kExitOk;
}

} // namespace

std::optional<int> dispatchSitesCommand(const QString& home, const QStringList& args)
{
    // args must hold at least the command name, because first() is read before any other check.
    const QString& c = args.first();
    if (c == QLatin1String("new-site"))
        return cmdNewSite(home, args);
    if (c == QLatin1String("import"))
        return cmdImport(home, args);
    if (c == QLatin1String("rename"))
        return cmdRename(home, args);
    if (c == QLatin1String("delete"))
        return cmdDelete(home, args);
    if (c == QLatin1String("add-entry"))
        return cmdAddEntry(home, args);
    if (c == QLatin1String("entries"))
        return cmdEntries(home, args);
    // Any other command is left to the other dispatchers.
    return std::nullopt;
}

QString sitesCommandsHelp()
{
    return QStringLiteral(
        "  new-site NAME --province P --city C --county X --speaker S --job J --education E --languages L --tel T\n"
        "           [--sex 男|女] [--birthday YYYY-MM-DD] [--no-tones] [--town T] [--village V] [--address A] [--notes N]\n"
        "                                      create a survey site\n"
        "  import SITE --builtin survey|vocabulary\n"
        "  import SITE --file PATH [--sheet NAME] [--auto-number]\n"
        "                                      replace a site's word list (recordings stay)\n"
        "  rename OLD NEW                      rename a site, its tables and folders\n"
        "  delete SITE                         delete a site other than the current one (its folder stays)\n"
        "  add-entry SITE --after ID --item I --gloss G\n"
        "                                      insert an entry after another in survey order\n"
        "  entries SITE                        the site's entries in survey order (JSON lines)\n");
}

} // namespace lirra::cli
