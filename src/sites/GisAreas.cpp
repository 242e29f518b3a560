/*
 * Supplies the fixed province list and looks areas up in GIS_Table by name and by parent ID.
 * findArea gives an area's ID, which childAreas takes as the parent to list the next level down.
 * Chaining the two walks from province to city to county.
 */
#include "sites/GisAreas.h"

namespace lirra::sites {

const QStringList& provinceNames()
{
    // Built once, on the first call, and returned by reference, so every caller shares the same
    // list.
    static const QStringList names = {
        QStringLiteral("安徽省"), QStringLiteral("北京市"), QStringLiteral("福建省"), QStringLiteral("甘肃省"),
        QStringLiteral("广东省"), QStringLiteral("广西壮族自治区"), QStringLiteral("贵州省"), QStringLiteral("海南省"),
        QStringLiteral("河北省"), QStringLiteral("河南省"), QStringLiteral("黑龙江省"), QStringLiteral("湖北省"),
        QStringLiteral("湖南省"), QStringLiteral("吉林省"), QStringLiteral("江苏省"), QStringLiteral("江西省"),
        QStringLiteral("辽宁省"), QStringLiteral("内蒙古自治区"), QStringLiteral("宁夏回族自治区"), QStringLiteral("青海省"),
        QStringLiteral("山东省"), QStringLiteral("山西省"), QStringLiteral("陕西省"), QStringLiteral("上海市"),
        QStringLiteral("四川省"), QStringLiteral("天津市"), QStringLiteral("西藏自治区"), QStringLiteral("新疆维吾尔自治区"),
        QStringLiteral("云南省"), QStringLiteral("浙江省"), QStringLiteral("重庆市"),
    };
    return names;
}

Result<Area> findArea(store::TDataModuleAllUse& data, const QString& name, const QString& parentId)
{
    // Without a parent the name is matched anywhere in the table, so a name found at several
    // levels yields whichever row comes first by rowid.
    auto q = parentId.isEmpty()
        ? data.query(QStringLiteral("SELECT Area_ID, Area_Name, Area_Code FROM GIS_Table WHERE Area_Name = ? "
                                    "ORDER BY rowid LIMIT 1"),
                     {name})
        : data.query(QStringLiteral("SELECT Area_ID, Area_Name, Area_Code FROM GIS_Table WHERE Area_Name = ? "
                                    "AND Parent_ID = ? ORDER BY rowid LIMIT 1"),
                     {name, parentId});
    if (!q)
        return fail(q.error());
    // No match is not an error: the caller gets an Area whose three fields are all empty.
    if (!q->next())
        return Area{};
    return Area{q->value(0).toString(), q->value(1).toString(), q->value(2).toString()};
}

Result<QList<Area>> childAreas(store::TDataModuleAllUse& data, const QString& parentId)
{
    QList<Area> out;
    // Returning before the query means rows with an empty Parent_ID are never listed as children.
    if (parentId.isEmpty())
        return out;
    auto q = data.query(QStringLiteral("SELECT Area_ID, Area_Name, Area_Code FROM GIS_Table WHERE Parent_ID = ? "
                                       "ORDER BY rowid"),
                        {parentId});
    if (!q)
        return fail(q.error());
    while (q->next())
        out.append({q->value(0).toString(), q->value(1).toString(), q->value(2).toString()});
    return out;
}

} // namespace lirra::sites
