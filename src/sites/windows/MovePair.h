#pragma once
// Two lists and the four buttons between them that move names across: the
// export page's sites and the conversion page's old sites use one of these
// each. ">" moves the left list's selected name to the end of the right list,
// then selects the name now at the same position on the left; ">>" moves
// every name; "<" and "<<" mirror them. Double-clicking a name moves it.
// With `refuseToneMarkNames` (the conversion), a name starting with a
// tone-mark character is refused by ">" and left behind by ">>".
//
// The lists and buttons belong to the window; this only connects them.

#include "base/ui/Dialogs.h"

#include <QObject>
#include <QStringList>

class QAbstractButton;
class QListWidget;
class QWidget;

namespace lirra::sites {

namespace move_text {
inline const QString kNothingSelected = QStringLiteral("请先选择要移动的语言点！");
} // namespace move_text

class MovePair : public QObject {
    Q_OBJECT
public:
    struct Buttons {
        QAbstractButton* addOne;
        QAbstractButton* addAll;
        QAbstractButton* removeOne;
        QAbstractButton* removeAll;
    };
    MovePair(QListWidget* left, QListWidget* right, Buttons buttons, app::Dialogs& dialogs, QWidget* window,
             bool refuseToneMarkNames);

    // Fills the left list, empties the right one, and enables ">" and ">>" only.
    void reset(const QStringList& names);

    void addOne();
    void addAll();
    void removeOne();
    void removeAll();

    QStringList chosen() const;   // the right list, in order

private:
    bool movable(const QString& name) const;
    // Moves the selected name of `from` to the end of `to`; false when none is selected.
    bool moveSelected(QListWidget* from, QListWidget* to);

    QListWidget* left_;
    QListWidget* right_;
    Buttons b_;
    app::Dialogs& dialogs_;
    QWidget* window_;
    bool refuseToneMarkNames_;
};

} // namespace lirra::sites
