#include "query/windows/CheckComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace lirra::query {

CheckComboBox::CheckComboBox(QWidget* parent) : QComboBox(parent), model_(new QStandardItemModel(this))
{
    setModel(model_);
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
    return checked.isEmpty() ? emptyText_ : checked.join(QStringLiteral("，"));
}

void CheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = displayText();
    opt.currentIcon = {};
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A click toggles the item and keeps the list open for the next one.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex at = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (QStandardItem* item = model_->itemFromIndex(at))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace lirra::query
