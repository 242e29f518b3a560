#pragma once
// The splash window shown for two seconds while the program starts.

#include <QWidget>

namespace lirra::app {

class TFormWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TFormWelcome(QWidget* parent = nullptr);

    // Shows the window, paints it, keeps it up for `ms` milliseconds while
    // events are processed, then hides it.
    void showFor(int ms);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace lirra::app
