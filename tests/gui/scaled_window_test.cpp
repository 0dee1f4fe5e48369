// The window on screens of more than one device pixel per pixel: the plot
// area is drawn at the screen's density, so that its text and curves are as
// sharp as the rest of the window, not the picture enlarged pixel by pixel;
// at a scale of 1 it shows the picture itself. The scale is fixed when an
// application starts, so each case runs `zelvar --screenshot` (Plot on the
// default circuit, then the window saved) in a process of its own.
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "plot/handlers.h"
#include "qt/qt_canvas.h"

namespace {

// The plot area's place and size in the window's client area.
const QRect PlotArea(184, 8, 761, 321);

class ScaledWindowTest : public ::testing::Test {
protected:
    // The window's client area after Plot at the given QT_SCALE_FACTOR.
    QImage Screenshot(const char* scale)
    {
        const QString file = Dir.filePath(QStringLiteral("shot.png"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(scale));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZELVAR_WINDOW), {QStringLiteral("--screenshot"), file});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // The default circuit's picture after Plot, drawn in this process.
    static QImage Plotted(qreal ratio)
    {
        State = TAnalysisState{};
        TPlotPicture picture;
        picture.setDevicePixelRatio(ratio);
        THeadlessWindow window;
        window.Canvas = &picture.canvas();
        InstallWindow(&window);
        RunHandler(BplotClick);
        InstallWindow(nullptr);
        EXPECT_TRUE(window.ErrorBoxes.empty());
        EXPECT_EQ(picture.image().size(), PlotArea.size()) << "the picture keeps the area's size";
        QImage shown = picture.screenImage().convertToFormat(QImage::Format_RGB32);
        shown.setDevicePixelRatio(1.0);
        return shown;
    }

    QTemporaryDir Dir;
};

TEST_F(ScaledWindowTest, AtScaleOneThePlotAreaIsThePictureItself)
{
    const QImage shot = Screenshot("1");
    ASSERT_EQ(shot.size(), QSize(953, 657));
    EXPECT_EQ(shot.copy(PlotArea), Plotted(1.0));
}

TEST_F(ScaledWindowTest, AtScaleTwoThePlotAreaIsDrawnAtTheScreensDensity)
{
    const QImage shot = Screenshot("2");
    ASSERT_EQ(shot.size(), QSize(1906, 1314));
    const QImage area = shot.copy(QRect(PlotArea.topLeft() * 2, PlotArea.size() * 2));
    EXPECT_EQ(area, Plotted(2.0));

    // Not the picture enlarged: many 2 x 2 blocks of device pixels hold
    // more than one colour (the edges of the text and of slanted curves).
    const QImage plain = Plotted(1.0);
    EXPECT_NE(area, plain.scaled(plain.size() * 2));
    int mixed = 0;
    for (int y = 0; y < area.height(); y += 2)
        for (int x = 0; x < area.width(); x += 2) {
            const QRgb p = area.pixel(x, y);
            mixed += area.pixel(x + 1, y) != p || area.pixel(x, y + 1) != p || area.pixel(x + 1, y + 1) != p;
        }
    EXPECT_GT(mixed, 1000);
    // And yet the same picture: the frame's strokes cover the same pixels.
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(760, 320), QPoint(80, 20), QPoint(80, 250), QPoint(600, 301), QPoint(40, 200)})
        for (const QPoint& corner : {QPoint(0, 0), QPoint(1, 1)})
            EXPECT_EQ(area.pixel(at * 2 + corner), plain.pixel(at)) << at.x() << "," << at.y();
}

}  // namespace
