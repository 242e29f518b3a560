#pragma once
// Helpers that turn names into SQL text safely. Values never go into SQL text:
// they are bound parameters. Names (tables, columns, indexes) are quoted here.

#include <QString>

namespace lirra::store {

// "name" with embedded double quotes doubled. With double-quoted string literals
// switched off on the connection, the result is always an identifier.
QString quoteIdent(const QString& name);

// Physical name of a table's index. SQLite index names are global to the
// database, so two sites' "RecNo" indexes must not collide.
QString indexName(const QString& table, const QString& logicalIndex);

} // namespace lirra::store
