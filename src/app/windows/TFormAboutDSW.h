#pragma once
// The about window: the product's name, version and maker. Created on first
// use and kept.

#include <QDialog>

namespace lirra::app {

class TFormAboutDSW : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutDSW(QWidget* parent = nullptr);
};

} // namespace lirra::app
