/*
 * Presents the sheet to Qt's views: sizes, texts and alignment are read from it on request, and
 * sorting is left to it. Each change of the rows stands between the begin and end calls that the
 * views need, and the sheet's sort column decides which pair an append uses.
 */
#include "study_view/window/study_table.h"

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void TStudyTableModel::Reset(TStudySheet sheet)
{
    beginResetModel();
    Rows = std::move(sheet);
    endResetModel();
}

void TStudyTableModel::Append(std::vector<TSheetRow> rows)
{
    // Without this, the range announced below would end before its first row.
    if (rows.empty())
        return;
    // Unsorted, the rows come at the end; sorted, they are merged in.
    if (Rows.SortColumn() < 0) {
        // The count is taken before the rows go in: with 5 rows present and 3 new ones, rows 5 to
        // 7 are announced.
        const int first = rowCount();
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        Rows.Append(std::move(rows));
        endInsertRows();
        return;
    }
    // Merged rows can land anywhere, not in one range, so the views read the whole table again.
    beginResetModel();
    Rows.Append(std::move(rows));
    endResetModel();
}

int TStudyTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below a cell, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(Rows.Size());
}

int TStudyTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Rows.Columns().size());
}

QVariant TStudyTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return FromUtf8(Rows.CellText(row, index.column()));
    case Qt::ToolTipRole:
        return FromUtf8(Rows.CellField(row, index.column()));
    case Qt::TextAlignmentRole: {
        const TCellKind kind = Rows.Columns()[static_cast<std::size_t>(index.column())].Kind;
        const Qt::Alignment alignment = kind == TCellKind::Text ? Qt::AlignLeft | Qt::AlignVCenter
                                                                : Qt::AlignRight | Qt::AlignVCenter;
        return QVariant::fromValue(alignment);
    }
    default:
        return {};
    }
}

QVariant TStudyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(Rows.Columns().size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    return FromUtf8(Rows.Columns()[static_cast<std::size_t>(section)].Title);
}

void TStudyTableModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    Rows.Sort(column, order == Qt::AscendingOrder);
    emit layoutChanged();
}
