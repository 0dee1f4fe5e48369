#include "viewer/viewer_export.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string_view>

#include <qcustomplot.h>

#include "core/file_replace.h"
#include "qt/file_dialog.h"
#include "qt/qt_convert.h"

namespace {

// Space around a cell's text, in pixels of the table's font.
constexpr int CellPadding = 6;

// The table's layout in its font: column widths (the row names first) and
// the height of a row.
struct TTableLayout {
    std::array<int, TCursorTable::Columns + 1> Widths{};
    int RowHeight = 0;
    int Width() const { return std::accumulate(Widths.begin(), Widths.end(), 0); }
    int Height() const { return (TCursorTable::Rows + 1) * RowHeight; }
};

TTableLayout LayOut(const TCursorTable& table, const QFontMetrics& metrics)
{
    TTableLayout layout;
    layout.RowHeight = metrics.height() + CellPadding;
    auto widen = [&](std::size_t column, const std::string& text) {
        layout.Widths[column] = std::max(layout.Widths[column],
                                         metrics.horizontalAdvance(FromUtf8(text)) + 2 * CellPadding);
    };
    for (std::size_t c = 0; c < table.ColumnNames.size(); ++c)
        widen(c + 1, table.ColumnNames[c]);
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        widen(0, table.RowNames[row]);
        for (std::size_t c = 0; c < table.Cells[row].size(); ++c)
            widen(c + 1, table.Cells[row][c]);
    }
    return layout;
}

// The table's share of the picture's height, and its scale.
struct TTableFit {
    int Height = 0;
    double Scale = 1;
};

TTableFit FitTable(const TTableLayout& layout, QSize size)
{
    TTableFit fit;
    fit.Scale = std::min(
        {1.0, static_cast<double>(size.width()) / layout.Width(), 0.5 * size.height() / layout.Height()});
    fit.Height = static_cast<int>(std::ceil(layout.Height() * fit.Scale));
    return fit;
}

// The table at the top left of the painter's coordinates, in the layout's
// pixels: the column names, a rule, then the rows, names left and values
// right-aligned as the window shows them.
void DrawTable(QPainter& painter, const TCursorTable& table, const TTableLayout& layout, const TTableColours& colours)
{
    painter.setPen(colours.Text);
    int y = 0;
    auto cell = [&](int column, const std::string& text, Qt::Alignment align) {
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += layout.Widths[static_cast<std::size_t>(c)];
        const QRect box(x + CellPadding, y, layout.Widths[static_cast<std::size_t>(column)] - 2 * CellPadding,
                        layout.RowHeight);
        painter.drawText(box, static_cast<int>(align | Qt::AlignVCenter), FromUtf8(text));
    };
    for (std::size_t c = 0; c < table.ColumnNames.size(); ++c)
        cell(static_cast<int>(c) + 1, table.ColumnNames[c], Qt::AlignRight);
    y += layout.RowHeight;
    painter.setPen(colours.Rule);
    painter.drawLine(0, y, layout.Width(), y);
    painter.setPen(colours.Text);
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        cell(0, table.RowNames[row], Qt::AlignLeft);
        for (std::size_t c = 0; c < table.Cells[row].size(); ++c)
            cell(static_cast<int>(c) + 1, table.Cells[row][c], Qt::AlignRight);
        y += layout.RowHeight;
    }
}

// The plot, and the table beneath it when there is one, in a picture of the
// given format, size and title.
QByteArray Render(QCustomPlot* plot, const QString& format, QSize size, const QString& title, const TCursorTable* table,
                  const TTableColours* colours)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int w = size.width(), h = size.height();
    const QFont font = plot->font();
    const TTableLayout layout = table != nullptr ? LayOut(*table, QFontMetrics(font)) : TTableLayout{};
    const TTableFit fit = table != nullptr ? FitTable(layout, size) : TTableFit{};
    const int plotHeight = h - fit.Height;
    auto paint = [&](QCPPainter& painter) {
        plot->toPainter(&painter, w, plotHeight);
        if (table == nullptr)
            return;
        painter.fillRect(QRect(0, plotHeight, w, h - plotHeight), colours->Background);
        painter.save();
        painter.translate(0, plotHeight);
        painter.scale(fit.Scale, fit.Scale);
        painter.setFont(font);
        DrawTable(painter, *table, layout, *colours);
        painter.restore();
    };
    if (format == QLatin1String("png")) {
        if (table == nullptr) {
            plot->toPixmap(w, h, 1.0).save(&buffer, "PNG");
            return buffer.data();
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(colours->Background);
        {
            QCPPainter painter(&image);
            paint(painter);
        }
        image.save(&buffer, "PNG");
        return buffer.data();
    }
    // Vector output: no pixmap caches, every line as a path.
    auto paintVector = [&](QPaintDevice* device) {
        QCPPainter painter(device);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        paint(painter);
    };
    if (format == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        paintVector(&svg);
    } else {
        // A page of the chosen size in points, painted at 72 dots per inch,
        // so that a pixel of the view is a point of the page.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Zelvar"));
        pdf.setTitle(title);
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(72);
        paintVector(&pdf);
    }
    return buffer.data();
}

}  // namespace

QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size, const QString& title)
{
    return Render(plot, format, size, title, nullptr, nullptr);
}

QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size, const TCursorTable& table,
                      const TTableColours& colours)
{
    return Render(plot, format, size, QStringLiteral("Zelvar waveforms"), &table, &colours);
}

QString WriteExportFile(const QString& path, const QByteArray& bytes, const char* what)
{
    const int error = WriteNamedFile(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return error == 0 ? QString() : WriteFailureText(what, path, error);
}
