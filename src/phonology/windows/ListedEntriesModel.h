#pragma once
// The list of the segmentation check window: the entries that could not be
// segmented, with the columns "ID", "字项", "义项" (read-only) and "读音"
// (editable; an edit is written at once through the writer).

#include "phonology/C_CheckCutSYD.h"

#include <QAbstractTableModel>

#include <functional>

namespace lirra::phonology {

class ListedEntriesModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColId, ColPhrase, ColNotes, ColPh, ColumnCount };

    // Stores an edited transcription; an error keeps the old value.
    using Writer = std::function<Result<void>(qint64 rowid, const QString& ph)>;
    explicit ListedEntriesModel(Writer writer, QObject* parent = nullptr);

    void setEntries(QList<ListedEntry> entries);
    const QList<ListedEntry>& entries() const { return rows_; }
    const ListedEntry& entry(int row) const { return rows_.at(row); }
    // Writes a transcription of one row and shows it; false (with the error) when refused.
    Result<void> storePh(int row, const QString& ph);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A write through the grid failed: the window says why.
    void writeFailed(const QString& message);

private:
    Writer writer_;
    QList<ListedEntry> rows_;
};

} // namespace lirra::phonology
