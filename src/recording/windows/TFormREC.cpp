/*
 * The recording dialog itself, which assembles its parts and sends the toolbar's buttons and keys
 * to them. The constructor creates the take controller, the word list panel, the controls' layout,
 * the entry fields, the boundary overlay and the Praat round trip, in that order. Each showing
 * reloads the list and goes to the pending take's owner or to the last entry. Every list move runs
 * beforeMove, which posts the fields and saves the take and can refuse the move, and then
 * afterMove. Every way out runs Leave. keyPressEvent and eventFilter share altCombo_ to decide
 * where Alt sends the focus.
 */
#include "recording/windows/TFormREC.h"

#include "recording/windows/SyllableBoundaries.h"
#include "recording/windows/PraatGridRoundTrip.h"

#include "base/ui/PraatHandOff.h"
#include "base/ui/TFormProgress.h"
#include "recording/windows/RecWindowLayout.h"
#include "recording/windows/WordListModel.h"
#include "recording/settings/InputMethods.h"
#include "recording/settings/windows/TFormImg.h"
#include "recording/settings/windows/TFormSetIME.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "signal/audio/RecVCtl.h"
#include "signal/widgets/WavePlot.h"
#include "sites/windows/TFormAddWord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QUrl>

namespace lirra::recording {

namespace {

// Settings key for the window geometry, stored as base64 text.
const QString kGeometryKey = QStringLiteral("RecWindowGeometry");
// Settings key for the splitter states, each in base64, joined by commas in the order findChildren
// returns the splitters.
const QString kSplittersKey = QStringLiteral("RecWindowSplitters");

} // namespace

// takes_ is created first because the panel's third hook calls it. Its hooks read fields_ and
// panel_ only when they run, so it does not matter that both are still null at this point.
TFormREC::TFormREC(app::AppContext& context, const RecordingAudio& audio, QWidget* parent)
    : QDialog(parent), ctx_(context), audio_(audio)
{
    setObjectName(QStringLiteral("TFormREC"));
    setWindowTitle(QStringLiteral("Lirra——Quennet   录音   "));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    takes_ = std::make_unique<TakeController>(
        ctx_, *this, *this, audio_,
        TakeController::Hooks{[this] { return CurrentEntry(); }, [this] { fields_->post(); },
                              [this](const QString& m) { ShowStatus(m); }, [this] { fields_->focusTranscription(); },
                              [this](qint64 rowid) { panel_->refreshEntry(rowid); }});
    // The panel's hooks are the before-move step, the after-move step, and a check that passes
    // when no take is pending or the pending take saves.
    panel_ = new WordListPanel(ctx_, *this, *this,
                               {[this](int from) { return beforeMove(from); }, [this] { afterMove(); },
                                [this] { return !takes_->pending() || takes_->save(); }});
    // The controls have to exist before connectControls, EntryFields and SyllableBoundaries are
    // set up, because those use widgets such as WavePlot1.
    buildRecWindowLayout(*this, *this, audio_, panel_->model(), panel_->selection());
    panel_->connectControls();
    fields_ = new EntryFields(ctx_, *this, *this, *panel_, *takes_);
    fields_->connectControls();
    connectActions();
    // The folder and site are passed as lambdas, so the overlay reads the shared state each time
    // instead of a value taken now.
    boundaries_ = new SyllableBoundaries(WavePlot1, ctx_.core.data(), [this] { return programFolder(); },
                                         [this] { return site(); });
    boundaries_->onError = [this](const QString& m) { ShowStatus(m); };
    praatGrids_ = std::make_unique<PraatGridRoundTrip>(ctx_, [this] { return programFolder(); }, [this] { return site(); });
    // At creation
    BtnSave->setEnabled(false);
    ChBoxShowPH->setChecked(true);
    for (QPushButton* b : {BtnFirst, BtnPrior, BtnNext, BtnLast})
        b->setEnabled(false);
    ChBoxSurveyREC->setChecked(false);
    // Only the geometry is restored here; the splitters wait for the first showEvent.
    restoreLayout();
}

// The recorder's callback is cleared first, so a recording that ends during teardown cannot call
// stop() on a window that is being destroyed.
TFormREC::~TFormREC()
{
    Recorder().OnRecordDone = nullptr;
    // Quitting with the window open (or a take pending) leaves the same way as closing.
    if (ready_ || takes_->pending() || takes_->recording())
        if (auto r = Leave(); !r)
            ctx_.dialogs.warning(parentWidget(), QString::fromStdString(r.error()));
    // WavePlot1 is checked for null before playback is stopped.
    if (WavePlot1 && WavePlot1->Playing())
        WavePlot1->PlayStop();
}

// Read from the shared state on every call, so a site switch is seen at once.
QString TFormREC::site() const { return ctx_.core.state().CurrentSiteName; }
QString TFormREC::programFolder() const { return ctx_.core.state().ProgramFolder; }

void TFormREC::connectActions()
{
    connect(BtnPlay, &QPushButton::clicked, this, [this] { BtnPlayClick(); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });
    connect(BtnREC, &QPushButton::clicked, this, [this] { BtnRECClick(); });
    connect(ChBoxSurveyREC, &QCheckBox::clicked, this, [this] { ChBoxSurveyRECClick(); });
    connect(BtnBacktoSYD, &QPushButton::clicked, this, [this] { BtnBacktoSYDClick(); });
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
    // Searching for recordings saves the pending take first; if the save fails, the check does not
    // run.
    connect(BtnFindREC, &QPushButton::clicked, this, [this] {
        // A pending take is saved first, so that the check sees its file.
        if (auto r = ReleaseTake(); !r) {
            ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
            return;
        }
        // The list is reloaded only when the check reports true.
        if (runAutomaticRecordingCheck(ctx_, this))
            ReloadList();
    });
    // The noise test dialog can change the recorder's settings, so the labels are refreshed on
    // every change it reports and once more after it closes.
    connect(BtnRecSet, &QPushButton::clicked, this, [this] {
        TFormTestNoise w(ctx_, *audio_.backend, &Recorder(), this);
        w.OnRecorderChanged = [this](const QStringList&) { takes_->setLabels(); };
        w.exec();
        takes_->setLabels();
    });
    connect(BtnEdit, &QPushButton::clicked, this, [this] { showImeSettings(ctx_, this); });
    connect(BtnNotes, &QPushButton::clicked, this, [this] { BtnNotesClick(); });
    connect(BtnBackup, &QPushButton::clicked, this, [this] { BtnBackupClick(); });
    connect(BtnAddWord, &QPushButton::clicked, this, [this] { BtnAddWordClick(); });
    connect(BtnDeleteWord, &QPushButton::clicked, this, [this] { BtnDeleteWordClick(); });
    connect(BtnMoreTips, &QPushButton::clicked, this, [this] { BtnMoreTipsClick(); });
    connect(LoadMid, &QPushButton::clicked, this, [this] { LoadMidClick(); });
    // The menu is rebuilt on every request, so the copy item shows the text of the cell that is
    // current at that moment.
    connect(cxGridWordList, &QTableView::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenu1->clear();
        PopupMenu1->addAction(QStringLiteral("打开本词条所在录音"), this, [this] { OpenInFileManager(); });
        PopupMenu1->addAction(QStringLiteral("直接用 Praat 打开"), this, [this] { OpenWithPraat(); });
        PopupMenu1->addAction(QStringLiteral("查看图片 / 给本词条添加图片"), this, [this] { ShowPicture(); });
        const QString cell = cxGridWordList->currentIndex().data().toString();
        PopupMenu1->addAction(QStringLiteral("复制： ") + cell + QStringLiteral(" (也可直接按Ctrl复制)"), this,
                              [this] { CopyCell(); });
        PopupMenu1->popup(cxGridWordList->viewport()->mapToGlobal(p));
    });
    // The list's key presses and releases go through eventFilter, which handles recording keys and
    // Alt moving the focus.
    cxGridWordList->installEventFilter(this);
    // Each text field takes the input method of its kind when it gets the focus.
    bindIme(DBMemoPH, [] { return ImeKind::Ipa; });
    bindIme(DBMemoNationChar, [] { return ImeKind::Nation; });
    for (QObject* field : {static_cast<QObject*>(DBMemoWord), static_cast<QObject*>(DBMemoMeaning),
                           static_cast<QObject*>(RzDBMemoRemark)})
        bindIme(field, [] { return ImeKind::Chinese; });
    // The search box's input method is chosen when it gets the focus: "读音" selects IPA and every
    // other search kind selects Chinese.
    bindIme(EditSearchKey, [this] {
        return ComBoxSearchKind->currentText() == QStringLiteral("读音") ? ImeKind::Ipa : ImeKind::Chinese;
    });
    // These three boxes are filtered for their keys and for focus in and out; see eventFilter.
    DBMemoPH->installEventFilter(this);
    DBMemoMeaning->installEventFilter(this);
    RzDBMemoRemark->installEventFilter(this);
}

// The splitters are restored once, at the first showing, when the window already has its real
// size.
void TFormREC::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!splittersRestored_) {
        splittersRestored_ = true;
        restoreSplitters();
    }
    FormShow();
}

// Runs on every showing. It clears the status, then sets up the buttons, fonts and labels, the
// list and its position, and finally the fields and the recording.
void TFormREC::FormShow()
{
    ShowStatus(QString());
    // The buttons follow "调查录音", which keeps its state between showings.
    takes_->setButtons();
    // The font list is filled once, with its signals blocked, so filling it does not fire the
    // box's change handler.
    if (ComBoxFonts->count() == 0) {
        const QSignalBlocker block(ComBoxFonts);
        ComBoxFonts->addItems(QFontDatabase::families());
    }
    takes_->setLabels();
    ReloadList();
    // A take left pending by an earlier showing keeps its owner: the list goes
    // there, not to the last entry, so nothing is saved in between.
    qint64 target = ctx_.core.state().LastEntryId;
    // A pending take from another site is ignored here. If its owner's row is no longer found (row
    // -1), the list falls back to LastEntryId.
    if (takes_->pending() && takes_->pending()->site == site()) {
        const int row = Model()->rowOfRowid(takes_->pending()->rowid);
        if (row >= 0)
            target = Model()->entry(row).id;
    }
    GoToId(target);
    // ready_ must be true before ConnectToFile, because ConnectToFile loads the recording and the
    // boundaries only when ready_ is set.
    ready_ = true;
    ctx_.core.state().RecordingWindowReady = true;
    fields_->show();
    ConnectToFile();
}

// A source row out of range, such as -1 when nothing is selected yet, lets the move go ahead with
// nothing saved.
bool TFormREC::beforeMove(int fromRow)
{
    if (fromRow < 0 || fromRow >= Model()->rowCount())
        return true;
    // The fields are posted before the take is saved, so an edited gloss is already stored when
    // the take's file is named.
    fields_->post();
    // After waitStopped gives up (3000 ms), the recorder is checked again. A device that is still
    // running refuses the move, so an incomplete take is never saved.
    if (takes_->recording())
        takes_->waitStopped();
    if (takes_->recording())
        return false;   // the device did not stop in time: the take is not complete yet
    if (takes_->pending() && !takes_->save())
        return false;
    // The transcription of the row being left is remembered only after the window has been shown.
    if (ready_)
        fields_->rememberTranscription(fromRow);
    return true;
}

void TFormREC::afterMove()
{
    // Shows the new entry's fields, then its recording and boundaries.
    fields_->show();
    ConnectToFile();
    // An open picture window never shows another entry's picture.
    if (picture_ && picture_->isVisible())
        if (const Entry* e = CurrentEntry())
            picture_->showEntry(ctx_.core.state().CurrentSiteName, e->id, e->notes);
}

void TFormREC::ChBoxSurveyRECClick()
{
    takes_->setButtons();
    // Checking "调查录音" clears the status only when it still shows the arm hint, so any other
    // message stays.
    if (ChBoxSurveyREC->isChecked() && statusMessage_ == TakeController::armHint())
        ShowStatus(QString());
}

void TFormREC::ShowStatus(const QString& message)
{
    // The message is kept on its own so that ChBoxSurveyRECClick can compare it with the arm hint.
    statusMessage_ = message;
    QString text = QStringLiteral("当前语言点：") + site();
    if (!message.isEmpty())
        text += QStringLiteral("        ") + message;
    StatusBar1->setText(text);
}

QString TFormREC::StatusText() const { return StatusBar1->text(); }

Result<void> TFormREC::Leave()
{
    fields_->post();
    // If the gloss box still has the focus, no FocusOut has committed the gloss yet, so it is
    // committed here.
    if (DBMemoMeaning->hasFocus())
        GlossEdited();
    takes_->stopPlayback();
    // The take is saved under its owner now; when that fails it stays
    // pending and the list goes back to its owner at the next showing.
    auto r = ReleaseTake();
    takes_->setButtons();
    writeLastPositions();
    // The layout is stored only while the window is visible, so the geometry of a hidden window is
    // not saved.
    if (isVisible())
        storeLayout();
    ready_ = false;
    ctx_.core.state().RecordingWindowReady = false;
    return r;
}

// Leave runs only while the window is visible, so a done on a window that is already hidden does
// not leave a second time.
void TFormREC::done(int r)
{
    // Esc, the close button (through reject) and "回校音界面" all end here.
    if (isVisible())
        if (auto left = Leave(); !left)
            ctx_.dialogs.warning(this, QString::fromStdString(left.error()));
    QDialog::done(r);
}

void TFormREC::restoreLayout()
{
    app::UserSettings& ini = ctx_.core.settings();
    // Empty or unreadable stored geometry falls back to a maximised window.
    const QByteArray geometry = QByteArray::fromBase64(ini.readString(kGeometryKey).toLatin1());
    // The first time (nothing stored) the window opens maximised.
    if (geometry.isEmpty() || !restoreGeometry(geometry))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormREC::restoreSplitters()
{
    // Once the window has its size: a splitter scales what it restores to its width.
    app::UserSettings& ini = ctx_.core.settings();
    // States are matched to splitters by position. For example, two stored states and three
    // splitters restore the first two, and the third keeps its default.
    const QStringList states = ini.readString(kSplittersKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<QSplitter*> splitters = findChildren<QSplitter*>();
    for (qsizetype i = 0; i < splitters.size() && i < states.size(); ++i)
        splitters[i]->restoreState(QByteArray::fromBase64(states[i].toLatin1()));
}

void TFormREC::storeLayout()
{
    app::UserSettings& ini = ctx_.core.settings();
    ini.writeString(kGeometryKey, QString::fromLatin1(saveGeometry().toBase64()));
    QStringList states;
    for (QSplitter* s : findChildren<QSplitter*>())
        states << QString::fromLatin1(s->saveState().toBase64());
    ini.writeString(kSplittersKey, states.join(QLatin1Char(',')));
}

// The plot and the overlay follow the current entry. While the window is not ready, the recording
// is left alone and the boundaries are cleared.
void TFormREC::ConnectToFile()
{
    if (ready_)
        takes_->showCurrentRecording();
    const Entry* e = CurrentEntry();
    // pending is tested after showCurrentRecording, which may have just saved the take. Boundaries
    // are never drawn over a take that is still unsaved.
    boundaries_->showEntry(ready_ && e && !takes_->pending() ? std::optional<qint64>(e->id) : std::nullopt);
}

void TFormREC::GlossEdited() { fields_->glossEdited(); }

void TFormREC::BtnDeleteWordClick()
{
    // A row count that cannot be read is treated like an empty list.
    auto count = ctx_.core.data().rowCount(site());
    const Entry* cur = CurrentEntry();
    if (!count || *count == 0 || !cur) {
        ctx_.dialogs.information(this, QStringLiteral("词表为空，没有可删除词条！"));
        return;
    }
    // The entry is copied because the list is changed by the deletion below, and its ID, notes and
    // rowid are still needed after that.
    const Entry e = *cur;
    if (!ctx_.dialogs.question(this, QStringLiteral("您确定要删除词条 ") + QString::number(e.id) + e.notes
                                         + QStringLiteral(" 吗？删除后不可恢复！")))
        return;
    // A take of this entry goes with it.
    takes_->dropTakeOf(e.rowid);
    // The plot lets go of the recording before its files are deleted.
    takes_->stopPlayback();
    WavePlot1->SetFileName(QString());
    if (auto r = deleteEntry(ctx_.core.data(), site(), e.rowid); !r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    // The row is already gone at this point, so a failure to delete the files only warns.
    if (auto r = deleteRecordingFiles(programFolder(), site(), e.id, e.notes); !r)
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
    panel_->showAfterRemoval(e.rowid);
}

void TFormREC::BtnAddWordClick()
{
    const Entry* cur = CurrentEntry();
    // With an empty list the ID is 0.
    const qint64 currentId = cur ? cur->id : 0;
    {
        sites::TFormAddWord w(ctx_, currentId, this);
        w.exec();
    }
    ReloadList();
    GoToId(currentId);
}

void TFormREC::LoadMidClick()
{
    // Edits are posted first, so the filling works from the stored rows; a progress bar tracks it.
    fields_->post();
    app::TFormProgress progress(this);
    progress.setText(QStringLiteral("正在自动加入中古音，请耐心等候... ..."));
    progress.setPercent(0);
    progress.show();
    auto r = fillMiddleChinese(ctx_.core.data(), site(), [&progress](int p) { progress.setPercent(p); });
    progress.hide();
    if (!r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    ReloadList();
    ctx_.dialogs.information(this, QStringLiteral(" 中古音添加完毕！"));
}

void TFormREC::BtnBackupClick()
{
    const QString folder = ctx_.dialogs.chooseFolder(this, QStringLiteral("备份此词表"));
    // A cancelled folder choice returns an empty path and does nothing.
    if (folder.isEmpty())
        return;
    fields_->post();
    auto r = backupWordList(ctx_.core.data(), site(), folder);
    if (!r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        return;
    }
    ctx_.dialogs.information(this, QStringLiteral(" 本词表备份完毕！"));
}

void TFormREC::BtnNotesClick()
{
    // The path is built as folder + "data/" + site + ".doc". For example, "/x/" and site "A" give
    // "/x/data/A.doc".
    const QString doc = programFolder() + QStringLiteral("data/") + site() + QStringLiteral(".doc");
    if (!QFileInfo::exists(doc) || !ctx_.shell.openUrl(QUrl::fromLocalFile(doc)))
        ctx_.dialogs.information(this, QStringLiteral("无法打开调查笔记：") + doc);
}

void TFormREC::BtnMoreTipsClick()
{
    // Each tip starts on a new line after "\r".
    const QString cr = QStringLiteral("\r");
    ctx_.dialogs.information(
        this, QStringLiteral("1.   记音时，按下 F1 可以自动复制上一条记音；") + cr
                  + QStringLiteral("2.   录音后，直接按 Alt 可以跳到记音栏开始记音；记音时也可以按下 Alt 跳到词表栏开始录音；")
                  + cr + QStringLiteral("3.   在词表上点击 右键，可以添加图片、找到录音、用 Praat 直接打开录音声波；") + cr
                  + QStringLiteral("4.   点击列标题，可以任意排序，旁边的小三角符号还可以筛选；") + cr
                  + QStringLiteral("5.   录音快捷键：Alt + x，或者 Enter；  播放快捷键：Alt + c。按一下开始，第二下停止。") + cr
                  + cr + QStringLiteral("还有其他小功能，不断更新中，欢迎提出宝贵意见！"));
}

void TFormREC::BtnBacktoSYDClick()
{
    // The position is stored before close(), which leaves through done and Leave. Only after that
    // does onBackToVerify run.
    if (const Entry* e = CurrentEntry())
        ctx_.core.state().LastEntryId = static_cast<int>(e->id);
    close();
    if (onBackToVerify)
        onBackToVerify();
}

void TFormREC::ShowPicture()
{
    const Entry* e = CurrentEntry();
    if (!e)
        return;
    // The picture window is created once and belongs to this window. The QPointer becomes null if
    // the picture window is deleted.
    if (!picture_)
        picture_ = new TFormImg(ctx_, this);
    picture_->showEntry(ctx_.core.state().CurrentSiteName, e->id, e->notes);
    picture_->show();
    picture_->raise();
}

void TFormREC::BtnHelpClick()
{
    // There is no help video to link to yet; the keys are what a recorder needs.
    ctx_.dialogs.information(this, QStringLiteral("录音：勾选“调查录音”后，按 Alt + x 或 Enter 开始、停止录音；Alt + c 播放。\r"
                                                  "移到下一条词条时，录音自动保存在本词条名下。\r"
                                                  "右键点击词表可找到录音、用 Praat 打开录音。"));
}

void TFormREC::OpenInFileManager()
{
    const QString file = WavePlot1->FileName();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        ctx_.dialogs.information(this, QStringLiteral(" 该词条没有录音！"));
        return;
    }
    ctx_.shell.showInFileManager(file);
}

void TFormREC::OpenWithPraat()
{
    // The entry's TextGrid (beside the recording) goes with it, so that the
    // syllable boundaries can be seen and corrected in Praat.
    const QString wav = WavePlot1->FileName();
    const auto e = CurrentEntry();
    // offer receives the entry's ID, or nullopt when the list is empty. The grid it returns is
    // opened in Praat together with the recording.
    const QString grid = praatGrids_->offer(this, wav, e ? std::optional<qint64>(e->id) : std::nullopt);
    app::openWithPraat(ctx_, this, wav, grid);
}

void TFormREC::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Back from Praat: a TextGrid saved there is offered to be read back,
    // unless a take not yet saved stands for the recording it was made on.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !takes_->pending() && !takes_->recording()
        && praatGrids_->takeBack(this)) {
        // Showing the same entry again reloads its times, which now include the boundaries read
        // back.
        boundaries_->showEntry(boundaries_->entry() ? std::optional<qint64>(boundaries_->entry()->id) : std::nullopt);
        ShowStatus(QStringLiteral("音节边界已从 TextGrid 读回。"));
    }
}

void TFormREC::keyPressEvent(QKeyEvent* e)
{
    // A key the focused control left unused (a toolbar button, a check box):
    // recording and playing work wherever the focus is.
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (alt && (e->key() == Qt::Key_X || e->key() == Qt::Key_C)) {
        // Marks that a combination was used, so the Alt release that follows does not move the
        // focus.
        altCombo_ = true;
        takes_->recordingKey(e, false);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFormREC::eventFilter(QObject* watched, QEvent* event)
{
    // altCombo_ starts false when Alt goes down in the list or in the transcription box, and
    // becomes true when any key is pressed with Alt held. For example, Alt then X sets it to true,
    // so the Alt release in the transcription box keeps the focus there.
    if ((watched == cxGridWordList || watched == DBMemoPH) && event->type() == QEvent::KeyPress) {
        // Alt released after a combination (Alt+X, Alt+C) is not Alt alone.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Alt)
            altCombo_ = false;
        else if (k->modifiers() & Qt::AltModifier)
            altCombo_ = true;
    }
    if (watched == cxGridWordList) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (takes_->recordingKey(k, true))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            // In the list, releasing Alt moves to the transcription box whether or not a
            // combination was pressed.
            if (!k->isAutoRepeat() && (k->key() == Qt::Key_Alt || (k->modifiers() & Qt::AltModifier))) {
                fields_->focusTranscription();
                return true;
            }
        }
    } else if (watched == DBMemoPH) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (takes_->recordingKey(k, false) || fields_->transcriptionKey(k))
                return true;
        } else if (event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Alt alone goes to the list; after Alt+X or Alt+C the typing goes on here.
            if (k->key() == Qt::Key_Alt && !k->isAutoRepeat()) {
                if (!altCombo_)
                    cxGridWordList->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the transcription box posts the fields.
            fields_->post();
        }
    } else if (watched == DBMemoMeaning) {
        // Entering the gloss box tells the fields, and leaving it commits the gloss edit.
        if (event->type() == QEvent::FocusIn)
            fields_->glossEntered();
        else if (event->type() == QEvent::FocusOut)
            GlossEdited();
    } else if (watched == RzDBMemoRemark) {
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Shift+Enter in the remark box posts and goes back to the list; plain Enter still
            // types a new line.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ShiftModifier)) {
                fields_->post();
                cxGridWordList->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            fields_->post();
        }
    }
    // Every event not consumed above goes on to the dialog's own filter.
    return QDialog::eventFilter(watched, event);
}

void TFormREC::writeLastPositions()
{
    // The ID is stored narrowed to int.
    if (const Entry* e = CurrentEntry())
        ctx_.core.state().LastEntryId = static_cast<int>(e->id);
    const int pos = ctx_.core.sitePosition(site());
    // The site position is updated only when it is positive; otherwise the last stored value
    // stays.
    if (pos > 0)
        ctx_.core.state().LastSitePosition = pos;
    // Both positions are written to the settings under "LastRecord" and "LastYYD".
    ctx_.core.settings().writeInt(QStringLiteral("LastRecord"), ctx_.core.state().LastEntryId);
    ctx_.core.settings().writeInt(QStringLiteral("LastYYD"), ctx_.core.state().LastSitePosition);
}

} // namespace lirra::recording
