#pragma once
// The progress window of long database loops (built-in table creation,
// conversion, inventory build). The loops do not yield to user input: they set
// the text and percentage and call step(), which repaints only this window.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace lirra::app {

class TFormProgress : public QWidget {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setPercent(int percent);   // clamped to 0..100
    // Repaints now, without letting user input through.
    void step();

    QLabel* RzLabel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeLabel();
};

} // namespace lirra::app
