/*
 * Adapts the compiled-in reference data for the word-list import. builtinListData copies both
 * survey lists, and middleChineseLookup returns a function giving an item's Middle Chinese fields
 * in a fixed order.
 */
#include "sites/ReferenceData.h"

#include "refdata/RhymeGroups.h"
#include "refdata/ReferenceLists.h"

namespace lirra::sites {

BuiltinListData builtinListData()
{
    BuiltinListData d;
    // Survey characters keep their notes; vocabulary entries get an empty note.
    for (const auto& r : refdata::surveyCharacterList())
        d.characters.push_back({r.phrase, r.notes});
    for (const auto& r : refdata::surveyVocabularyList())
        d.vocabulary.push_back({r.phrase, QString()});
    return d;
}

MiddleChineseLookup middleChineseLookup()
{
    return [](const QString& item) -> QStringList {
        const auto v = refdata::MiddleChineseFillValues(item);
        // An item with no entry yields an empty list, never six empty fields.
        if (!v)
            return {};
        // The order is initial, kaihe, rhyme, rhyme group, tone, grade.
        return {v->midIni, v->midKaiHe, v->midYun, v->midShe, v->midDiao, v->midDeng};
    };
}

} // namespace lirra::sites
