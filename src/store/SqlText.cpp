/*
 * Builds quoted identifiers and per-table index names for SQL text.
 */
#include "store/SqlText.h"

namespace lirra::store {

QString quoteIdent(const QString& name)
{
    QString quoted = name;
    // Example: a"b becomes "a""b", one identifier.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString indexName(const QString& table, const QString& logicalIndex)
{
    return table + QLatin1Char('_') + logicalIndex;
}

} // namespace lirra::store
