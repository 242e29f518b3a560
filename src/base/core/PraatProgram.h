#pragma once
// The outside phonetics program (Praat) a recording is handed to: which stored
// program path is acceptable, and how it is started. The path lives in
// user.ini ([UserData] PraatPath); asking for it is the windows' part
// (base/ui/PraatHandOff).

#include <QString>
#include <QStringList>

namespace lirra::app {

inline const QString kPraatPathKey = QStringLiteral("PraatPath");

// A phonetics program is accepted when it is an executable file whose name
// contains "praat" in any letter case.
bool isAcceptablePraat(const QString& path);
// The arguments it is started with: open the recording in a running instance,
// and with it the TextGrid when one is given (Praat opens several files at once).
QStringList praatArguments(const QString& wavPath, const QString& textGridPath = {});

} // namespace lirra::app
