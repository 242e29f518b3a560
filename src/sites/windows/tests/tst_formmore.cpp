// The data-management window offscreen: the two move pairs (a table of
// cases), and each page driven through its buttons with scripted boxes.

#include "base/ui/testing/ScriptedDialogs.h"
#include "docx/DocxReader.h"
#include "phonology/C_CheckCutSYD.h"
#include "sites/SiteConversion.h"
#include "sites/WordListExport.h"
#include "sites/tests/SitesFixture.h"
#include "sites/windows/MovePair.h"
#include "sites/windows/TFormMore.h"
#include "store/SqlText.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace lirra;
using namespace lirra::sites;

namespace {

// Collects the list's texts in row order, so tests can compare whole lists at once.
QStringList items(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// A program folder with sites, and the window's services.
struct Window : testing::SitesFixture {
    // Scripted dialogs record every box shown and answer from the queued answers and files, so no
    // real window waits for input.
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    // Built after core, dialogs and shell, whose references it holds.
    app::AppContext ctx{*core, dialogs, shell};

    // A site with two entries, segmented unless asked otherwise.
    void site(const QString& name, bool segmented = true)
    {
        // Each entry's ID and RecNo are the same number, so 八 is entry 1 and 他 is entry 2.
        create(name);
        for (const auto& [id, phrase, ph] : {std::tuple{1, QStringLiteral("八"), QStringLiteral("pa55")},
                                             std::tuple{2, QStringLiteral("他"), QStringLiteral("tʰa33")}})
            QVERIFY(core->data().exec(
                QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, PH) VALUES (?, ?, ?, ?)").arg(store::quoteIdent(name)),
                {id, id, phrase, ph}));
        // An unsegmented site is what the run-stopping tests need.
        if (segmented) {
            phonology::CheckCutSYD cut(core->data(), name);
            QVERIFY(cut.prepare());
            QVERIFY(cut.segmentSite());
        }
    }
    // Documents are expected in the data folder, named after the site.
    QString description(const QString& name) const { return home() + QStringLiteral("data/") + name + QStringLiteral("的音系描写.docx"); }
};

// Moves the names to the export list in the order given.
void choose(TFormMore& w, const QStringList& names)
{
    // Each click appends to the export list, so the order of names here is the export order. A
    // name that is not listed makes first() fail.
    for (const QString& n : names) {
        const auto found = w.ListBoxYYD->findItems(n, Qt::MatchExactly);
        w.ListBoxYYD->setCurrentItem(found.first());
        w.SpeedBtnAddOne->click();
    }
}

} // namespace

class FormMoreTest : public QObject {
    Q_OBJECT

private slots:
    void movePairs_data()
    {
        QTest::addColumn<bool>("conversion");
        QTest::addColumn<QStringList>("names");
        // For example, "L1" makes row 1 of the left list current, and ">" clicks the button whose
        // text is ">".
        QTest::addColumn<QStringList>("steps");   // "L1"/"R0" select a row, "dL0" double-click, or a button
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        // Four characters, one per button in the order >, >>, <, <<. For example, "1100" means
        // only the two move-right buttons work, as when the right list is empty.
        QTest::addColumn<QString>("enabled");     // ">", ">>", "<", "<<" as 1/0
        QTest::addColumn<int>("leftRow");         // selected row of the left list afterwards
        QTest::addColumn<QStringList>("shown");   // "title:text" of the boxes

        const QStringList abc = {"a", "b", "c"};
        // The states after reset: all three names on the left, nothing selected, and no boxes.
        QTest::newRow("at first") << false << abc << QStringList() << abc << QStringList() << "1100" << -1 << QStringList();
        QTest::newRow("> without selection") << false << abc << QStringList{">"} << abc << QStringList() << "1100" << -1
                                             << QStringList{"警告:" + move_text::kNothingSelected};
        // L1 selects b and > moves it. The left list becomes a, c, and row 1, now c, is selected.
        QTest::newRow("> selects the next name in its place")
            << false << abc << QStringList{"L1", ">"} << QStringList{"a", "c"} << QStringList{"b"} << "1111" << 1
            << QStringList();
        QTest::newRow("> of the last name selects none")
            << false << abc << QStringList{"L2", ">"} << QStringList{"a", "b"} << QStringList{"c"} << "1111" << -1
            << QStringList();
        // c moves first, then a, so the right list reads c, a. After that, b is left alone at row
        // 0.
        QTest::newRow("> appends to the end") << false << abc << QStringList{"L2", ">", "L0", ">"} << QStringList{"b"}
                                              << QStringList{"c", "a"} << "1111" << 0 << QStringList();
        QTest::newRow(">>") << false << abc << QStringList{">>"} << QStringList() << abc << "0011" << -1 << QStringList();
        QTest::newRow("< without selection") << false << abc << QStringList{">>", "<"} << QStringList() << abc << "0011"
                                             << -1 << QStringList{"警告:" + move_text::kNothingSelected};
        QTest::newRow("< mirrors >") << false << abc << QStringList{">>", "R0", "<"} << QStringList{"a"}
                                     << QStringList{"b", "c"} << "1111" << -1 << QStringList();
        // L0 and > move a. Then << appends a to the end of b, c, and b at row 0 stays selected.
        QTest::newRow("<<") << false << abc << QStringList{"L0", ">", "<<"} << QStringList{"b", "c", "a"} << QStringList()
                            << "1100" << 0 << QStringList();
        QTest::newRow("double-click moves") << false << abc << QStringList{"dL1"} << QStringList{"a", "c"}
                                            << QStringList{"b"} << "1111" << 1 << QStringList();
        const QStringList old = {"3村", "甲", "¹乙", "丙"};
        // Under the conversion pair, >> moves only 甲 and 丙. 3村 and ¹乙 stay on the left, and no box
        // is shown.
        QTest::newRow("conversion >> leaves tone-mark names")
            << true << old << QStringList{">>"} << QStringList{"3村", "¹乙"} << QStringList{"甲", "丙"} << "0011" << -1
            << QStringList();
        QTest::newRow("conversion > refuses a tone-mark name")
            << true << old << QStringList{"L0", ">"} << old << QStringList() << "1100" << 0
            << QStringList{"提示:" + convert_text::kLeadingToneMark};
        // The same first name that conversion refuses moves freely under the export pair.
        QTest::newRow("export moves any name") << false << old << QStringList{"L0", ">"} << QStringList{"甲", "¹乙", "丙"}
                                               << QStringList{"3村"} << "1111" << 0 << QStringList();
    }
    void movePairs()
    {
        QFETCH(bool, conversion);
        QFETCH(QStringList, names);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QString, enabled);
        QFETCH(int, leftRow);
        QFETCH(QStringList, shown);
        Window f;
        TFormMore w(f.ctx);
        QListWidget* l = conversion ? w.ListBoxYYDOld : w.ListBoxYYD;
        QListWidget* r = conversion ? w.ListBoxOld_New : w.ListBoxExportYYD;
        // Both pairs are driven by the same steps. Only the lists and buttons differ.
        MovePair& pair = conversion ? w.conversionPair() : w.exportPair();
        QToolButton* const buttons[4] = {conversion ? w.SpdBtnAddOne : w.SpeedBtnAddOne,
                                         conversion ? w.SpdBtnAddAll : w.SpeedBtnAddAll,
                                         conversion ? w.SpdBtnRemoveOne : w.SpeedBtnRemoveOne,
                                         conversion ? w.SpdBtnRemoveAll : w.SpeedBtnRemoveAll};
        // Resetting fills the left list with the names and empties the right one.
        pair.reset(names);
        for (const QString& s : steps) {
            // Only a leading L or R followed by a digit counts as a row step. Anything else is
            // matched exactly against button texts, so "<" never clicks "<<".
            if (s.size() > 1 && (s.startsWith(QLatin1Char('L')) || s.startsWith(QLatin1Char('R'))) && s.at(1).isDigit())
                (s.startsWith(QLatin1Char('L')) ? l : r)->setCurrentRow(s.mid(1).toInt());
            else if (s.startsWith(QLatin1String("dL"))) {
                // A double-click's first press selects the name.
                l->setCurrentRow(s.mid(2).toInt());
                // The signal is emitted directly, and the handler moves the current item.
                emit l->itemDoubleClicked(l->currentItem());
            }
            else
                for (QToolButton* b : buttons)
                    if (b->text() == s)
                        b->click();
        }
        QCOMPARE(items(l), left);
        QCOMPARE(items(r), right);
        QString state;
        // Reads the buttons in the same >, >>, <, << order as the table's string.
        for (QToolButton* b : buttons)
            state += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(state, enabled);
        // A current row can exist without a selection, so -1 is compared unless the current item
        // is also selected.
        QCOMPARE(l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1, leftRow);
        QStringList boxes;
        for (const auto& [title, text] : f.dialogs.shown)
            boxes << title + QLatin1Char(':') + text;
        QCOMPARE(boxes, shown);
        // The pair's own record of chosen names must match what the right list shows.
        QCOMPARE(pair.chosen(), right);
    }

    void theWindowAsItOpens()
    {
        Window f;
        f.create(QStringLiteral("乙村"));
        f.create(QStringLiteral("甲村"));
        TFormMore w(f.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("数 据 管 理"));
        // The test expects the fixed size exactly.
        QCOMPARE(w.size(), QSize(664, 499));
        QCOMPARE(w.PageControl->count(), 3);
        QCOMPARE(w.PageControl->currentWidget(), w.TabSheet4);
        QCOMPARE(w.PageControl->tabText(1), QStringLiteral("数据库垃圾清理"));
        QCOMPARE(w.PageControl->tabText(2), QStringLiteral("新-旧版数据库转换"));
        QVERIFY(w.BtnDescription->isEnabled());
        QVERIFY(w.BtnSurveyTable->isEnabled());
        QCOMPARE(items(w.ListBoxYYD), *f.core->siteNames(store::SiteOrder::Name));
    }

    void exportsTheChosenSitesAndCloses()
    {
        Window f;
        f.create(QStringLiteral("乙村"));
        f.create(QStringLiteral("甲村"));
        TFormMore w(f.ctx);
        w.SpeedBtnAddAll->click();
        w.BtnExportExcel->click();
        // With no folder set, exporting only shows the no-folder text.
        QCOMPARE(f.dialogs.texts(), QStringList{export_text::kNoFolder});
        QTemporaryDir out;
        // The queued path is what the folder button's file dialog returns.
        f.dialogs.files << out.path();
        w.BtnEditExpPathButton->click();
        QCOMPARE(w.BtnEditExpPath->text(), out.path());
        w.BtnExportExcel->click();
        QCOMPARE(f.dialogs.shown.last(), qMakePair(QStringLiteral("提示"), export_text::kDone));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // One file is expected for each of the two sites.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("甲村"));
    }

    void describesTheChosenSitesInOrderAndCloses()
    {
        Window f;
        f.site(QStringLiteral("乙村"));
        f.site(QStringLiteral("甲村"));
        TFormMore w(f.ctx);
        w.BtnDescription->click();
        // With nothing chosen, only this one box appears.
        QCOMPARE(f.dialogs.shown, (QList<QPair<QString, QString>>{{QStringLiteral("提示"), QStringLiteral("右侧列表框没有要导出的语言点！")}}));
        choose(w, {QStringLiteral("甲村"), QStringLiteral("乙村")});
        // Answers yes to the question about opening the folder.
        f.dialogs.answers << true;
        w.BtnDescription->click();
        QCOMPARE(f.dialogs.shown.last(),
                 qMakePair(QStringLiteral("询问"), QStringLiteral("  生成 描写文章完毕！是否打开存放的文件夹？ ")));
        // Only the last document written is shown, even though both were made.
        QCOMPARE(f.shell.shownFiles, QStringList{f.description(QStringLiteral("乙村"))});   // the last one
        QCOMPARE(w.result(), int(QDialog::Accepted));
        for (const QString& site : {QStringLiteral("甲村"), QStringLiteral("乙村")}) {
            auto doc = docx::readDocument(f.description(site));
            QVERIFY(doc);
            // Each document opens with the site's name as its title.
            QCOMPARE(doc->paragraphs.first().text, site + QStringLiteral("的音系描写"));
        }
    }

    void fillsTheSurveyTablesOfTheChosenSitesAndCloses()
    {
        Window f;
        f.site(QStringLiteral("乙村"));
        f.site(QStringLiteral("甲村"));
        f.site(QStringLiteral("丙村"), false);
        TFormMore w(f.ctx);
        choose(w, {QStringLiteral("甲村"), QStringLiteral("乙村")});
        f.dialogs.answers << true;
        w.BtnSurveyTable->click();
        // Only the closing question appears, so segmented sites that are not current raise no
        // question.
        QCOMPARE(f.dialogs.shown, (QList<QPair<QString, QString>>{
                                      {QStringLiteral("询问"), QStringLiteral("  生成 调查字表完毕！是否打开存放的文件夹？ ")}}));
        auto file = [&](const QString& site) { return f.home() + QStringLiteral("data/") + site + QStringLiteral("的 调查对照字表.docx"); };
        QCOMPARE(f.shell.shownFiles, QStringList{file(QStringLiteral("乙村"))});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        for (const QString& site : {QStringLiteral("甲村"), QStringLiteral("乙村")}) {
            auto doc = docx::readDocument(file(site));
            QVERIFY(doc);
            QCOMPARE(doc->tables.at(0).rows.at(0).at(1), site);
            // The cell joins entry 1's ID, phrase and PH: 1, 八 and pa55 give 1八pa55.
            QCOMPARE(doc->tables.at(42).rows.at(3).at(4), QStringLiteral("1八pa55"));   // 幫 二開黠入
        }

        // An unsegmented site that is not the current one stops the run with a word.
        QVERIFY(f.core->switchSite(QStringLiteral("甲村")));
        // A fresh window, because the first one has already closed.
        TFormMore again(f.ctx);
        choose(again, {QStringLiteral("丙村")});
        again.BtnSurveyTable->click();
        QCOMPARE(f.dialogs.shown.last(),
                 qMakePair(QStringLiteral("提示"), QStringLiteral("丙村还没切分声、韵、调，请先把它设为当前语言点并切分。")));
        // The run stops before any document for 丙村 is written.
        QVERIFY(!QFile::exists(file(QStringLiteral("丙村"))));
    }

    void anUnsegmentedSiteStopsTheRun_data()
    {
        QTest::addColumn<bool>("current");   // the unsegmented site is the current one
        QTest::addColumn<bool>("answer");    // to the segmentation question
        QTest::newRow("current, segment now") << true << true;
        QTest::newRow("current, cancel") << true << false;
        // When the site is not current, no question is asked, so the answer column is unused
        // there.
        QTest::newRow("another site") << false << false;
    }

    void anUnsegmentedSiteStopsTheRun()
    {
        QFETCH(bool, current);
        QFETCH(bool, answer);
        Window f;
        f.site(QStringLiteral("甲村"));
        f.site(QStringLiteral("乙村"), false);
        f.site(QStringLiteral("丙村"));
        QVERIFY(f.core->switchSite(current ? QStringLiteral("乙村") : QStringLiteral("丙村")));
        TFormMore w(f.ctx);
        int segmented = 0;
        // Replaces the segmentation hook, so the test counts calls instead of segmenting.
        w.segmentCurrentSite = [&] { ++segmented; };
        // 乙村 sits in the middle, so one site comes before the stop and one after it.
        choose(w, {QStringLiteral("甲村"), QStringLiteral("乙村"), QStringLiteral("丙村")});
        f.dialogs.answers << answer;
        w.BtnDescription->click();
        const QPair<QString, QString> told = current
            ? qMakePair(QStringLiteral("询问"), QStringLiteral("该点还没切分声、韵、调，请先点击“检查、切分声韵调”, "
                                                             "能生成音系描写文章。是否现在进行切分？"))
            : qMakePair(QStringLiteral("提示"), QStringLiteral("乙村还没切分声、韵、调，请先把它设为当前语言点并切分。"));
        QCOMPARE(f.dialogs.shown, (QList<QPair<QString, QString>>{told}));
        // Segmentation runs only when the site is current and the answer is yes. Either way the
        // run still stops.
        QCOMPARE(segmented, current && answer ? 1 : 0);
        // The run stopped there: the site before it has its document, the one after none.
        QVERIFY(QFile::exists(f.description(QStringLiteral("甲村"))));
        QVERIFY(!QFile::exists(f.description(QStringLiteral("丙村"))));
        QVERIFY(f.shell.shownFiles.isEmpty());
        // The run stopped, so the dialog is not accepted and the window stays open.
        QVERIFY(w.result() != int(QDialog::Accepted));
    }

    void convertsTheSitesOfAnotherDatabase()
    {
        // A second program folder whose database acts as the old file to convert from.
        testing::SitesFixture colleague;
        colleague.create(QStringLiteral("丙村"));
        colleague.create(QStringLiteral("丁村"));
        const QString oldFile = colleague.home() + store::kDatabaseFileName;

        Window f;
        f.create(QStringLiteral("甲村"));
        TFormMore w(f.ctx);
        // With nothing chosen, the click gives a warning.
        w.BtnConvert->click();
        QCOMPARE(f.dialogs.shown.last(), qMakePair(QStringLiteral("警告"), convert_text::kNothingToConvert));

        f.dialogs.answers << false;   // "Cancel": nothing is listed
        // Opening a SQLite file first asks whether to go on.
        w.openOldDatabase(oldFile);
        QCOMPARE(f.dialogs.shown.last(), qMakePair(QStringLiteral("询问"), convert_text::kAskSqlite));
        QCOMPARE(w.ListBoxYYDOld->count(), 0);

        // The file button takes its path from the queued files, and this time no answer is queued.
        f.dialogs.files << oldFile;
        w.BtnEditOldButton->click();
        QCOMPARE(w.BtnEditOld->text(), oldFile);
        // This database yields full names, not the registry's short names.
        QVERIFY(!w.OldRegistryShortNames);
        QCOMPARE(items(w.ListBoxYYDOld), (QStringList{QStringLiteral("丙村"), QStringLiteral("丁村")}));
        w.SpdBtnAddAll->click();
        w.BtnConvert->click();
        QCOMPARE(f.dialogs.shown.last(), qMakePair(QStringLiteral("提示"), convert_text::kConverted));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The test expects the last converted site, 丁村, to be current afterwards.
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("丁村"));
        QVERIFY(f.core->data().tablePresent(QStringLiteral("丙村")));
    }

    void anUnreadableFileIsToldAndNothingListed()
    {
        Window f;
        QTemporaryDir dir;
        QFile junk(dir.filePath(QStringLiteral("old.abs")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Bytes of no database format, so opening must fail.
        junk.write(QByteArray(2048, 'x'));
        junk.close();
        TFormMore w(f.ctx);
        w.openOldDatabase(junk.fileName());
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY(f.dialogs.texts().first().startsWith(QStringLiteral("无法读取该数据库文件：old.abs")));
        QCOMPARE(w.ListBoxYYDOld->count(), 0);
        // A failed open leaves the path box empty as well as the list.
        QVERIFY(w.BtnEditOld->text().isEmpty());
    }

    void anAccessFileIsAskedAboutWithTheSecondSentenceOnly()
    {
        Window f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fruit.mdb"));
        QProcess gunzip;
        gunzip.setStandardOutputFile(path);
        // The fixture is decompressed with an external gzip, so gzip must be on the PATH. The wait
        // allows up to a minute.
        gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(LIRRA_SITES_FIXTURES "/fruit.mdb.gz")});
        QVERIFY(gunzip.waitForFinished(60000) && gunzip.exitCode() == 0);
        TFormMore w(f.ctx);
        w.openOldDatabase(path);
        // Exactly two boxes appear: the question, then the warning.
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown.at(0), qMakePair(QStringLiteral("询问"), convert_text::kAskAccess));
        // A real Access file, but not a survey database.
        QCOMPARE(f.dialogs.shown.at(1), qMakePair(QStringLiteral("警告"), convert_text::kNoRegistry));
        QCOMPARE(w.ListBoxYYDOld->count(), 0);
    }

    void cleanUpTellsTheSizes()
    {
        Window f;
        f.create(QStringLiteral("甲村"));
        TFormMore w(f.ctx);
        w.BtnCleanUp->click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().first, QStringLiteral("提示"));
        QVERIFY(f.dialogs.texts().first().startsWith(QStringLiteral("数据库清理完毕：")));
        // Cleaning up leaves the current site unchanged.
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("甲村"));
    }
};

// Supplies main, running each private slot, with data-driven slots once per row.
QTEST_MAIN(FormMoreTest)
#include "tst_formmore.moc"
