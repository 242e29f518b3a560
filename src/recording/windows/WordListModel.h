#pragma once
// The list of the recording window: the word-list rows with their columns
// "序号" … "中古拟音". "需核对" is a check box that writes at once; the six Middle
// Chinese columns are editable only while editing them is switched on;
// "中古拟音" has no column in the word table and stays empty. Clicking a title
// sorts the rows (the model sorts itself, so view rows are model rows).

#include "recording/WordList.h"

#include <QAbstractTableModel>

#include <functional>

namespace lirra::recording {

class WordListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColPhrase, ColNotes, ColPh, ColConfirm, ColMid0, ColMidPh = ColMid0 + 6, ColumnCount };

    // Writes an edit to the database; an error keeps the old value.
    using Writer = std::function<Result<void>(qint64 rowid, Field field, const QVariant& value)>;
    explicit WordListModel(Writer writer, QObject* parent = nullptr);

    void setEntries(QList<Entry> entries);
    const QList<Entry>& entries() const { return rows_; }
    const Entry& entry(int row) const { return rows_.at(row); }
    int rowOfRowid(qint64 rowid) const;
    int rowOfId(qint64 id) const;
    // Replaces one row's values in place (no reset: safe while the view moves).
    void updateEntry(const Entry& e);
    void setMidEditable(bool on) { midEditable_ = on; }
    bool midEditable() const { return midEditable_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

    QString lastError() const { return lastError_; }

private:
    Writer writer_;
    QList<Entry> rows_;
    bool midEditable_ = false;
    QString lastError_;
};

} // namespace lirra::recording
