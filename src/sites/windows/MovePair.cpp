/*
 * Wires the window's two lists and four buttons to slots that move names across, while tracking
 * which buttons are enabled. ">" and "<" share moveSelected and differ only in direction and, for
 * ">", the tone-mark check. The enabled state is set by each slot from the move it has just made,
 * never by counting the lists. chosen reads the right list's current contents.
 */
#include "sites/windows/MovePair.h"

#include "sites/SiteConversion.h"

#include <QAbstractButton>
#include <QListWidget>

namespace lirra::sites {

MovePair::MovePair(QListWidget* left, QListWidget* right, Buttons buttons, app::Dialogs& dialogs, QWidget* window,
                   bool refuseToneMarkNames)
    : QObject(window), left_(left), right_(right), b_(buttons), dialogs_(dialogs), window_(window),
      refuseToneMarkNames_(refuseToneMarkNames)
{
    connect(b_.addOne, &QAbstractButton::clicked, this, &MovePair::addOne);
    connect(b_.addAll, &QAbstractButton::clicked, this, &MovePair::addAll);
    connect(b_.removeOne, &QAbstractButton::clicked, this, &MovePair::removeOne);
    connect(b_.removeAll, &QAbstractButton::clicked, this, &MovePair::removeAll);
    // The slots take no item argument, so a double-click relies on the clicked item having become
    // the current one.
    connect(left_, &QListWidget::itemDoubleClicked, this, &MovePair::addOne);
    connect(right_, &QListWidget::itemDoubleClicked, this, &MovePair::removeOne);
    b_.removeOne->setEnabled(false);
    b_.removeAll->setEnabled(false);
}

void MovePair::reset(const QStringList& names)
{
    left_->clear();
    right_->clear();
    left_->addItems(names);
    b_.addOne->setEnabled(true);
    b_.addAll->setEnabled(true);
    b_.removeOne->setEnabled(false);
    b_.removeAll->setEnabled(false);
}

bool MovePair::movable(const QString& name) const
{
    return !refuseToneMarkNames_ || !startsWithToneMark(name);
}

bool MovePair::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    // A current item that is no longer selected counts as no selection.
    if (!item || !item->isSelected()) {
        dialogs_.warning(window_, move_text::kNothingSelected);
        return false;
    }
    const int row = from->row(item);
    to->addItem(from->takeItem(row));
    // The name that moved up into the same place is selected, when there is one.
    from->setCurrentRow(row < from->count() ? row : -1);
    return true;
}

void MovePair::addOne()
{
    // Only a selected unmovable name is refused here; no selection falls through to moveSelected's
    // warning.
    if (QListWidgetItem* item = left_->currentItem(); item && item->isSelected() && !movable(item->text())) {
        dialogs_.information(window_, convert_text::kLeadingToneMark);
        return;
    }
    if (!moveSelected(left_, right_))
        return;
    b_.removeOne->setEnabled(true);
    b_.removeAll->setEnabled(true);
}

void MovePair::addAll()
{
    // takeItem shifts later names up, so row advances only past a name left behind.
    for (int row = 0; row < left_->count();) {
        if (movable(left_->item(row)->text()))
            right_->addItem(left_->takeItem(row));
        else
            ++row;
    }
    // Both stay disabled even if refused names remain on the left.
    b_.addOne->setEnabled(false);
    b_.addAll->setEnabled(false);
    b_.removeOne->setEnabled(true);
    b_.removeAll->setEnabled(true);
}

void MovePair::removeOne()
{
    if (!moveSelected(right_, left_))
        return;
    b_.addOne->setEnabled(true);
    b_.addAll->setEnabled(true);
}

void MovePair::removeAll()
{
    while (right_->count() > 0)
        left_->addItem(right_->takeItem(0));
    b_.removeOne->setEnabled(false);
    b_.removeAll->setEnabled(false);
    b_.addOne->setEnabled(true);
    b_.addAll->setEnabled(true);
}

QStringList MovePair::chosen() const
{
    QStringList names;
    for (int i = 0; i < right_->count(); ++i)
        names << right_->item(i)->text();
    return names;
}

} // namespace lirra::sites
