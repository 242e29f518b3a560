/*
 * Implements the core subcommands against the survey database in the program folder.
 * dispatchCoreCommand checks each command's argument count and calls its handler, which prints one
 * JSON or text line on stdout and returns an exit code. init creates the database when none is
 * found, using the reference rows from the provider set through setShippedDataProvider, then opens
 * it and counts the rows of three tables. sites lists the register, and the text commands need no
 * database. Errors print the user-facing message on stderr.
 */
#include "cli/CoreCommands.h"

#include "base/comm/NormalizeIPA.h"
#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "base/core/ProgramFolder.h"
#include "cli/CliOutput.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace lirra::cli {

namespace {

// A function-local static, so the holder exists on first use whatever the order of static
// initialisation; it stays empty until setShippedDataProvider is called.
std::function<store::ShippedReferenceData()>& provider()
{
    static std::function<store::ShippedReferenceData()> p;
    return p;
}

int cmdInit(const QString& home)
{
    if (!QDir().mkpath(home))
        return error(QStringLiteral("无法建立程序目录：%1").arg(home));
    // init makes and prepares the database: on read-only media it cannot.
    if (!QFileInfo(home).isWritable())
        return error(QStringLiteral("程序目录不可写，无法建立或准备调查数据库：%1").arg(home));
    // An empty result means no database file was found under home, and init makes one there.
    QString db = app::findDatabaseFile(home);
    bool created = false;
    if (db.isEmpty()) {
        db = home + store::kDatabaseFileName;
        // Without a provider, the new database is built from a default-constructed
        // ShippedReferenceData.
        const store::ShippedReferenceData data = provider() ? provider()() : store::ShippedReferenceData{};
        if (auto r = store::createShippedDatabase(db, data); !r)
            return error(QString::fromStdString(r.error()));
        created = true;
    }
    // The file is opened even when it was just created, so a new file and an existing one pass the
    // same checks and counts.
    store::TDataModuleAllUse dm(QStringLiteral("cli-init"));
    if (auto r = dm.open(db); !r)
        return error(QString::fromStdString(r.error()));
    // Opening can succeed on a file that can only be read; such a file cannot be prepared, so init
    // fails with exit code 1.
    if (dm.readOnly())
        return error(QStringLiteral("调查数据库不可写，无法准备：%1").arg(db));
    QJsonObject o{{QStringLiteral("database"), db}, {QStringLiteral("created"), created}};
    for (const char* t : {"yuyandian", "GIS_Table", "YinXiZi"}) {
        int rows = -1;   // no such table
        if (dm.tablePresent(QLatin1String(t))) {
            auto n = dm.rowCount(QLatin1String(t));
            if (!n)
                return error(QString::fromStdString(n.error()));
            rows = *n;
        }
        // QJsonObject sorts the keys, so the line reads
        // {"GIS_Table":…,"YinXiZi":…,"created":…,"database":…,"yuyandian":…}, with uppercase
        // before lowercase.
        o.insert(QLatin1String(t), rows);
    }
    printJson(o);
    return kExitOk;
}

int cmdSites(const QString& home)
{
    const QString db = app::findDatabaseFile(home);
    if (db.isEmpty())
        return error(QStringLiteral("语言点数据库不存在，请确认您的文件夹下是否有 Dialect_New.db 文件！"));
    store::TDataModuleAllUse dm(QStringLiteral("cli-sites"));
    if (auto r = dm.open(db); !r)
        return error(QString::fromStdString(r.error()));
    if (dm.readOnly())
        error(store::kReadOnlyNote);   // a note on stderr; the list follows
    // The register's query, or the error that stopped it; each row is then printed as one JSON
    // object.
    auto q = store::SiteRegister(dm).allRows();
    if (!q)
        return error(QString::fromStdString(q.error()));
    printRows(*q);
    return kExitOk;
}

int cmdRecordingPath(const QStringList& args)
{
    QStringList rest = args.mid(1);
    // --legacy may stand anywhere and be repeated; once every copy is removed, exactly SITE GLOSS
    // ID must remain.
    const bool legacy = rest.removeAll(QStringLiteral("--legacy")) > 0;
    if (rest.size() != 3)
        return usageError(QStringLiteral("usage: lirra-cli recording-path SITE GLOSS ID [--legacy]"));
    bool ok = false;
    // Read as a 64-bit integer: "12a" or "1.5" fails and gives exit code 2 before any path is
    // built.
    const qint64 id = rest.at(2).toLongLong(&ok);
    if (!ok)
        return usageError(QStringLiteral("ID must be a whole number: %1").arg(rest.at(2)));
    // --legacy selects the Legacy bucket rule; otherwise the Current rule places the recording.
    auto r = comm::relativeRecordingPath(rest.at(0), rest.at(1), id,
                                         legacy ? comm::BucketRule::Legacy : comm::BucketRule::Current);
    if (!r)
        return error(QString::fromStdString(r.error()));
    printLine(*r);
    return kExitOk;
}

} // namespace

void setShippedDataProvider(std::function<store::ShippedReferenceData()> p)
{
    provider() = std::move(p);
}

std::optional<int> dispatchCoreCommand(const QString& home, const QStringList& args)
{
    // The caller must pass a non-empty list, since first() on an empty list is not allowed.
    const QString& cmd = args.first();
    if (cmd == QLatin1String("init"))
        return args.size() == 1 ? cmdInit(home) : usageError(QStringLiteral("usage: lirra-cli [--home DIR] init"));
    if (cmd == QLatin1String("sites"))
        return args.size() == 1 ? cmdSites(home) : usageError(QStringLiteral("usage: lirra-cli [--home DIR] sites"));
    if (cmd == QLatin1String("normalize-ipa")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("usage: lirra-cli normalize-ipa TEXT"));
        printLine(comm::NormalizeIPA(args.at(1)));
        return kExitOk;
    }
    if (cmd == QLatin1String("syllables")) {
        if (args.size() != 2)
            return usageError(QStringLiteral("usage: lirra-cli syllables TEXT"));
        // The same text yields both the syllable count and the first syllable.
        printJson(QJsonObject{{QStringLiteral("count"), comm::CountSyllables(args.at(1))},
                              {QStringLiteral("first"), comm::FirstSyllable(args.at(1))}});
        return kExitOk;
    }
    if (cmd == QLatin1String("recording-path"))
        return cmdRecordingPath(args);
    // nullopt, not an error, so the caller can offer the command to another dispatcher.
    return std::nullopt;
}

// Each description starts at a fixed column, and a long synopsis puts its description on the next
// line.
QString coreCommandsHelp()
{
    return QStringLiteral(
        "  init                                create the survey database if missing, report what exists\n"
        "  sites                               list the survey sites (JSON lines)\n"
        "  normalize-ipa TEXT                  normalise a transcription as an import does\n"
        "  syllables TEXT                      {\"count\":N,\"first\":\"...\"}\n"
        "  recording-path SITE GLOSS ID [--legacy]\n"
        "                                      where an entry's recording lives, relative to the program folder\n");
}

} // namespace lirra::cli
