#pragma once
// Survey sites out as a CLDF Wordlist dataset (Cross-Linguistic Data Formats
// 1.x, the format of comparative databases): a folder holding
//   Wordlist-metadata.json  the tables and their columns with CLDF property URLs;
//   languages.csv           one row per site: ID, Name, Latitude, Longitude (empty:
//                           the register holds no coordinates), and the plain
//                           columns Area_Code, Area_Code_Revision, Province, City, County;
//   parameters.csv          one row per concept (item and gloss): ID, Name, Description;
//   forms.csv               one row per entry with a transcription: ID, Language_ID,
//                           Parameter_ID, Value (as written), Form, Segments, Comment;
//   sources.bib             an empty bibliography for the user to fill.
// IDs are ASCII as CLDF wants them: "L" + the site's register number, "C" + the
// concept's number in order of first appearance, language + "-" + entry ID (+
// "-2"… for a repeated ID). The folder is written beside its place under a
// temporary name and renamed into place; an existing folder is replaced only
// when it is empty or an earlier CLDF export.

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

inline const QString kCldfWordlist = QStringLiteral("http://cldf.clld.org/v1.0/terms.rdf#Wordlist");
// The revision of the GB/T 2260 code list the shipped areas come from.
inline const QString kAreaCodeRevision = QStringLiteral("2020");

struct CldfCounts {
    int languages = 0, parameters = 0, forms = 0;
};

// `sites` as registered (the caller resolves what a user typed).
Result<CldfCounts> exportCldf(store::TDataModuleAllUse& db, const QStringList& sites, const QString& folder);

// Reads a dataset back and checks what CLDF requires of a Wordlist: the
// metadata's conformance and tables, each table's required columns, unique
// IDs, and that every form's Language_ID and Parameter_ID name a row.
Result<CldfCounts> checkCldfWordlist(const QString& folder);

} // namespace lirra::phonology
