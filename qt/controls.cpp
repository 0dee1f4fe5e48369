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
    // The widths of the design are those of the captions in the original
    // face, which is a little narrower than ours: half a pixel less between
    // the letters keeps every caption whole.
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
