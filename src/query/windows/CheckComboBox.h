#pragma once
// A drop-down list whose items are check boxes: the multi-site choice of the
// search window. Clicking an item checks or unchecks it and keeps the list
// open; the closed box shows the checked items, or a text of its own while
// none is checked. The keyboard works too: Space toggles the current item,
// Enter or Escape closes the list.

#include <QComboBox>
#include <QStringList>

class QStandardItemModel;

namespace lirra::query {

class CheckComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    // Replaces the items, all unchecked.
    void setItems(const QStringList& items);
    // The checked items in list order.
    QStringList checkedItems() const;
    void setChecked(int index, bool on);
    // Shown while nothing is checked.
    void setEmptyText(const QString& text);
    // What the closed box shows.
    QString displayText() const;

    void showPopup() override;

signals:
    void checkedChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* model_ = nullptr;
    QString emptyText_;
    // A button went down on the open list: only the release of such a press
    // toggles an item (not the release of the click that opened the list).
    bool pressedInList_ = false;
};

} // namespace lirra::query
