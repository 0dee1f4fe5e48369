// The viewer's exports: the plot drawn as PNG, SVG or PDF at a size of its
// own, with the cursor table beneath it when cursors are placed, and a file
// written whole, its old contents kept on failure.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

#include "viewer/readouts.h"

class QCustomPlot;

// The plot as a file of format "png", "svg" or "pdf" of size pixels (points
// for PDF), with the title that SVG and PDF files carry.
QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size,
                      const QString& title = QStringLiteral("Zelvar waveforms"));

// The colours of the cursor table in a picture, the plot's own.
struct TTableColours {
    QColor Background;
    QColor Text;
    QColor Rule;
};

// The viewer's view with the cursor table drawn beneath the plot, in the
// plot's font:
// the column names, then a row per line, the two sharing the size. A table
// wider than the picture, or taller than half of it, is drawn smaller.
QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size, const TCursorTable& table,
                      const TTableColours& colours);

// Writes bytes as the file at path; empty on success, else the error box's
// text, "The <what> could not be written to <path>: <reason>."
QString WriteExportFile(const QString& path, const QByteArray& bytes, const char* what);
