#pragma once
// The tone-value page of the verification window ("调值", beside the tone
// lists): the measured contours of every tone category of the current site on
// the five-level scale with the suggested Chao numerals and the transcribed
// values beside them (ToneChart), the entries whose contour looks like
// another tone ("可疑词条") and the syllables that could not be measured
// ("不可用音节"). Choosing a suspect entry hands its recording to
// `showRecording` (the window shows it in its panes and plays it) and draws
// its category bold. Nothing in the transcriptions is changed.
//
// The analysis (phonology::ToneValues) runs the first time the page is shown
// and again on "重新测量"; the contour cache makes a second run cheap.
// GUI thread only.

#include "base/ui/AppContext.h"
#include "phonology/ToneValues.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace lirra::phonology {

class TToneValuePage final : public QWidget {
    Q_OBJECT
public:
    TToneValuePage(app::AppContext& context, QString site, QWidget* parent = nullptr);

    QPushButton* BtnMeasure = nullptr;     // "重新测量"
    QLabel* LabelSummary = nullptr;
    QWidget* Chart = nullptr;
    QTabWidget* PageLists = nullptr;
    QTableWidget* GridOutliers = nullptr;  // ID, 词, 记音, 记为, 像
    QTableWidget* GridUnusable = nullptr;  // ID, 记为, 原因

    // Called with a suspect entry's recording (absolute path).
    std::function<void(const QString& file)> showRecording;

    // Measures the site's tone values and fills the page; false (with the
    // message shown) when there is nothing to measure or it failed.
    bool analyse();
    const std::optional<ToneReport>& report() const { return report_; }
    // Chooses the suspect entry of the row, as a click on it does.
    void chooseOutlier(int row);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill();

    app::AppContext& ctx_;
    QString site_;
    std::optional<ToneReport> report_;
    int highlight_ = -1;
    int outlier_ = -1;
    bool measured_ = false;
};

} // namespace lirra::phonology
