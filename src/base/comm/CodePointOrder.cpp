#include "base/comm/CodePointOrder.h"

#include <algorithm>

namespace lirra::comm {

bool codePointLess(const QString& a, const QString& b)
{
    // Surrogates (D800..DFFF) moved above FFFF, E000..FFFF moved down to make room.
    auto fix = [](char16_t c) -> char16_t {
        if (c >= 0xE000)
            return char16_t(c - 0x800);
        if (c >= 0xD800)
            return char16_t(c + 0x2000);
        return c;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fix(a[i].unicode()), y = fix(b[i].unicode());
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

} // namespace lirra::comm
