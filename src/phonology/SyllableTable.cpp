/*
 * Defines the syllable table's columns in one constant array and derives everything else from it:
 * the width lookup, the CREATE TABLE text with a length CHECK on each text column that has a
 * width, and the eight CREATE INDEX statements. The table name is the site name with "sy" in
 * front. The array's order is the table's column order, so a new column is added to the array and
 * takes its place there.
 */
#include "phonology/SyllableTable.h"

#include "store/SqlText.h"

namespace lirra::phonology {

namespace {

// Flag columns are integers that default to 0; their width of 0 keeps them out of the CHECK
// constraints.
constexpr const char* kBool = "INTEGER NOT NULL DEFAULT 0";

// Each width matches the number in its TEXT(n) type and becomes the CHECK limit; 0 means no limit.
constexpr SyllableColumn kColumns[] = {
    {"ID", "INTEGER", 0},
    {"syid", "INTEGER", 0},
    {"syRecNo", "INTEGER PRIMARY KEY AUTOINCREMENT", 0},
    {"syllable", "TEXT(255)", 255},
    {"ini", "TEXT(20)", 20},
    {"fn", "TEXT(20)", 20},
    {"MainGlideA", "TEXT(10)", 10},
    {"GlideBefore", "TEXT(5)", 5},
    {"MainVowel", "TEXT(5)", 5},
    {"GlideAfter", "TEXT(5)", 5},
    {"tailVowel", "TEXT(5)", 5},
    {"PreIni", "TEXT(10)", 10},
    {"BasicIni", "TEXT(10)", 10},
    {"PostIni", "TEXT(10)", 10},
    {"singleIni", "INTEGER", 0},
    {"TailGlideB", "TEXT(10)", 10},
    {"pt", "TEXT(5)", 5},
    {"inifn", "TEXT(30)", 30},
    {"phrase", "TEXT(255)", 255},
    {"Notes", "TEXT(255)", 255},
    {"MidIni", "TEXT(20)", 20},
    {"MidKaiHe", "TEXT(20)", 20},
    {"MidYun", "TEXT(20)", 20},
    {"MidShe", "TEXT(20)", 20},
    {"MidDiao", "TEXT(20)", 20},
    {"MidDeng", "TEXT(20)", 20},
    {"IsConfirm", kBool, 0},
    {"sel", kBool, 0},
    {"flags", "TEXT(5)", 5},
    {"ph", "TEXT(255)", 255},
    {"beizhu", "TEXT(255)", 255},
    {"ptList", "TEXT(155)", 155},
    // Times in ms (store::syllableTimingColumns() adds them to older tables).
    {"syStart", "REAL", 0},
    {"syEnd", "REAL", 0},
    {"syVoicedStart", "REAL", 0},
    {"syVoicedEnd", "REAL", 0},
    {"syHand", kBool, 0},
};

} // namespace

std::span<const SyllableColumn> syllableTableColumns()
{
    return kColumns;
}

int syllableColumnWidth(const QString& column)
{
    // The match ignores case, so "SYLLABLE" and "syllable" both give 255; an unknown name falls
    // through to 0, the same as a non-text column.
    for (const SyllableColumn& c : kColumns)
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.width;
    return 0;
}

QString syllableTableName(const QString& site)
{
    return QStringLiteral("sy") + site;
}

QString syllableTableCreateSql(const QString& table)
{
    QStringList defs;
    for (const SyllableColumn& c : kColumns) {
        QString d = QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.type);
        if (c.width > 0)
            d += QStringLiteral(" CHECK (length(%1) <= %2)").arg(QLatin1String(c.name)).arg(c.width);
        defs << d;
    }
    // Only the table name is quoted; the column names are fixed identifiers from the array and go
    // in as they are.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(store::quoteIdent(table), defs.join(QStringLiteral(", ")));
}

const QStringList& syllableTableIndexes()
{
    // The list is a function-local static, built on the first call and returned by reference, so
    // every caller shares one list.
    static const QStringList names = {
        QStringLiteral("ID"),  QStringLiteral("syid"),  QStringLiteral("fn"),       QStringLiteral("ini"),
        QStringLiteral("pt"),  QStringLiteral("inifn"), QStringLiteral("syllable"), QStringLiteral("ph"),
    };
    return names;
}

QStringList syllableTableIndexSql(const QString& table)
{
    QStringList sql;
    for (const QString& column : syllableTableIndexes())
        sql << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(store::quoteIdent(store::indexName(table, column)), store::quoteIdent(table), column);
    return sql;
}

} // namespace lirra::phonology
