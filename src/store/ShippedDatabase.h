#pragma once
// Builds the survey database that ships beside the program: the site registry,
// the settings row, and the two read-only reference tables (administrative
// areas and representative characters). Run by the build and by `lirra-cli init`.

#include "common/Result.h"

#include <QString>

#include <vector>

namespace lirra::store {

struct GisRow {
    QString areaId;
    QString areaName;
    QString parentId;
    QString areaCode;
};

struct YinXiZiRow {
    int id = 0;
    QString chr;
};

struct ShippedReferenceData {
    std::vector<GisRow> gis;
    std::vector<YinXiZiRow> yinXiZi;
};

// Writes a new database at `file` (through a temporary file renamed into place);
// refuses to overwrite an existing file.
Result<void> createShippedDatabase(const QString& file, const ShippedReferenceData& data);

} // namespace lirra::store
