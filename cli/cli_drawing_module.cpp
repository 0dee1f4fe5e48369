// The drawing module of zelvar-cli (cli/cli_drawing.h): Qt Gui, Widgets, Svg
// and QCustomPlot are this module's libraries, not the program's.
#include <QApplication>

#include <memory>

#include "cli/cli_drawing.h"
#include "qt/qt_canvas.h"
#include "study/figure/study_figure.h"

namespace {

const TCliDrawing Drawing{
    [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(argc, argv);
    },
    [] { return new TPlotPicture; },
    [](TPlotPicture* picture) { delete picture; },
    [](TPlotPicture& picture) -> TCanvas& { return picture.canvas(); },
    [](const TPlotPicture& picture, const QByteArray& format) { return picture.encode(format); },
    [](const TPlotPicture& picture, const QString& path, const QByteArray& format) {
        return picture.write(path, format);
    },
    DrawStudyFigure,
    DrawSensitivityFigure,
};

}  // namespace

extern "C" Q_DECL_EXPORT const TCliDrawing* ZelvarCliDrawing() { return &Drawing; }
