#pragma once
// The syllable table of a site ("sy" + site name): one row per syllable of
// every entry. This header is the one definition of its columns, their widths
// and its indexes; the segmentation runs create and fill it, the verification,
// correction and export code read and change it.
//
// Widths are enforced twice: segmentation checks every value before writing it
// (a value that does not fit lists the entry), and the table's CHECK
// constraints refuse an over-wide value from any other writer.

#include <QString>
#include <QStringList>

#include <span>

namespace lirra::phonology {

struct SyllableColumn {
    const char* name;
    const char* type;  // declared type as the survey database spells it
    int width;         // characters (UTF-16 units) for text columns, 0 otherwise
};

// In table order.
std::span<const SyllableColumn> syllableTableColumns();
// Width of a text column of the syllable table (case ignored), 0 when none.
int syllableColumnWidth(const QString& column);

// Width of the word table's ptList column.
inline constexpr int kWordPtListWidth = 50;

// "sy" + site name.
QString syllableTableName(const QString& site);

// CREATE TABLE statement (table name quoted) and the eight index statements
// with table-prefixed index names.
QString syllableTableCreateSql(const QString& table);
QStringList syllableTableIndexSql(const QString& table);
// The logical names of the eight indexes, which are also their columns.
const QStringList& syllableTableIndexes();

} // namespace lirra::phonology
