// The verification window driven offscreen on the fixture site of
// CheckSydFixture.h, with scripted message boxes and a fake sound device; and
// the launcher's "记音 校验" around it.

#include "phonology/windows/EntryRowsModel.h"
#include "phonology/windows/TFormCheckSYD.h"
#include "phonology/tests/CheckSydFixture.h"
#include "phonology/Correction.h"
#include "phonology/Csv.h"
#include "phonology/PhonologyExport.h"

#include "app/LauncherWiring.h"
#include "base/comm/RecordingPaths.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "signal/audio/FakeAudio.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "WavBytes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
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
#include <QUrl>
#include <QtEndian>

#include <cmath>

using namespace lirra;
using namespace lirra::phonology;
using namespace Qt::StringLiterals;

// Registers CheckKind as a metatype so that QTest::addColumn<CheckKind> and QFETCH can carry it
// through the data-driven rows below.
Q_DECLARE_METATYPE(lirra::phonology::CheckKind)

namespace {

// A 16 kHz mono 16-bit WAV of a 0.2 s tone.
void writeTone(const QString& path)
{
    // A failed write stops the whole run, because later checks compare the window's loaded file
    // name with this exact path.
    if (!wavbytes::write(QFile::encodeName(path).toStdString(), wavbytes::tone16(16000, 0.2, 220, 8000)))
        qFatal("cannot write %s", qPrintable(path));
}

// Each test slot builds its own Site, so the site database, the scripted dialogs and the fake
// device start fresh every time and nothing carries over between slots.
struct Site : lirra::testing::SitesFixture {
    lirra::testing::ScriptedDialogs dialogs;
    lirra::testing::RecordingShell shell;
    // Members are initialised in declaration order, so dialogs and shell must be declared before
    // ctx, which holds references to them.
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    // The fake backend is driven by clock, which is declared just before it; playback moves
    // forward only when playOut advances that clock.
    sig::FakeAudioBackend fake{clock};
    QString site;

    // With segmented false the site exists but gets no fixture rows, so the launcher test can
    // reach its "segment first" question.
    explicit Site(bool segmented = true)
    {
        site = create(u"村"_s);
        if (segmented) {
            // A fixture that cannot be filled aborts the run and prints the returned error text.
            if (auto r = phonology::testing::fillFixtureSite(core->data(), site); !r)
                qFatal("%s", r.error().c_str());
        }
    }
    // The scalar result is unwrapped at once, so every query a test passes here has to succeed.
    QVariant value(const QString& sql, const QVariantList& args = {}) { return *core->data().scalar(sql, args); }
    QString recording(qint64 id)
    {
        // The gloss given is 义 followed by the id, for example 义6 for entry 6; writing a tone to
        // this path gives that entry a recording.
        return *comm::MakeRecName(core->state().ProgramFolder, site, u"义%1"_s.arg(id), id);
    }
    // Each window takes its playback services from the fake device and the manual clock. The tests
    // that need it on screen call show() themselves after prepareShow(false).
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
        // The default of 600 ms runs 60 steps of 10 ms. Each step processes events, so the fake
        // device's end of playback reaches the window three times over for a 200 ms tone.
        for (int i = 0; i < ms / 10; ++i) {
            clock.advanceMs(10);
            QCoreApplication::processEvents();
            QTest::qWait(1);
        }
    }
};

// Converts spreadsheets to UTF-8 CSV with LibreOffice (its own profile, so
// that it never meets another running copy) and answers each file's records
// by file name; "" when soffice is missing (the caller skips, or fails on CI).
QHash<QString, QList<QStringList>> convertedBySoffice(const QStringList& files, QString* why)
{
    // findExecutable searches PATH. An empty result makes the function return an empty hash along
    // with the reason.
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        *why = u"soffice is not installed (libreoffice-calc-nogui)"_s;
        return {};
    }
    // The temporary directory, with the private profile and the CSV output, is deleted on return,
    // so every CSV is read before the function leaves.
    QTemporaryDir work;
    QProcess p;
    // Merged channels send soffice's error output into readAll, so a failure reason includes
    // whatever it printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The input files come after the options. Each converted file goes to work/csv under its base
    // name with a .csv suffix.
    p.start(soffice, QStringList{u"-env:UserInstallation="_s + QUrl::fromLocalFile(work.filePath(u"profile"_s)).toString(),
                                 u"--headless"_s, u"--convert-to"_s, u"csv:Text - txt - csv (StarCalc):44,34,76"_s,
                                 u"--outdir"_s, work.filePath(u"csv"_s)}
                         + files);
    // A run longer than 180000 ms (three minutes), or a non-zero exit code, is reported as a
    // failure with the program's output.
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        *why = u"soffice failed: "_s + QString::fromUtf8(p.readAll());
        return {};
    }
    QHash<QString, QList<QStringList>> out;
    for (const QString& f : files) {
        // completeBaseName drops only the last suffix, so 村_声韵.xlsx is looked for as csv/村_声韵.csv.
        QFile csv(work.filePath(u"csv/"_s + QFileInfo(f).completeBaseName() + u".csv"_s));
        if (!csv.open(QIODevice::ReadOnly)) {
            *why = u"soffice wrote no "_s + csv.fileName() + u": "_s + QString::fromUtf8(p.readAll());
            return {};
        }
        // A CSV that does not parse turns its parser error into the reason, and the result is
        // empty.
        auto records = phonology::readCsv(csv.readAll());
        if (!records) {
            *why = QString::fromStdString(records.error());
            return {};
        }
        // Results are keyed by bare file name, which is how the export test looks them up.
        out.insert(QFileInfo(f).fileName(), *records);
    }
    return out;
}

} // namespace

// Most slots build a fixture Site and a fresh window, then check both the panes and the rows that
// reach the word table and its sy table.
class CheckSydWindowTest : public QObject {
    Q_OBJECT

private slots:
    // For each check kind the data gives the status pane's text, the first element shown, and how
    // many entry rows that element lists.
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
        // For tones the first element shown is ∅, and it lists one row.
        QTest::newRow("tones") << CheckKind::Tone << u"声调 共有 6 个"_s << u"∅"_s << 1;
        QTest::newRow("syllables") << CheckKind::Syllable << u"音节共有 16 个"_s << u"an³³"_s << 1;
        QTest::newRow("syllable rows") << CheckKind::SyllableRow << u"切分成单音节后共有 18 条"_s << u"pa⁵⁵"_s << 1;
    }
    // Clicking a button of the radio group by id depends on the group's ids matching the CheckKind
    // values.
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
        // Export stays disabled until a folder is chosen. Modifying is enabled only when the
        // element lists at least one row.
        QCOMPARE(w->BtnExport->isEnabled(), false);
        QCOMPARE(w->BtnModifyAlone->isEnabled(), listed > 0);
    }

    void chartCellsAndCardTooltips()
    {
        Site s;
        auto w = s.window();
        // The initials list puts ∅ second. Each card's tooltip gives its row count, for example "1
        // 条" for the first card.
        QCOMPARE(w->ListIni->item(1)->text(), u"∅"_s);
        QCOMPARE(w->ListIni->item(0)->toolTip(), u"1 条"_s);
        w->RGrpCheckType->button(int(CheckKind::Final))->click();
        // In the finals chart, cell (1,0) shows the placeholder "-" and cell (4,2) shows ian. A
        // final that fits nowhere in the chart is named in LabelUnplaced.
        QCOMPARE(w->GridFinals->item(1, 0)->text(), u"-"_s);
        QCOMPARE(w->GridFinals->item(4, 2)->text(), u"ian"_s);
        QCOMPARE(w->LabelUnplaced->text(), u"未入表韵母：aː"_s);
        // A cell without final lists nothing.
        w->chooseFinalsCell(2, 3);
        QCOMPARE(w->Entries()->rowCount(), 0);
        // With an empty cell the origin label goes back to the placeholder 读音.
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
        // Confirming the listed row marks entry 5 in the word table but marks only the syllable
        // row shown. Entry 5 has two rows, yet only syid 1 carries the mark.
        QVERIFY(m->setData(m->index(0, EntryRowsModel::ColConfirm), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(m->row(0).isConfirm);
        QCOMPARE(s.value(u"SELECT IsConfirm FROM \"村\" WHERE ID = 5"_s).toInt(), 1);
        QCOMPARE(s.value(u"SELECT group_concat(syid) FROM \"sy村\" WHERE IsConfirm <> 0"_s).toString(), u"1"_s);
        // A confirm tick does not count as a selection tick. Only the sel column makes
        // tickedSinceChosen true.
        QVERIFY(!w->tickedSinceChosen());
        QVERIFY(m->setData(m->index(1, EntryRowsModel::ColSel), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(w->tickedSinceChosen());

        // A remark is written to the word table and marks the entry.
        w->setCurrentEntryRow(1);
        // storeRemark writes the remark to BeiZhu of the current entry (entry 6) and also confirms
        // that row.
        w->MemoRemark->setPlainText(u"再听"_s);
        w->storeRemark();
        QCOMPARE(s.value(u"SELECT BeiZhu FROM \"村\" WHERE ID = 6"_s).toString(), u"再听"_s);
        QVERIFY(m->row(1).isConfirm);
        // The remark pane follows the current row: empty for entry 5, the stored text again for
        // entry 6.
        w->setCurrentEntryRow(0);
        QCOMPARE(w->MemoRemark->toPlainText(), QString());
        w->setCurrentEntryRow(1);
        QCOMPARE(w->MemoRemark->toPlainText(), u"再听"_s);

        // Select-all flips its own caption and sets sel on both listed rows; a second click clears
        // both.
        w->ChBoxSelectAll->click();
        QCOMPARE(w->ChBoxSelectAll->text(), u"取消全选"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE sel <> 0"_s).toInt(), 2);
        w->ChBoxSelectAll->click();
        QCOMPARE(w->ChBoxSelectAll->text(), u"  全选"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE sel <> 0"_s).toInt(), 0);

        // With Middle Chinese editing on, a MidShe value goes to the word table and to every
        // syllable row of the entry, which is two rows for entry 5.
        w->ChBoxEditMid->setChecked(true);
        QVERIFY(m->setData(m->index(0, EntryRowsModel::ColMidShe), u"假"_s, Qt::EditRole));
        QCOMPARE(s.value(u"SELECT MidShe FROM \"村\" WHERE ID = 5"_s).toString(), u"假"_s);
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE MidShe = '假'"_s).toInt(), 2);
    }

    // "只修改" on the initial t (entries 5 "ta⁵⁵ ka³¹" and 6 "ta⁵⁵"), the
    // current row being entry 5 and entry 6 ticked.
    void modifyInitialByScope_data()
    {
        // all clicks the all-list box, ticked the ticked-only box, and none leaves both off, so
        // only the current row changes.
        QTest::addColumn<QString>("scope");   // the box clicked: all, ticked, or none
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("ph5");
        QTest::addColumn<QString>("ph6");
        QTest::addColumn<QString>("message");
        QTest::newRow("all") << u"all"_s << u"d"_s << u"da⁵⁵ ka³¹"_s << u"da⁵⁵"_s << kMsgModifyDone;
        QTest::newRow("ticked") << u"ticked"_s << u"d"_s << u"ta⁵⁵ ka³¹"_s << u"da⁵⁵"_s << kMsgModifyDone;
        QTest::newRow("current") << u"none"_s << u"d"_s << u"da⁵⁵ ka³¹"_s << u"ta⁵⁵"_s << kMsgModifyDone;
        // Refused values leave both transcriptions as they were and show the refusal text instead
        // of the done message.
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
        // Auto-play is switched on here only to check afterwards that a modify run leaves it
        // unchanged.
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

        // Exactly one message box appears: the done message or the single refusal, never both.
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first(), qMakePair(u"提示"_s, message));
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 5"_s).toString(), ph5);
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 6"_s).toString(), ph6);
        // The syllable rows agree with the word table.
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" s JOIN \"村\" w ON w.ID = s.ID "
                         "WHERE s.ID IN (5, 6) AND s.ph <> w.PH"_s).toInt(), 0);
        // Each of these entries has a single t syllable, so the count of rows with initial d
        // equals the number of entries now starting with d.
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" WHERE ini = 'd'"_s).toInt(),
                 int(ph5.startsWith(u'd')) + int(ph6.startsWith(u'd')));
        // Both scope boxes are cleared after a run, whether it succeeded or was refused; auto-play
        // keeps its state.
        QVERIFY(!w->CheckBoxAllList->isChecked());
        QVERIFY(!w->ChBoxSelList->isChecked());
        QVERIFY(w->ChBoxAutoPlay->isChecked());
        // After a run the edit shows the old value again; a refused value stays to be mended.
        QCOMPARE(w->EditModifyItem->text(), message == kMsgModifyDone ? u"t"_s : to);
        // The list is read again: what is left of t.
        QCOMPARE(w->Entries()->rowCount(), int(ph5.startsWith(u't')) + int(ph6.startsWith(u't')));
    }

    // "只修改" for the other kinds on the current row, then "撤销修改": the
    // entry's transcription and its syllable rows agree, and undo brings back both.
    void modifyOtherKinds_data()
    {
        QTest::addColumn<CheckKind>("kind");
        // For the syllable-row kind, element is given as entry:syid and is turned into that row's
        // syRecNo before it is chosen.
        QTest::addColumn<QString>("element");   // for 切音表 the row as ID:syid
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("after");     // PH | ptList | syllables by syid
        // Changing tone ³¹ to ²¹ on entry 3 rewrites PH, ptList and its single syllable row
        // together.
        QTest::newRow("tone") << CheckKind::Tone << u"³¹"_s << u"²¹"_s << 3 << u"pa²¹|²¹|pa²¹"_s;
        QTest::newRow("syllable") << CheckKind::Syllable << u"po³³"_s << u"pɔ³³"_s << 4 << u"pɔ³³|³³|pɔ³³"_s;
        QTest::newRow("syllable row") << CheckKind::SyllableRow << u"5:2"_s << u"ga³¹"_s << 5
                                      << u"ta⁵⁵ ga³¹|⁵⁵ -³¹|ta⁵⁵ ,ga³¹"_s;
    }
    void modifyOtherKinds()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, element);
        QFETCH(QString, to);
        QFETCH(int, id);
        QFETCH(QString, after);
        Site s;
        auto w = s.window();
        // Binds the id twice and gives PH, ptList and the syllables in syid order joined by
        // commas, separated by bars. For entry 5 after the row change this is "ta⁵⁵ ga³¹|⁵⁵
        // -³¹|ta⁵⁵ ,ga³¹".
        const QString stateSql = u"SELECT w.PH || '|' || w.ptList || '|' || (SELECT group_concat(syllable, ',') FROM "
                                 "(SELECT syllable FROM \"sy村\" WHERE ID = ? ORDER BY syid)) FROM \"村\" w WHERE w.ID = ?"_s;
        const QString before = s.value(stateSql, {id, id}).toString();
        w->applyKind(kind);
        if (kind == CheckKind::SyllableRow) {
            const QStringList at = element.split(u':');
            // "5:2" looks up the syRecNo of entry 5's second syllable, which is the value the
            // window's list expects as the element.
            element = s.value(u"SELECT syRecNo FROM \"sy村\" WHERE ID = ? AND syid = ?"_s,
                              {at.value(0).toInt(), at.value(1).toInt()}).toString();
        }
        w->chooseElement(element);
        QCOMPARE(w->Entries()->rowCount(), 1);
        QCOMPARE(w->Entries()->row(0).id, id);
        w->EditModifyItem->setText(to);
        w->BtnModifyAlone->click();
        // Only the done message is shown; no refusal or confirmation comes before it.
        QCOMPARE(s.dialogs.texts(), QStringList{kMsgModifyDone});
        QCOMPARE(s.value(stateSql, {id, id}).toString(), after);
        // After the change no syllable row of the entry differs from the word table in ph or
        // ptList.
        QCOMPARE(s.value(u"SELECT count(*) FROM \"sy村\" y JOIN \"村\" w ON w.ID = y.ID "
                         "WHERE y.ID = ? AND (y.ph <> w.PH OR y.ptList <> w.ptList)"_s, {id}).toInt(), 0);
        // One undo brings back PH, ptList and the syllable rows exactly as captured in before.
        w->BtnUndoModify->click();
        QCOMPARE(s.value(stateSql, {id, id}).toString(), before);
    }

    // "修改任一音段", then "撤销修改" twice: the second has nothing left to undo.
    void wholeChangeAndUndo()
    {
        Site s;
        auto w = s.window();
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(0);   // entry 5, two syllables
        QCOMPARE(w->EditModifySyllable->text(), u"ta⁵⁵ ka³¹"_s);
        // The surrounding spaces are dropped and the two syllables become one. PH turns into tɔ³³
        // with ptList ³³, and entry 5 keeps a single syllable row.
        w->EditModifySyllable->setText(u" tɔ³³ "_s);
        w->BtnModifyWhole->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QVERIFY(s.dialogs.shown.first().second.startsWith(u" 修改完毕！（用时： "_s));
        QCOMPARE(s.value(u"SELECT PH || '|' || ptList FROM \"村\" WHERE ID = 5"_s).toString(), u"tɔ³³|³³"_s);
        QCOMPARE(s.value(u"SELECT group_concat(syllable, ',') FROM \"sy村\" WHERE ID = 5"_s).toString(), u"tɔ³³"_s);
        // The old-transcription label shows the new value, so a further change starts from what is
        // stored now.
        QCOMPARE(w->LabelOldPH->text(), u"tɔ³³"_s);

        // The first undo restores entry 5's PH and both syllable rows in syid order.
        w->BtnUndoModify->click();
        QCOMPARE(s.dialogs.shown.size(), 2);
        QCOMPARE(s.dialogs.shown.last().first, u"提示"_s);
        QCOMPARE(s.value(u"SELECT PH FROM \"村\" WHERE ID = 5"_s).toString(), u"ta⁵⁵ ka³¹"_s);
        QCOMPARE(s.value(u"SELECT group_concat(syllable, ',') FROM (SELECT syllable FROM \"sy村\" "
                         "WHERE ID = 5 ORDER BY syid)"_s).toString(), u"ta⁵⁵ ,ka³¹"_s);
        // The second undo finds nothing recorded and says so.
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
        // The caption is 警告 in both rows. start holds only the beginning of the message, which is
        // checked with startsWith.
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
        // Every PH in the word table is captured as one string so that any write at all would show
        // up as a difference.
        const QVariant before = s.value(u"SELECT group_concat(PH, '|') FROM \"村\""_s);
        w->CheckBoxAllList->setChecked(true);
        w->EditModifyItem->setText(to);
        w->BtnModifyAlone->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        QCOMPARE(s.dialogs.shown.first().first, caption);
        QVERIFY2(s.dialogs.shown.first().second.startsWith(start), qPrintable(s.dialogs.shown.first().second));
        QCOMPARE(s.value(u"SELECT group_concat(PH, '|') FROM \"村\""_s), before);
        // No syllable row gets the refused final, and the all-list scope is cleared even though
        // nothing was written.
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
        // The preview names each entry with its id and old and new transcription; the queries
        // after it check that nothing starting with d was stored.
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
        // A null message means no box is expected. For a missing initial the element stays g, the
        // first one.
        QTest::newRow("initial") << CheckKind::Initial << u"pʰ"_s << QString() << u"pʰ"_s;
        QTest::newRow("initial missing") << CheckKind::Initial << u"b"_s << kMsgInitialNotFound << u"g"_s;
        // Text that is not a number in syllable-row search gives kMsgIdNotNumber and keeps the
        // first row pa⁵⁵.
        QTest::newRow("row id not a number") << CheckKind::SyllableRow << u"abc"_s << kMsgIdNotNumber << u"pa⁵⁵"_s;
        // Searching 5 in syllable-row mode lands on entry 5's first syllable, whose element text
        // carries a trailing space.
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
        // Enter in the search box runs the search; no button is clicked.
        QTest::keyClick(w->EditSearch, Qt::Key_Return);
        // isNull tells the data's QString() apart, so rows that find their element expect no
        // dialog at all.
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
        // With nothing chosen yet, addCompare takes the current element g. A single item is not
        // enough to start, so the start button stays disabled.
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
        // A third item is refused with kMsgCompareAtMostTwo and the list keeps p and pʰ, first
        // shown as 声母: p.
        w->addCompare();
        QCOMPARE(s.dialogs.texts().last(), kMsgCompareAtMostTwo);
        QCOMPARE(w->ListBoxCompare->item(0)->text(), u"声母: p"_s);

        // Starting lists one matching pair, pa⁵⁵ with pʰa⁵⁵, and fills the two result grids with
        // entries 1 and 2.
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
        // 600 ms of clock covers the 200 ms tone, so the first side ends and the window loads
        // entry 2's recording.
        s.playOut();
        QTRY_COMPARE(w->WavePlot1->FileName(), s.recording(2));
        s.playOut();
        QTRY_COMPARE(w->LabelCompareStatus->text(), u"播放第 1 个和第 2 个词条完毕"_s);
        // A full pair adds exactly two playbacks.
        QCOMPARE(s.fake.playbackCount(), before + 2);

        // Stopped mid-pair (a move in a list stops it): the second never starts.
        w->BtnPlayCompare->click();
        QVERIFY(w->WavePlot1->Playing());
        // Selecting a row in the second grid stops the pair. playLoaded adds one playback of its
        // own, giving before + 4 with the pair's first side.
        w->DBGridEhCompare2->selectRow(0);
        w->playLoaded();   // any other playback
        s.playOut();
        QCOMPARE(s.fake.playbackCount(), before + 4);
        QCOMPARE(w->WavePlot1->FileName(), s.recording(1));
        // A further 600 ms starts nothing, which shows the stopped pair never went on to its
        // second side.
        s.playOut();
        QCOMPARE(s.fake.playbackCount(), before + 4);

        // Ending the comparison empties the element list and switches the result pane back to page
        // 1.
        w->BtnStartCompare->click();
        QCOMPARE(w->BtnStartCompare->text(), u"开始比较"_s);
        QCOMPARE(w->ListBoxCompare->count(), 0);
        QCOMPARE(w->PageResult->currentIndex(), 1);
    }

    void pairSideWithoutRecordingIsSkipped()
    {
        Site s;
        // Only entry 2 has a recording, so the pair plays one side and still reports the whole
        // pair as finished.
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
        // The second field matches no rows, so Compare2 stays empty while Compare1 lists the one
        // ia row.
        w->EditCompare2->setText(u"%"_s);
        w->BtnStartManual->click();
        QCOMPARE(w->Compare1()->rowCount(), 1);
        QCOMPARE(w->Compare2()->rowCount(), 0);
        // The pair list is hidden for a manual comparison. The automatic start button's caption
        // still switches to 结束比较.
        QVERIFY(w->ListBoxCompSame->isHidden());
        QCOMPARE(w->BtnStartCompare->text(), u"结束比较"_s);
        // A second click ends the manual comparison and disables its play button.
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
        // Tab has to move focus away; leaving the box is what stores the remark and confirms entry
        // 6's row.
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
        // Closing stores the current entry in the shared state and under LastRecord in the
        // settings.
        QCOMPARE(s.core->state().LastEntryId, 6);
        QCOMPARE(s.core->settings().readPositive(u"LastRecord"_s), 6);
        // An empty list keeps it.
        w->show();
        // A finals cell that lists nothing leaves no current entry, so closing keeps the 6 stored
        // before.
        w->chooseFinalsCell(2, 3);
        w->close();
        QCOMPARE(s.core->state().LastEntryId, 6);
    }

    // "导   出" waits for a folder; it writes the current kind's table or all
    // six, and a spreadsheet program reads back exactly the cells meant.
    void exportWritesWhatASpreadsheetReads()
    {
        Site s;
        auto w = s.window();
        QTemporaryDir out;
        QVERIFY(!w->BtnExport->isEnabled());
        // dialogs.files is still empty, so the folder dialog returns nothing and export stays
        // disabled.
        w->BtnExportFolder->click();   // cancelled
        QVERIFY(!w->BtnExport->isEnabled());
        s.dialogs.files = {out.path()};
        w->BtnExportFolder->click();
        QCOMPARE(w->EditBtnExport->text(), out.path());
        QVERIFY(w->BtnExport->isEnabled());

        w->RGrpCheckType->button(int(CheckKind::IniFn))->click();
        QCOMPARE(w->GroupExport->title(), u"导出声韵配合表"_s);
        w->BtnExport->click();
        QCOMPARE(s.dialogs.shown.last(), qMakePair(u"提示"_s, kMsgExportDone));
        // A single table is written as the site name plus _声韵.xlsx for the initial-final kind.
        QStringList files{out.filePath(u"村_声韵.xlsx"_s)};
        QVERIFY(QFile::exists(files.first()));

        // Once all-tables is ticked, the group title stays 导出全部表 whichever kind is chosen
        // afterwards.
        w->ChBoxAllTb->click();
        QCOMPARE(w->GroupExport->title(), u"导出全部表"_s);
        w->RGrpCheckType->button(int(CheckKind::Tone))->click();
        QCOMPARE(w->GroupExport->title(), u"导出全部表"_s);
        const qsizetype before = s.dialogs.shown.size();
        w->BtnExport->click();
        QCOMPARE(s.dialogs.shown.size(), before + 1);
        QCOMPARE(s.dialogs.shown.last(), qMakePair(u"提示"_s, kMsgExportDone));
        // Adds the six all-tables file names, so seven files are checked for existence and
        // content.
        for (int k = 0; k < kCheckKindCount; ++k)
            files << out.filePath(allTablesFileName(s.site, CheckKind(k)));
        for (const QString& f : files)
            QVERIFY2(QFile::exists(f), qPrintable(f));

        // Showing the window again asks for the folder again.
        w->prepareShow(true);
        QVERIFY(w->EditBtnExport->text().isEmpty());
        QVERIFY(!w->BtnExport->isEnabled());

        QString why;
        const auto read = convertedBySoffice(files, &why);
        if (read.isEmpty()) {
            // Outside CI a missing or failing soffice only skips the content check; on CI it fails
            // the test.
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        PhonologyExport ex(s.core->data(), s.site);
        QVERIFY(ex.prepare());
        for (const QString& f : files) {
            const QString name = QFileInfo(f).fileName();
            // The single-table file matches none of the all-tables names, so it keeps the IniFn
            // default.
            CheckKind kind = CheckKind::IniFn;
            for (int k = 0; k < kCheckKindCount; ++k)
                if (name == allTablesFileName(s.site, CheckKind(k)))
                    kind = CheckKind(k);
            auto sheet = ex.sheet(kind);
            QVERIFY(sheet);
            // The expected sheet is the export's header row followed by its data rows, compared
            // cell for cell with the CSV records.
            const QList<QStringList> expected = QList<QStringList>{sheet->header} + sheet->rows;
            QCOMPARE(read.value(name).size(), expected.size());
            for (qsizetype r = 0; r < expected.size(); ++r)
                QCOMPARE(read.value(name)[r], expected[r]);
        }
    }

    // The folder chosen is gone and a file of its name stands there: nothing
    // can be written under it, even as root; the failure is said, never success.
    void exportFailureIsSaid_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("file");
        QTest::newRow("one table") << false << u"村_声母.xlsx"_s;
        QTest::newRow("all six") << true << u"村_声母表.xlsx"_s;
    }
    void exportFailureIsSaid()
    {
        QFETCH(bool, all);
        QFETCH(QString, file);
        Site s;
        auto w = s.window();
        QTemporaryDir out;
        const QString folder = out.filePath(u"tables"_s);
        QVERIFY(QDir().mkpath(folder));
        s.dialogs.files = {folder};
        w->BtnExportFolder->click();
        // The folder is removed and a plain file of the same name put in its place, so no path
        // below it can be created.
        QVERIFY(QDir().rmdir(folder));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w->ChBoxAllTb->setChecked(all);
        w->BtnExport->click();
        QCOMPARE(s.dialogs.shown.size(), 1);
        // The failure message ends with the full path of the file that could not be written: the
        // current kind's table, or the first of all six.
        QCOMPARE(s.dialogs.shown.first(), qMakePair(u"错误"_s, kMsgExportFailed + QDir(folder).filePath(file)));
        // After the failure, export stays enabled and no override cursor is left behind.
        QVERIFY(w->BtnExport->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // Keys in the entry list: Enter plays only when moving does not; Alt+P and
    // Alt+C always; Ctrl copies the focused cell.
    void entryListKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoPlay");
        QTest::addColumn<bool>("plays");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
        // With auto-play on, moving to a row already plays it, so Enter adds no playback.
        QTest::newRow("Enter, auto-play on") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("Alt+P") << int(Qt::Key_P) << int(Qt::AltModifier) << true << true;
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << false << true;
        QTest::newRow("P alone") << int(Qt::Key_P) << int(Qt::NoModifier) << false << false;
    }
    void entryListKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoPlay);
        QFETCH(bool, plays);
        Site s;
        writeTone(s.recording(6));
        auto w = s.window();
        w->show();
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(1);   // entry 6
        QCOMPARE(w->WavePlot1->FileName(), s.recording(6));
        w->ChBoxAutoPlay->setChecked(autoPlay);
        const int before = s.fake.playbackCount();
        // The key goes to the entry grid. The current row must stay on entry 6, since Enter does
        // not move the cursor here.
        QTest::keyClick(w->cxGridExample, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(s.fake.playbackCount(), before + int(plays));
        QCOMPARE(w->currentEntryRow(), 1);

        w->cxGridExample->setCurrentIndex(w->Entries()->index(1, EntryRowsModel::ColPh));
        // Pressing Control alone copies the focused cell, here the PH cell ta⁵⁵ of row 1.
        QTest::keyClick(w->cxGridExample, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"ta⁵⁵"_s);
    }

    // Enter in a box of the window runs no button: it once ran "修改" of
    // 修改任一音段 on the current entry from "只修改" or the comparison boxes.
    void enterInABoxRunsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("只修改") << u"EditModifyItem"_s;
        QTest::newRow("修改任一音段") << u"EditModifySyllable"_s;
        QTest::newRow("自定义比较") << u"EditCompare1"_s;
    }
    void enterInABoxRunsNothing()
    {
        QFETCH(QString, box);
        Site s;
        auto w = s.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->chooseElement(u"t"_s);
        auto* edit = w->findChild<QLineEdit*>(box);
        QVERIFY(edit);
        // The comparison pages are brought forward so that the comparison box is visible and can
        // take focus.
        w->PageResult->setCurrentIndex(1);
        w->PageCompare->setCurrentIndex(1);
        w->activateWindow();
        edit->setFocus();
        QTest::keyClicks(edit, "d");
        QTest::keyClick(edit, Qt::Key_Return);
        // Enter shows no dialog, leaves entries 5 and 6 as they were and keeps the window open.
        QCOMPARE(s.dialogs.texts(), QStringList());
        QCOMPARE(s.value(u"SELECT group_concat(PH, '|') FROM \"村\" WHERE ID IN (5, 6)"_s).toString(),
                 u"ta⁵⁵ ka³¹|ta⁵⁵"_s);
        QVERIFY(w->isVisible());
    }

    // "调查笔记" opens the site's notes document; "输入法设定" the input-method window.
    void notesAndInputMethods()
    {
        Site s;
        auto w = s.window();
        const QString doc = s.core->state().ProgramFolder + u"data/村.doc"_s;
        w->BtnNotes->click();
        // A missing notes file is reported with its full path, and nothing is handed to the shell.
        QCOMPARE(s.dialogs.texts(), QStringList{u"无法打开调查笔记："_s + doc});
        QVERIFY(s.shell.opened.isEmpty());
        QDir().mkpath(QFileInfo(doc).path());
        QFile f(doc);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        w->BtnNotes->click();
        // An empty file is enough; the shell is asked to open its local URL once.
        QCOMPARE(s.shell.opened, QList<QUrl>{QUrl::fromLocalFile(doc)});

        QString seen;
        // The zero-delay timer runs inside the modal loop started by the IME button. It waits for
        // the modal window, records its class and closes it, which lets click() return.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget());
            seen = QString::fromLatin1(QApplication::activeModalWidget()->metaObject()->className());
            QApplication::activeModalWidget()->close();
        });
        w->BtnIME->click();
        QCOMPARE(seen, u"lirra::recording::TFormSetIME"_s);
    }

    // A Middle Chinese value typed in the entry list shows in every list
    // holding the entry's rows, and in the tables.
    void middleChineseEditShowsEverywhere()
    {
        Site s;
        auto w = s.window();
        // ta and ka each match one row of entry 5 (ta⁵⁵ ka³¹), so both comparison lists hold that
        // entry.
        w->EditCompare1->setText(u"ta"_s);
        w->EditCompare2->setText(u"ka"_s);
        w->BtnStartManual->click();
        // The 韵 of entry 5's rows in a list.
        auto shown = [](const QAbstractItemModel* m) {
            QStringList values;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, EntryRowsModel::ColId).data().toInt() == 5)
                    values << m->index(r, EntryRowsModel::ColMidYun).data().toString();
            return values;
        };
        QCOMPARE(shown(w->Compare1()).size(), 1);
        QCOMPARE(shown(w->Compare2()).size(), 1);
        w->chooseElement(u"t"_s);
        w->ChBoxEditMid->setChecked(true);
        EntryRowsModel* m = w->Entries();
        QVERIFY(m->setData(m->index(0, EntryRowsModel::ColMidYun), u"歌"_s, Qt::EditRole));
        QCOMPARE(shown(w->Compare1()), QStringList{u"歌"_s});
        QCOMPARE(shown(w->Compare2()), QStringList{u"歌"_s});
        // The rows grid holds both syllable rows of entry 5, so both show the new value.
        QCOMPARE(shown(w->GridRows->model()), (QStringList{u"歌"_s, u"歌"_s}));
        QCOMPARE(s.value(u"SELECT MidYun FROM \"村\" WHERE ID = 5"_s).toString(), u"歌"_s);
        QCOMPARE(s.value(u"SELECT group_concat(MidYun) FROM \"sy村\" WHERE ID = 5"_s).toString(), u"歌,歌"_s);
    }

    // The tab titles of the upper and lower right panes are never cut short.
    void tabTitlesAreWhole()
    {
        Site s;
        auto w = s.window();
        // At this size every tab must end inside its widget and be wider than its text's advance,
        // for both the first and last kinds.
        w->resize(1265, 722);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (CheckKind k : {CheckKind::Initial, CheckKind::SyllableRow}) {
            w->applyKind(k);
            QCoreApplication::processEvents();
            for (QTabWidget* tabs : {w->PageCompare, w->PageResult}) {
                QTabBar* bar = tabs->tabBar();
                for (int i = 0; i < bar->count(); ++i) {
                    const QRect r = bar->tabRect(i);
                    QVERIFY2(r.right() < tabs->width(), qPrintable(bar->tabText(i)));
                    QVERIFY2(r.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)),
                             qPrintable(bar->tabText(i)));
                }
            }
        }
    }

    // Esc closes the window as its close button does: the remark being typed
    // is stored, the playback stops and the entry is remembered.
    void escapeClosesAsCloseDoes()
    {
        Site s;
        writeTone(s.recording(6));
        auto w = s.window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->chooseElement(u"t"_s);
        w->setCurrentEntryRow(1);
        // Playback is running before Esc, so the check that it has stopped is meaningful.
        w->playLoaded();
        QVERIFY(w->WavePlot1->Playing());
        w->activateWindow();
        w->MemoRemark->setFocus();
        QTest::keyClicks(w->MemoRemark, "esc");
        QTest::keyClick(w->MemoRemark, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QVERIFY(!w->WavePlot1->Playing());
        // The remark typed just before Esc reaches BeiZhu, and entry 6 is stored as the last entry
        // both in the state and in the settings.
        QCOMPARE(s.value(u"SELECT BeiZhu FROM \"村\" WHERE ID = 6"_s).toString(), u"esc"_s);
        QCOMPARE(s.core->state().LastEntryId, 6);
        QCOMPARE(s.core->settings().readPositive(u"LastRecord"_s), 6);
    }

    void refreshFreesTheWindowAndOpensAFreshOne()
    {
        Site s;
        // The launcher reads the device name from user.ini; fake makes it use a fake device.
        QSettings ini(s.home() + u"user.ini"_s, QSettings::IniFormat);
        ini.setValue(u"UserData/AudioDevice"_s, u"fake"_s);
        ini.sync();
        app::TForm_DSWMain main{s.ctx};
        app::wireLauncher(main, s.ctx);
        s.core->state().BoolNewWordList = false;
        QList<QPointer<TFormCheckSYD>> shown;
        QTimer watch;
        // The first modal window seen gets a refresh click. The next, different one is recorded
        // and closed, which ends the launcher's loop.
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
        // The refreshed window has been deleted, so its QPointer is null; the new one still
        // exists.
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
        // A second trigger reuses the kept window, so the QPointer stays valid.
        main.trigger(app::TForm_DSWMain::Launcher::Verify);
        QVERIFY(kept);   // the same window was shown again

        // A new word list asks to segment first.
        s.core->state().BoolNewWordList = true;
        s.dialogs.answers = {false};
        const qsizetype asked = s.dialogs.shown.size();
        // With a new word list the launcher asks once more before showing anything.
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

// QTEST_MAIN builds a QApplication, which the widgets, the clipboard and modal windows need.
QTEST_MAIN(CheckSydWindowTest)
#include "tst_checksyd_window.moc"
