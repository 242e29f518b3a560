#include "query/windows/TFormGDImg.h"

#include "base/ui/Fonts.h"
#include "query/SiteMap.h"
#include "query/windows/TFormSearch.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace lirra::query {

namespace {

const QString kSampleNote = QStringLiteral("当前地图为示例。如需更换自己的地图，请双击图片。");

} // namespace

TFormGDImg::TFormGDImg(app::AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TFormGDImg"));
    setWindowTitle(QStringLiteral("地图显示"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(kMapWidth, kMapHeight);
    setMouseTracking(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 10, 12, 10);
    LabelYYD = new QLabel(kSampleNote, this);
    LabelYYD->setObjectName(QStringLiteral("LabelYYD"));
    LabelYYD->setFont(app::chineseFont(12, true));
    LabelYYD->setStyleSheet(QStringLiteral("color: red;"));
    root->addWidget(LabelYYD, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    LabelHint = new QLabel(QStringLiteral("提示：双击图片，可以更改 地图图片。"), this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    row->addWidget(LabelHint);
    row->addSpacing(24);
    BtnSingleSearch = new QPushButton(QStringLiteral("单点查询"), this);
    BtnSingleSearch->setObjectName(QStringLiteral("BtnSingleSearch"));
    BtnMultiSearch = new QPushButton(QStringLiteral("多点查询"), this);
    BtnMultiSearch->setObjectName(QStringLiteral("BtnMultiSearch"));
    row->addWidget(BtnSingleSearch);
    row->addWidget(BtnMultiSearch);
    row->addSpacing(24);
    LabelBrowse = new QLabel(QStringLiteral("单点浏览："), this);
    LabelBrowse->setObjectName(QStringLiteral("LabelBrowse"));
    row->addWidget(LabelBrowse);
    ComboxSelYYD = new QComboBox(this);
    ComboxSelYYD->setObjectName(QStringLiteral("ComboxSelYYD"));
    ComboxSelYYD->setEditable(false);
    ComboxSelYYD->setMinimumWidth(180);
    ComboxSelYYD->setStyleSheet(QStringLiteral("QComboBox { color: red; }"));
    ComboxSelYYD->installEventFilter(this);
    row->addWidget(ComboxSelYYD);
    BtnOK = new QPushButton(QStringLiteral("确 定"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    row->addWidget(BtnOK);
    row->addStretch(1);
    root->addLayout(row);
    root->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(LabelHint), static_cast<QWidget*>(LabelBrowse),
                       static_cast<QWidget*>(BtnSingleSearch), static_cast<QWidget*>(BtnMultiSearch),
                       static_cast<QWidget*>(ComboxSelYYD), static_cast<QWidget*>(BtnOK)})
        w->setFont(app::chineseFont(10, w == LabelHint || w == LabelBrowse));
    for (QPushButton* b : {BtnSingleSearch, BtnMultiSearch, BtnOK})
        b->setAutoDefault(false);

    connect(BtnSingleSearch, &QPushButton::clicked, this, [this] { openSearch(false); });
    connect(BtnMultiSearch, &QPushButton::clicked, this, [this] { openSearch(true); });
    connect(BtnOK, &QPushButton::clicked, this, &TFormGDImg::BtnOKClick);
}

void TFormGDImg::openSearch(bool multiSite)
{
    TFormSearch search(ctx_, multiSite ? TFormSearch::SiteMode::Multi : TFormSearch::SiteMode::Single, this);
    search.audioSource = audioSource;
    search.exec();
}

void TFormGDImg::refillSites()
{
    const QString chosen = ComboxSelYYD->currentText();
    auto names = ctx_.core.siteNames(store::SiteOrder::Table);
    ComboxSelYYD->clear();
    if (!names)
        return;
    QStringList once = *names;
    once.removeDuplicates();
    ComboxSelYYD->addItems(once);
    ComboxSelYYD->setCurrentIndex(chosen.isEmpty() ? -1 : ComboxSelYYD->findText(chosen));
}

void TFormGDImg::BtnOKClick()
{
    const QString site = ComboxSelYYD->currentText();
    if (app::WarnIfBlank(ctx_.dialogs, this, site, QStringLiteral("请选择一个要打开的语言点")))
        return;
    // The shared switch saves a pending take and applies the open-site upgrades.
    if (auto r = ctx_.core.switchSite(site); !r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    if (onStartRecording)
        onStartRecording();
}

QString TFormGDImg::hintAt(QPoint pos) const
{
    if (showsUserPicture() || width() <= 0 || height() <= 0)
        return {};
    const QPointF mapPos(pos.x() * double(kMapWidth) / width(), pos.y() * double(kMapHeight) / height());
    return hotspotRect().contains(mapPos) ? kHotspotTip : QString();
}

void TFormGDImg::changePicture()
{
    const QString file = ctx_.dialogs.openFile(this, QStringLiteral("选择地图图片"),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.ico)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ctx_.dialogs.information(this, QStringLiteral("无法打开该图片文件：") + file);
        return;
    }
    userPicture_ = picture;
    LabelYYD->setText(QString());
    update();
}

void TFormGDImg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (showsUserPicture())
        p.drawImage(rect(), userPicture_);
    else
        p.drawImage(0, 0, map_.image(size()));
}

void TFormGDImg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        LabelYYD->setText(QStringLiteral("当前显示：无"));
    QDialog::mousePressEvent(e);
}

void TFormGDImg::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        changePicture();
}

bool TFormGDImg::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = hintAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QDialog::event(e);
}

bool TFormGDImg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboxSelYYD && event->type() == QEvent::FocusIn)
        refillSites();
    return QDialog::eventFilter(watched, event);
}

} // namespace lirra::query
