#pragma once
// The word list's selection model: asks before the list's current row
// changes, so that a move that would lose a take never happens, and keeps the
// highlight on the current row when a move is refused. Owned by the word-list
// panel; `bypass` lets the panel itself reset the list. GUI thread only.

#include <QItemSelectionModel>

#include <functional>

namespace lirra::recording {

class GuardedSelection final : public QItemSelectionModel {
public:
    // `before(from, to)` answers whether the current row may leave `from`.
    GuardedSelection(QAbstractItemModel* model, std::function<bool(int, int)> before, QObject* parent)
        : QItemSelectionModel(model, parent), before_(std::move(before)) {}

    bool bypass = false;

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        const int from = currentIndex().isValid() ? currentIndex().row() : -1;
        if (!bypass && index.isValid() && from >= 0 && index.row() != from && !before_(from, index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override
    {
        // A refused move must not leave another row highlighted.
        if (!bypass && currentIndex().isValid() && !selection.isEmpty()
            && !selection.contains(currentIndex().siblingAtColumn(0)) && !selection.contains(currentIndex()))
            return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    std::function<bool(int, int)> before_;
};

} // namespace lirra::recording
