/*
 * Gives column lookup by name and bounds-checked cell reads over an imported word list, and
 * decides from the first row's id whether running numbers must replace the list's own.
 */
#include "sites/SourceTable.h"

#include "base/comm/Unit_Comm.h"

namespace lirra::sites {

int SourceTable::column(const QStringList& names) const
{
    // The names are tried in the given order, so the first name that matches wins, whatever column
    // it sits in.
    for (const QString& n : names)
        for (qsizetype i = 0; i < header.size(); ++i)
            if (header.at(i).compare(n, Qt::CaseInsensitive) == 0)
                return int(i);
    return -1;
}

QString SourceTable::cell(qsizetype row, int col) const
{
    if (col < 0 || row < 0 || row >= rows.size())
        return {};
    const QStringList& r = rows.at(row);
    return col < r.size() ? r.at(col) : QString();
}

bool autoNumberForced(const SourceTable& table)
{
    const int id = table.column({QStringLiteral("id")});
    if (id < 0 || table.rows.isEmpty())
        return true;
    const QString first = table.cell(0, id);
    return comm::IsBlankText(first) || !comm::IsToneMarkChar(first.at(0));
}

} // namespace lirra::sites
