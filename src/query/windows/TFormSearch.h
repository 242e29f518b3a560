#pragma once
// The search window ("Lirra——Quennet     数据查询"): finds entries in one site
// or in several (simple search over the word tables, advanced search over the
// syllable tables) and plays the recording of the found row, with its
// waveform, spectrogram and pitch panes.
//
// The opener chooses the mode: single-site shows the site list
// `ComboxSelYYD`, multi-site the check list `CheckComBoxSelYYD`. Moving to a
// row loads its recording (the first of the full gloss and the gloss cut to
// six characters); double-click, Enter, Alt+P and Alt+C play it.
//
// Modal; the opener owns it. GUI thread only.

#include "base/ui/AppContext.h"
#include "query/Search.h"
#include "signal/audio/PlayMCh.h"
#include "signal/widgets/EntryPlayer.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;

namespace lirra::sig {
class TF0Plot;
class TTFPlot;
class TWavePlot;
}

namespace lirra::query {

class CheckComboBox;
class SearchResultModel;

class TFormSearch final : public QDialog {
    Q_OBJECT
public:
    enum class SiteMode { Single, Multi };

    TFormSearch(app::AppContext& context, SiteMode mode, QWidget* parent = nullptr);
    ~TFormSearch() override;

    // Tool bar
    QComboBox* ComboBoxSearchWay = nullptr;       // "精确搜索" / "模糊搜索"
    CheckComboBox* CheckComBoxSelYYD = nullptr;   // multi-site mode
    QComboBox* ComboxSelYYD = nullptr;            // single-site mode
    // Pages
    QTabWidget* PageControl1 = nullptr;
    QLineEdit* Edit1ID = nullptr;
    QLineEdit* Edit1Phrase = nullptr;
    QLineEdit* Edit1Notes = nullptr;
    QLineEdit* Edit1PH = nullptr;
    QLineEdit* Edit1Beizhu = nullptr;
    QPushButton* BtnSimpleSearch = nullptr;       // "简单搜索"
    QLineEdit* EditID = nullptr;
    QLineEdit* EditPhrase = nullptr;
    QLineEdit* EditNotes = nullptr;
    QLineEdit* EditPH = nullptr;
    QLineEdit* EditBeizhu = nullptr;
    QLineEdit* EditIni = nullptr;
    QLineEdit* EditFn = nullptr;
    QLineEdit* EditPt = nullptr;
    QLineEdit* EditSyllable = nullptr;
    QPushButton* BtnAdvancedSearch = nullptr;     // "高级搜索"
    // Result and panes
    QTableView* DBGridSearch = nullptr;
    QLabel* LabelTips = nullptr;
    QSplitter* PlotPanes = nullptr;
    sig::TWavePlot* WavePlot1 = nullptr;
    sig::TTFPlot* TFPlot1 = nullptr;
    sig::TF0Plot* F0Plot1 = nullptr;

    // The sound device playback uses, asked for when the window is first shown.
    std::function<sig::PlayServices()> audioSource;

    SiteMode mode() const { return mode_; }
    SearchResultModel* Model() const { return model_; }

    void BtnSimpleSearchClick();
    void BtnAdvancedSearchClick();
    // The request the form describes for a simple or an advanced search.
    SearchRequest request(bool advanced) const;
    int currentRow() const;
    void setCurrentRow(int row);
    // Loads the recording of the row in focus (the plot is cleared first).
    void connectToFile();
    // Stops any playback and plays the loaded recording from the start.
    void playLoaded();
    // Shows the rows whose column holds `value`; column -1 shows all.
    void setColumnFilter(int column, const QString& value);
    // The first row of each site in the last search's result order (empty
    // before a search and after one that found nothing): the map's atlas.
    const QHash<QString, SearchRow>& firstRowPerSite() const { return firstRowPerSite_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildSimplePage();
    QWidget* buildAdvancedPage();
    void runSearch(bool advanced);
    void showColumnMenu(const QPoint& at);
    void stopPlayback();

    app::AppContext& ctx_;
    SiteMode mode_;
    SearchResultModel* model_ = nullptr;
    sig::EntryPlayer player_;
    QHash<QString, SearchRow> firstRowPerSite_;
};

} // namespace lirra::query
