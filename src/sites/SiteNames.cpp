/*
 * Normalizes and checks proposed site names. validateSiteName runs the text rules first, then the
 * reserved names, then the lookups in the register and the tables through the given data module.
 * It stops at the first refusal and returns the message the user sees.
 */
#include "sites/SiteNames.h"

#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "store/SiteRegister.h"

namespace lirra::sites {

namespace {

const QStringList& reservedTables()
{
    // These are internal tables of the database. Each is reserved both as it stands and with "sy"
    // in front, because a site's syllable table takes that prefix.
    static const QStringList names = {
        QStringLiteral("yuyandian"),   QStringLiteral("errlog"),   QStringLiteral("GIS_Table"),
        QStringLiteral("YinXiZi"),     QStringLiteral("FangYanDCZB"), QStringLiteral("CiHuiBiao"),
        QStringLiteral("CurIniTb"),    QStringLiteral("CurFnTb"),
        QStringLiteral("UndoJournal"), QStringLiteral("UndoRows"),
    };
    return names;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Result<void> refuse(const QString& text)
{
    return fail(text.toStdString());
}

} // namespace

QString normalizeNewSiteName(const QString& name)
{
    QString n = name;
    // For example, "a b-c" becomes "a_b_c".
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return n;
}

QString normalizeRenamedSiteName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    return n;
}

Result<void> validateSiteName(store::TDataModuleAllUse& data, const QString& name, const QString& renaming)
{
    if (comm::IsBlankText(name))
        return refuse(site_text::kNameBlank);
    const QString trimmed = comm::trimBlanks(name);
    if (trimmed.at(0).unicode() >= u'0' && trimmed.at(0).unicode() <= u'9')
        return refuse(site_text::kLeadingDigit);
    QChar bad;
    // When FindBadFileChar reports nothing, `bad` stays null, so the message names the tab instead
    // of a character.
    if (!comm::FindBadFileChar(name, &bad) || name.contains(QChar(0)) || name.contains(QLatin1Char('\t')))
        return refuse(QStringLiteral("语言点名称不能包含字符 %1 以及 / | \\ * ? < > \" : 、换行、制表符，请修改命名！")
                          .arg(bad.isNull() ? QStringLiteral("（制表符）") : QString(bad)));
    if (auto r = comm::checkSiteFolderName(name); !r)
        return r;
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("“%1”是数据库保留的名称，请命名其他名称！").arg(name));
    for (const QString& reserved : reservedTables())
        if (sameName(name, reserved) || sameName(name, QStringLiteral("sy") + reserved))
            return refuse(QStringLiteral("“%1”是系统保留的名称，请命名其他名称！").arg(name));

    auto registered = store::SiteRegister(data).registeredName(name);
    if (!registered)
        return fail(registered.error());
    // A registered name that equals `renaming` without regard to case is the site being renamed,
    // so it does not count as a clash.
    if (*registered && !sameName(**registered, renaming))
        return refuse(site_text::kNameExists);

    // The site's two tables must be free, and the name must not be the "sy"
    // twin of another site's table.
    const QString mine[] = {name, QStringLiteral("sy") + name};
    for (const QString& table : mine) {
        const QString stored = data.storedTableName(table);
        // A stored table counts unless it is the renamed site's own word or syllable table; for
        // example, renaming "Abc" to "ABC" finds "Abc" and passes.
        if (!stored.isEmpty() && !sameName(stored, renaming) && !sameName(stored, QStringLiteral("sy") + renaming))
            return refuse(QStringLiteral("数据库中已有名为“%1”的表，请命名其他名称！").arg(stored));
    }
    // A name such as "syFoo" is the syllable-table name of a site "Foo", so it is refused when a
    // table "Foo" exists, unless Foo is the site being renamed.
    if (name.startsWith(QLatin1String("sy"), Qt::CaseInsensitive)) {
        const QString base = name.mid(2);
        if (!base.isEmpty() && !sameName(base, renaming) && data.tablePresent(base))
            return refuse(QStringLiteral("“%1”与语言点“%2”的音节表同名，请命名其他名称！").arg(name, base));
    }
    return {};
}

} // namespace lirra::sites
