#pragma once
// The checks the analysis dialogs (pitch and formant files) make before a
// file action: the folder exists, and for a write neither the file nor the
// folder is read-only. Texts are the dialogs' own.

#include <QString>

namespace lirra::sig {

// Empty when the action may go on, else the message to show.
QString analysisFileProblem(const QString& name, bool write);

} // namespace lirra::sig
