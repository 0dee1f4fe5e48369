// Between the core's values and Qt's: texts (the circuit files, messages and
// options are UTF-8, the log and the edit boxes Latin-1) and colours.
#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

#include "core/colour.h"

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline QColor ToQColor(TColour colour) { return QColor(colour.Red, colour.Green, colour.Blue); }
