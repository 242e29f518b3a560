/*
 * Keeps the recording window's entry text boxes in step with the word list's current entry and
 * writes edits back to the site's table. show loads the current entry and remembers its rowid and
 * the gloss at that moment. post, postTranscription and glossEdited later look that rowid up in
 * the model again, so they act on the entry that was shown and do nothing once it has left the
 * model. A gloss change also moves the entry's recording file, because the file name carries the
 * gloss. The file is moved before the database is written, and the box reverts if the move is
 * refused. transcriptionKey gives Enter, Up/Down and F1 their meaning in the transcription box.
 */
#include "recording/windows/EntryFields.h"

#include "base/comm/Unit_Comm.h"
#include "recording/RecordingFiles.h"
#include "recording/windows/TakeController.h"
#include "recording/windows/WordListModel.h"
#include "recording/windows/WordListPanel.h"
#include "signal/widgets/WavePlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

namespace lirra::recording {

EntryFields::EntryFields(app::AppContext& ctx, QWidget& host, RecWindowControls& c, WordListPanel& panel,
                         TakeController& takes)
    : QObject(&host), ctx_(ctx), host_(host), c_(c), panel_(panel), takes_(takes)
{
}

// The site and the program folder are read from the shared state on each call, not cached.
QString EntryFields::site() const { return ctx_.core.state().CurrentSiteName; }
QString EntryFields::programFolder() const { return ctx_.core.state().ProgramFolder; }

void EntryFields::connectControls()
{
    connect(c_.ChBoxShowNationChar, &QCheckBox::toggled, this, [this](bool on) {
        c_.BoxNationChar->setVisible(on);
        c_.LabelFonts->setVisible(on);
        c_.ComBoxFonts->setVisible(on);
        c_.ChBoxRotate->setVisible(on);
    });
    // The font label, font list and rotate box start hidden; the checkbox toggle then shows or
    // hides them together with BoxNationChar.
    c_.LabelFonts->hide();
    c_.ComBoxFonts->hide();
    c_.ChBoxRotate->hide();
    connect(c_.ComBoxFonts, &QComboBox::currentTextChanged, this, [this](const QString& family) {
        QFont f = c_.DBMemoNationChar->font();
        f.setFamily(family);
        c_.DBMemoNationChar->setFont(f);
        redrawNationChar();
    });
    connect(c_.ChBoxRotate, &QCheckBox::toggled, this, [this](bool on) {
        c_.DBMemoNationChar->setVisible(!on);
        c_.ImgNationChr->setVisible(on);
        redrawNationChar();
    });
    // A text edit repaints the image only while the rotated view is on.
    connect(c_.DBMemoNationChar, &QPlainTextEdit::textChanged, this, [this] {
        if (c_.ChBoxRotate->isChecked())
            redrawNationChar();
    });
}

void EntryFields::show()
{
    const Entry* e = panel_.current();
    // Holds 0 when the list has no current entry.
    shownRowid_ = e ? e->rowid : 0;
    // Signals are blocked so that filling the boxes does not count as an edit. The
    // nation-character box is not blocked, so its change handler still runs.
    const QSignalBlocker b1(c_.DBMemoWord), b2(c_.DBMemoMeaning), b3(c_.DBMemoPH), b4(c_.RzDBMemoRemark);
    c_.DBMemoWord->setPlainText(e ? e->phrase : QString());
    c_.DBMemoMeaning->setPlainText(e ? e->notes : QString());
    c_.DBMemoPH->setPlainText(e ? e->ph : QString());
    c_.RzDBMemoRemark->setPlainText(e ? e->beizhu : QString());
    c_.DBMemoNationChar->setPlainText(e ? e->zx : QString());
    // glossEdited compares the edited gloss against this baseline, and it also names the existing
    // file.
    glossOnEnter_ = e ? e->notes : QString();
}

void EntryFields::post()
{
    const int row = panel_.model()->rowOfRowid(shownRowid_);
    if (row < 0)
        return;
    const Entry& e = panel_.model()->entry(row);
    bool changed = false;
    // Each field is written only when the box differs from the model. refreshEntry then runs once
    // if any field was written.
    if (c_.DBMemoPH->toPlainText() != e.ph) {
        (void)setField(ctx_.core.data(), site(), e.rowid, Field::PH, c_.DBMemoPH->toPlainText());
        changed = true;
    }
    QString remark = c_.RzDBMemoRemark->toPlainText();
    // Line breaks are removed before the comparison, so a box holding "a\nb" matches a stored "ab"
    // and nothing is written.
    remark.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (remark != e.beizhu) {
        (void)setField(ctx_.core.data(), site(), e.rowid, Field::BeiZhu, remark);
        changed = true;
    }
    if (c_.DBMemoNationChar->toPlainText() != e.zx) {
        (void)setField(ctx_.core.data(), site(), e.rowid, Field::Zx, c_.DBMemoNationChar->toPlainText());
        changed = true;
    }
    if (changed)
        panel_.refreshEntry(e.rowid);
}

void EntryFields::postTranscription(const QString& text)
{
    const int row = panel_.model()->rowOfRowid(shownRowid_);
    if (row < 0)
        return;
    // On a failed write the error is shown and the list row is not refreshed.
    if (auto r = setField(ctx_.core.data(), site(), shownRowid_, Field::PH, text); !r) {
        ctx_.dialogs.error(&host_, QString::fromStdString(r.error()));
        return;
    }
    panel_.refreshEntry(shownRowid_);
}

void EntryFields::glossEdited()
{
    const int row = panel_.model()->rowOfRowid(shownRowid_);
    if (row < 0)
        return;
    const Entry e = panel_.model()->entry(row);
    // The gloss names the recording file: no control character, no blank at either end.
    const QString newGloss = comm::cleanGloss(c_.DBMemoMeaning->toPlainText());
    // The cleaned text is written back with signals blocked, so the change handler is not entered
    // again.
    if (newGloss != c_.DBMemoMeaning->toPlainText()) {
        const QSignalBlocker b(c_.DBMemoMeaning);
        c_.DBMemoMeaning->setPlainText(newGloss);
    }
    // An unchanged gloss moves no file and writes nothing.
    if (newGloss == glossOnEnter_)
        return;
    // The new gloss names the file: check it before anything moves.
    auto moved = moveRecordingForGloss(programFolder(), site(), e.id, glossOnEnter_, newGloss);
    if (!moved) {
        ctx_.dialogs.warning(&host_, QString::fromStdString(moved.error()));
        // After a refused move the box goes back to the gloss it had on entry, and the table is
        // not written.
        const QSignalBlocker b(c_.DBMemoMeaning);
        c_.DBMemoMeaning->setPlainText(glossOnEnter_);
        return;
    }
    if (auto r = setField(ctx_.core.data(), site(), e.rowid, Field::Notes, newGloss); !r) {
        ctx_.dialogs.error(&host_, QString::fromStdString(r.error()));
        return;
    }
    // The new gloss becomes the baseline for the next edit.
    glossOnEnter_ = newGloss;
    panel_.refreshEntry(e.rowid);
    // A pending take stays in the plot: only an idle plot shows the moved file.
    if (!moved->isEmpty() && !takes_.pending() && !takes_.recording()) {
        takes_.stopPlayback();
        c_.WavePlot1->SetFileName(*moved);
    }
}

void EntryFields::redrawNationChar()
{
    if (!c_.ChBoxRotate->isChecked())
        return;
    // The image is at least 120×90 even when the label is smaller.
    const QSize size = c_.ImgNationChr->size().expandedTo(QSize(120, 90));
    QPixmap pix(size);
    pix.fill(Qt::white);
    QPainter p(&pix);
    QFont f(c_.ComBoxFonts->currentText());
    // The text is drawn in the chosen family at 40 points, black on white.
    f.setPointSize(40);
    p.setFont(f);
    p.setPen(Qt::black);
    const QString text = c_.DBMemoNationChar->toPlainText();
    // Turned a quarter clockwise: the text runs downward.
    for (const QPoint at : {c_.ImgNationChr->pos(), QPoint(60, 10)}) {
        p.save();
        p.translate(at);
        p.rotate(90);
        p.drawText(0, 0, text);
        p.restore();
    }
    p.end();
    c_.ImgNationChr->setPixmap(pix);
}

bool EntryFields::transcriptionKey(QKeyEvent* k)
{
    auto stripped = [this] {
        QString t = c_.DBMemoPH->toPlainText();
        // CR, LF and U+2029, the paragraph separator, are all removed, so the transcription is one
        // line.
        t.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0x2029));
        return t;
    };
    switch (k->key()) {
    // Enter saves the one-line text, keeps focus in the box and consumes the key.
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString t = stripped();
        {
            const QSignalBlocker b(c_.DBMemoPH);
            c_.DBMemoPH->setPlainText(t);
        }
        postTranscription(t);
        focusTranscription();
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const QString t = stripped();
        {
            const QSignalBlocker b(c_.DBMemoPH);
            c_.DBMemoPH->setPlainText(t);
        }
        // Up and Down only tidy the box and move the list by one row; they do not save here.
        panel_.goToRow(panel_.currentRow() + (k->key() == Qt::Key_Up ? -1 : 1));
        focusTranscription();
        return true;
    }
    // F1 puts back the transcription remembered by rememberTranscription and saves it for the
    // shown entry.
    case Qt::Key_F1: {
        const QSignalBlocker b(c_.DBMemoPH);
        c_.DBMemoPH->setPlainText(previousTranscription_);
        postTranscription(previousTranscription_);
        focusTranscription();
        return true;
    }
    // Returning false leaves every other key to the caller.
    default:
        return false;
    }
}

void EntryFields::glossEntered() { glossOnEnter_ = c_.DBMemoMeaning->toPlainText(); }

void EntryFields::rememberTranscription(int row)
{
    // The transcription is read from the table, and the model's copy is used if the load fails.
    auto e = loadEntry(ctx_.core.data(), site(), panel_.model()->entry(row).rowid);
    previousTranscription_ = e ? e->ph : panel_.model()->entry(row).ph;
}

void EntryFields::focusTranscription()
{
    // The cursor goes to the end, so typing continues after the existing text.
    c_.DBMemoPH->setFocus();
    c_.DBMemoPH->moveCursor(QTextCursor::End);
}

} // namespace lirra::recording
