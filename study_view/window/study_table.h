// The study window's table of rows: a Qt model over the sheet, whose cells
// it shows as the sheet writes them (the tooltip holds the CSV field
// exactly) and which sorts by any column through the sheet.
#pragma once

#include <QAbstractTableModel>

#include "study_view/study_sheet.h"

class TStudyTableModel : public QAbstractTableModel {
public:
    explicit TStudyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

    // A new study's empty sheet, and the rows that come.
    void Reset(TStudySheet sheet);
    void Append(std::vector<TSheetRow> rows);
    const TStudySheet& Sheet() const { return Rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    TStudySheet Rows;
};
