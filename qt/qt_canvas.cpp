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

TQtCanvas::TQtCanvas(QPainter& painter) : painter_(painter)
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
        const int width = settings_.PenWidth < 1 ? 1 : settings_.PenWidth;
        QPen pen(ToQColor(settings_.PenColour));
        pen.setWidth(width);
        pen.setCapStyle(width == 1 ? Qt::FlatCap : Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        if (settings_.PenStyle == TPenStyle::Dotted)
            pen.setDashPattern({1.0, 1.0});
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
    painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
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
        painter_.drawLine(QPoint(settings_.PenX, settings_.PenY), QPoint(x, y));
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
    if (x3 == x4 && y3 == y4) {
        painter_.drawEllipse(box);
        return;
    }
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    const double start = RayAngle(cx, cy, x3, y3);
    double span = RayAngle(cx, cy, x4, y4) - start;
    if (span <= 0.0)
        span += 360.0;
    painter_.drawArc(box, static_cast<int>(std::lround(start * 16.0)), static_cast<int>(std::lround(span * 16.0)));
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

// Paints every call on the image and records it; a background rectangle over
// the whole area hides all that came before, so the recording starts afresh.
class TPlotPicture::TPictureCanvas : public TCanvas {
public:
    explicit TPictureCanvas(TPlotPicture& picture) : picture_(picture) {}

    int Width() const override { return painted().Width(); }
    int Height() const override { return painted().Height(); }
    void SetPenColour(TColour colour) override
    {
        recording().SetPenColour(colour);
        painted().SetPenColour(colour);
    }
    void SetPenStyle(TPenStyle style) override
    {
        recording().SetPenStyle(style);
        painted().SetPenStyle(style);
    }
    void SetPenWidth(int width) override
    {
        recording().SetPenWidth(width);
        painted().SetPenWidth(width);
    }
    void SetBrushColour(TColour colour) override
    {
        recording().SetBrushColour(colour);
        painted().SetBrushColour(colour);
    }
    void SetFontColour(TColour colour) override
    {
        recording().SetFontColour(colour);
        painted().SetFontColour(colour);
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        if (std::min(x1, x2) <= 0 && std::min(y1, y2) <= 0 && std::max(x1, x2) >= Width()
            && std::max(y1, y2) >= Height())
            recording().Restart();
        recording().Rectangle(x1, y1, x2, y2);
        painted().Rectangle(x1, y1, x2, y2);
    }
    void MoveTo(int x, int y) override
    {
        recording().MoveTo(x, y);
        painted().MoveTo(x, y);
    }
    void LineTo(int x, int y) override
    {
        recording().LineTo(x, y);
        painted().LineTo(x, y);
    }
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        recording().Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        painted().Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void TextOut(int x, int y, const std::string& text) override
    {
        recording().TextOut(x, y, text);
        painted().TextOut(x, y, text);
    }
    // Measures come from the real font; the recording need not repeat them.
    int TextWidth(const std::string& text) override { return painted().TextWidth(text); }
    int TextHeight(const std::string& text) override { return painted().TextHeight(text); }

private:
    // The picture's current image and recording, which a new size replaces.
    TQtCanvas& painted() const { return *picture_.painted_; }
    TRecordingCanvas& recording() const { return *picture_.recording_; }

    TPlotPicture& picture_;
};

TPlotPicture::TPlotPicture(int width, int height) : canvas_(std::make_unique<TPictureCanvas>(*this))
{
    Start(width, height, TCanvasSettings{});
}

TPlotPicture::~TPlotPicture()
{
    painted_.reset();
    painter_->end();
}

void TPlotPicture::Start(int width, int height, TCanvasSettings settings)
{
    painted_.reset();
    if (painter_)
        painter_->end();
    painter_.reset();

    image_ = QImage(width < 1 ? 1 : width, height < 1 ? 1 : height, QImage::Format_RGB32);
    image_.fill(BlankColour);
    painter_ = std::make_unique<QPainter>(&image_);
    painted_ = std::make_unique<TQtCanvas>(*painter_);
    recording_ = std::make_unique<TRecordingCanvas>(image_.width(), image_.height());

    canvas_->SetPenColour(settings.PenColour);
    canvas_->SetPenStyle(settings.PenStyle);
    canvas_->SetPenWidth(settings.PenWidth);
    canvas_->SetBrushColour(settings.BrushColour);
    canvas_->SetFontColour(settings.FontColour);
    canvas_->MoveTo(settings.PenX, settings.PenY);
    recording_->Restart();
}

TCanvas& TPlotPicture::canvas() { return *canvas_; }
const QImage& TPlotPicture::image() const { return image_; }
const TRecordingCanvas& TPlotPicture::recording() const { return *recording_; }
int TPlotPicture::width() const { return image_.width(); }
int TPlotPicture::height() const { return image_.height(); }

void TPlotPicture::resize(int width, int height)
{
    if (width == image_.width() && height == image_.height())
        return;
    Start(width, height, painted_->Settings());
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
    painter.fillRect(QRect(QPoint(0, 0), image_.size()), BlankColour);
    TQtCanvas canvas(painter);
    ReplayCanvas(*recording_, canvas);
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
