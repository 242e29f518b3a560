#pragma once
// The recording window's word list: its model and guarded selection, the
// list options (filters, representative characters first, a column filter
// from a title's menu), moving to a row or an entry ID, and the search with
// its stepping buttons.
//
// Every move of the list passes the window's before-move step (`Hooks`):
// posting the fields, stopping the recorder and saving the take happen there,
// and a refused step keeps the list where it is. A reload, which may drop the
// current row, settles the take first. The panel works on the controls the
// layout made (cxGridWordList, the search and filter controls) and wires them
// in connectControls().
//
// Owned by TFormREC (a child QObject of the window). GUI thread only.

#include "base/ui/AppContext.h"
#include "recording/WordList.h"
#include "recording/windows/RecWindowControls.h"

#include <QList>
#include <QObject>

#include <functional>

class QItemSelectionModel;

namespace lirra::recording {

class GuardedSelection;
class WordListModel;

class WordListPanel final : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Before the current row leaves `fromRow`; false refuses the move.
        std::function<bool(int fromRow)> beforeMove;
        // After the current row changed, or the list became empty.
        std::function<void()> afterMove;
        // Before a reload: saves a pending take; false keeps the list as it is.
        std::function<bool()> settleTake;
    };

    WordListPanel(app::AppContext& ctx, QWidget& host, RecWindowControls& c, Hooks hooks);

    WordListModel* model() const { return model_; }
    QItemSelectionModel* selection() const;
    // Wires the list's own controls; once, after the layout was built.
    void connectControls();

    // The entry in focus; nullptr when the list is empty.
    const Entry* current() const;
    int currentRow() const;
    // Moves the list through the before-move step; false when refused.
    bool goToRow(int row);
    bool goToId(qint64 id);

    void reload();
    // Shows only the entries whose column holds `value`; -1 shows them all.
    void setColumnFilter(int modelColumn, const QString& value);
    // Reloads after the entry `removedRowid` was deleted, on its neighbour.
    void showAfterRemoval(qint64 removedRowid);
    // Reads one entry back from the database into its row.
    void refreshEntry(qint64 rowid);

    void search();
    void stepSearch(int which);   // 0 first, 1 previous, 2 next, 3 last
    void endSearch();
    void copyCell();

private:
    QString site() const;
    QString filterColumnName(int modelColumn) const;
    void showColumnMenu(const QPoint& at);
    void setSearchButtons();

    app::AppContext& ctx_;
    QWidget& host_;
    RecWindowControls& c_;
    Hooks hooks_;
    WordListModel* model_ = nullptr;
    GuardedSelection* selection_ = nullptr;
    ListOptions options_;
    QList<qint64> results_;
    int resultPos_ = 0;
};

} // namespace lirra::recording
