#pragma once
// The recording window's layout: the toolbar, the entry fields and the word
// list on the left, the waveform with its spectrogram and pitch trace on the
// right, the transcription box and the status bar at the bottom.
//
// buildRecWindowLayout() creates every control of `c` as a child of `host`
// (which owns them) and arranges them; it connects nothing, so the window and
// its parts wire the actions afterwards. Called once, by TFormREC's
// constructor. GUI thread only.

#include "recording/AudioSetup.h"
#include "recording/windows/RecWindowControls.h"

class QAbstractItemModel;
class QDialog;
class QItemSelectionModel;

namespace lirra::recording {

// `list` and `selection` go to the word list before it is set up, so that its
// sorting starts on the model; `audio` is the sound device the waveform plays on.
void buildRecWindowLayout(QDialog& host, RecWindowControls& c, const RecordingAudio& audio,
                          QAbstractItemModel* list, QItemSelectionModel* selection);

} // namespace lirra::recording
