/*
 * Builds the main window as a stack of six introduction pages followed by the launcher page; each
 * page's Next button moves the stack forward by one, so the order in which pages are added is the
 * order the user sees. The launcher holds four grids of buttons, and four exclusive selector
 * buttons on the left choose between them. Each button is registered in buttons_ under its
 * Launcher value, together with its needsSite and alwaysDisabled flags; actions arrive later
 * through setAction, which re-evaluates whether the button is enabled. Every press goes through
 * trigger. The window shares AppCore's state: a switch listener keeps the site label current, and
 * a check box writes a flag into the state.
 */
#include "app/windows/TForm_DSWMain.h"

#include "base/core/Startup.h"
#include "base/ui/Fonts.h"
#include "base/ui/Maker.h"
#include "app/windows/TFormAboutDSW.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace lirra::app {

namespace {

// Tooltip shown on a button that is disabled only because no action has been wired to it.
const QString kNotYet = QStringLiteral("该功能尚未开放");
const QString kNoSiteQuestion = QStringLiteral("您当前还没有语言点，暂不能进行此操作。是否要新建一个？");
const QString kSegmentFirst = QStringLiteral(
    "请先点击“检查、切分声韵调”, 再来查看声母表、韵母表、声韵配合表。是否现在进行切分？");
const QString kHelpText = QStringLiteral(
    "帮助视频暂未提供。\n\n"
    "使用顺序：语言点管理 → 新建语言点并导入词表 → 调查录音（逐条录音、记音）→ 切分声韵调 → 记音校验。\n"
    "命令行工具 lirra-cli 可在无图形界面时完成建点、导入、切分等工作（lirra-cli --help）。");

// One wrapped, top-left-aligned body text at size 12, used for every introduction page.
QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(chineseFont(12));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

TForm_DSWMain::TForm_DSWMain(AppContext& context, QWidget* parent)
    : QMainWindow(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TForm_DSWMain"));
    setWindowTitle(QStringLiteral("Lirra——Quennet ") + kMakerName + QStringLiteral(" 语言田野调查系统"));
    setFont(chineseFont(10));

    // Page indices follow the order of the loop below: TabSheet1 is 0, Tab6 is 5 and TabEnd is 6.
    PageControl = new QStackedWidget(this);
    TabSheet1 = makeIntroPage(QStringLiteral("导出音系描写与调查字表"),
        QStringLiteral("完成录音和记音、切分声韵调并校验之后，可以在“语言点管理”的“数据管理”中导出标准的音系描写"
                       "（含同音字表）和填好的方言调查字表，也可以把整个词表导出为 Excel 表格。"), false);
    Tab1 = makeIntroPage(QStringLiteral("词表的右键菜单与列标题"),
        QStringLiteral("在录音窗口的词表上单击右键，可以查找、插入、删除词条，填写中古音、备份词表。"
                       "单击列标题可按该列排序，标题上的筛选按钮可只显示符合条件的词条。"), false);
    Tab2 = makeIntroPage(QStringLiteral("从旧版本升级"),
        QStringLiteral("第一版的数据需要在“数据管理”中转换后才能使用；之后各版本的数据库可以直接使用，"
                       "只需换用新的程序。"), false);
    Tab3 = makeIntroPage(QStringLiteral("多点查询与比较"),
        QStringLiteral("在“多语言点查询、比较”中，可以从地图上选择语言点，跨点查找词条，播放并比较各点的录音、"
                       "基频和语图。"), false);
    Tab4 = makeIntroPage(QStringLiteral("一个语言点只有一张调查表"),
        QStringLiteral("每个语言点只有一张调查词表。重新导入词表会替换该点的全部词条和记音，但已有的录音文件会保留。"
                       "请在导入之前备份词表。"), false);
    // Only this page passes last as true, so only Tab6 gets the "read" box and the "现在开始！" button,
    // whose index step leads to TabEnd.
    Tab6 = makeIntroPage(QStringLiteral("显示少数民族文字"),
        QStringLiteral("词表的“民族文字”一列用于记录少数民族语言的本族文字。请安装相应的字体和输入法，"
                       "并在“录音前准备”中为民族文字选择输入法。"), true);
    TabEnd = makeLauncher();
    for (QWidget* w : {TabSheet1, Tab1, Tab2, Tab3, Tab4, Tab6, TabEnd})
        PageControl->addWidget(w);
    // The launcher is the default page; FormShow switches to TabSheet1 when the introduction is
    // still due.
    PageControl->setCurrentWidget(TabEnd);
    setCentralWidget(PageControl);

    auto* siteCaption = new QLabel(QStringLiteral("当前语言点："), this);
    LabelCurrentSite = new QLabel(this);
    LabelCurrentSite->setObjectName(QStringLiteral("LabelCurrentSite"));
    LabelCurrentSite->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    statusBar()->addWidget(siteCaption);
    statusBar()->addWidget(LabelCurrentSite, 1);
    statusBar()->addPermanentWidget(new QLabel(kMakerStatusLine, this));

    // The status bar's preferred height is added to 589, so the central page area keeps 589 pixels
    // of height.
    setGeometry(200, 100, 1008, 589 + statusBar()->sizeHint().height());
    // Runs once now to show the current site; the listener then keeps the label in step after each
    // switch. The first argument is nullptr because this window adds no check before a switch, and
    // the returned id is kept for removal.
    refreshStatus();
    switchListener_ = ctx_.core.addSwitchListener(nullptr, [this] { refreshStatus(); });
}

TForm_DSWMain::~TForm_DSWMain()
{
    // Unregistered here so that the core no longer calls refreshStatus on a destroyed window.
    ctx_.core.removeSwitchListener(switchListener_);
}

QWidget* TForm_DSWMain::makeIntroPage(const QString& title, const QString& body, bool last)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(60, 40, 60, 30);
    auto* heading = new QLabel(title, page);
    heading->setFont(chineseFont(20, true));
    layout->addWidget(heading);
    layout->addSpacing(16);
    layout->addWidget(paragraph(body, page), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (last) {
        ChBoxTipRead = new QCheckBox(QStringLiteral("我看过了，下次不再提示"), page);
        ChBoxTipRead->setObjectName(QStringLiteral("ChBoxTipRead"));
        connect(ChBoxTipRead, &QCheckBox::toggled, this, [this](bool on) {
            if (!on)
                return;   // unticking stores nothing
            // A successful store makes FormShow open on the launcher at the next start. On failure
            // the error is shown, but the box stays ticked.
            if (auto r = markIntroductionRead(ctx_.core); !r)
                ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        });
        row->addWidget(ChBoxTipRead);
        row->addSpacing(20);
    }
    auto* next = new QPushButton(last ? QStringLiteral("现在开始！") : QStringLiteral("下一步"), page);
    next->setObjectName(QStringLiteral("BtnNext"));
    next->setMinimumSize(120, 36);
    connect(next, &QPushButton::clicked, this, [this] {
        // A plain +1 step: from Tab6 (index 5) it reaches TabEnd (index 6). The launcher has no
        // Next button, so the stack never steps past its end.
        PageControl->setCurrentIndex(PageControl->currentIndex() + 1);
    });
    row->addWidget(next);
    layout->addLayout(row);
    return page;
}

QWidget* TForm_DSWMain::makeLauncher()
{
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    LauncherPages = new QStackedWidget(page);

    // Each call appends a page, so 语言点 is index 0, 录音 is 1, 声韵调校验 is 2 and 帮助 is 3, matching the
    // selector indices further down.
    auto pageWith = [&](const QString& name) {
        auto* p = new QWidget(LauncherPages);
        p->setObjectName(name);
        auto* grid = new QGridLayout(p);
        grid->setSpacing(16);
        grid->setContentsMargins(30, 30, 30, 30);
        LauncherPages->addWidget(p);
        return grid;
    };
    // Fills two columns row by row from the number of items already in the grid. For example, the
    // third button sees n = 2 and lands in row 1, column 0. This works only while buttons are the
    // only items added through place.
    auto place = [](QGridLayout* grid, QPushButton* b) {
        const int n = grid->count();
        grid->addWidget(b, n / 2, n % 2);
    };

    QGridLayout* sites = pageWith(QStringLiteral("语言点"));
    // NewSite, DataManagement and MapSearch pass needsSite as false, so they run even when no site
    // exists; every other wired button goes through siteExistsOrOfferNew first.
    place(sites, addLauncherButton(Launcher::NewSite, QStringLiteral("新建语言点"), false));
    place(sites, addLauncherButton(Launcher::ImportList, QStringLiteral("导入词表"), true));
    place(sites, addLauncherButton(Launcher::EditSpeaker, QStringLiteral("修改发音人信息"), true));
    place(sites, addLauncherButton(Launcher::SwitchSite, QStringLiteral("切换语言点"), true));
    place(sites, addLauncherButton(Launcher::RenameSite, QStringLiteral("重命名语言点"), true));
    place(sites, addLauncherButton(Launcher::DeleteSite, QStringLiteral("删除语言点"), true));
    place(sites, addLauncherButton(Launcher::DataManagement, QStringLiteral("数 据 管 理"), false));
    place(sites, addLauncherButton(Launcher::MapSearch, QStringLiteral("多语言点查询、比较"), false));

    QGridLayout* rec = pageWith(QStringLiteral("录音"));
    place(rec, addLauncherButton(Launcher::PreRecording, QStringLiteral("录音前准备"), false));
    place(rec, addLauncherButton(Launcher::StartRecording, QStringLiteral("开始录音"), true));
    place(rec, addLauncherButton(Launcher::PostRecording, QStringLiteral("录音后检查"), true));
    // ToneSandhi and PhonologyCheck are alwaysDisabled, so they stay off even after an action is
    // set.
    place(rec, addLauncherButton(Launcher::ToneSandhi, QStringLiteral("连读变调"), false, true));

    QGridLayout* check = pageWith(QStringLiteral("声韵调校验"));
    place(check, addLauncherButton(Launcher::Segment, QStringLiteral("切分 声韵调"), true));
    place(check, addLauncherButton(Launcher::Verify, QStringLiteral("记音 校验"), true));
    place(check, addLauncherButton(Launcher::PhonologyCheck, QStringLiteral("音韵 校验"), false, true));
    ChBoxOnlyYXZ = new QCheckBox(QStringLiteral("只切分、校验音系字"), page);
    ChBoxOnlyYXZ->setObjectName(QStringLiteral("ChBoxOnlyYXZ"));
    // The box writes straight into the shared state and stores nothing else; it starts unticked.
    connect(ChBoxOnlyYXZ, &QCheckBox::toggled, this, [this](bool on) { ctx_.core.state().OnlyRepresentative = on; });
    // Placed after the three buttons are in, so rowCount() is 2 and the box spans both columns of
    // row 2 below them.
    check->addWidget(ChBoxOnlyYXZ, check->rowCount(), 0, 1, 2);

    QGridLayout* help = pageWith(QStringLiteral("帮助"));
    place(help, addLauncherButton(Launcher::About, QStringLiteral("关于Lirra"), false));
    place(help, addLauncherButton(Launcher::Help, QStringLiteral("帮助"), false));
    // About and Help are the only actions set here; every other button stays disabled until the
    // program's wiring calls setAction.
    setAction(Launcher::About, [this] { showAbout(); });
    setAction(Launcher::Help, [this] { showHelp(); });

    for (QGridLayout* g : {sites, rec, check, help})
        g->setRowStretch(g->rowCount(), 1);

    const std::pair<QString, int> selectors[] = {
        {QStringLiteral("语言点管理"), 0}, {QStringLiteral("调查录音"), 1},
        {QStringLiteral("声韵调校验"), 2}, {QStringLiteral("帮助与关于"), 3}};
    for (const auto& [caption, index] : selectors) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(QStringLiteral("BtnPage%1").arg(index));
        b->setMinimumSize(180, 90);
        b->setFont(chineseFont(14, true));
        b->setCheckable(true);
        // Auto-exclusive sibling buttons under page allow only one to be checked; index 0 starts
        // checked to match the stack's first page.
        b->setAutoExclusive(true);
        b->setChecked(index == 0);
        connect(b, &QPushButton::clicked, this, [this, i = index] { LauncherPages->setCurrentIndex(i); });
        left->addWidget(b);
    }
    left->addStretch(1);
    layout->addLayout(left);
    layout->addWidget(LauncherPages, 1);
    return page;
}

QPushButton* TForm_DSWMain::addLauncherButton(Launcher which, const QString& caption, bool needsSite,
                                              bool alwaysDisabled)
{
    auto* b = new QPushButton(caption, this);
    b->setMinimumSize(220, 64);
    b->setFont(chineseFont(13));
    // operator[] creates the entry. makeLauncher adds every Launcher value once, which is why the
    // at() calls elsewhere always find their entry.
    LauncherButton& lb = buttons_[which];
    lb.button = b;
    lb.needsSite = needsSite;
    lb.alwaysDisabled = alwaysDisabled;
    connect(b, &QPushButton::clicked, this, [this, which] { trigger(which); });
    // No action is set yet at this point, so the new button starts disabled, with the kNotYet
    // tooltip unless it is alwaysDisabled.
    updateButtonState(lb);
    return b;
}

void TForm_DSWMain::updateButtonState(LauncherButton& b)
{
    const bool available = !b.alwaysDisabled && static_cast<bool>(b.action);
    b.button->setEnabled(available);
    // An enabled button has no tooltip, and neither has an alwaysDisabled one; only a button that
    // waits for an action shows kNotYet. For example, ToneSandhi has no tooltip even after
    // setAction.
    b.button->setToolTip(available || b.alwaysDisabled ? QString() : kNotYet);
}

void TForm_DSWMain::setAction(Launcher which, std::function<void()> action)
{
    LauncherButton& b = buttons_.at(which);
    b.action = std::move(action);
    updateButtonState(b);
}

QPushButton* TForm_DSWMain::button(Launcher which) const
{
    return buttons_.at(which).button;
}

// Returns false even when the user accepts and NewSite runs, so the action that was asked for does
// not run on this press; the test checks that the recording counter stays 0.
bool TForm_DSWMain::siteExistsOrOfferNew()
{
    if (ctx_.core.state().SiteExists)
        return true;
    if (ctx_.dialogs.question(this, kNoSiteQuestion))
        trigger(Launcher::NewSite);
    return false;
}

void TForm_DSWMain::trigger(Launcher which)
{
    LauncherButton& b = buttons_.at(which);
    // The same conditions that disable the button, so calling trigger directly, as the tests do,
    // cannot bypass them.
    if (b.alwaysDisabled || !b.action)
        return;
    if (b.needsSite && !siteExistsOrOfferNew())
        return;
    // Verify is diverted only after the site check, so with no site the user is first offered a
    // new one.
    if (which == Launcher::Verify) {
        runVerify();
        return;
    }
    b.action();
}

void TForm_DSWMain::runVerify()
{
    SharedState& st = ctx_.core.state();
    // The name is "sy" plus the site name; for site abc it is syabc, the table the test creates.
    // It is stored in the shared state so that the Verify action can use it.
    st.SyllableTableName = QStringLiteral("sy") + st.CurrentSiteName;
    // After an import the syllable rows name entries of the old word list.
    if (!ctx_.core.data().tablePresent(st.SyllableTableName) || st.BoolNewWordList) {
        // On yes, Segment goes through trigger with its own checks. Verify's own action does not
        // run on this press either way; the test sees it run only on the second press, after
        // segmenting has created the table.
        if (ctx_.dialogs.question(this, kSegmentFirst))
            trigger(Launcher::Segment);
        return;
    }
    // Called straight from the map, because trigger has already checked the action and the site.
    buttons_.at(Launcher::Verify).action();
}

void TForm_DSWMain::FormShow()
{
    QList<StartupMessage> messages;
    // prepareFirstShow fills messages and says whether the introduction is due; every message is
    // shown as a warning before the starting page is chosen.
    const bool intro = prepareFirstShow(ctx_.core, &messages);
    for (const StartupMessage& m : messages)
        ctx_.dialogs.warning(this, m.text);
    PageControl->setCurrentWidget(intro ? TabSheet1 : TabEnd);
}

void TForm_DSWMain::closeEvent(QCloseEvent* event)
{
    // notifyBeforeSwitch runs the core's before-switch checks. When one fails, its text and the
    // extra sentence are shown and ignore() keeps the window open; the test sees close() return
    // false.
    if (auto r = ctx_.core.notifyBeforeSwitch(); !r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error())
                                       + QStringLiteral("\n录音尚未保存，程序不会退出。请改正后再关闭。"));
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm_DSWMain::refreshStatus()
{
    LabelCurrentSite->setText(ctx_.core.state().CurrentSiteName);
}

void TForm_DSWMain::showAbout()
{
    // Created on first use, parented to this window so it is destroyed with it, and reused for
    // each later exec().
    if (!about_)
        about_ = new TFormAboutDSW(this);
    about_->exec();
}

void TForm_DSWMain::showHelp()
{
    ctx_.dialogs.information(this, kHelpText);
}

} // namespace lirra::app
