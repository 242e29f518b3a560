/*
 * Writes lirra-cli's results and errors. Every routine ends its text with a newline and flushes at
 * once, so lines reach the terminal as they are written. The process-stream forms encode text as
 * UTF-8 and write the bytes directly; the other forms write through the QTextStream they are
 * given. The error and usage routines return the exit code, so a command can return their result
 * directly.
 */
#include "cli/CliOutput.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <cstdio>

namespace lirra::cli {

namespace {
void writeOut(const QByteArray& bytes, FILE* to)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
}

void writeOut(const QString& text, QTextStream& to)
{
    to << text << '\n';
    to.flush();
}

QString usageText(const QString& message)
{
    return message + QStringLiteral("\nTry 'lirra-cli --help'.");
}
} // namespace

void printJson(const QJsonObject& object)
{
    writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact), stdout);
}

void printJson(const QJsonArray& array)
{
    writeOut(QJsonDocument(array).toJson(QJsonDocument::Compact), stdout);
}

void printLine(const QString& text)
{
    writeOut(text.toUtf8(), stdout);
}

// QJsonObject would sort the keys, so the line is assembled by hand in the order the fields are
// listed.
QString orderedJson(std::initializer_list<std::pair<const char*, QJsonValue>> fields)
{
    QString line = QStringLiteral("{");
    bool first = true;
    for (const auto& [name, value] : fields) {
        // QJsonDocument serialises only objects and arrays, so each value is wrapped in a
        // one-element array and the brackets are cut off: 5 gives "[5]" and then "5", and a string
        // keeps its JSON quoting and escapes.
        const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        if (!first)
            line += QLatin1Char(',');
        first = false;
        // The name is placed between quotes exactly as given, with only the value serialised.
        line += QLatin1Char('"') + QString::fromUtf8(name) + QStringLiteral("\":") + QString::fromUtf8(text.mid(1, text.size() - 2));
    }
    return line + QLatin1Char('}');
}

// Each row begins with next(), so output starts after the query's current position. Each row
// becomes a QJsonObject, so its keys come out sorted, not in column order.
void printRows(QSqlQuery& query)
{
    while (query.next()) {
        const QSqlRecord rec = query.record();
        QJsonObject o;
        for (int i = 0; i < rec.count(); ++i)
            o.insert(rec.fieldName(i), QJsonValue::fromVariant(rec.value(i)));
        printJson(o);
    }
}

int error(const QString& message)
{
    writeOut(message.toUtf8(), stderr);
    return kExitError;
}

int usageError(const QString& message)
{
    writeOut(usageText(message).toUtf8(), stderr);
    return kExitUsage;
}

void printJson(QTextStream& out, const QJsonObject& object)
{
    writeOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), out);
}

void printLine(QTextStream& out, const QString& text)
{
    writeOut(text, out);
}

int error(QTextStream& err, const QString& message)
{
    writeOut(message, err);
    return kExitError;
}

int usageError(QTextStream& err, const QString& message)
{
    writeOut(usageText(message), err);
    return kExitUsage;
}

// The synopsis is prefixed with the program name; a call with "f0 FILE.wav" prints "usage:
// lirra-cli f0 FILE.wav".
int usage(const QString& synopsis)
{
    writeOut((QStringLiteral("usage: lirra-cli ") + synopsis).toUtf8(), stderr);
    return kExitUsage;
}

int commandUsage(const QString& command, const QString& message)
{
    writeOut((QStringLiteral("lirra-cli ") + command + QStringLiteral(": ") + message).toUtf8(), stderr);
    return kExitUsage;
}

int usage(QTextStream& err, const QString& synopsis)
{
    writeOut(QStringLiteral("usage: lirra-cli ") + synopsis, err);
    return kExitUsage;
}

} // namespace lirra::cli
