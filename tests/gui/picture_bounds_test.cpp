// The plot area's picture through an Optimize run that keeps finding
// improvements: the recording behind the SVG stays bounded however many
// curves are drawn over the picture, the picture itself is the one an
// unbounded recording gives, and a short run's SVG is the unbounded one to the
// byte.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "analysis/analysis_state.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "qt/qt_canvas.h"

namespace {

// Every call on two canvases; measures come from the first.
class TTeeCanvas : public TCanvas {
public:
    TTeeCanvas(TCanvas& first, TCanvas& second) : First(first), Second(second) {}

    int Width() const override { return First.Width(); }
    int Height() const override { return First.Height(); }
    void SetPenColour(TColour c) override { First.SetPenColour(c), Second.SetPenColour(c); }
    void SetPenStyle(TPenStyle s) override { First.SetPenStyle(s), Second.SetPenStyle(s); }
    void SetPenWidth(int w) override { First.SetPenWidth(w), Second.SetPenWidth(w); }
    void SetBrushColour(TColour c) override { First.SetBrushColour(c), Second.SetBrushColour(c); }
    void SetFontColour(TColour c) override { First.SetFontColour(c), Second.SetFontColour(c); }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        First.Rectangle(x1, y1, x2, y2);
        Second.Rectangle(x1, y1, x2, y2);
    }
    void MoveTo(int x, int y) override { First.MoveTo(x, y), Second.MoveTo(x, y); }
    void LineTo(int x, int y) override { First.LineTo(x, y), Second.LineTo(x, y); }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        First.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        Second.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void TextOut(int x, int y, const std::string& text) override
    {
        First.TextOut(x, y, text);
        Second.TextOut(x, y, text);
    }
    int TextWidth(const std::string& text) override { return First.TextWidth(text); }
    int TextHeight(const std::string& text) override { return First.TextHeight(text); }

private:
    TCanvas& First;
    TCanvas& Second;
};

// A window whose event processing, after every accepted try, lets the test
// look at the picture and presses Stop after the given number of them.
class TCountingWindow : public THeadlessWindow {
public:
    int Accepted = 0;
    int StopAfter = 0;
    std::function<void()> EachAcceptance;

    void ProcessPendingEvents() override
    {
        ++Accepted;
        if (EachAcceptance)
            EachAcceptance();
        if (Accepted == StopAfter)
            PendingEvents.emplace_back([] { RunHandler(BstopClick); });
        THeadlessWindow::ProcessPendingEvents();
    }
};

// The accepting run: the default circuit with C1 and L1 selected, a final
// tolerance that is never reached, so that the run goes on for as long as it
// finds improvements. Three points keep each accepted try's plot cheap.
class PictureBoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        State = TAnalysisState{};
        RandomSeed = 0;
        Window.SetEditText(TEditBox::Etol2, "1e-12");
        Window.SetEditText(TEditBox::Etentativas, "50");
        Window.SetEditText(TEditBox::Epts, "3");
        Window.Selected[0] = true;
        Window.Selected[1] = true;
        InstallWindow(&Window);
    }
    void TearDown() override { InstallWindow(nullptr); }

    // Paints, then optimizes until Stop after `accepted` accepted tries.
    void Run(TCanvas& canvas, int accepted)
    {
        Window.Canvas = &canvas;
        Window.StopAfter = accepted;
        RunHandler(PaintBox1Paint);
        RunHandler(BoptimizeClick);
        ASSERT_TRUE(Window.ErrorBoxes.empty());
        ASSERT_EQ(Window.Accepted, accepted);
        ASSERT_TRUE(Window.Log.back().starts_with("Ratio of resonances")) << "the run ended with its report";
    }

    static QImage Replayed(const TPlotPicture& picture)
    {
        QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
        QPainter painter(&image);
        picture.Replay(painter);
        painter.end();
        return image;
    }

    static QByteArray Svg(const TPlotPicture& picture, const QString& path)
    {
        EXPECT_EQ(picture.write(path, "svg"), 0);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    TCountingWindow Window;
    QTemporaryDir Dir;
};

constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();

TEST_F(PictureBoundsTest, ShortRunGivesTheUnboundedPictureAndSvg)
{
    TPlotPicture bounded;
    TPlotPicture unbounded(761, 321, Unbounded);
    TTeeCanvas both(bounded.canvas(), unbounded.canvas());
    Run(both, 30);

    EXPECT_TRUE(bounded.recordingBase().isNull());
    EXPECT_EQ(bounded.recording().Ops().size(), unbounded.recording().Ops().size());
    EXPECT_EQ(bounded.image(), unbounded.image());
    const QByteArray svg = Svg(bounded, Dir.filePath(QStringLiteral("bounded.svg")));
    EXPECT_EQ(svg, Svg(unbounded, Dir.filePath(QStringLiteral("unbounded.svg"))));
    EXPECT_FALSE(svg.contains("<image"));
}

// A limit far below the default folds the recording many times in a run of
// a few hundred accepted tries; what is kept still draws the picture. The
// pictures are compared at the last acceptance, before the run's finish
// draws a fresh frame.
TEST_F(PictureBoundsTest, FoldedRecordingStillDrawsThePicture)
{
    constexpr std::size_t limit = 1000;
    TPlotPicture bounded(761, 321, limit);
    TPlotPicture unbounded(761, 321, Unbounded);
    TTeeCanvas both(bounded.canvas(), unbounded.canvas());
    bool compared = false;
    Window.EachAcceptance = [&] {
        if (Window.Accepted < 300)
            return;
        compared = true;
        EXPECT_GT(unbounded.recording().Ops().size(), 10 * limit);
        EXPECT_LE(bounded.recording().Ops().size(), limit);
        ASSERT_FALSE(bounded.recordingBase().isNull());
        EXPECT_EQ(bounded.image(), unbounded.image()) << "folding leaves the picture alone";
        EXPECT_EQ(Replayed(bounded), bounded.image());
        EXPECT_EQ(Replayed(unbounded), unbounded.image());

        // The SVG draws the raster of the picture so far over the whole
        // area, then the calls since.
        const QString path = Dir.filePath(QStringLiteral("bounded.svg"));
        const QByteArray svg = Svg(bounded, path);
        EXPECT_TRUE(QSvgRenderer(path).isValid());
        EXPECT_EQ(svg.count("<image"), 1);
        EXPECT_LT(svg.size(), Svg(unbounded, Dir.filePath(QStringLiteral("unbounded.svg"))).size());
        const QByteArray place = "<image x=\"0\" y=\"0\" width=\"761\" height=\"321\"";
        EXPECT_TRUE(svg.contains(place));
        const QByteArray data = "data:image/png;base64,";
        const qsizetype from = svg.indexOf(data) + data.size();
        const QByteArray png = QByteArray::fromBase64(svg.mid(from, svg.indexOf('"', from) - from));
        EXPECT_EQ(QImage::fromData(png).convertToFormat(QImage::Format_RGB32), bounded.recordingBase());
    };
    Run(both, 300);
    ASSERT_TRUE(compared);

    // The finish draws a frame, which drops the raster with the calls before it.
    EXPECT_TRUE(bounded.recordingBase().isNull());
    EXPECT_EQ(bounded.image(), unbounded.image());
    EXPECT_EQ(Replayed(bounded), bounded.image());
}

// Thousands of accepted tries, each drawn over the picture: the recording
// never holds more than its limit, nor grows its store beyond twice that.
TEST_F(PictureBoundsTest, ThousandsOfAcceptedTriesKeepABoundedRecording)
{
    TPlotPicture picture;
    std::size_t most = 0;
    std::size_t largestStore = 0;
    bool folded = false;
    Window.EachAcceptance = [&] {
        most = std::max(most, picture.recording().Ops().size());
        largestStore = std::max(largestStore, picture.recording().Ops().capacity());
        folded = folded || !picture.recordingBase().isNull();
    };
    Run(picture.canvas(), 5000);

    // Some 75 calls an accepted try: the recording reached its limit.
    EXPECT_TRUE(folded);
    EXPECT_GT(most, TPlotPicture::RecordingLimit / 2);
    EXPECT_LE(most, TPlotPicture::RecordingLimit);
    EXPECT_LE(largestStore, 2 * TPlotPicture::RecordingLimit);
    EXPECT_EQ(Replayed(picture), picture.image());
}

}  // namespace
