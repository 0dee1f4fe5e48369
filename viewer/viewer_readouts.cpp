/*
 * Builds the cursor table and the hover label, fills them and puts their values on the clipboard.
 * No state is kept here beyond the widgets, so the caller passes fresh readouts for each update.
 * Filling writes into cell items made at creation, so ShowReadouts needs a table from
 * CreateReadoutTable.
 */
#include "viewer/viewer_readouts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTableWidget>
#include <QToolTip>

#include "qt/qt_convert.h"

QTableWidget* CreateReadoutTable(QWidget* parent)
{
    auto* table = new QTableWidget(TCursorTable::Rows, TCursorTable::Columns, parent);
    table->setObjectName(QStringLiteral("Readouts"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setToolTip(QStringLiteral("Right-click a value to copy it; Ctrl+C copies the table"));
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    for (int row = 0; row < TCursorTable::Rows; ++row)
        for (int column = 0; column < TCursorTable::Columns; ++column) {
            // The table takes ownership of the item. Every cell gets one, because ShowReadouts
            // counts on item(row, column) being there.
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    // Header, rows and both frame edges make up the whole height, so nothing has to scroll
    // vertically; a font 15 pixels high makes each row 15 + 6 = 21.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height()
                          + TCursorTable::Rows * table->verticalHeader()->defaultSectionSize()
                          + 2 * table->frameWidth());
    return table;
}

void ShowReadouts(QTableWidget* table, const TCursorTable& readouts)
{
    QStringList columns, rows;
    for (const std::string& name : readouts.ColumnNames)
        columns.append(FromUtf8(name));
    for (const std::string& name : readouts.RowNames)
        rows.append(FromUtf8(name));
    table->setHorizontalHeaderLabels(columns);
    table->setVerticalHeaderLabels(rows);
    for (int row = 0; row < TCursorTable::Rows; ++row)
        for (int column = 0; column < TCursorTable::Columns; ++column)
            table->item(row, column)->setText(FromUtf8(readouts.Cells[row][column]));
}

void CopyReadouts(const TCursorTable& readouts)
{
    QGuiApplication::clipboard()->setText(FromUtf8(TabSeparated(readouts)));
}

void CopyReadout(QTableWidget* table, QPoint at)
{
    // The point is in viewport coordinates, as a scroll area's context-menu signal gives it. Away
    // from the cells there is no item and the clipboard stays as it was.
    const QTableWidgetItem* item = table->itemAt(at);
    if (item == nullptr)
        return;
    QGuiApplication::clipboard()->setText(item->text());
    QToolTip::showText(table->viewport()->mapToGlobal(at), QStringLiteral("Copied %1").arg(item->text()), table);
}

QLabel* CreateHoverLabel(QWidget* parent)
{
    auto* hover = new QLabel(parent);
    hover->setObjectName(QStringLiteral("Hover"));
    hover->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hover->setWordWrap(true);
    // Ignored lets the label be narrower than its text, so a long line wraps instead of widening
    // the window.
    hover->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    hover->setFixedHeight(2 * hover->fontMetrics().lineSpacing() + 2 * hover->margin());
    return hover;
}

QString HoverText(const TAnalysisState* model, const TEvaluationPrecision& precision, std::optional<Extended> t,
                  Extended resolution)
{
    // Tested before both are dereferenced below; either one missing gives the hint.
    if (!t || model == nullptr)
        return QStringLiteral("Point at the curves to read the six values there.");
    return FromUtf8(PointerText(*model, precision, *t, resolution));
}
