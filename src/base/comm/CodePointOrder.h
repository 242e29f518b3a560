#pragma once
// Code-point order of two texts. UTF-16 order would put a surrogate pair
// (U+10000 and above) before U+E000..U+FFFF; the inventories, the documents
// and every list shown to the user sort the same way through this one rule.

#include <QString>

namespace lirra::comm {

bool codePointLess(const QString& a, const QString& b);

} // namespace lirra::comm
