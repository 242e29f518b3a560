// The verification window driven offscreen on the fixture site of
// CheckSydFixture.h, with scripted message boxes and a fake sound device; and
// the launcher's "记音 校验" around it.

#include "phonology/windows/EntryRowsModel.h"
#include "phonology/windows/TFormCheckSYD.h"
#include "phonology/tests/CheckSydFixture.h"
#include "phonology/Correction.h"

#include "app/LauncherWiring.h"
#include "base/comm/RecordingPaths.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "signal/audio/FakeAudio.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <cmath>

using namespace lirra;
using namespace lirra::phonology;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(lirra::phonology::CheckKind)

namespace {

// A 16 kHz mono 16-bit WAV of a 0.2 s tone.
void writeTone(const QString& path)
{
    const int rate = 16000, frames = rate / 5;
    QByteArray pcm(frames * 2, '\0');
    for (int i = 0; i < frames; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 220 * i / rate)), pcm.data() + 2 * i);
    QByteArray h;
    auto u32 = [&h](quint32 v) { char b[4]; qToLittleEndian(v, b); h.append(b, 4); };
    auto u16 = [&h](quint16 v) { char b[2]; qToLittleEndian(v, b); h.append(b, 2); };
    h += "RIFF"; u32(36 + pcm.size()); h += "WAVEfmt "; u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    h += "data"; u32(pcm.size());
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(h + pcm) != h.size() + pcm.size())
        qFatal("cannot write %s", qPrintable(path));
}

struct Site : lirra::testing::SitesFixture {
    lirra::testing::ScriptedDialogs dialogs;
    lirra::testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    sig::FakeAudioBackend fake{clock};
    QString site;

    explicit Site(bool segmented = true)
    {
        site = create(u"村"_s);
        if (segmented) {
            if (auto r = phonology::testing::fillFixtureSite(core->data(), site); !r)
                qFatal("%s", r.error().c_str());
        }
    }
    QVariant value(const QString& sql, const QVariantList& args = {}) { return *core->data().scalar(sql, args); }
    QString recording(qint64 id)
    {
        return *comm::MakeRecName(core->state().ProgramFolder, site, u"义%1"_s.arg(id), id);
    }
    std::unique_ptr<TFormCheckSYD> window()
    {
        auto w = std::make_unique<TFormCheckSYD>(ctx);
        w->audioSource = [this] { return sig::PlayServices{&fake, &clock, nullptr, nullptr}; };
        w->prepareShow(false);
        return w;
    }
    // Lets the device play for `ms` milliseconds (a tone lasts 200).
    void playOut(int ms = 600)
    {
        for (int i = 0; i < ms / 10; ++i) {
            clock.advanceMs(10);
            QCoreApplication::processEvents();
            QTest::qWait(1);
        }
    }
};

} // namespace

class CheckSydWindowTest : public QObject {
    Q_OBJECT

private slots:
    void kindsShowTheirInventories_data()
    {
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("element");   // LabelOriginPH after applying the kind
        QTest::addColumn<int>("listed");
        QTest::newRow("initials") << CheckKind::Initial << u"声母 共有 6 个"_s << u"g"_s << 1;
        // Column 2, row 1 of the chart: the plain final "a".
        QTest::newRow("finals") << CheckKind::Final << u"韵母 共有 6 个"_s << u"a"_s << 12;
        // Column 2 of the table is the zero initial; row 1 the final "a".
        QTest::newRow("initial-final") << CheckKind::IniFn << u"声韵 共有 11 个"_s << u"a"_s << 1;
        QTest::newRow("tones") << CheckKind::Tone << u"声调 共有 6 个"_s << u"∅"_s << 1;
        QTest::newRow("syllables") << CheckKind::Syllable << u"音节共有 16 个"_s << u"an³³"_s << 1;
        QTest::newRow("syllable rows") << CheckKind::SyllableRow << u"切分成单音节后共有 18 条"_s << u"pa⁵⁵"_s << 1;
    }
    void kindsShowTheirInventories()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, pane);
        QFETCH(QString, element);
        QFETCH(int, listed);
        Site s;
        auto w = s.window();
        w->RGrpCheckType->button(int(kind))->click();
        QCOMPARE(w->kind(), kind);
        QCOMPARE(w->StatusPaneListCount->text(), pane);
        QCOMPARE(w->LabelOriginPH->text(), element);
        QCOMPARE(w->Entries()->rowCount(), listed);
        QCOMPARE(w->BtnExport->isEnabled(), false);
        QCOMPARE(w->BtnModifyAlone->isEnabled(), listed > 0);
    }

    void chartCellsAndCardTooltips()
    {
        Site s;
        auto w = s.window();
        QCOMPARE(w->ListIni->item(1)->text(), u"∅"_s);
        QCOMPARE(w->ListIni->item(0)->toolTip(), u"1 条"_s);
        w->RGrpCheckType->button(int(CheckKind::Final))->click();
        QCOMPARE(w->GridFinals->item(1, 0)->text(), u"-"_s);
        QCOMPARE(w->GridFinals->item(4, 2)->text(), u"ian"_s);
        QCOMPARE(w->LabelUnplaced->text(), u"未入表韵母：aː"_s);
        // A cell without final lists nothing.
        w->chooseFinalsCell(2, 3);
        QCOMPARE(w->Entries()->rowCount(), 0);
        QCOMPARE(w->LabelOriginPH->text(), u"读音"_s);
        // The cell is remembered when the kind comes back.
        w->chooseFinalsCell(4, 2);
        w->RGrpCheckType->button(int(CheckKind::Initial))->click();
        w->RGrpCheckType->button(int(CheckKind::Final))->click();
        QCOMPARE(w->element(), u"ian"_s);
        QCOMPARE(w->LabelItemCount->text(), u"韵母 ian 共有 1 个"_s);
    }

    void marksRemarksAndSelectAll()
    {
        Site s;
        auto w = s.window();
        w->chooseElement(u"t"_s);   // entries 5 and 6
        QCOMPARE(w->Entries()->rowCount(), 2);
        EntryRowsModel* m = w->Entries();
        QVERIFY(m->setData(m->index(0, EntryRowsModel::ColConfirm), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->row(0).isConfirm);
        QCOMPARE(s.value(u"SELECT IsConfirm FROM \"村\" WHERE ID = 5"_s).toInt(), 1);
        QCOMPARE(s.value(u"SELECT group_concat(syid) FROM \"sy村\" WHERE IsConfirm <> 0"_s).toString(), u"1"_s);
        QVERIFY(!w->tickedSinceChosen());
        QVERIFY(m->setData(m->index(1, EntryRowsModel::ColSel), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(w->tickedSinceChosen());

        // A remark is written to the word table and marks the entry.
        w->setCurrentEntryRow(1);
        w->MemoRemark->setPlainText(u"再听"_s);
        w->storeRemark();
        QCOMPARE(s.value(u"SELECT BeiZhu FROM \"村\" WHERE ID = 6"_s).toString(), u"再听"_s);
        QVERIFY(m->row(1).isConfirm);
        w->setCurrentEntryRow(0);
        QCOMPARE(w->MemoRemark->toPlainText(), QString());
        w->setCurrentEntryRow(1);
        QCOMPARE(w->MemoRemark->toPlainText(), u"再听"_s);

        w->ChBoxSelectAll->click();
        QCOMPARE(w->ChBoxSelectAll->text(), u"取消全选"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE sel <> 0"_s).toInt(), 2);
        w->ChBoxSelectAll->click();
        QCOMPARE(w->ChBoxSelectAll->text(), u"  全选"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE sel <> 0"_s).toInt(), 0);

        w->ChBoxEditMid->setChecked(true);
        QVERIFY(m->setData(m->index(0, EntryRowsModel::ColMidShe), u"假"_s, Qt::EditRole));
        QCOMPARE(s.value(u"SELECT MidShe FROM \"村\" WHERE ID = 5"_s).toString(), u"假"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE MidShe = '假'"_s).toInt(), 2);
    }

    // "只修改" on the initial t (entries 5 "ta⁵⁵ ka³¹" and 6 "ta⁵⁵"), the
    // current row being entry 5 and entry 6 ticked.
    void modifyInitialByScope_data()
    {
        QTest::addColumn<QString>("scope");   // the box clicked: all, ticked, or none
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("ph5");
        QTest::addColumn<QString>("ph6");
        QTest::addColumn<QString>("message");
        QTest::newRow("all") << u"all"_s << u"d"_s << u"da⁵⁵ ka³¹"_s << u"da⁵⁵"_s << kMsgModifyDone;
        QTest::newRow("ticked") << u"ticked"_s << u"d"_s << u"ta⁵⁵ ka³¹"_s << u"da⁵⁵"_s << kMsgModifyDone;
        QTest::newRow("current") << u"none"_s << u"d"_s << u"da⁵⁵ ka³¹"_s << u"ta⁵⁵"_s << kMsgModifyDone;
        QTest::newRow("refused: a vowel") << u"all"_s << u"da"_s << u"ta⁵⁵ ka³¹"_s << u"ta⁵⁵"_s
                                          << kMsgInitialHasToneOrVowel;
        QTest::newRow("refused: a character") << u"all"_s << u"你"_s << u"ta⁵⁵ ka³¹"_s << u"ta⁵⁵"_s
                                              << nonTranscriptionCharacterMessage(u'你');
    }
    void modifyInitialByScope()
    {
        QFETCH(QString, scope);
        QFETCH(QString, to);
        QFETCH(QString, ph5);
        QFETCH(QString, ph6);
        QFETCH(QString, message);
        Site s;
        auto w = s.window();
        w->chooseElement(u"t"_s);
        QCOMPARE(w->Entries()->rowCount(), 2);
        EntryRowsModel* m = w->Entries();
        QVERIFY(m->setData(m->index(1, EntryRowsModel::ColSel), Qt::Checked, Qt::CheckStateRole));
        w->setCurrentEntryRow(0);
        w->ChBoxAutoPlay->setChecked(true);
        // The scopes exclude each other.
        w->CheckBoxAllList->click();
        w->ChBoxSelList->click();
        QVERIFY(!w->CheckBoxAllList->isChecked());
        w->ChBoxSelList->setChecked(scope == u"ticked"_s);
        w->CheckBoxAllList->setChecked(scope == u"all"_s);
        w->EditModifyItem->setText(to);
        QVERIFY(w->BtnModifyAlone->isEnabled());
        w->BtnModifyAlone->click();

        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first(), qMakePair(u"提示"_s, message));
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 5"_s).toString(), ph5);
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 6"_s).toString(), ph6);
        // The syllable rows agree with the word table.
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" s JOIN \"村\" w ON w.ID = s.ID "
                         "WHERE s.ID IN (5, 6) AND s.ph <> w.PH"_s).toInt(), 0);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE ini = 'd'"_s).toInt(),
                 int(ph5.startsWith(u'd')) + int(ph6.startsWith(u'd')));
        QVERIFY(!w->CheckBoxAllList->isChecked());
        QVERIFY(!w->ChBoxSelList->isChecked());
        QVERIFY(w->ChBoxAutoPlay->isChecked());
        // After a run the edit shows the old value again; a refused value stays to be mended.
        QCOMPARE(w->EditModifyItem->text(), message == kMsgModifyDone ? u"t"_s : to);
        // The list is read again: what is left of t.
        QCOMPARE(w->Entries()->rowCount(), int(ph5.startsWith(u't')) + int(ph6.startsWith(u't')));
    }

    // "修改任一音段", then "撤销修改" twice: the second has nothing left to undo.
    void wholeChangeAndUndo()
    {
        Site s;
        auto w = s.window();
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(0);   // entry 5, two syllables
        QCOMPARE(w->EditModifySyllable->text(), u"ta⁵⁵ ka³¹"_s);
        w->EditModifySyllable->setText(u" tɔ³³ "_s);
        w->BtnModifyWhole->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QVERIFY(s.dialogs.shown.first().second.startsWith(u" 修改完毕！（用时： "_s));
        QCOMPARE(s.value(u"SELECT PH || '|' || ptList FROM \"村\" WHERE ID = 5"_s).toString(), u"tɔ³³|³³"_s);
        QCOMPARE(s.value(u"SELECT group_concat(syllable, ',') FROM \"sy村\" WHERE ID = 5"_s).toString(), u"tɔ³³"_s);
        QCOMPARE(w->LabelOldPH->text(), u"tɔ³³"_s);

        w->BtnUndoModify->click();
        QCOMPARE(s.dialogs.shown.size(), 2);
        QCOMPARE(s.dialogs.shown.last().first, u"提示"_s);
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 5"_s).toString(), u"ta⁵⁵ ka³¹"_s);
        QCOMPARE(s.value(u"SELECT group_concat(syllable, ',') FROM (SELECT syllable FROM \"sy村\" "
                         "WHERE ID = 5 ORDER BY syid)"_s).toString(), u"ta⁵⁵ ,ka³¹"_s);
        w->BtnUndoModify->click();
        QCOMPARE(s.dialogs.shown.last(), qMakePair(u"提示"_s, kMsgNothingToUndo));
    }

    // A final that cannot be split, or that segmentation would not cut back
    // the same way, is refused (the latter with the warning) and nothing is written.
    void unsplittableFinalIsRefused_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("start");
        QTest::newRow("no final") << u"n"_s << u"警告"_s << cannotSplitMessage(CheckKind::Final, u"n"_s);
        QTest::newRow("not cut back") << u"wan"_s << u"警告"_s << cannotSplitMessage(CheckKind::Final, u"wan"_s);
    }
    void unsplittableFinalIsRefused()
    {
        QFETCH(QString, to);
        QFETCH(QString, caption);
        QFETCH(QString, start);
        Site s;
        auto w = s.window();
        w->RGrpCheckType->button(int(CheckKind::Final))->click();
        QCOMPARE(w->element(), u"a"_s);
        const QVariant before = s.value(u"SELECT group_concat(PH, '|') FROM \"村\""_s);
        w->CheckBoxAllList->setChecked(true);
        w->EditModifyItem->setText(to);
        w->BtnModifyAlone->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first().first, caption);
        QVERIFY2(s.dialogs.shown.first().second.startsWith(start), qPrintable(s.dialogs.shown.first().second));
        QCOMPARE(s.value(u"SELECT group_concat(PH, '|') FROM \"村\""_s), before);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE fn = ?"_s, {to}).toInt(), 0);
        QVERIFY(!w->CheckBoxAllList->isChecked());
    }

    // "预览" lists the change and writes nothing.
    void previewWritesNothing()
    {
        Site s;
        auto w = s.window();
        w->chooseElement(u"t"_s);
        w->CheckBoxAllList->setChecked(true);
        w->EditModifyItem->setText(u"d"_s);
        w->BtnPreviewModify->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        const QString shown = s.dialogs.shown.first().second;
        QVERIFY2(shown.contains(u"5  ta⁵⁵ ka³¹ —> da⁵⁵ ka³¹"_s), qPrintable(shown));
        QVERIFY2(shown.contains(u"6  ta⁵⁵ —> da⁵⁵"_s), qPrintable(shown));
        QCOMPARE(s.value(u"SELECT count(*) FROM \"村\" WHERE PH LIKE 'd%'"_s).toInt(), 0);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE ini = 'd'"_s).toInt(), 0);
    }

    void searchReportsWhatItDidNotFind_data()
    {
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("element");
        QTest::newRow("initial") << CheckKind::Initial << u"pʰ"_s << QString() << u"pʰ"_s;
        QTest::newRow("initial missing") << CheckKind::Initial << u"b"_s << kMsgInitialNotFound << u"g"_s;
        QTest::newRow("row id not a number") << CheckKind::SyllableRow << u"abc"_s << kMsgIdNotNumber << u"pa⁵⁵"_s;
        QTest::newRow("row: first of entry") << CheckKind::SyllableRow << u"5"_s << QString() << u"ta⁵⁵ "_s;
    }
    void searchReportsWhatItDidNotFind()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, element);
        Site s;
        auto w = s.window();
        w->applyKind(kind);
        w->EditSearch->setText(text);
        QTest::keyClick(w->EditSearch, Qt::Key_Return);
        QCOMPARE(s.dialogs.texts(), message.isNull() ? QStringList() : QStringList{message});
        QCOMPARE(w->element(), element);
    }

    void comparisonFindsPairsAndPlaysThemInOrder()
    {
        Site s;
        writeTone(s.recording(1));
        writeTone(s.recording(2));
        auto w = s.window();
        w->show();
        w->addCompare();   // g, the first card
        QVERIFY(!w->BtnStartCompare->isEnabled());
        w->ListBoxCompare->setCurrentRow(0);
        w->removeCompare();
        QCOMPARE(w->ListBoxCompare->count(), 0);
        w->chooseElement(u"p"_s);
        w->addCompare();
        w->chooseElement(u"pʰ"_s);
        w->addCompare();
        QVERIFY(w->BtnStartCompare->isEnabled());
        w->addCompare();
        QCOMPARE(s.dialogs.texts().last(), kMsgCompareAtMostTwo);
        QCOMPARE(w->ListBoxCompare->item(0)->text(), u"声母: p"_s);

        w->BtnStartCompare->click();
        QCOMPARE(w->BtnStartCompare->text(), u"结束比较"_s);
        QCOMPARE(w->PageResult->currentIndex(), 0);
        QCOMPARE(w->ListBoxCompSame->count(), 1);
        QCOMPARE(w->ListBoxCompSame->item(0)->text(), u"pa⁵⁵；pʰa⁵⁵"_s);
        QCOMPARE(w->Compare1()->row(0).id, 1);
        QCOMPARE(w->Compare2()->row(0).id, 2);

        // The first plays to its end, then the second.
        const int before = s.fake.playbackCount();
        w->BtnPlayCompare->click();
        QCOMPARE(w->LabelCompareStatus->text(), u"正在播放第 1 个和第 2 个词条，请稍候...."_s);
        QCOMPARE(w->WavePlot1->FileName(), s.recording(1));
        QVERIFY(w->WavePlot1->Playing());
        s.playOut();
        QTRY_COMPARE(w->WavePlot1->FileName(), s.recording(2));
        s.playOut();
        QTRY_COMPARE(w->LabelCompareStatus->text(), u"播放第 1 个和第 2 个词条完毕"_s);
        QCOMPARE(s.fake.playbackCount(), before + 2);

        // Stopped mid-pair (a move in a list stops it): the second never starts.
        w->BtnPlayCompare->click();
        QVERIFY(w->WavePlot1->Playing());
        w->DBGridEhCompare2->selectRow(0);
        w->playLoaded();   // any other playback
        s.playOut();
        QCOMPARE(s.fake.playbackCount(), before + 4);
        QCOMPARE(w->WavePlot1->FileName(), s.recording(1));
        s.playOut();
        QCOMPARE(s.fake.playbackCount(), before + 4);

        w->BtnStartCompare->click();
        QCOMPARE(w->BtnStartCompare->text(), u"开始比较"_s);
        QCOMPARE(w->ListBoxCompare->count(), 0);
        QCOMPARE(w->PageResult->currentIndex(), 1);
    }

    void pairSideWithoutRecordingIsSkipped()
    {
        Site s;
        writeTone(s.recording(2));   // entry 1 has none
        auto w = s.window();
        w->show();
        w->chooseElement(u"p"_s);
        w->addCompare();
        w->chooseElement(u"pʰ"_s);
        w->addCompare();
        w->BtnStartCompare->click();
        const int before = s.fake.playbackCount();
        w->BtnPlayCompare->click();
        QCOMPARE(w->WavePlot1->FileName(), s.recording(2));
        QVERIFY(w->WavePlot1->Playing());
        s.playOut();
        QTRY_COMPARE(w->LabelCompareStatus->text(), u"播放第 1 个和第 2 个词条完毕"_s);
        QCOMPARE(s.fake.playbackCount(), before + 1);
        // A later playback of its own starts nothing more.
        w->playLoaded();
        s.playOut();
        QCOMPARE(s.fake.playbackCount(), before + 2);
    }

    void manualComparisonAndToneColumns()
    {
        Site s;
        auto w = s.window();
        w->EditCompare1->setText(u"ia"_s);
        w->EditCompare2->setText(u"%"_s);
        w->BtnStartManual->click();
        QCOMPARE(w->Compare1()->rowCount(), 1);
        QCOMPARE(w->Compare2()->rowCount(), 0);
        QVERIFY(w->ListBoxCompSame->isHidden());
        QCOMPARE(w->BtnStartCompare->text(), u"结束比较"_s);
        w->BtnStartManual->click();
        QCOMPARE(w->BtnStartManual->text(), u"开始比较"_s);
        QVERIFY(!w->BtnPlayManual->isEnabled());
    }

    // Typed as a linguist does: the remark, then Tab to go on. The tab must
    // leave the box (it once went into the text and kept the focus there, so
    // nothing was stored until the window closed).
    void aRemarkTypedAndTabbedIsStored()
    {
        Site s;
        auto w = s.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(1);
        w->activateWindow();
        w->MemoRemark->setFocus();
        QTest::keyClicks(w->MemoRemark, "tone?");
        QTest::keyClick(w->MemoRemark, Qt::Key_Tab);
        QVERIFY(!w->MemoRemark->hasFocus());
        QCOMPARE(w->MemoRemark->toPlainText(), u"tone?"_s);
        QCOMPARE(s.value(u"SELECT BeiZhu FROM \"村\" WHERE ID = 6"_s).toString(), u"tone?"_s);
        QVERIFY(w->Entries()->row(1).isConfirm);
    }

    void closingRemembersTheEntry()
    {
        Site s;
        auto w = s.window();
        w->show();
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(1);
        w->close();
        QCOMPARE(s.core->state().LastEntryId, 6);
        QCOMPARE(s.core->settings().readPositive(u"LastRecord"_s), 6);
        // An empty list keeps it.
        w->show();
        w->chooseFinalsCell(2, 3);
        w->close();
        QCOMPARE(s.core->state().LastEntryId, 6);
    }

    void refreshFreesTheWindowAndOpensAFreshOne()
    {
        Site s;
        QSettings ini(s.home() + u"user.ini"_s, QSettings::IniFormat);
        ini.setValue(u"UserData/AudioDevice"_s, u"fake"_s);
        ini.sync();
        app::TForm_DSWMain main{s.ctx};
        app::wireLauncher(main, s.ctx);
        s.core->state().BoolNewWordList = false;
        QList<QPointer<TFormCheckSYD>> shown;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* w = qobject_cast<TFormCheckSYD*>(QApplication::activeModalWidget());
            if (!w)
                return;
            if (shown.isEmpty()) {
                shown << w;
                w->BtnRefresh->click();
            } else if (shown.last() != w) {
                shown << w;
                w->close();
            }
        });
        watch.start(10);
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QTRY_COMPARE(shown.size(), 2);
        QVERIFY(!shown[0]);
        QVERIFY(shown[1]);
        QVERIFY(!s.core->state().InventoriesStale);
    }

    void launcherKeepsAndFreesTheWindow()
    {
        Site s(false);
        QSettings ini(s.home() + u"user.ini"_s, QSettings::IniFormat);
        ini.setValue(u"UserData/AudioDevice"_s, u"fake"_s);
        ini.sync();
        app::TForm_DSWMain main{s.ctx};
        app::wireLauncher(main, s.ctx);
        s.core->state().BoolNewWordList = false;
        // Before segmentation: asked to segment (answered no).
        s.dialogs.answers = {false};
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QCOMPARE(s.dialogs.texts().last().left(10), u"请先点击“检查、切分"_s);
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(phonology::testing::fillFixtureSite(s.core->data(), s.site));
        QPointer<TFormCheckSYD> first;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The verification window, and the segmentation's list of entries it could not cut.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (auto* w = qobject_cast<TFormCheckSYD*>(d); w && !first)
                    first = w;
                d->close();
            }
        });
        watch.start(10);
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QVERIFY(first);
        QVERIFY(s.core->state().VerifyWindowReused);
        QVERIFY(!s.core->state().InventoriesStale);
        QPointer<TFormCheckSYD> kept = first;
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QVERIFY(kept);   // the same window was shown again

        // A new word list asks to segment first.
        s.core->state().BoolNewWordList = true;
        s.dialogs.answers = {false};
        const qsizetype asked = s.dialogs.shown.size();
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QCOMPARE(s.dialogs.shown.size(), asked + 1);
        s.core->state().BoolNewWordList = false;

        // A segmentation run frees it, and so does a site switch.
        main.trigger(app::TForm_DSWMain::Launcher::Segment);
        QVERIFY(!kept);
        first.clear();
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QVERIFY(first);
        kept = first;
        QVERIFY(s.core->switchSite(s.site));
        QVERIFY(!kept);
    }
};

QTEST_MAIN(CheckSydWindowTest)
#include "tst_checksyd_window.moc"
