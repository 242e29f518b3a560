/*
 * Runs the map dialog: the sample map or a picture of the user's is painted over the whole window,
 * placed-site markers are drawn over the map, and a tool row holds the search buttons and a site
 * list. Placed sites are read from store::SiteMapPoints into points_; a right-click stores the
 * listed site at the clicked longitude and latitude and then re-reads them. A search opened from
 * here fills atlas_ with each site's first found row. That row adds a transcription to the site's
 * marker label and lets a click play its recording through a hidden TWavePlot made on first use.
 * Window points scale against kMapWidth × kMapHeight map pixels on each axis.
 */
#include "query/windows/TFormGDImg.h"

#include "base/ui/Fonts.h"
#include "query/SiteMap.h"
#include "query/windows/TFormSearch.h"
#include "base/comm/RecordingPaths.h"
#include "base/comm/Unit_Comm.h"
#include "signal/widgets/WavePlot.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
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
const QString kPlaceHere = QStringLiteral("把语言点放在这里");
const QString kChooseSiteToPlace = QStringLiteral("请先在“单点浏览：”中选择一个语言点，再把它放到地图上。");
constexpr int kMarkerRadius = 5;
constexpr int kWaitMs = 3000;   // longest wait for the player to stop

} // namespace

TFormGDImg::TFormGDImg(app::AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TFormGDImg"));
    setWindowTitle(QStringLiteral("地图显示"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    // Opens at the map's own pixel size, so window points and map pixels start out 1:1.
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
    // The filter refills the list each time the box takes the focus; see eventFilter.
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
    // Placed sites are read once here; after that they are re-read only when placeChosenSiteAt
    // stores one.
    loadPoints();
}

TFormGDImg::~TFormGDImg()
{
    // Stops any sound, waiting at most kWaitMs, before the player is destroyed along with this
    // dialog.
    if (player_)
        player_->PlayStopAndWait(kWaitMs);
}

void TFormGDImg::loadPoints()
{
    auto all = store::SiteMapPoints(ctx_.core.data()).all();
    // A failed read shows no markers instead of reporting an error.
    points_ = all ? *all : QList<store::SiteMapPoint>();
    update();
}

void TFormGDImg::placeChosenSiteAt(QPoint pos)
{
    // Nothing is placed over a user picture, where the map's projection does not apply, or on a
    // zero-sized window, which the scaling below divides by.
    if (showsUserPicture() || width() <= 0 || height() <= 0)
        return;
    const QString site = ComboxSelYYD->currentText();
    if (comm::IsBlankText(site)) {
        ctx_.dialogs.information(this, kChooseSiteToPlace);
        return;
    }
    // Scales the window point to map pixels before mapLonLat; for example, on a window twice the
    // map's width, x = 400 becomes 200.
    const QPointF lonLat = mapLonLat(QPointF(pos.x() * double(kMapWidth) / width(), pos.y() * double(kMapHeight) / height()));
    // Only after a successful place is points_ re-read, so the new marker is drawn.
    if (auto r = store::SiteMapPoints(ctx_.core.data()).place(site, lonLat.x(), lonLat.y()); !r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    loadPoints();
}

QPoint TFormGDImg::markerPos(const store::SiteMapPoint& p) const
{
    // The reverse of placing: longitude and latitude become map pixels, which are then scaled to
    // the window's current size and rounded.
    const QPointF at = mapPixel({p.lon, p.lat});
    return QPoint(qRound(at.x() * width() / kMapWidth), qRound(at.y() * height() / kMapHeight));
}

QRect TFormGDImg::labelRect(const store::SiteMapPoint& p) const
{
    const QFontMetrics fm(app::ipaFont(11));
    const QPoint at = markerPos(p);
    const QRect text = fm.boundingRect(markerText(p.site));
    // The label begins 3 pixels past the circle's edge, is centred on the marker vertically and is
    // padded 8 pixels wider than its text. It uses the same font as drawMarkers, so hit tests
    // match what is drawn.
    return QRect(at.x() + kMarkerRadius + 3, at.y() - fm.height() / 2, text.width() + 8, fm.height());
}

QString TFormGDImg::markerText(const QString& site) const
{
    const auto found = atlas_.constFind(site);
    // Without an atlas row the label is the bare site name; with one, two spaces and the row's ph
    // follow.
    return found == atlas_.cend() ? site : site + QStringLiteral("  ") + found->ph;
}

QString TFormGDImg::siteAt(QPoint pos) const
{
    if (showsUserPicture())
        return {};
    // The last drawn lies on top.
    for (auto p = points_.crbegin(); p != points_.crend(); ++p) {
        // A point counts as on the marker within a Manhattan distance of twice the radius; for
        // example, 6 right and 4 down (10) hits a radius-5 marker. A point inside the label counts
        // too.
        const QPoint d = pos - markerPos(*p);
        if (d.manhattanLength() <= kMarkerRadius * 2 || labelRect(*p).contains(pos))
            return p->site;
    }
    return {};
}

void TFormGDImg::setAtlas(const QHash<QString, SearchRow>& rows)
{
    atlas_ = rows;
    // Repaints because marker labels depend on atlas_.
    update();
}

bool TFormGDImg::playAtlas(const QString& site)
{
    const auto found = atlas_.constFind(site);
    if (found == atlas_.cend())
        return false;
    bool ok = false;
    // Recordings are looked up by a numeric id, so a row whose id is not an integer plays nothing.
    const qint64 id = found->id.toLongLong(&ok);
    if (!ok)
        return false;
    const QString path = comm::findRecording(ctx_.core.state().ProgramFolder, found->site, found->notes, id,
                                             comm::RecordingReader::FirstTwo);
    if (path.isEmpty())
        return false;
    // The player is built once, kept hidden and used only for playback; it gets its audio from
    // audioSource when it is created.
    if (!player_) {
        player_ = new sig::TWavePlot(this);
        player_->hide();
        if (audioSource)
            player_->SetAudio(audioSource());
    }
    // Any earlier sound is stopped before the file changes.
    player_->PlayStopAndWait(kWaitMs);
    if (!player_->SetFileName(path)) {
        ctx_.dialogs.warning(this, player_->LastError());
        return false;
    }
    player_->SetNChan(1);
    if (auto r = player_->PlayWave(false); !r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        return false;
    }
    return true;
}

void TFormGDImg::drawMarkers(QPainter& p) const
{
    // Markers are drawn in points_ order, so later ones lie on top, which matches siteAt's reverse
    // search.
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(app::ipaFont(11));
    for (const store::SiteMapPoint& point : points_) {
        const QPoint at = markerPos(point);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x1f, 0x4e, 0xa8));
        p.drawEllipse(at, kMarkerRadius, kMarkerRadius);
        const QRect label = labelRect(point);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(label, 3, 3);
        p.setPen(QColor(0x1f, 0x4e, 0xa8));
        p.drawText(label, Qt::AlignCenter, markerText(point.site));
    }
}

void TFormGDImg::openSearch(bool multiSite)
{
    TFormSearch search(ctx_, multiSite ? TFormSearch::SiteMode::Multi : TFormSearch::SiteMode::Single, this);
    search.audioSource = audioSource;
    search.exec();
    // Runs after the modal search closes. atlas_ is replaced even by an empty result, which clears
    // the transcriptions of an earlier search.
    setAtlas(search.firstRowPerSite());
}

void TFormGDImg::refillSites()
{
    // Remembers the choice across the refill; if that name is gone, findText gives -1 and nothing
    // is chosen.
    const QString chosen = ComboxSelYYD->currentText();
    auto names = ctx_.core.siteNames(store::SiteOrder::Table);
    ComboxSelYYD->clear();
    // On a failed read the list stays empty.
    if (!names)
        return;
    QStringList once = *names;
    // Each name is listed once, even if siteNames repeats it.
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
    // Runs only after a successful switch, and only when the opener set it.
    if (onStartRecording)
        onStartRecording();
}

QString TFormGDImg::hintAt(QPoint pos) const
{
    if (showsUserPicture() || width() <= 0 || height() <= 0)
        return {};
    // Scales to map pixels as placeChosenSiteAt does, so the hotspot stays fixed on the map and
    // grows with the window.
    const QPointF mapPos(pos.x() * double(kMapWidth) / width(), pos.y() * double(kMapHeight) / height());
    return hotspotRect().contains(mapPos) ? kHotspotTip : QString();
}

void TFormGDImg::changePicture()
{
    const QString file = ctx_.dialogs.openFile(this, QStringLiteral("选择地图图片"),
                                               QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.ico)"));
    // A cancelled file dialog gives an empty name and leaves the current picture.
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ctx_.dialogs.information(this, QStringLiteral("无法打开该图片文件：") + file);
        return;
    }
    // The picture is kept only in this dialog object, and the sample note in LabelYYD is cleared.
    userPicture_ = picture;
    LabelYYD->setText(QString());
    update();
}

void TFormGDImg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (showsUserPicture())
        p.drawImage(rect(), userPicture_);
    else {
        // map_ renders at the window's size, then the markers are drawn over it.
        p.drawImage(0, 0, map_.image(size()));
        drawMarkers(p);
    }
}

void TFormGDImg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // siteAt gives an empty name over a user picture, so a click there only shows the "none"
        // text.
        const QString site = siteAt(e->position().toPoint());
        if (site.isEmpty()) {
            LabelYYD->setText(QStringLiteral("当前显示：无"));
        } else {
            // A placed site is chosen for "确 定", and its found entry plays.
            refillSites();
            // The list is refilled first so that the clicked name is in it; findText gives -1 if
            // the stored name is no longer a known site.
            ComboxSelYYD->setCurrentIndex(ComboxSelYYD->findText(site));
            LabelYYD->setText(QStringLiteral("当前显示：") + site);
            // The false result is ignored; a site with no atlas row simply plays nothing.
            playAtlas(site);
        }
    }
    // Passed on so QDialog still handles the press itself.
    QDialog::mousePressEvent(e);
}

void TFormGDImg::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double-click on a placed site is two clicks on it, not a request for a picture.
    if (e->button() == Qt::LeftButton && siteAt(e->position().toPoint()).isEmpty())
        changePicture();
}

void TFormGDImg::contextMenuEvent(QContextMenuEvent* e)
{
    // No menu over a user picture, because placing needs the sample map's projection.
    if (showsUserPicture())
        return;
    QMenu menu(this);
    const QPoint at = e->pos();
    // The site goes to the window point of the right-click, not to where the menu item is chosen.
    menu.addAction(kPlaceHere, this, [this, at] { placeChosenSiteAt(at); });
    menu.exec(e->globalPos());
}

bool TFormGDImg::event(QEvent* e)
{
    // Tooltips are answered here so the text depends on the point. An empty hint hides any tip
    // that is showing, and returning true keeps QDialog from handling the event itself.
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
    // Refilling on each focus-in lists sites added since the dialog opened; the event is still
    // passed on.
    if (watched == ComboxSelYYD && event->type() == QEvent::FocusIn)
        refillSites();
    return QDialog::eventFilter(watched, event);
}

} // namespace lirra::query
