#pragma once
// The other reference tables built into the program, each loaded once on
// first use (thread-safe) and kept for the whole run:
//   - the standard survey character list (table FangYanDCZB): one row per
//     reading of the common characters, in the order of section 1 of the
//     Middle Chinese table; Notes = character + "：" + example words;
//   - the basic-vocabulary survey list (table CiHuiBiao): concepts grouped by
//     semantic field, usage hints in full-width brackets; Notes empty;
//   - the administrative areas (table GIS_Table): provinces, prefectures and
//     counties with their GB/T 2260 codes;
//   - the representative characters (table YinXiZi): the first 152 cover the
//     initials, rhyme groups and tone classes, the rest widen the coverage.
// The database layer creates the tables from these vectors.

#include <QString>

#include <vector>

namespace lirra::refdata {

struct SurveyListRow {
    int id = 0;        // 1, 2, ... in list order
    QString phrase;    // item: one character, or the concept
    QString notes;     // example words (character list); empty for the vocabulary list
};

struct AreaRow {
    QString areaId;     // text key
    QString areaName;
    QString parentId;   // areaId of the enclosing area; empty for a province
    QString areaCode;   // six-digit official code
};

struct RepresentativeCharacter {
    int id = 0;        // order number, 1-based and consecutive
    QString chr;       // one character
};

const std::vector<SurveyListRow>& surveyCharacterList();
const std::vector<SurveyListRow>& surveyVocabularyList();
const std::vector<AreaRow>& administrativeAreas();
const std::vector<RepresentativeCharacter>& representativeCharacters();

} // namespace lirra::refdata
