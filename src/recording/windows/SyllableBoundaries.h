#pragma once
// The syllable boundaries of the shown entry, drawn over channel 1 of the
// recording window's waveform: a line at each syllable's start and end and
// the syllable's text above it. Dragging a line moves that boundary (and the
// neighbour's edge that meets it); on release the entry's times are stored
// as set by hand, so a later search leaves them alone. An entry whose
// recording has no times yet gets them found when it is shown.
//
// A child of the plot's channel window, covering its drawing; a press away
// from a line passes on to the plot (selection cursors). GUI thread only.

#include "phonology/SyllableTimes.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace lirra::sig {
class TWavePlot;
}
namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::recording {

class SyllableBoundaries final : public QWidget {
    Q_OBJECT
public:
    SyllableBoundaries(sig::TWavePlot* plot, store::TDataModuleAllUse& db, std::function<QString()> programFolder,
                       std::function<QString()> site);

    // Shows the entry's boundaries (nothing for nullopt, an entry without
    // syllables or while the plot holds an unsaved take).
    void showEntry(std::optional<qint64> id);
    const std::optional<phonology::TimedEntry>& entry() const { return entry_; }
    // Told when storing a dragged boundary fails.
    std::function<void(const QString&)> onError;

    // Between a time in the recording (ms) and an x in this widget.
    double xOfMs(double ms) const;
    double msOfX(double x) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Edge {
        int syllable;   // index into entry_->syllables
        bool end;       // its end, else its start
        bool operator==(const Edge&) const = default;
    };
    void attach();
    void follow();
    QList<Edge> edgesNear(double x) const;
    double& edgeMs(const Edge& e);

    sig::TWavePlot* plot_;
    store::TDataModuleAllUse& db_;
    std::function<QString()> folder_, site_;
    std::optional<qint64> id_;
    std::optional<phonology::TimedEntry> entry_;
    QList<Edge> dragging_;
    QWidget* host_ = nullptr;
};

} // namespace lirra::recording
