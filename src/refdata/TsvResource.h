#pragma once
// Reads one of the embedded reference tables (":/refdata/<name>.tsv"): UTF-8,
// tab-separated, a header line first. Lines starting with "#" are section
// markers and come back as a row holding only the marker text.
//
// The tables are built into the program; a missing or malformed one is a
// defect of the build, reported with qFatal.

#include <QString>
#include <QStringList>

#include <vector>

namespace lirra::refdata::detail {

// The whole text of `name` (e.g. "areas.tsv").
QString readTsvText(const QString& name);

// Rows of `name` without the header; every data row has exactly `columns` fields.
std::vector<QStringList> readTsvResource(const QString& name, int columns);

} // namespace lirra::refdata::detail
