#pragma once
// The recording window's fields of the entry in focus: the item, the gloss,
// the transcription box, the remark and the minority-script text (with its
// font and its turned picture).
//
// Shows the current entry's values, writes edits back to the database
// (post(): the transcription, the remark, the script text), renames the
// recording when the gloss changes (the gloss names the file), and handles the
// transcription box's own keys: Enter posts it, Up and Down move the list,
// F1 copies the transcription of the entry left last.
//
// Owned by TFormREC (a child QObject of the window); works on the word-list
// panel's model and, for a renamed recording, the take controller's plot.
// GUI thread only.

#include "base/ui/AppContext.h"
#include "recording/windows/RecWindowControls.h"

#include <QObject>

class QKeyEvent;

namespace lirra::recording {

class TakeController;
class WordListPanel;

class EntryFields final : public QObject {
    Q_OBJECT
public:
    EntryFields(app::AppContext& ctx, QWidget& host, RecWindowControls& c, WordListPanel& panel, TakeController& takes);

    // Wires the script text's controls; once, after the layout was built.
    void connectControls();
    // Shows the entry in focus (or clears the fields when there is none).
    void show();
    // Writes the transcription, the remark and the script text where they changed.
    void post();
    // The gloss box lost the focus: checks the new gloss and renames the recording.
    void glossEdited();
    // The gloss box got the focus: the gloss a rename starts from.
    void glossEntered();
    // Remembers the transcription of the entry at `row` for F1, as stored.
    void rememberTranscription(int row);
    // The transcription box's keys; true when the key was used.
    bool transcriptionKey(QKeyEvent* k);
    void focusTranscription();
    void redrawNationChar();

private:
    QString site() const;
    QString programFolder() const;
    void postTranscription(const QString& text);

    app::AppContext& ctx_;
    QWidget& host_;
    RecWindowControls& c_;
    WordListPanel& panel_;
    TakeController& takes_;
    qint64 shownRowid_ = 0;   // the entry whose fields and recording are shown
    QString glossOnEnter_;
    QString previousTranscription_;
};

} // namespace lirra::recording
