/*
 * Builds fonts from ordered family lists; Qt takes the first family in the list that it can find.
 * The IPA list ends with a CJK font.
 */
#include "base/ui/Fonts.h"

#include <QStringList>

namespace lirra::app {

QFont chineseFont(int pointSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), QStringLiteral("Sans Serif")});
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

QFont ipaFont(int pointSize)
{
    QFont f;
    f.setFamilies({QStringLiteral("IpaP"), QStringLiteral("Doulos SIL"), QStringLiteral("Charis SIL"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(pointSize);
    return f;
}

} // namespace lirra::app
