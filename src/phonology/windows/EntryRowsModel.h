#pragma once
// The entry list of the verification window (and its two comparison lists):
// the listed rows in memory, with 需核对 and 选择 as check boxes and the
// Middle Chinese columns editable while "编辑中古音" is ticked. The model
// writes nothing itself: a toggle or an edit is handed to the window, which
// writes it through the logic and puts the row read back in its place.

#include "phonology/DSW_han_CheckSYD.h"

#include <QAbstractTableModel>

#include <functional>

namespace lirra::phonology {

class EntryRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColId, ColSyid, ColPhrase, ColNotes, ColPh, ColSyllable, ColConfirm, ColSel,
        ColMidIni, ColMidYun, ColMidDiao, ColMidShe, ColMidKaiHe, ColMidDeng, ColMidReconstruction,
        ColumnCount
    };

    explicit EntryRowsModel(QObject* parent = nullptr);

    void setRows(const QList<EntryRow>& rows);
    const QList<EntryRow>& rows() const { return rows_; }
    const EntryRow& row(int r) const { return rows_.at(r); }
    void replaceRow(int r, const EntryRow& row);
    void setMiddleChineseEditable(bool on) { midEditable_ = on; }

    // A check box clicked: (row, ColConfirm or ColSel, new state).
    std::function<void(int, int, bool)> onToggle;
    // A Middle Chinese cell edited: (row, index into middleChineseColumns(), text).
    std::function<void(int, int, const QString&)> onMiddleChinese;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    QList<EntryRow> rows_;
    bool midEditable_ = false;
};

} // namespace lirra::phonology
