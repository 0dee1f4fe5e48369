#include "viewer/viewer_export.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <string_view>

#include <qcustomplot.h>

#include "core/file_replace.h"
#include "qt/file_dialog.h"

QByteArray RenderPlot(QCustomPlot* plot, const QString& format, QSize size, const QString& title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int w = size.width(), h = size.height();
    if (format == QLatin1String("png")) {
        plot->toPixmap(w, h, 1.0).save(&buffer, "PNG");
        return buffer.data();
    }
    // Vector output: no pixmap caches, every line as a path.
    auto paint = [&](QPaintDevice* device) {
        QCPPainter painter(device);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot->toPainter(&painter, w, h);
    };
    if (format == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        paint(&svg);
    } else {
        // A page of the chosen size in points, painted at 72 dots per inch,
        // so that a pixel of the view is a point of the page.
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("Zelvar"));
        pdf.setTitle(title);
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF()));
        pdf.setResolution(72);
        paint(&pdf);
    }
    return buffer.data();
}

QString WriteExportFile(const QString& path, const QByteArray& bytes, const char* what)
{
    const int error = WriteNamedFile(QFile::encodeName(path).toStdString(),
                                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return error == 0 ? QString() : WriteFailureText(what, path, error);
}
