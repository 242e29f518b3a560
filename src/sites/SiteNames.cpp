#include "sites/SiteNames.h"

#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "store/SiteRegister.h"

namespace lirra::sites {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Result<void> refuse(const QString& text)
{
    return fail(text.toStdString());
}

// DEL, the C1 controls, the line and paragraph separators and the byte order
// mark: invisible, or breaking a line where the name is shown, so that two
// names that look the same would be two sites (the C0 controls are refused as
// folder names).
bool isInvisibleControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0xFEFF;
}

} // namespace

QString normalizeNewSiteName(const QString& name)
{
    QString n = name;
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
    if (!comm::FindBadFileChar(name, &bad) || name.contains(QChar(0)) || name.contains(QLatin1Char('\t')))
        return refuse(QStringLiteral("语言点名称不能包含字符 %1 以及 / | \\ * ? < > \" : 、换行、制表符，请修改命名！")
                          .arg(bad.isNull() ? QStringLiteral("（制表符）") : QString(bad)));
    if (auto r = comm::checkSiteFolderName(name); !r)
        return r;
    for (QChar c : name)
        if (isInvisibleControl(c))
            return refuse(QStringLiteral("语言点名称不能包含控制字符或不可见的字符（U+%1），请修改命名！")
                              .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("“%1”是数据库保留的名称，请命名其他名称！").arg(name));
    for (const QString& reserved : store::systemTableNames())
        if (sameName(name, reserved) || sameName(name, QStringLiteral("sy") + reserved))
            return refuse(QStringLiteral("“%1”是系统保留的名称，请命名其他名称！").arg(name));

    auto registered = store::SiteRegister(data).registeredName(name);
    if (!registered)
        return fail(registered.error());
    if (*registered && !sameName(**registered, renaming))
        return refuse(site_text::kNameExists);

    // The site's two tables must be free, and the name must not be the "sy"
    // twin of another site's table.
    const QString mine[] = {name, QStringLiteral("sy") + name};
    for (const QString& table : mine) {
        const QString stored = data.storedTableName(table);
        if (!stored.isEmpty() && !sameName(stored, renaming) && !sameName(stored, QStringLiteral("sy") + renaming))
            return refuse(QStringLiteral("数据库中已有名为“%1”的表，请命名其他名称！").arg(stored));
    }
    if (name.startsWith(QLatin1String("sy"), Qt::CaseInsensitive)) {
        const QString base = name.mid(2);
        if (!base.isEmpty() && !sameName(base, renaming) && data.tablePresent(base))
            return refuse(QStringLiteral("“%1”与语言点“%2”的音节表同名，请命名其他名称！").arg(name, base));
    }
    return {};
}

} // namespace lirra::sites
