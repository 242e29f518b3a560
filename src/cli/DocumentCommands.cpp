/*
 * Implements describe, which writes the phonological description of one or more sites as .docx.
 * For each document it prints one JSON line with the site, the file, and the site's initials,
 * finals and tones. dispatchDocumentCommand sends only that command name to cmdDescribe.
 */
#include "cli/DocumentCommands.h"

#include "base/comm/Unit_Comm.h"
#include "cli/CliOutput.h"
#include "cli/ProgramFolderCore.h"
#include "sites/PhonologicalDescription.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace lirra::cli {

namespace {

// describe SITE... [-o FILE.docx]: one JSON line per site; the run stops at the
// first failure, the documents written before it stay.
int cmdDescribe(const QString& home, const QStringList& args)
{
    static const QString synopsis = QStringLiteral("describe SITE... [-o FILE.docx]");
    QStringList names;
    QString file;
    bool haveFile = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("-o")) {
            // A second -o, or an -o with no value after it, is a usage error.
            if (haveFile || i + 1 >= args.size())
                return usage(synopsis);
            file = args.at(++i);
            haveFile = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            return usage(synopsis);
        } else if (comm::IsBlankText(a)) {
            return commandUsage(QStringLiteral("describe"), QStringLiteral("a site name is blank"));
        } else {
            names << a;
        }
    }
    // -o names a single document, so it needs exactly one site and a non-empty path.
    if (names.isEmpty() || (haveFile && names.size() != 1) || (haveFile && file.isEmpty()))
        return usage(synopsis);

    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    const QString folder = core->state().ProgramFolder;
    for (const QString& name : names) {
        // The document's name follows the registered spelling of the site.
        auto site = store::SiteRegister(core->data()).resolve(name);
        if (!site)
            return error(QString::fromStdString(site.error()));
        // Without -o, the path is ProgramFolder joined directly to the name from
        // descriptionFileName (per the help text, data/SITE的音系描写.docx), and that relative name is
        // what gets reported. With -o, the given path is used and reported unchanged.
        const QString relative = haveFile ? file : sites::descriptionFileName(*site);
        const QString path = haveFile ? file : folder + relative;
        if (!haveFile)
            QDir().mkpath(QFileInfo(path).absolutePath());
        auto r = sites::writeDescription(core->data(), *site, path);
        if (!r)
            return error(QString::fromStdString(r.error()));
        printLine(orderedJson({{"site", r->site},
                               {"file", relative},
                               {"initials", QJsonArray::fromStringList(r->initials)},
                               {"finals", QJsonArray::fromStringList(r->finals)},
                               {"tones", QJsonArray::fromStringList(r->tones)}}));
    }
    return kExitOk;
}

} // namespace

std::optional<int> dispatchDocumentCommand(const QString& home, const QStringList& args)
{
    // Any other command gives nullopt.
    if (args.first() == QLatin1String("describe"))
        return cmdDescribe(home, args);
    return std::nullopt;
}

QString documentCommandsHelp()
{
    return QStringLiteral(
        "  describe SITE... [-o FILE.docx]     the phonological description of each site, data/SITE的音系描写.docx\n"
        "                                      (JSON lines: site, file, initials, finals, tones)\n");
}

} // namespace lirra::cli
