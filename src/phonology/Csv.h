#pragma once
// RFC 4180 CSV in UTF-8: records end in CRLF; a field holding a comma, a
// double quote, CR or LF is quoted, its quotes doubled. Every other value is
// written as it stands (no trimming, no BOM), so any text survives a round trip.

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace lirra::phonology {

QByteArray csvRecord(const QStringList& fields);
// The same record appended to `out`: a writer of many rows builds one buffer
// without a list and a record's bytes per row.
void appendCsvRecord(QByteArray& out, std::initializer_list<QStringView> fields);

// The records of a whole file (a BOM is skipped). Fails on a quote left open
// or text after a closing quote.
Result<QList<QStringList>> readCsv(const QByteArray& bytes);

} // namespace lirra::phonology
