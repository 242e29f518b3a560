#pragma once
// Output conventions of lirra-cli: results with fields are one-line JSON on
// stdout; errors are the user-facing message on stderr with exit code 1;
// usage errors exit 2. Commands whose tests capture their output write to
// the streams they are given, through the same routines.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QSqlQuery;
class QTextStream;

namespace lirra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

void printJson(const QJsonObject& object);
void printJson(const QJsonArray& array);
void printLine(const QString& text);
// Every remaining row of the query as one JSON object per line, keyed by column.
void printRows(QSqlQuery& query);
int error(const QString& message);          // prints on stderr, answers kExitError
int usageError(const QString& message);     // prints on stderr, answers kExitUsage

void printJson(QTextStream& out, const QJsonObject& object);
int error(QTextStream& err, const QString& message);
int usageError(QTextStream& err, const QString& message);

} // namespace lirra::cli
