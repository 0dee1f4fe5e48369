// The plot area's picture painted through the Qt canvas: the canvas's pixel
// rules, the default circuit's frame, labels, legend and peak ring at their
// pixels, the recording behind the SVG, and both file formats.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "plot/handlers.h"
#include "plot/plot.h"
#include "qt/qt_canvas.h"

namespace {

const QRgb Black = qRgb(0, 0, 0);
const QRgb White = qRgb(255, 255, 255);
const QRgb Grey = qRgb(128, 128, 128);
const QRgb Yellow = qRgb(255, 255, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Red = qRgb(255, 0, 0);

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000u; }

// A small image with a black brush, painted through a TQtCanvas.
class QtCanvasTest : public ::testing::Test {
protected:
    QtCanvasTest() : Image(40, 30, QImage::Format_RGB32), Painter(&Image), Canvas(Painter)
    {
        Image.fill(Qt::black);
        Canvas.SetBrushColour({0, 0, 0});
        Canvas.SetPenColour({255, 255, 255});
    }
    QRgb P(int x, int y) { return At(Image, x, y); }

    QImage Image;
    QPainter Painter;
    TQtCanvas Canvas;
};

TEST_F(QtCanvasTest, RectangleLeavesOutTheRightAndBottomEdges)
{
    Canvas.SetBrushColour({0, 255, 0});
    Canvas.Rectangle(5, 5, 15, 12);
    EXPECT_EQ(P(5, 5), White);
    EXPECT_EQ(P(14, 11), White);
    EXPECT_EQ(P(14, 8), White);
    EXPECT_EQ(P(10, 11), White);
    EXPECT_EQ(P(15, 8), Black);
    EXPECT_EQ(P(10, 12), Black);
    EXPECT_EQ(P(10, 8), Green);
    EXPECT_EQ(P(6, 6), Green);
}

TEST_F(QtCanvasTest, LineLeavesOutItsEndPixelAndIsNotAntialiased)
{
    Canvas.MoveTo(2, 3);
    Canvas.LineTo(12, 3);
    Canvas.LineTo(12, 9);
    Canvas.MoveTo(20, 2);
    Canvas.LineTo(26, 8);
    for (int x = 2; x < 12; ++x)
        EXPECT_EQ(P(x, 3), White) << x;
    for (int y = 3; y < 9; ++y)
        EXPECT_EQ(P(12, y), White) << y;
    EXPECT_EQ(P(12, 9), Black);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(P(20 + i, 2 + i), White) << i;
    EXPECT_EQ(P(26, 8), Black);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_TRUE(P(x, y) == White || P(x, y) == Black) << x << "," << y;
}

TEST_F(QtCanvasTest, DottedPenSetsEveryOtherPixel)
{
    Canvas.SetPenStyle(TPenStyle::Dotted);
    Canvas.MoveTo(4, 2);
    Canvas.LineTo(4, 22);
    Canvas.MoveTo(6, 25);
    Canvas.LineTo(36, 25);
    for (int y = 2; y < 22; ++y)
        EXPECT_EQ(P(4, y), (y - 2) % 2 == 0 ? White : Black) << y;
    for (int x = 6; x < 36; ++x)
        EXPECT_EQ(P(x, 25), (x - 6) % 2 == 0 ? White : Black) << x;
}

TEST_F(QtCanvasTest, ArcWithEqualRaysIsAWholeRing)
{
    Canvas.Arc(10, 10, 16, 16, 0, 0, 0, 0);
    int ring = 0;
    for (int y = 9; y <= 17; ++y)
        for (int x = 9; x <= 17; ++x)
            ring += P(x, y) == White;
    EXPECT_GE(ring, 12);
    EXPECT_EQ(P(13, 13), Black) << "a ring, not a disc";
    EXPECT_EQ(P(10, 13), White);
    EXPECT_EQ(P(13, 10), White);
    // From the ray to the right to the ray upwards: only the upper right quarter.
    Canvas.Arc(22, 10, 32, 20, 40, 15, 27, 0);
    int upperRight = 0, rest = 0;
    for (int y = 9; y <= 21; ++y)
        for (int x = 21; x <= 33; ++x)
            if (P(x, y) == White)
                (x >= 27 && y <= 15 ? upperRight : rest) += 1;
    EXPECT_GE(upperRight, 5);
    EXPECT_LE(rest, 2);
}

TEST_F(QtCanvasTest, TextHasItsTopLeftCornerAtThePointOnTheBrushColour)
{
    Canvas.SetBrushColour({0, 0, 255});
    Canvas.SetFontColour({255, 255, 0});
    const int width = Canvas.TextWidth("VC1");
    const int height = Canvas.TextHeight("VC1");
    EXPECT_GT(width, 10);
    EXPECT_EQ(height, QFontMetrics(PlotFont()).height());
    Canvas.TextOut(5, 7, "VC1");
    int text = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 5 + width && y >= 7 && y < 7 + height;
            const QRgb p = P(x, y);
            if (!inside) {
                ASSERT_EQ(p, Black) << x << "," << y;
            } else {
                ASSERT_TRUE(p == qRgb(0, 0, 255) || p == Yellow) << x << "," << y;
            }
            text += p == Yellow;
        }
    EXPECT_GE(text, 15);
}

// The strokes and fills of the plot without its text, drawn on an image of
// the given device pixel ratio.
QImage DrawStrokes(qreal ratio)
{
    QImage image(static_cast<int>(std::ceil(60 * ratio)), static_cast<int>(std::ceil(40 * ratio)),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::blue);
    QPainter painter(&image);
    TQtCanvas canvas(painter);
    canvas.SetPenColour({255, 255, 255});
    canvas.SetBrushColour({0, 0, 0});
    canvas.Rectangle(0, 0, 60, 40);
    canvas.SetPenStyle(TPenStyle::Dotted);
    canvas.SetPenColour({128, 128, 128});
    canvas.MoveTo(30, 3);
    canvas.LineTo(30, 30);
    canvas.MoveTo(10, 20);
    canvas.LineTo(50, 20);
    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenColour({255, 255, 0});
    canvas.MoveTo(10, 3);
    canvas.LineTo(10, 30);
    canvas.LineTo(50, 30);
    canvas.SetPenWidth(2);
    canvas.SetPenColour({255, 0, 0});
    canvas.MoveTo(40, 5);
    canvas.LineTo(40, 15);
    canvas.MoveTo(15, 35);
    canvas.LineTo(45, 35);
    canvas.SetPenWidth(1);
    canvas.SetBrushColour({0, 255, 0});
    canvas.Rectangle(14, 6, 25, 14);
    painter.end();
    return image;
}

// At twice the density every pixel of the plain picture is a block of 2 x 2
// device pixels: the strokes lie where they lie at a ratio of 1.
TEST(ScaledQtCanvasTest, TwiceTheDensityCoversTheSamePixels)
{
    const QImage plain = DrawStrokes(1.0);
    const QImage scaled = DrawStrokes(2.0);
    ASSERT_EQ(scaled.size(), QSize(120, 80));
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            ASSERT_EQ(At(scaled, x, y), At(plain, x / 2, y / 2)) << x << "," << y;
}

// At one and a half, a thin stroke is two device pixels wide wherever it
// lies and a thick one three, and a dotted line still alternates.
TEST(ScaledQtCanvasTest, StrokesAtOneAndAHalfAreEvenlyWide)
{
    const QImage image = DrawStrokes(1.5);
    ASSERT_EQ(image.size(), QSize(90, 60));
    // Runs of a colour across the stroke, on device rows and columns that
    // cross it away from its ends and from other strokes.
    auto across = [&](bool alongRow, int at, int from, int to, QRgb colour) {
        int run = 0;
        for (int i = from; i < to; ++i)
            run += At(image, alongRow ? i : at, alongRow ? at : i) == colour;
        return run;
    };
    for (int y : {10, 20, 33, 40})
        EXPECT_EQ(across(true, y, 5, 25, Yellow), 2) << "vertical axis, row " << y;
    for (int x : {30, 45, 60, 70})
        EXPECT_EQ(across(false, x, 38, 52, Yellow), 2) << "horizontal axis, column " << x;
    for (int y : {10, 12, 18})
        EXPECT_EQ(across(true, y, 55, 65, Red), 3) << "thick vertical, row " << y;
    for (int x : {30, 50, 60})
        EXPECT_EQ(across(false, x, 48, 57, Red), 3) << "thick horizontal, column " << x;
    EXPECT_GE(across(true, 0, 2, 88, White), 86) << "the border, two device pixels from the edge";
    EXPECT_GE(across(true, 1, 2, 88, White), 86);
    EXPECT_EQ(across(true, 2, 2, 88, White), 0);
    int dots = 0, gaps = 0;
    for (int x = 17; x < 73; ++x) {
        const bool grey = At(image, x, 30) == Grey || At(image, x, 31) == Grey;
        (grey ? dots : gaps) += 1;
    }
    EXPECT_GT(dots, 10);
    EXPECT_GT(gaps, 10);
}

// The default circuit painted on a picture of the window's plot area.
class PlotPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        Window.Canvas = &Picture.canvas();
        InstallWindow(&Window);
        RunHandler(PaintBox1Paint);
        ASSERT_TRUE(Window.ErrorBoxes.empty());
    }
    void TearDown() override { InstallWindow(nullptr); }

    QRgb P(int x, int y) const { return At(Picture.image(), x, y); }

    // The text as TQtCanvas draws it alone, white or coloured on black, at the
    // same place: the picture must hold exactly these pixels there.
    void ExpectText(const std::string& text, int x, int y, TColour colour)
    {
        SCOPED_TRACE(text);
        QImage alone(Picture.width(), Picture.height(), QImage::Format_RGB32);
        alone.fill(Qt::black);
        QPainter painter(&alone);
        TQtCanvas canvas(painter);
        canvas.SetBrushColour({0, 0, 0});
        canvas.SetFontColour(colour);
        canvas.TextOut(x, y, text);
        const int width = canvas.TextWidth(text);
        const int height = canvas.TextHeight(text);
        painter.end();
        const QRgb ink = qRgb(colour.Red, colour.Green, colour.Blue);
        int inked = 0;
        for (int j = y; j < y + height; ++j)
            for (int i = x; i < x + width; ++i) {
                ASSERT_EQ(P(i, j), At(alone, i, j)) << i << "," << j;
                ASSERT_TRUE(P(i, j) == ink || P(i, j) == Black) << i << "," << j;
                inked += P(i, j) == ink;
            }
        EXPECT_GE(inked, 8);
    }

    int TextWidth(const std::string& text) { return Picture.canvas().TextWidth(text); }
    int TextHeight(const std::string& text) { return Picture.canvas().TextHeight(text); }

    THeadlessWindow Window;
    TPlotPicture Picture{761, 321};
};

TEST_F(PlotPictureTest, BlackAreaWithAWhiteBorder)
{
    EXPECT_EQ(Picture.image().size(), QSize(761, 321));
    for (int x = 0; x < 761; x += 20) {
        EXPECT_EQ(P(x, 0), White);
        EXPECT_EQ(P(x, 320), White);
    }
    EXPECT_EQ(P(760, 160), White);
    EXPECT_EQ(P(0, 160), White);
    EXPECT_EQ(P(5, 5), Black);
    EXPECT_EQ(P(755, 315), Black);
}

// Vertical grid at x = 527 (t = 10 us), horizontal at y = 288, 156 and 23
// (-10, 0 and 10 V); dots on every other pixel from the line's start, one
// pixel wide, the end pixel left out. Curves cover some dots.
TEST_F(PlotPictureTest, GridLinesAreGreyAndDotted)
{
    // A dot's place shows grey or a curve drawn over it, never the background.
    const auto Dot = [](QRgb p) { return p == Grey || p == Red || p == Green || p == Yellow || p == White; };
    const auto crossing = [](int y) { return y == 288 || y == 156 || y == 23; };
    int dots = 0, places = 0;
    for (int y = 10; y < 301; ++y) {
        if (crossing(y) || crossing(y - 1) || crossing(y + 1))
            continue;
        if ((y - 10) % 2 == 1) {
            ASSERT_NE(P(527, y), Grey) << y;
        } else {
            ++places;
            dots += P(527, y) == Grey;
        }
        ASSERT_NE(P(526, y), Grey) << y;
        ASSERT_NE(P(528, y), Grey) << y;
    }
    EXPECT_GE(dots, places * 8 / 10);

    for (int row : {288, 156, 23}) {
        SCOPED_TRACE(row);
        dots = places = 0;
        for (int x = 81; x < 751; ++x) {
            if (x >= 526 && x <= 528)
                continue;
            if ((x - 80) % 2 == 1) {
                ASSERT_NE(P(x, row), Grey) << x;
            } else {
                ++places;
                dots += P(x, row) == Grey;
                ASSERT_TRUE(Dot(P(x, row))) << x;
            }
            ASSERT_NE(P(x, row - 1), Grey) << x;
            ASSERT_NE(P(x, row + 1), Grey) << x;
        }
        EXPECT_GE(dots, places / 3);
        EXPECT_EQ(P(751, row), Black);
    }
    // No other grid line: t = 0 lies under the axis, 20 us beyond Tmax.
    for (int x = 81; x < 751; ++x) {
        if (x != 527) {
            ASSERT_NE(P(x, 200), Grey) << x;
        }
    }
}

TEST_F(PlotPictureTest, YellowAxesAlongTheLeftAndBottomEdges)
{
    int yellow = 0;
    for (int y = 10; y < 301; ++y)
        yellow += P(80, y) == Yellow;
    EXPECT_GE(yellow, 291 - 8);
    yellow = 0;
    for (int x = 80; x < 751; ++x)
        yellow += P(x, 301) == Yellow;
    EXPECT_GE(yellow, 671 - 4);
    EXPECT_EQ(P(80, 9), Black);
    EXPECT_EQ(P(751, 301), Black);
    EXPECT_EQ(P(79, 150), Black);
    EXPECT_EQ(P(400, 302), Black);
}

TEST_F(PlotPictureTest, AxisLabelsAtTheirPlaces)
{
    const std::string vmax = " 1.1E+0001", vmin = "-1.1E+0001";
    const std::string tmax = " 1.500E-0005", tmin = " 0.000E+0000";
    ExpectText(vmax, 80 - TextWidth(vmax), 10, {255, 255, 255});
    ExpectText(vmin, 80 - TextWidth(vmin), 301 - TextHeight(vmin), {255, 255, 255});
    ExpectText(tmax, 751 - TextWidth(tmax), 305, {255, 255, 255});
    ExpectText(tmin, 80, 305, {255, 255, 255});
}

TEST_F(PlotPictureTest, LegendNamesInTheirColours)
{
    ExpectText("VC1", 20, 40, {255, 255, 0});
    ExpectText("VC2", 20, 55, {0, 255, 0});
    ExpectText("VC3", 20, 70, {255, 0, 0});
    ExpectText("IL1*R", 20, 85, {255, 255, 0});
    ExpectText("IL2*R", 20, 100, {0, 255, 0});
    ExpectText("IL3*R", 20, 115, {255, 0, 0});
}

// VC3 = -10 V at 2 pi us: x = 80 + 671*6.283/15, y = 155.5 + 13.227*10.
TEST_F(PlotPictureTest, WhiteRingAtThePeak)
{
    const int x = 361, y = 288;
    int ring = 0;
    for (int j = y - 3; j <= y + 3; ++j)
        for (int i = x - 3; i <= x + 3; ++i)
            ring += P(i, j) == White;
    EXPECT_GE(ring, 12);
    EXPECT_NE(P(x, y), White);
    int elsewhere = 0;
    for (int j = 11; j < 300; ++j)
        for (int i = 81; i < 750; ++i)
            if (std::abs(i - x) > 4 || std::abs(j - y) > 4)
                elsewhere += P(i, j) == White;
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(PlotPictureTest, CurvesInTheOutputColours)
{
    int red = 0, green = 0, yellow = 0;
    for (int j = 11; j < 300; ++j)
        for (int i = 82; i < 750; ++i) {
            red += P(i, j) == Red;
            green += P(i, j) == Green;
            yellow += P(i, j) == Yellow;
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(green, 500);
    EXPECT_GT(yellow, 500);
}

// The recording since the last background replays into the same picture, so
// the SVG shows what the image shows; curves drawn without the frame add to
// both, and the next frame starts the recording afresh.
TEST_F(PlotPictureTest, RecordingReplaysIntoTheSamePicture)
{
    auto replayed = [this] {
        QImage image(Picture.width(), Picture.height(), QImage::Format_RGB32);
        image.fill(TPlotPicture::BlankColour);
        QPainter painter(&image);
        TQtCanvas canvas(painter);
        ReplayCanvas(Picture.recording(), canvas);
        painter.end();
        return image;
    };
    auto arcs = [this] {
        int n = 0;
        for (const TCanvasOp& op : Picture.recording().Ops())
            n += op.Kind == TCanvasOpKind::Arc;
        return n;
    };
    EXPECT_EQ(replayed(), Picture.image());

    const QImage framed = Picture.image();
    Window.Text(TEditBox::Evc1) = "0.5";
    ReadInputs();
    BuildModel();
    State.DrawFrame = false;
    PlotCurves();
    EXPECT_NE(Picture.image(), framed);
    EXPECT_EQ(arcs(), 2);
    EXPECT_EQ(replayed(), Picture.image());
    for (int j = 40; j < 127; ++j)
        for (int i = 20; i < 79; ++i)
            ASSERT_EQ(P(i, j), At(framed, i, j)) << "the legend stays";

    RunHandler(PaintBox1Paint);
    EXPECT_EQ(arcs(), 1);
    EXPECT_EQ(replayed(), Picture.image());
}

TEST_F(PlotPictureTest, NewSizeGivesAFreshPictureOfThatSize)
{
    Picture.resize(400, 200);
    EXPECT_EQ(Picture.image().size(), QSize(400, 200));
    EXPECT_EQ(P(200, 100), TPlotPicture::BlankColour.rgb());
    EXPECT_TRUE(Picture.recording().Ops().empty() || Picture.recording().Ops().back().Kind != TCanvasOpKind::Arc);
    RunHandler(PaintBox1Paint);
    ASSERT_TRUE(Window.ErrorBoxes.empty());
    EXPECT_EQ(P(399, 199), White);
    EXPECT_EQ(P(398, 198), Black);
    EXPECT_EQ(P(80, 100), Yellow);
    EXPECT_EQ(P(200, 180), Yellow);  // the time axis at H - 20
}

TEST_F(PlotPictureTest, EncodesAsPngAndSvg)
{
    QImage read;
    ASSERT_TRUE(read.loadFromData(Picture.encode("png"), "PNG"));
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), Picture.image());

    const QByteArray svg = Picture.encode("svg");
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 761, 321));
    QImage drawn(761, 321, QImage::Format_RGB32);
    drawn.fill(Qt::magenta);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    EXPECT_EQ(At(drawn, 5, 5), Black);
    EXPECT_EQ(At(drawn, 700, 200), Black);
    EXPECT_TRUE(svg.contains("IL3*R"));
    EXPECT_TRUE(svg.contains("1.500E-0005"));
    // Ends as a whole document does.
    EXPECT_TRUE(svg.trimmed().endsWith("</svg>"));

    EXPECT_TRUE(Picture.encode("no-such-format").isEmpty());
}

// The format is the one asked for, whatever the name says, and the bytes
// reach the file whole or the error says why they did not.
TEST_F(PlotPictureTest, WritesTheFormatAskedForOrTheError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString svgNamedPng = dir.filePath(QStringLiteral("drawing.png"));
    ASSERT_EQ(Picture.write(svgNamedPng, "svg"), 0);
    QFile file(svgNamedPng);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Picture.encode("svg"));

    struct TWriteCase {
        const char* Name;
        QString Path;
        QByteArray Format;
        int Error;
    };
    const TWriteCase cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("missing/plot.png")), "png", ENOENT},
        {"full disk", QStringLiteral("/dev/full"), "png", ENOSPC},
        {"full disk, SVG", QStringLiteral("/dev/full"), "svg", ENOSPC},
        {"a folder", dir.path(), "png", EISDIR},
        {"no such format", dir.filePath(QStringLiteral("plot.xyz")), "xyz", EINVAL},
    };
    for (const TWriteCase& c : cases)
        EXPECT_EQ(Picture.write(c.Path, c.Format), c.Error) << c.Name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList(QStringLiteral("drawing.png")));
}

}  // namespace
