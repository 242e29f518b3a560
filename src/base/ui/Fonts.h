#pragma once
// The fonts the windows use: a CJK font for Chinese text and an IPA font (with
// a second one as fallback) for transcriptions.

#include <QFont>

namespace lirra::app {

QFont chineseFont(int pointSize = 10, bool bold = false);
QFont ipaFont(int pointSize = 12);

} // namespace lirra::app
