#include "cli/CliOutput.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace lirra::cli {

namespace {
void writeOut(const QByteArray& bytes, FILE* to)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fputc('\n', to);
    std::fflush(to);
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
    writeOut((message + QStringLiteral("\nTry 'lirra-cli --help'.")).toUtf8(), stderr);
    return kExitUsage;
}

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

void printJson(QTextStream& out, const QJsonObject& object)
{
    out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) << '\n';
}

int error(QTextStream& err, const QString& message)
{
    err << message << '\n';
    return kExitError;
}

int usage(QTextStream& err, const QString& synopsis)
{
    err << "usage: lirra-cli " << synopsis << '\n';
    return kExitUsage;
}

} // namespace lirra::cli
