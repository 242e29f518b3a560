/*
 * Loads four embedded TSV reference tables into vectors. Each is built once, on the first call,
 * through a function-local static and is returned by reference after that. readTsvResource
 * supplies the rows with the header dropped and the field count checked, and number turns an id
 * column into an int.
 */
#include "refdata/ReferenceLists.h"

#include "refdata/TsvResource.h"

namespace lirra::refdata {
namespace {

// Any field toInt rejects stops the program with the table name, e.g. an empty field or "12a".
int number(const QString& field, const char* table)
{
    bool ok = false;
    const int n = field.toInt(&ok);
    if (!ok)
        qFatal("%s: \"%s\" is not a number", table, qPrintable(field));
    return n;
}

std::vector<SurveyListRow> loadSurveyList(const char* name, int columns)
{
    std::vector<SurveyListRow> rows;
    for (const QStringList& f : detail::readTsvResource(QString::fromLatin1(name), columns))
        rows.push_back(SurveyListRow{number(f[0], name), f[1], columns > 2 ? f[2] : QString()});
    return rows;
}

} // namespace

const std::vector<SurveyListRow>& surveyCharacterList()
{
    // Three columns: id, item and notes.
    static const std::vector<SurveyListRow> rows = loadSurveyList("survey_characters.tsv", 3);
    return rows;
}

const std::vector<SurveyListRow>& surveyVocabularyList()
{
    static const std::vector<SurveyListRow> rows = loadSurveyList("survey_vocabulary.tsv", 2);
    return rows;
}

const std::vector<AreaRow>& administrativeAreas()
{
    static const std::vector<AreaRow> rows = [] {
        std::vector<AreaRow> out;
        for (const QStringList& f : detail::readTsvResource(QStringLiteral("areas.tsv"), 4))
            out.push_back(AreaRow{f[0], f[1], f[2], f[3]});
        return out;
    }();
    return rows;
}

const std::vector<RepresentativeCharacter>& representativeCharacters()
{
    static const std::vector<RepresentativeCharacter> rows = [] {
        std::vector<RepresentativeCharacter> out;
        for (const QStringList& f : detail::readTsvResource(QStringLiteral("representative_characters.tsv"), 2))
            out.push_back(RepresentativeCharacter{number(f[0], "representative_characters.tsv"), f[1]});
        return out;
    }();
    return rows;
}

} // namespace lirra::refdata
