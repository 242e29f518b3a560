#pragma once
// The open-site window: choose another site to make current. Whenever it
// closes, the current site's position is remembered in user.ini.

#include "base/ui/AppContext.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace lirra::sites {

class TFormOpenYYD : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpenYYD(app::AppContext& context, QWidget* parent = nullptr);

    QListWidget* ListSites = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;

    void BtnOKClick();

protected:
    void done(int result) override;

private:
    app::AppContext& ctx_;
};

} // namespace lirra::sites
