#pragma once
// A word list to import, as a header row and text cells: a sheet of a
// workbook or one of the built-in survey tables. Columns are found by name
// without regard to case.

#include <QList>
#include <QString>
#include <QStringList>

namespace lirra::sites {

struct SourceTable {
    QStringList header;
    QList<QStringList> rows;

    // Index of the first of `names` that is a column; -1 when none is.
    int column(const QStringList& names) const;
    // The cell, or an empty string for a missing column or a short row.
    QString cell(qsizetype row, int column) const;
};

// Running numbers are forced when the list has no "id" column, or the first
// row's id is blank or does not start with a digit or another tone-mark
// character; otherwise the user chooses.
bool autoNumberForced(const SourceTable& table);

} // namespace lirra::sites
