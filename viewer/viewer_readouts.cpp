#include "viewer/viewer_readouts.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

#include "analysis/analysis_state.h"
#include "viewer/waveforms.h"

namespace {

// Rows of the readout table.
enum { TimeRow = 0, InverseRow = 7, ReadoutRows = 8 };
enum { FirstColumn = 0, SecondColumn = 1, DifferenceColumn = 2 };

}  // namespace

const char* OutputUnit(int a) { return IsCurrent(a) ? "A" : "V"; }

QString ReadoutText(Extended x, const char* unit) { return QString::fromStdString(FormatReadout(x, unit)); }

QTableWidget* CreateReadoutTable(QWidget* parent)
{
    auto* table = new QTableWidget(ReadoutRows, 3, parent);
    table->setObjectName(QStringLiteral("Readouts"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Cursor 1"), QStringLiteral("Cursor 2"), QString::fromUtf8("\u0394 (2 \u2212 1)")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    for (int row = 0; row < ReadoutRows; ++row)
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, column, item);
        }
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height()
                          + ReadoutRows * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth());
    return table;
}

void ShowReadouts(QTableWidget* table, const TAnalysisState* model,
                  const std::array<std::optional<Extended>, 2>& cursors)
{
    QStringList rows{QStringLiteral("t")};
    for (int a = VC1; a <= IL3; ++a)
        rows.append(model != nullptr ? QString::fromStdString(model->Outputs[a].Name)
                                     : QLatin1String(OutputLooks[a].Name));
    rows.append(QString::fromUtf8("1/\u0394t"));
    table->setVerticalHeaderLabels(rows);

    auto set = [table](int row, int column, const QString& text) { table->item(row, column)->setText(text); };
    const QString none = QString::fromUtf8("\u2014");
    for (int row = 0; row < ReadoutRows; ++row)
        for (int column = 0; column < 3; ++column)
            set(row, column, none);
    if (model == nullptr)
        return;
    auto column = [&](int c, const TReadout& readout) {
        set(TimeRow, c, ReadoutText(readout.Time, "s"));
        for (int i = 0; i < 6; ++i)
            set(i + 1, c, ReadoutText(readout.Values[static_cast<std::size_t>(i)], OutputUnit(i + 1)));
    };
    if (cursors[0] && cursors[1]) {
        const TCursorComparison c = CompareCursors(*model, *cursors[0], *cursors[1]);
        column(FirstColumn, c.First);
        column(SecondColumn, c.Second);
        set(TimeRow, DifferenceColumn, ReadoutText(c.DeltaT, "s"));
        for (int i = 0; i < 6; ++i)
            set(i + 1, DifferenceColumn, ReadoutText(c.Differences[static_cast<std::size_t>(i)], OutputUnit(i + 1)));
        set(InverseRow, DifferenceColumn, ReadoutText(c.InverseDeltaT, "Hz"));
        return;
    }
    for (int c = 0; c < 2; ++c)
        if (cursors[static_cast<std::size_t>(c)])
            column(c, ReadOutputs(*model, *cursors[static_cast<std::size_t>(c)]));
}

QString HoverText(const TAnalysisState* model, std::optional<Extended> t)
{
    if (!t || model == nullptr)
        return QStringLiteral("Point at the curves to read the six values there.");
    const TReadout readout = ReadOutputs(*model, *t);
    QString text = QStringLiteral("t = %1").arg(ReadoutText(readout.Time, "s"));
    for (int a = VC1; a <= IL3; ++a)
        text += QStringLiteral("    %1 = %2")
                    .arg(QString::fromStdString(model->Outputs[a].Name),
                         ReadoutText(readout.Values[static_cast<std::size_t>(a - 1)], OutputUnit(a)));
    return text;
}
