/*
 * Makes a QComboBox into a multi-select list: its items live in its own QStandardItemModel with
 * check states, an event filter on the popup's viewport turns clicks into toggles, and paintEvent
 * draws displayText() instead of the current item. Every change of a check, whether by mouse or by
 * setChecked, goes through the model's itemChanged signal, which repaints the box and emits
 * checkedChanged.
 */
#include "query/windows/CheckComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

#include <utility>

namespace lirra::query {

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent), model_(new QStandardItemModel(this))
{
    setModel(model_);
    // Filtering the viewport lets presses and releases on items be swallowed before the list
    // handles them.
    view()->viewport()->installEventFilter(this);
    connect(model_, &QStandardItemModel::itemChanged, this, [this] {
        update();
        emit checkedChanged();
    });
}

void CheckComboBox::setItems(const QStringList& items)
{
    model_->clear();
    for (const QString& s : items) {
        auto* item = new QStandardItem(s);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The item is not yet in the model, so setting its state here emits no itemChanged.
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model_->appendRow(item);
    }
    update();
}

QStringList CheckComboBox::checkedItems() const
{
    QStringList out;
    for (int i = 0; i < model_->rowCount(); ++i)
        if (model_->item(i)->checkState() == Qt::Checked)
            out << model_->item(i)->text();
    return out;
}

void CheckComboBox::setChecked(int index, bool on)
{
    if (QStandardItem* item = model_->item(index))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void CheckComboBox::setEmptyText(const QString& text)
{
    emptyText_ = text;
    update();
}

QString CheckComboBox::displayText() const
{
    const QStringList checked = checkedItems();
    // Example: with 广州 and 梅县 checked, the box shows '广州，梅县', joined by a full-width comma.
    return checked.isEmpty() ? emptyText_ : checked.join(QStringLiteral("，"));
}

void CheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = displayText();
    // The icon is cleared so that the label shows text only.
    opt.currentIcon = {};
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void CheckComboBox::showPopup()
{
    // Reset on each opening, so a press left from an earlier opening cannot make the opening click
    // count as a toggle.
    pressedInList_ = false;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view()->viewport())
        return QComboBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        pressedInList_ = true;
        // The press is swallowed, and only its release acts.
        return true;
    case QEvent::MouseButtonRelease: {
        // A click toggles the item and keeps the list open for the next one.
        // The list opens over the box, so the release of the press that
        // opened it lands on an item: that one is no click on the item.
        if (!std::exchange(pressedInList_, false))
            return true;
        // A release outside any item gives an invalid index; itemFromIndex then returns null and
        // nothing toggles.
        const QModelIndex at = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (QStandardItem* item = model_->itemFromIndex(at))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    default:
        return QComboBox::eventFilter(watched, event);
    }
}

} // namespace lirra::query
