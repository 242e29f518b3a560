#pragma once
// Output conventions of lirra-cli: results with fields are one-line JSON on
// stdout; errors are the user-facing message on stderr with exit code 1;
// usage errors exit 2. Each routine comes in two forms: on the process's
// stdout/stderr, and on given streams (for commands that tests run in-process).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <initializer_list>
#include <utility>

class QSqlQuery;

namespace lirra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

void printJson(const QJsonObject& object);
void printJson(const QJsonArray& array);
void printLine(const QString& text);
// One compact JSON object with its fields (UTF-8 names) in the order given (QJsonObject
// sorts them), for lines a reader scans by their leading field.
QString orderedJson(std::initializer_list<std::pair<const char*, QJsonValue>> fields);
// Every remaining row of the query as one JSON object per line, keyed by column.
void printRows(QSqlQuery& query);
int error(const QString& message);          // prints on stderr, answers kExitError
int usageError(const QString& message);     // prints on stderr, answers kExitUsage
// "usage: lirra-cli " + synopsis on stderr; answers kExitUsage.
int usage(const QString& synopsis);
// "lirra-cli " + command + ": " + message on stderr; answers kExitUsage.
int commandUsage(const QString& command, const QString& message);

void printJson(QTextStream& out, const QJsonObject& object);
void printLine(QTextStream& out, const QString& text);
int error(QTextStream& err, const QString& message);
int usageError(QTextStream& err, const QString& message);
int usage(QTextStream& err, const QString& synopsis);

} // namespace lirra::cli
