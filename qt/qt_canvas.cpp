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

namespace {

QColor ToQColor(TColour colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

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
    return font;
}

TQtCanvas::TQtCanvas(QPainter& painter) : painter_(painter), ratio_(painter.device()->devicePixelRatio())
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setFont(PlotFont());
}

int TQtCanvas::Width() const { return painter_.device()->width(); }
int TQtCanvas::Height() const { return painter_.device()->height(); }

void TQtCanvas::SetPenColour(TColour colour) { settings_.PenColour = colour; }
void TQtCanvas::SetPenStyle(TPenStyle style) { settings_.PenStyle = style; }
void TQtCanvas::SetPenWidth(int width) { settings_.PenWidth = width; }
void TQtCanvas::SetBrushColour(TColour colour) { settings_.BrushColour = colour; }
void TQtCanvas::SetFontColour(TColour colour) { settings_.FontColour = colour; }

int TQtCanvas::PenPixels() const { return settings_.PenWidth < 1 ? 1 : settings_.PenWidth; }

// At a ratio of 1 a stroke of odd width at x is centred on the pixel x, that
// is on x + 1/2, and one of even width on x itself; scaled, the stroke is
// drawn where it lies at 1.
qreal TQtCanvas::Centring() const { return PenPixels() % 2 == 1 ? 0.5 : 0.0; }

void TQtCanvas::UsePen(bool withBrush)
{
    // Setting a pen is most of a short line's cost: it is set only when the
    // settings have changed since it was last set (a text sets its own).
    const bool penChanged = !penSet_ || settings_.PenColour != penColour_ || settings_.PenStyle != penStyle_
                            || settings_.PenWidth != penWidth_;
    if (penChanged) {
        // A width of 0 draws like 1. A thin pen leaves out the end pixel of a
        // line (flat cap); a wide one covers its ends. Those ends are square:
        // at the curves' width of 2 a square end covers nearly the pixels of
        // a round one and costs no curve flattening, which halves the time
        // of a repaint.
        const int width = PenPixels();
        QPen pen(ToQColor(settings_.PenColour));
        qreal dash = 1.0;
        if (ratio_ == 1.0) {
            pen.setWidth(width);
        } else {
            // Whole device pixels, so that every stroke of a width is as
            // wide as every other; the dots keep their length in pixels
            // (a dash pattern counts in pen widths).
            const qreal devicePixels = std::max<qreal>(1.0, std::round(width * ratio_));
            pen.setCosmetic(true);
            pen.setWidthF(devicePixels);
            dash = width * ratio_ / devicePixels;
        }
        pen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (settings_.PenStyle == TPenStyle::Dotted)
            pen.setDashPattern({dash, dash});
        painter_.setPen(pen);
        penSet_ = true;
        penColour_ = settings_.PenColour;
        penStyle_ = settings_.PenStyle;
        penWidth_ = settings_.PenWidth;
    }
    if (withBrush)
        painter_.setBrush(ToQColor(settings_.BrushColour));
    else if (painter_.brush().style() != Qt::NoBrush)
        painter_.setBrush(Qt::NoBrush);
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
    if (ratio_ == 1.0)
        painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    else
        painter_.drawRect(QRectF(x1 + Centring(), y1 + Centring(), x2 - x1 - 1, y2 - y1 - 1));
}

void TQtCanvas::MoveTo(int x, int y)
{
    settings_.PenX = x;
    settings_.PenY = y;
}

void TQtCanvas::LineTo(int x, int y)
{
    if (x != settings_.PenX || y != settings_.PenY) {
        UsePen(false);
        if (ratio_ == 1.0) {
            painter_.drawLine(QPoint(settings_.PenX, settings_.PenY), QPoint(x, y));
        } else {
            // The thin line steps along its longer axis and covers the
            // pixels from each step to the next across the shorter one.
            const bool alongX = std::abs(x - settings_.PenX) >= std::abs(y - settings_.PenY);
            const qreal dx = alongX ? 0.0 : Centring();
            const qreal dy = alongX ? Centring() : 0.0;
            painter_.drawLine(QPointF(settings_.PenX + dx, settings_.PenY + dy), QPointF(x + dx, y + dy));
        }
    }
    settings_.PenX = x;
    settings_.PenY = y;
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
        if (ratio_ == 1.0)
            painter_.drawEllipse(box);
        else
            painter_.drawEllipse(scaledBox);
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
    if (ratio_ == 1.0)
        painter_.drawArc(box, from, length);
    else
        painter_.drawArc(scaledBox, from, length);
}

void TQtCanvas::TextOut(int x, int y, const std::string& text)
{
    const QString s = ToQString(text);
    const QFontMetrics metrics = painter_.fontMetrics();
    painter_.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), ToQColor(settings_.BrushColour));
    painter_.setPen(ToQColor(settings_.FontColour));
    penSet_ = false;
    painter_.drawText(QPoint(x, y + metrics.ascent()), s);
}

int TQtCanvas::TextWidth(const std::string& text) { return painter_.fontMetrics().horizontalAdvance(ToQString(text)); }
int TQtCanvas::TextHeight(const std::string&) { return painter_.fontMetrics().height(); }

// Records every call and paints it on the image (and on the scaled image);
// a background rectangle over the whole area hides all that came before, so
// the recording starts afresh.
class TPlotPicture::TPictureCanvas : public TCanvas {
public:
    explicit TPictureCanvas(TPlotPicture& picture) : picture_(picture) {}

    int Width() const override { return picture_.painted_->Width(); }
    int Height() const override { return picture_.painted_->Height(); }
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
            picture_.StartRecordingAfresh();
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
    int TextWidth(const std::string& text) override { return picture_.painted_->TextWidth(text); }
    int TextHeight(const std::string& text) override { return picture_.painted_->TextHeight(text); }

private:
    // The call on the recording, the image and the scaled image, which a new
    // size replaces; the image holds every call recorded before, so a fold
    // sees the picture that the recording drew.
    template <class TCall> void Draw(const TCall& call)
    {
        picture_.KeepBounded();
        call(*picture_.recording_);
        call(*picture_.painted_);
        if (picture_.scaled_)
            call(*picture_.scaled_);
    }

    TPlotPicture& picture_;
};

TPlotPicture::TPlotPicture(int width, int height, std::size_t recordingLimit)
    : recordingLimit_(recordingLimit), canvas_(std::make_unique<TPictureCanvas>(*this))
{
    Start(width, height, TCanvasSettings{});
}

TPlotPicture::~TPlotPicture()
{
    scaled_.reset();
    if (scaledPainter_)
        scaledPainter_->end();
    painted_.reset();
    painter_->end();
}

void TPlotPicture::Start(int width, int height, TCanvasSettings settings)
{
    scaled_.reset();
    if (scaledPainter_)
        scaledPainter_->end();
    scaledPainter_.reset();
    painted_.reset();
    if (painter_)
        painter_->end();
    painter_.reset();

    image_ = QImage(width < 1 ? 1 : width, height < 1 ? 1 : height, QImage::Format_RGB32);
    image_.fill(BlankColour);
    painter_ = std::make_unique<QPainter>(&image_);
    painted_ = std::make_unique<TQtCanvas>(*painter_);
    if (ratio_ != 1.0) {
        // Whole device pixels that cover the area; the painter draws the
        // area's coordinates scaled by the ratio.
        scaledImage_ = QImage(static_cast<int>(std::ceil(image_.width() * ratio_)),
                              static_cast<int>(std::ceil(image_.height() * ratio_)), QImage::Format_RGB32);
        scaledImage_.setDevicePixelRatio(ratio_);
        scaledImage_.fill(BlankColour);
        scaledPainter_ = std::make_unique<QPainter>(&scaledImage_);
        scaled_ = std::make_unique<TQtCanvas>(*scaledPainter_);
    } else {
        scaledImage_ = QImage();
    }
    base_ = QImage();
    recording_ = std::make_unique<TRecordingCanvas>(image_.width(), image_.height());

    canvas_->SetPenColour(settings.PenColour);
    canvas_->SetPenStyle(settings.PenStyle);
    canvas_->SetPenWidth(settings.PenWidth);
    canvas_->SetBrushColour(settings.BrushColour);
    canvas_->SetFontColour(settings.FontColour);
    canvas_->MoveTo(settings.PenX, settings.PenY);
    recording_->Restart();
}

void TPlotPicture::KeepBounded()
{
    if (recording_->Ops().size() < recordingLimit_)
        return;
    // The image holds exactly what the base and the recording draw.
    base_ = image_.copy();
    recording_->Restart();
}

void TPlotPicture::StartRecordingAfresh()
{
    base_ = QImage();
    recording_->Restart();
}

TCanvas& TPlotPicture::canvas() { return *canvas_; }
const QImage& TPlotPicture::image() const { return image_; }
const QImage& TPlotPicture::screenImage() const { return scaled_ ? scaledImage_ : image_; }
const TRecordingCanvas& TPlotPicture::recording() const { return *recording_; }
const QImage& TPlotPicture::recordingBase() const { return base_; }
int TPlotPicture::width() const { return image_.width(); }
int TPlotPicture::height() const { return image_.height(); }
qreal TPlotPicture::devicePixelRatio() const { return ratio_; }

void TPlotPicture::resize(int width, int height)
{
    if (width == image_.width() && height == image_.height())
        return;
    Start(width, height, painted_->Settings());
}

void TPlotPicture::setDevicePixelRatio(qreal ratio)
{
    if (ratio == ratio_ || !(ratio > 0.0))
        return;
    ratio_ = ratio;
    Start(image_.width(), image_.height(), painted_->Settings());
}

void TPlotPicture::Replay(QPainter& painter) const
{
    painter.fillRect(QRect(QPoint(0, 0), image_.size()), BlankColour);
    if (!base_.isNull())
        painter.drawImage(0, 0, base_);
    TQtCanvas canvas(painter);
    ReplayCanvas(*recording_, canvas);
}

QByteArray TPlotPicture::encode(const QByteArray& format) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    if (format != "svg")
        return image_.save(&buffer, format.constData()) ? bytes : QByteArray();

    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(image_.size());
    // The CSS pixel, so that viewers show the picture at the image's size.
    generator.setResolution(96);
    generator.setViewBox(QRect(QPoint(0, 0), image_.size()));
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
