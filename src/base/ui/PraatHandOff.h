#pragma once
// Hands a recording to Praat, for every window that shows recordings (the
// recording window, the verification and search windows): says when there is
// no recording, asks once for the program (stored as PraatPath in user.ini),
// asks again while the stored program is not acceptable (cancel ends it), and
// starts it with an argument list, never a shell string. A TextGrid, when
// given, is opened with the recording.

#include <QString>

class QWidget;

namespace lirra::app {

struct AppContext;

void openWithPraat(AppContext& ctx, QWidget* parent, const QString& wavPath, const QString& textGridPath = {});

} // namespace lirra::app
