// zelvar-cli's drawing part: the application of widgets, the plot area's
// picture (PNG, SVG) and the study figures, in a module of their own
// (zelvar-cli-drawing.so) that the tool loads only for an action that draws,
// so that every other run starts on Qt Core alone, without the some thirty
// more libraries that Qt Gui, Widgets, Svg and QCustomPlot bring.
//
// The module lies at a path fixed relative to the program's own file (the
// folder of /proc/self/exe), the same in the build tree and in an installed
// tree (ZELVAR_CLI_DRAWING, on Debian ../lib/x86_64-linux-gnu/zelvar/...),
// never where the environment or the current directory would say.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "study/sensitivity.h"
#include "study/study.h"
#include "study/study_run.h"

class TCanvas;
class TPlotPicture;

// What the module offers: plain procedures over the program's own records
// and Qt Core's, which both sides link.
struct TCliDrawing {
    // The application of widgets, to be made once the plain one is gone.
    std::unique_ptr<QCoreApplication> (*StartWidgets)(int& argc, char** argv);
    // The plot area's picture (TPlotPicture, qt/qt_canvas.h) and what it offers.
    TPlotPicture* (*NewPicture)();
    void (*DeletePicture)(TPlotPicture* picture);
    TCanvas& (*PictureCanvas)(TPlotPicture& picture);
    QByteArray (*EncodePicture)(const TPlotPicture& picture, const QByteArray& format);
    int (*WritePicture)(const TPlotPicture& picture, const QString& path, const QByteArray& format);
    // The study figures of study/figure/study_figure.h, as PNG bytes.
    std::string (*DrawStudyFigure)(const TStudy& study, const std::vector<TCaseFigures>& cases);
    std::string (*DrawSensitivityFigure)(const std::vector<TElementSensitivity>& results);
};

// The module's one entry, which returns its table; the program finds it by
// its name.
extern "C" const TCliDrawing* ZelvarCliDrawing();
inline constexpr const char* CliDrawingEntry = "ZelvarCliDrawing";

// Loads the module, which stays loaded, and returns its table, or null
// with `error` set to the line that says which file could not be loaded and why.
const TCliDrawing* LoadCliDrawing(QString& error);
