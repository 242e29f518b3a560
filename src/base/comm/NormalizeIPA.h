#pragma once
// The transcription normalisation applied to every imported word list: 191
// ordered (from, to) replacements that turn look-alike letters, precomposed
// affricate ligatures, ASCII stand-ins and superscript tone digits into the
// IPA forms the rest of the system segments. Order matters: a later pair sees
// the output of the earlier ones.

#include <QString>

#include <utility>
#include <vector>

namespace lirra::comm {

// The pairs in their order of application, built once.
const std::vector<std::pair<QString, QString>>& normalizationPairs();

QString NormalizeIPA(const QString& transcription);

} // namespace lirra::comm
