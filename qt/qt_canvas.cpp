#include "qt/qt_canvas.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>

#include "core/file_replace.h"
#include "qt/qt_convert.h"

namespace {

// The angle of the ray from the centre (cx, cy) to (x, y), in degrees
// counter-clockwise from the positive x axis, with y growing downwards.
double RayAngle(double cx, double cy, int x, int y) { return std::atan2(cy - y, x - cx) * 180.0 / std::numbers::pi; }

}  // namespace

QFont PlotFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    font.setStyleHint(QFont::SansSerif);
    font.setStyleStrategy(QFont::NoAntialias);
    // Hinted vertically, as Qt hints on a screen of one device pixel per
    // pixel: its own choice follows QT_SCALE_FACTOR and QT_FONT_DPI, and the
    // picture must be the same in every environment.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

TQtCanvas::TQtCanvas(QPainter& painter) : Painter(painter), Ratio(painter.device()->devicePixelRatio())
{
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    Painter.setFont(PlotFont());
}

int TQtCanvas::Width() const { return Painter.device()->width(); }
int TQtCanvas::Height() const { return Painter.device()->height(); }

void TQtCanvas::SetPenColour(TColour colour) { CurrentSettings.PenColour = colour; }
void TQtCanvas::SetPenStyle(TPenStyle style) { CurrentSettings.PenStyle = style; }
void TQtCanvas::SetPenWidth(int width) { CurrentSettings.PenWidth = width; }
void TQtCanvas::SetBrushColour(TColour colour) { CurrentSettings.BrushColour = colour; }
void TQtCanvas::SetFontColour(TColour colour) { CurrentSettings.FontColour = colour; }

int TQtCanvas::PenPixels() const { return CurrentSettings.PenWidth < 1 ? 1 : CurrentSettings.PenWidth; }

// At a ratio of 1 a stroke of odd width at x is centred on the pixel x, that
// is on x + 1/2, and one of even width on x itself; scaled, the stroke is
// drawn where it lies at 1.
qreal TQtCanvas::Centring() const { return PenPixels() % 2 == 1 ? 0.5 : 0.0; }

void TQtCanvas::UsePen(bool withBrush)
{
    // Setting a pen is most of a short line's cost: it is set only when the
    // settings have changed since it was last set (a text sets its own).
    const bool penChanged = !PainterPenSet || CurrentSettings.PenColour != PainterPenColour
                            || CurrentSettings.PenStyle != PainterPenStyle
                            || CurrentSettings.PenWidth != PainterPenWidth;
    if (penChanged) {
        // A width of 0 draws like 1. A thin pen leaves out the end pixel of a
        // line (flat cap); a wide one covers its ends. Those ends are square:
        // at the curves' width of 2 a square end covers nearly the pixels of
        // a round one and costs no curve flattening, which halves the time
        // of a repaint.
        const int width = PenPixels();
        QPen pen(ToQColor(CurrentSettings.PenColour));
        qreal dash = 1.0;
        if (Ratio == 1.0) {
            pen.setWidth(width);
        } else {
            // Whole device pixels, so that every stroke of a width is as
            // wide as every other; the dots keep their length in pixels
            // (a dash pattern counts in pen widths).
            const qreal devicePixels = std::max<qreal>(1.0, std::round(width * Ratio));
            pen.setCosmetic(true);
            pen.setWidthF(devicePixels);
            dash = width * Ratio / devicePixels;
        }
        pen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (CurrentSettings.PenStyle == TPenStyle::Dotted)
            pen.setDashPattern({dash, dash});
        Painter.setPen(pen);
        PainterPenSet = true;
        PainterPenColour = CurrentSettings.PenColour;
        PainterPenStyle = CurrentSettings.PenStyle;
        PainterPenWidth = CurrentSettings.PenWidth;
    }
    if (withBrush)
        Painter.setBrush(ToQColor(CurrentSettings.BrushColour));
    else if (Painter.brush().style() != Qt::NoBrush)
        Painter.setBrush(Qt::NoBrush);
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    UsePen(true);
    // QRect(x, y, w, h) outlines x..x + w with a thin pen: w = x2 - x1 - 1
    // keeps the right and bottom edges out.
    if (Ratio == 1.0)
        Painter.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    else
        Painter.drawRect(QRectF(x1 + Centring(), y1 + Centring(), x2 - x1 - 1, y2 - y1 - 1));
}

void TQtCanvas::MoveTo(int x, int y)
{
    CurrentSettings.PenX = x;
    CurrentSettings.PenY = y;
}

void TQtCanvas::LineTo(int x, int y)
{
    if (x != CurrentSettings.PenX || y != CurrentSettings.PenY) {
        UsePen(false);
        if (Ratio == 1.0) {
            Painter.drawLine(QPoint(CurrentSettings.PenX, CurrentSettings.PenY), QPoint(x, y));
        } else {
            // The thin line steps along its longer axis and covers the
            // pixels from each step to the next across the shorter one.
            const bool alongX = std::abs(x - CurrentSettings.PenX) >= std::abs(y - CurrentSettings.PenY);
            const qreal dx = alongX ? 0.0 : Centring();
            const qreal dy = alongX ? Centring() : 0.0;
            Painter.drawLine(QPointF(CurrentSettings.PenX + dx, CurrentSettings.PenY + dy), QPointF(x + dx, y + dy));
        }
    }
    CurrentSettings.PenX = x;
    CurrentSettings.PenY = y;
}

void TQtCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    UsePen(false);
    const QRect box(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    const QRectF scaledBox(x1 + Centring(), y1 + Centring(), box.width(), box.height());
    if (x3 == x4 && y3 == y4) {
        if (Ratio == 1.0)
            Painter.drawEllipse(box);
        else
            Painter.drawEllipse(scaledBox);
        return;
    }
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    const double start = RayAngle(cx, cy, x3, y3);
    double span = RayAngle(cx, cy, x4, y4) - start;
    if (span <= 0.0)
        span += 360.0;
    const int from = static_cast<int>(std::lround(start * 16.0));
    const int length = static_cast<int>(std::lround(span * 16.0));
    if (Ratio == 1.0)
        Painter.drawArc(box, from, length);
    else
        Painter.drawArc(scaledBox, from, length);
}

void TQtCanvas::TextOut(int x, int y, const std::string& text)
{
    const QString s = FromLatin1(text);
    const QFontMetrics metrics = Painter.fontMetrics();
    Painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()),
                     ToQColor(CurrentSettings.BrushColour));
    Painter.setPen(ToQColor(CurrentSettings.FontColour));
    PainterPenSet = false;
    Painter.drawText(QPoint(x, y + metrics.ascent()), s);
}

int TQtCanvas::TextWidth(const std::string& text) { return Painter.fontMetrics().horizontalAdvance(FromLatin1(text)); }
int TQtCanvas::TextHeight(const std::string&) { return Painter.fontMetrics().height(); }

// Records every call and paints it on the image (and on the scaled image);
// a background rectangle over the whole area hides all that came before, so
// the recording starts afresh.
class TPlotPicture::TPictureCanvas : public TCanvas {
public:
    explicit TPictureCanvas(TPlotPicture& picture) : Picture(picture) {}

    int Width() const override { return Picture.Painted->Width(); }
    int Height() const override { return Picture.Painted->Height(); }
    void SetPenColour(TColour colour) override
    {
        Draw([&](TCanvas& canvas) { canvas.SetPenColour(colour); });
    }
    void SetPenStyle(TPenStyle style) override
    {
        Draw([&](TCanvas& canvas) { canvas.SetPenStyle(style); });
    }
    void SetPenWidth(int width) override
    {
        Draw([&](TCanvas& canvas) { canvas.SetPenWidth(width); });
    }
    void SetBrushColour(TColour colour) override
    {
        Draw([&](TCanvas& canvas) { canvas.SetBrushColour(colour); });
    }
    void SetFontColour(TColour colour) override
    {
        Draw([&](TCanvas& canvas) { canvas.SetFontColour(colour); });
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 && std::max(x1, x2) >= Width()
            && std::max(y1, y2) >= Height())
            Picture.StartRecordingAfresh();
        Draw([&](TCanvas& canvas) { canvas.Rectangle(x1, y1, x2, y2); });
    }
    void MoveTo(int x, int y) override
    {
        Draw([&](TCanvas& canvas) { canvas.MoveTo(x, y); });
    }
    void LineTo(int x, int y) override
    {
        Draw([&](TCanvas& canvas) { canvas.LineTo(x, y); });
    }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        Draw([&](TCanvas& canvas) { canvas.Arc(x1, y1, x2, y2, x3, y3, x4, y4); });
    }
    void TextOut(int x, int y, const std::string& text) override
    {
        Draw([&](TCanvas& canvas) { canvas.TextOut(x, y, text); });
    }
    // Measures come from the real font at the area's own size, so that every
    // image places the texts alike; the recording need not repeat them.
    int TextWidth(const std::string& text) override { return Picture.Painted->TextWidth(text); }
    int TextHeight(const std::string& text) override { return Picture.Painted->TextHeight(text); }

private:
    // The call on the recording, the image and the scaled image, which a new
    // size replaces; the image holds every call recorded before, so a fold
    // sees the picture that the recording drew.
    template <class TCall> void Draw(const TCall& call)
    {
        Picture.KeepBounded();
        call(*Picture.Recording);
        call(*Picture.Painted);
        if (Picture.Scaled)
            call(*Picture.Scaled);
    }

    TPlotPicture& Picture;
};

TPlotPicture::TPlotPicture(int width, int height, std::size_t recordingLimit)
    : FoldLimit(recordingLimit), Canvas(std::make_unique<TPictureCanvas>(*this))
{
    Start(width, height, TCanvasSettings{});
}

TPlotPicture::~TPlotPicture()
{
    Scaled.reset();
    if (ScaledPainter)
        ScaledPainter->end();
    Painted.reset();
    Painter->end();
}

void TPlotPicture::Start(int width, int height, TCanvasSettings settings)
{
    Scaled.reset();
    if (ScaledPainter)
        ScaledPainter->end();
    ScaledPainter.reset();
    Painted.reset();
    if (Painter)
        Painter->end();
    Painter.reset();

    Image = QImage(width < 1 ? 1 : width, height < 1 ? 1 : height, QImage::Format_RGB32);
    Image.fill(BlankColour);
    Painter = std::make_unique<QPainter>(&Image);
    Painted = std::make_unique<TQtCanvas>(*Painter);
    if (Ratio != 1.0) {
        // Whole device pixels that cover the area; the painter draws the
        // area's coordinates scaled by the ratio.
        ScaledImage = QImage(static_cast<int>(std::ceil(Image.width() * Ratio)),
                             static_cast<int>(std::ceil(Image.height() * Ratio)), QImage::Format_RGB32);
        ScaledImage.setDevicePixelRatio(Ratio);
        ScaledImage.fill(BlankColour);
        ScaledPainter = std::make_unique<QPainter>(&ScaledImage);
        Scaled = std::make_unique<TQtCanvas>(*ScaledPainter);
    } else {
        ScaledImage = QImage();
    }
    Base = QImage();
    Recording = std::make_unique<TRecordingCanvas>(Image.width(), Image.height());

    Canvas->SetPenColour(settings.PenColour);
    Canvas->SetPenStyle(settings.PenStyle);
    Canvas->SetPenWidth(settings.PenWidth);
    Canvas->SetBrushColour(settings.BrushColour);
    Canvas->SetFontColour(settings.FontColour);
    Canvas->MoveTo(settings.PenX, settings.PenY);
    Recording->Restart();
}

void TPlotPicture::KeepBounded()
{
    if (Recording->Ops().size() < FoldLimit)
        return;
    // The image holds exactly what the base and the recording draw.
    Base = Image.copy();
    Recording->Restart();
}

void TPlotPicture::StartRecordingAfresh()
{
    Base = QImage();
    Recording->Restart();
}

TCanvas& TPlotPicture::canvas() { return *Canvas; }
const QImage& TPlotPicture::image() const { return Image; }
const QImage& TPlotPicture::screenImage() const { return Scaled ? ScaledImage : Image; }
const TRecordingCanvas& TPlotPicture::recording() const { return *Recording; }
const QImage& TPlotPicture::recordingBase() const { return Base; }
int TPlotPicture::width() const { return Image.width(); }
int TPlotPicture::height() const { return Image.height(); }
qreal TPlotPicture::devicePixelRatio() const { return Ratio; }

void TPlotPicture::resize(int width, int height)
{
    if (width == Image.width() && height == Image.height())
        return;
    Start(width, height, Painted->Settings());
}

void TPlotPicture::setDevicePixelRatio(qreal ratio)
{
    if (ratio == Ratio || !(ratio > 0.0))
        return;
    Ratio = ratio;
    Start(Image.width(), Image.height(), Painted->Settings());
}

void TPlotPicture::Replay(QPainter& painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), Image.size()), BlankColour);
    if (!Base.isNull())
        painter.drawImage(0, 0, Base);
    TQtCanvas canvas(painter);
    ReplayCanvas(*Recording, canvas);
}

QByteArray TPlotPicture::encode(const QByteArray& format) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    if (format != "svg")
        return Image.save(&buffer, format.constData()) ? bytes : QByteArray();

    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(Image.size());
    // The CSS pixel, so that viewers show the picture at the image's size.
    generator.setResolution(96);
    generator.setViewBox(QRect(QPoint(0, 0), Image.size()));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    Replay(painter);
    return painter.end() ? bytes : QByteArray();
}

int TPlotPicture::write(const QString& path, const QByteArray& format) const
{
    const QByteArray bytes = encode(format);
    if (bytes.isEmpty())
        return EINVAL;
    return WriteNamedFile(QFile::encodeName(path).toStdString(),
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
