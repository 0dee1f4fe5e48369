// The plot area's drawing surface in Qt: TQtCanvas paints the canvas calls on
// any QPainter by the canvas's pixel rules, and TPlotPicture is the
// picture kept for PaintBox1, which the window shows and the command-line tool
// saves as PNG or SVG.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <cstddef>
#include <memory>

#include "core/canvas.h"
#include "plot/recording_canvas.h"

class QPainter;

// A colour of the canvas's as Qt's.
inline QColor ToQColor(TColour colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

// The plot area's font, the window's: a proportional face 11 pixels high,
// not antialiased, so that text pixels hold the font colour exactly.
QFont PlotFont();

// A TCanvas on an active QPainter (a QImage, a QSvgGenerator...). Its pixel
// rules: a rectangle covers (x1, y1) to (x2 - 1, y2 - 1), filled
// with the brush and outlined with the pen; a line leaves out its end pixel;
// nothing is antialiased; the dotted pen of width 1 sets every other pixel;
// an arc whose start and end rays are equal is the whole ellipse; text has its
// top-left corner at (x, y) and lies on a box of the brush colour.
//
// On a device of more than one device pixel per pixel (an image with a
// device pixel ratio) the same calls cover the same area, scaled: a stroke
// lies on the pixels it covers at a ratio of 1 and is a whole number of
// device pixels wide, and the text is drawn at the device's resolution.
class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter);

    // The settings of a fresh canvas are TCanvasSettings'.
    const TCanvasSettings& Settings() const { return CurrentSettings; }

    int Width() const override;
    int Height() const override;
    void SetPenColour(TColour colour) override;
    void SetPenStyle(TPenStyle style) override;
    void SetPenWidth(int width) override;
    void SetBrushColour(TColour colour) override;
    void SetFontColour(TColour colour) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void TextOut(int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;

private:
    void UsePen(bool withBrush);
    // The pen's width in pixels, at least 1.
    int PenPixels() const;
    // Where a stroke's middle lies from the coordinate, when scaled.
    qreal Centring() const;

    QPainter& Painter;
    qreal Ratio;
    TCanvasSettings CurrentSettings;
    // The pen last set on the painter, when PainterPenSet.
    bool PainterPenSet = false;
    TColour PainterPenColour;
    TPenStyle PainterPenStyle = TPenStyle::Solid;
    int PainterPenWidth = 0;
};

// The picture of the plot area: an image of the area's size painted through a
// TQtCanvas, and a recording of the calls since the last background rectangle
// over the whole area, from which the same picture is written as SVG. Drawing
// with DrawFrame clear adds to the picture already there.
//
// An Optimize run that keeps finding improvements draws over the picture
// without end. The recording is therefore bounded: once it holds
// recordingLimit calls, what it holds is folded into a raster of the picture
// so far (the SVG's first element, an embedded image) and the recording goes
// on from there.
//
// On a screen of more than one device pixel per pixel the same calls also go
// to a second image of that density, which the plot area shows; the image,
// PNG and SVG keep the area's own size.
class TPlotPicture {
public:
    // What a fresh image shows before the first drawing: the button face.
    static inline const QColor BlankColour{240, 240, 240};
    // Some 5 MB of calls: a Plot and the first accepted tries of a run keep
    // their SVG wholly in vectors, even at 600 points.
    static constexpr std::size_t RecordingLimit = 65536;

    explicit TPlotPicture(int width = PlotWidth, int height = PlotHeight, std::size_t recordingLimit = RecordingLimit);
    ~TPlotPicture();
    TPlotPicture(const TPlotPicture&) = delete;
    TPlotPicture& operator=(const TPlotPicture&) = delete;

    // The canvas that PlotCurves draws on (TWindowPort::PlotCanvas); the
    // same object for the picture's whole life, across new sizes.
    TCanvas& canvas();
    // The picture as it stands, of the area's size in pixels.
    const QImage& image() const;
    // The picture at the screen's density, for the widget to show: image()
    // itself at a ratio of 1.
    const QImage& screenImage() const;
    // The calls since the last background or fold, and the raster they
    // draw over (null when they start from the blank area).
    const TRecordingCanvas& recording() const;
    const QImage& recordingBase() const;
    int width() const;
    int height() const;
    qreal devicePixelRatio() const;

    // A new size or device pixel ratio gives a fresh blank image and
    // recording; the pen, brush and font settings and the pen position carry
    // over, as a canvas keeps them from one paint to the next. The same size
    // and ratio keep the picture.
    void resize(int width, int height);
    void setDevicePixelRatio(qreal ratio);

    // Paints what the SVG holds, the blank area, the recording's base and
    // the recording, on an area of the picture's size.
    void Replay(QPainter& painter) const;
    // The picture as the bytes of a file in the given format: "svg" for the
    // drawing replayed from the recording, otherwise an image format that Qt
    // writes ("png", "jpg"...). Made in memory, every step checked: empty
    // when the picture could not be encoded so.
    QByteArray encode(const QByteArray& format) const;

    // Writes encode(format) to the file that the user named, whole or not at
    // all (WriteNamedFile: a regular file is replaced, a device or FIFO is
    // written through). Returns 0, or the errno of the failure (EINVAL when
    // the picture could not be encoded in the format).
    int write(const QString& path, const QByteArray& format) const;

private:
    class TPictureCanvas;
    // A fresh image and recording with the given settings (a copy: the old
    // canvas that holds them goes).
    void Start(int width, int height, TCanvasSettings settings);
    // Before a call is recorded: folds a full recording into its base.
    void KeepBounded();
    // A background over the whole area: nothing before it shows.
    void StartRecordingAfresh();

    std::size_t FoldLimit;
    qreal Ratio = 1.0;
    QImage Image;
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<TQtCanvas> Painted;
    // The picture at Ratio, when it is not 1.
    QImage ScaledImage;
    std::unique_ptr<QPainter> ScaledPainter;
    std::unique_ptr<TQtCanvas> Scaled;
    QImage Base;
    std::unique_ptr<TRecordingCanvas> Recording;
    std::unique_ptr<TPictureCanvas> Canvas;
};
