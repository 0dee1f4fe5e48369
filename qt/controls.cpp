#include "qt/controls.h"

#include <QLabel>
#include <QLineEdit>

QFont WindowFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width)
{
    auto* label = PlaceControl<QLabel>(parent, name, left, top, width, 13);
    // Each label is as wide as its caption measures in the windows' layout
    // (13 pixels for "C1", 46 for "Elements:"); in Liberation Sans at 11
    // pixels the captions come out up to 3 pixels wider, and half a pixel
    // less between the letters brings every one back within its label.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    label->setFont(font);
    label->setText(QLatin1String(caption));
    return label;
}

void SetBoxText(QLineEdit* box, const QString& text)
{
    box->setText(text);
    box->setCursorPosition(0);
}
