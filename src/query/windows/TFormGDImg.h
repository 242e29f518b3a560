#pragma once
// The map window ("地图显示"): the sample map of Guangdong (or a picture the
// user chose for this showing) stretched over the window, the two search
// buttons, and a site list whose "确 定" makes the chosen site current and
// goes on to record it.
//
// The area over the sample site shows a hint while the mouse rests on it;
// it is defined in map pixels and scales with the window, and it is off while
// a picture of the user's own is shown. A double-click asks for a picture; a
// picture Qt cannot read is refused and the map stays.
//
// The user's own sites can be put on the sample map (right-click "把语言点放
// 在这里" places the site chosen in the list); they show as labelled markers,
// and a click on one chooses that site. After a search opened from here, each
// placed site's marker also shows the first transcription found in it, and a
// click plays that entry's recording: an atlas of the search.
//
// Modal; the opener owns it. GUI thread only.

#include "base/ui/AppContext.h"
#include "query/Search.h"
#include "query/windows/SampleMap.h"
#include "signal/audio/PlayMCh.h"
#include "store/SiteMapPoints.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace lirra::sig {
class TWavePlot;
}

namespace lirra::query {

class TFormSearch;

class TFormGDImg final : public QDialog {
    Q_OBJECT
public:
    explicit TFormGDImg(app::AppContext& context, QWidget* parent = nullptr);
    ~TFormGDImg() override;

    QLabel* LabelYYD = nullptr;            // red bold: what the map is
    QLabel* LabelHint = nullptr;           // "提示：双击图片，可以更改 地图图片。"
    QLabel* LabelBrowse = nullptr;         // "单点浏览："
    QPushButton* BtnSingleSearch = nullptr;   // "单点查询"
    QPushButton* BtnMultiSearch = nullptr;    // "多点查询"
    QComboBox* ComboxSelYYD = nullptr;
    QPushButton* BtnOK = nullptr;             // "确 定"

    // The sound device the search windows play with.
    std::function<sig::PlayServices()> audioSource;
    // After "确 定" made the chosen site current: the program opens its recording window.
    std::function<void()> onStartRecording;

    // Opens the search window in single- or multi-site mode, modally.
    void openSearch(bool multiSite);
    void BtnOKClick();
    // Refills the site list (as its getting the focus does), keeping the choice.
    void refillSites();
    // The hint the map shows at a point of the window ("" outside the area).
    QString hintAt(QPoint windowPos) const;
    // Asks for a picture and shows it in place of the map.
    void changePicture();
    bool showsUserPicture() const { return !userPicture_.isNull(); }

    // Puts the site chosen in the list at a point of the window (the right-click's action).
    void placeChosenSiteAt(QPoint windowPos);
    // Re-reads the placed sites.
    void loadPoints();
    const QList<store::SiteMapPoint>& points() const { return points_; }
    // Where a placed site's marker sits in the window.
    QPoint markerPos(const store::SiteMapPoint& p) const;
    // The placed site whose marker or label is at a window point; "" for none.
    QString siteAt(QPoint windowPos) const;
    // The text beside a placed site's marker: its name, and after a search the first transcription found in it.
    QString markerText(const QString& site) const;
    // The first found row of each site in the last search opened from here.
    void setAtlas(const QHash<QString, SearchRow>& rows);
    // Plays the recording of a site's atlas row; false when it has none to play.
    bool playAtlas(const QString& site);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::AppContext& ctx_;
    QRect labelRect(const store::SiteMapPoint& p) const;
    void drawMarkers(QPainter& painter) const;

    SampleMap map_;
    QImage userPicture_;
    QList<store::SiteMapPoint> points_;
    QHash<QString, SearchRow> atlas_;
    sig::TWavePlot* player_ = nullptr;   // made on the first play; never shown
};

} // namespace lirra::query
