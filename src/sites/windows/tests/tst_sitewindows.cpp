// The site windows offscreen: their main paths and refusals, with scripted
// message boxes and the real reference data.

#include "base/core/Startup.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "sites/windows/TFormAddWord.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"
#include "store/ShippedDatabase.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace lirra::sites;

namespace {

// Each test builds its own Fixture, so every test gets a new database in its own temporary home,
// with message boxes scripted and recorded instead of shown.
struct Fixture {
    // Declared first so it is destroyed last: the folder outlives the core and context that use
    // it, and QTemporaryDir deletes it when the fixture ends.
    QTemporaryDir dir;
    std::unique_ptr<app::AppCore> core;
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    // Refers to the core, dialogs and shell members, so it is declared after them and destroyed
    // before them.
    std::unique_ptr<app::AppContext> ctx;

    // Runs the command-line init on the temporary home and waits up to 60 s, then starts the core
    // there; any failure aborts the whole run with qFatal instead of failing one check.
    Fixture()
    {
        // The database as the build ships it, with the real area table.
        QProcess init;
        init.start(QStringLiteral(LIRRA_CLI_PATH), {QStringLiteral("--home"), dir.path(), QStringLiteral("init")});
        if (!init.waitForFinished(60000) || init.exitCode() != 0)
            qFatal("init failed");
        core = std::make_unique<app::AppCore>(dir.path() + QLatin1Char('/'));
        if (app::runStartup(*core).exitProgram)
            qFatal("startup");
        ctx = std::make_unique<app::AppContext>(app::AppContext{*core, dialogs, shell});
    }
    // Fills every field of the new-site page with fixed speaker data in Guangzhou, so the site
    // name is the only input a test varies.
    void fill(TFormNewYYD& w, const QString& name)
    {
        w.EditYYDName->setText(name);
        w.ComBoxProvince->setCurrentText(QStringLiteral("广东省"));
        w.ComboxCity->setCurrentText(QStringLiteral("广州市"));
        w.ComBoxCountry->setCurrentIndex(0);
        w.EditFYRName->setText(QStringLiteral("张三"));
        w.EditJob->setText(QStringLiteral("农民"));
        w.EditEducation->setText(QStringLiteral("初中"));
        w.EditUseLanguage->setText(QStringLiteral("粤语"));
        w.EditTel->setText(QStringLiteral("020123"));
    }
    // Creates a site through the real window and returns the name the core made current, which can
    // differ from the one asked for (see newSiteThenBuiltinCharacterList); the last site created
    // is the current one.
    QString create(const QString& name)
    {
        TFormNewYYD w(*ctx, TFormNewYYD::Mode::NewSite);
        fill(w, name);
        w.BtnOKClick();
        return core->state().CurrentSiteName;
    }
    // Returns -1 when the query fails, so a comparison fails visibly instead of seeing a zero
    // count.
    int count(const QString& sql)
    {
        auto r = core->data().scalar(sql);
        return r ? r->toInt() : -1;
    }
};

} // namespace

class SiteWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void newSiteThenBuiltinCharacterList()
    {
        Fixture f;
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::NewSite);
        QCOMPARE(w.windowTitle(), QStringLiteral("Lirra_Quennet     新建语言点"));
        QCOMPARE(w.Pages->currentWidget(), w.TabSheet2);
        QVERIFY(w.ComBoxProvince->findText(QStringLiteral("重庆市")) >= 0);
        // The name has a leading space and a hyphen; both become underscores, giving the "_广州_西关"
        // checked below.
        f.fill(w, QStringLiteral(" 广州-西关"));
        // The province and city set by fill must resolve to a county area code from the shipped
        // area table.
        QVERIFY(!w.countyAreaCode().isEmpty());
        w.BtnOKClick();
        // A successful creation shows no message box; if one appears, its recorded texts are
        // printed.
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.texts().join('\n')));
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("_广州_西关"));
        QCOMPARE(w.EditYYDName->text(), QStringLiteral("_广州_西关"));
        // After creation the window moves from the details page to the import page, with the
        // built-in character list chosen and previewed.
        QCOMPARE(w.Pages->currentWidget(), w.TabSheet1);
        QCOMPARE(w.importSource(), QStringLiteral("FangYanDCZB"));
        QVERIFY(w.GridPreview->model()->rowCount() > 3000);
        QVERIFY(w.BitBtnImport->isEnabled());

        w.BitBtnImportClick();   // a new site has nothing to overwrite: no warning
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral(" 词表导入成功！ ")});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Every previewed row reaches the site table, and every row has MidIni set.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"_广州_西关\"")), w.GridPreview->model()->rowCount());
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"_广州_西关\" WHERE MidIni IS NOT NULL")),
                 w.GridPreview->model()->rowCount());
        // The common characters' rows leave the rhyme group empty; the import fills it from the rhyme.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"_广州_西关\" WHERE coalesce(MidShe, '') = ''")), 0);
    }

    // The row numbers of the preview are not clipped, down to the last row.
    void previewRowNumbersFit()
    {
        Fixture f;
        f.create(QStringLiteral("甲"));
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::Import);
        w.show();
        // The window must really be shown and exposed before the vertical header has a laid-out
        // width to measure.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // For each built-in survey, the header must fit the last row number plus one more digit:
        // with 3000 rows, the width of "3000" plus the width of "0".
        for (auto survey : {TFormNewYYD::Survey::Characters, TFormNewYYD::Survey::Vocabulary}) {
            w.chooseSurvey(survey);
            // Lets the header resize to the newly chosen list before it is measured.
            QApplication::processEvents();
            const QHeaderView* rows = w.GridPreview->verticalHeader();
            const QFontMetrics fm(rows->font());
            const QString last = QString::number(w.GridPreview->model()->rowCount());
            QVERIFY2(rows->width() >= fm.horizontalAdvance(last) + fm.horizontalAdvance(QLatin1Char('0')),
                     qPrintable(QStringLiteral("%1 px for %2").arg(rows->width()).arg(last)));
        }
    }

    // Each row gives a site name and the one message BtnOKClick must show for it; "甲" counts as
    // existing because the test creates it first.
    void newSiteRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank") << "" << "语言点名称不能为空！";
        QTest::newRow("leading digit") << "3村" << "语言点名称不能以 数字 开头，请修改命名！";
        QTest::newRow("exists") << "甲" << "该语言点名称已存在，请命名其他名称！";
    }
    // For each refusal, the message is the only dialog and carries the expected title, the window
    // stays on the details page and the register still holds one site.
    void newSiteRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Fixture f;
        f.create(QStringLiteral("甲"));
        // Drops the messages left by the first creation, so only the refusal is compared.
        f.dialogs.shown.clear();
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::NewSite);
        f.fill(w, name);
        w.BtnOKClick();
        QCOMPARE(f.dialogs.texts(), QStringList{message});
        QCOMPARE(f.dialogs.shown.first().first, QStringLiteral("提示"));
        QCOMPARE(w.Pages->currentWidget(), w.TabSheet2);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian")), 1);
    }

    void cancellingTheImportQuestionKeepsTheList()
    {
        Fixture f;
        f.create(QStringLiteral("甲"));
        // A row in the site table turns the import into a replacement, which asks first.
        QVERIFY(f.core->data().exec(QStringLiteral("INSERT INTO \"甲\" (ID, Phrase, Notes) VALUES (1, '天', '天')")));
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::Import);
        QCOMPARE(w.windowTitle(), QStringLiteral("Lirra_Quennet     导入词表"));
        QCOMPARE(w.Pages->currentWidget(), w.TabSheet1);
        w.chooseSurvey(TFormNewYYD::Survey::Vocabulary);
        QCOMPARE(w.importSource(), QStringLiteral("CiHuiBiao"));
        // The scripted answer false declines the replace question, so the site table keeps its one
        // row.
        f.dialogs.answers = {false};
        w.BitBtnImportClick();
        QCOMPARE(f.dialogs.texts().last(), import_text::replaceQuestion(QStringLiteral("甲")));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM \"甲\"")), 1);
        // Choosing Excel with no file leaves an empty preview and the import button disabled.
        w.chooseSurvey(TFormNewYYD::Survey::Excel);
        QVERIFY(!w.BitBtnImport->isEnabled());
        QCOMPARE(w.GridPreview->model()->rowCount(), 0);
    }

    void speakerDataModeEditsTheCurrentSite()
    {
        Fixture f;
        f.create(QStringLiteral("甲"));
        // Stores a birthday that is not a date; the speaker-data window must keep it instead of
        // writing its preset date.
        QVERIFY(f.core->data().exec(QStringLiteral("UPDATE yuyandian SET Birthday = 'unknown'")));
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::SpeakerData);
        // In speaker-data mode the name field is locked and the other fields are loaded from the
        // current site's register row.
        QVERIFY(!w.EditYYDName->isEnabled());
        QCOMPARE(w.BtnOK->text(), QStringLiteral("确定"));
        QCOMPARE(w.EditFYRName->text(), QStringLiteral("张三"));
        QCOMPARE(w.ComboxCity->currentText(), QStringLiteral("广州市"));
        w.EditFYRName->setText(QStringLiteral("王五"));
        w.BtnOKClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        auto d = readSpeakerData(f.core->data(), QStringLiteral("甲"));
        QCOMPARE(d->speaker, QStringLiteral("王五"));
        QCOMPARE(d->birthday, QStringLiteral("unknown"));   // not overwritten by the preset date
        QVERIFY(!d->areaCode.isEmpty());
    }

    // The sex is stored as Chinese text; editing the speaker data must show and keep it.
    void speakerDataKeepsTheSex_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::newRow("male") << QStringLiteral("男");
        QTest::newRow("female") << QStringLiteral("女");
    }
    void speakerDataKeepsTheSex()
    {
        QFETCH(QString, sex);
        // The inner block destroys the creating window before the speaker-data window opens.
        Fixture f;
        {
            TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::NewSite);
            f.fill(w, QStringLiteral("甲"));
            w.ComBoxSex->setCurrentText(sex);
            w.BtnOKClick();
        }
        // Reads the sex column of the register; the test has only the one site, so the scalar is
        // that site's value.
        auto stored = [&] { return f.core->data().scalar(QStringLiteral("SELECT sex FROM yuyandian"))->toString(); };
        QCOMPARE(stored(), sex);
        TFormNewYYD w(*f.ctx, TFormNewYYD::Mode::SpeakerData);
        QCOMPARE(w.ComBoxSex->currentText(), sex);
        w.BtnOKClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stored(), sex);
    }

    void openSiteSwitchesAndRemembersThePosition()
    {
        Fixture f;
        // 乙 is created before 甲, so 甲 is the current site when the open window appears.
        f.create(QStringLiteral("乙"));
        f.create(QStringLiteral("甲"));
        {
            TFormOpenYYD w(*f.ctx);
            // With no site selected, OK only shows a prompt; the later OK with 乙 selected accepts
            // and switches to 乙.
            w.BtnOKClick();   // nothing chosen
            QCOMPARE(f.dialogs.texts().last(), QStringLiteral("请选择一个要打开的语言点"));
            const auto items = w.ListSites->findItems(QStringLiteral("乙"), Qt::MatchExactly);
            w.ListSites->setCurrentItem(items.first());
            w.BtnOKClick();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("乙"));
        // A new QSettings reads the user.ini the window wrote in the temporary home; choosing 乙
        // stored "1".
        QSettings ini(f.dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("UserData/LastYYD")).toString(), QStringLiteral("1"));
        {
            TFormOpenYYD w(*f.ctx);
            // Switches to 甲 through the core while the window is open; closing with reject then
            // stores 甲's position, "2".
            QVERIFY(f.core->switchSite(QStringLiteral("甲")));
            w.reject();   // "取消" still stores the position
        }
        QSettings again(f.dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
        QCOMPARE(again.value(QStringLiteral("UserData/LastYYD")).toString(), QStringLiteral("2"));
    }

    void deleteWindow()
    {
        Fixture f;
        f.create(QStringLiteral("乙"));
        f.create(QStringLiteral("甲"));
        TFormDeletYYD w(*f.ctx, TFormDeletYYD::Mode::Delete);
        // Delete mode hides the new-name field, and OK stays disabled until a site is selected.
        QVERIFY(!w.EditYYDNewName->isVisibleTo(&w));
        QVERIFY(!w.BtnDelOK->isEnabled());
        w.ListBoxYYD->setCurrentItem(w.ListBoxYYD->findItems(QStringLiteral("甲"), Qt::MatchExactly).first());
        QVERIFY(w.BtnDelOK->isEnabled());
        w.BtnDelOKClick();
        // 甲 was created last and is current, so deleting it is refused.
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral(" 不能删除当前正在处理的语言点！ "));
        w.ListBoxYYD->setCurrentItem(w.ListBoxYYD->findItems(QStringLiteral("乙"), Qt::MatchExactly).first());
        // The scripted false declines the warning, so both sites remain.
        f.dialogs.answers = {false};
        w.BtnDelOKClick();
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian")), 2);
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral("警告：确定要删除语言点“乙”？删除后数据将无法恢复！！！"));

        TFormDeletYYD again(*f.ctx, TFormDeletYYD::Mode::Delete);
        again.ListBoxYYD->setCurrentItem(again.ListBoxYYD->findItems(QStringLiteral("乙"), Qt::MatchExactly).first());
        f.dialogs.answers = {true};
        again.BtnDelOKClick();
        // On success the message names the site's recording folder under data/, in native
        // separators, as kept; the register drops to one site.
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral(" 已删除该语言点：“ 乙 ”！\n该语言点的录音文件夹仍保留在：\n")
                                               + QDir::toNativeSeparators(f.dir.path() + QStringLiteral("/data/乙")));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM yuyandian")), 1);
    }

    void renameWindow()
    {
        Fixture f;
        f.create(QStringLiteral("甲"));
        TFormDeletYYD w(*f.ctx, TFormDeletYYD::Mode::Rename);
        QCOMPARE(w.windowTitle(), QStringLiteral("Lirra_Quennet     重命名语言点"));
        // Selects the only site and presses OK with the new name still empty, which is refused.
        w.ListBoxYYD->setCurrentRow(0);
        w.BtnDelOKClick();
        QCOMPARE(f.dialogs.texts().last(),
                 QStringLiteral("要修改的语言点名称不能为空！如不重命名该语言点请点击“取消”退出。"));
        // The hyphen becomes an underscore, as in new names, and the renamed site stays current.
        w.EditYYDNewName->setText(QStringLiteral("甲-新"));
        w.BtnDelOKClick();
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral(" 已重命名语言点“ 甲 ” 为 “ 甲_新 ” ！ "));
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("甲_新"));
    }

    void addWordWindowInsertsAfterTheCurrentEntry()
    {
        Fixture f;
        f.create(QStringLiteral("甲"));
        // Two entries in RecNo order 1 and 2; the window is opened on entry 1 and shows its
        // phrase.
        QVERIFY(f.core->data().exec(QStringLiteral("INSERT INTO \"甲\" (ID, Phrase, Notes, RecNo) VALUES (1, '天', '天空', 1), (2, '地', '土地', 2)")));
        TFormAddWord w(*f.ctx, 1);
        QCOMPARE(w.EditNewZX->text(), QStringLiteral("天"));
        w.EditNewZX->setText(QStringLiteral("云"));
        w.BtnOKClick();
        QVERIFY(w.added());
        // The new entry gets the next ID, 3, and goes right after entry 1, so entry 2's RecNo
        // moves from 2 to 3.
        QCOMPARE(w.added()->id, qint64(3));
        QCOMPARE(f.count(QStringLiteral("SELECT RecNo FROM \"甲\" WHERE ID = 2")), 3);
    }
};

// Creates the application and runs each private slot as a test; each _data slot feeds rows to the
// test of the same name.
QTEST_MAIN(SiteWindowsTest)
#include "tst_sitewindows.moc"
