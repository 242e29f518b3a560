#pragma once
// Who makes the program, as the windows name it.

#include <QString>

namespace lirra::app {

inline const QString kMakerName = QStringLiteral("Lirra 开发组");
inline const QString kMakerAbout =
    QStringLiteral("Lirra 是为汉语方言和少数民族语言田野调查而做的工作台：建点、录音、记音、切分声韵调、校验与导出。");
inline const QString kMakerStatusLine = QStringLiteral("Lirra 开发组  制作");

} // namespace lirra::app
