// The viewer's exports: the plot drawn as PNG, SVG or PDF at a size of its
// own, and a file written whole, its old contents kept on failure.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QCustomPlot;

// The plot as a file of format "png", "svg" or "pdf" of size pixels (points
// for PDF), with the title that SVG and PDF files carry.
QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size,
                      const QString& title = QStringLiteral("Zelvar waveforms"));

// Writes bytes as the file at path; empty on success, else the error box's
// text, "The <what> could not be written to <path>: <reason>."
QString WriteExportFile(const QString& path, const QByteArray& bytes, const char* what);
