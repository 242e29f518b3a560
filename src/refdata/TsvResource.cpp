#include "refdata/TsvResource.h"

#include <QFile>
#include <QtGlobal>

// Q_INIT_RESOURCE must be called outside any namespace; the resources of a
// static library are otherwise not guaranteed to be linked in.
static void initRefdataResources()
{
    Q_INIT_RESOURCE(refdata);
}

namespace lirra::refdata::detail {

QString readTsvText(const QString& name)
{
    initRefdataResources();
    QFile file(QStringLiteral(":/refdata/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("reference table %s is missing from the build", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

std::vector<QStringList> readTsvResource(const QString& name, int columns)
{
    const QString text = readTsvText(name);

    std::vector<QStringList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows.reserve(lines.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {   // line 0 is the header
        const QString& line = lines[i];
        if (line.startsWith(QLatin1Char('#'))) {
            rows.push_back(QStringList{line});
            continue;
        }
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != columns)
            qFatal("reference table %s, line %lld: %lld fields, expected %d", qPrintable(name),
                   static_cast<long long>(i + 1), static_cast<long long>(fields.size()), columns);
        rows.push_back(std::move(fields));
    }
    return rows;
}

} // namespace lirra::refdata::detail
