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
// Modal; the opener owns it. GUI thread only.

#include "base/ui/AppContext.h"
#include "query/windows/SampleMap.h"
#include "signal/audio/PlayMCh.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace lirra::query {

class TFormSearch;

class TFormGDImg final : public QDialog {
    Q_OBJECT
public:
    explicit TFormGDImg(app::AppContext& context, QWidget* parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::AppContext& ctx_;
    SampleMap map_;
    QImage userPicture_;
};

} // namespace lirra::query
