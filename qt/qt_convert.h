// Between the core's texts and Qt's: the circuit files, messages and options
// are UTF-8, the log and the edit boxes Latin-1. Qt Core alone, for
// zelvar-cli too (the colours are qt/qt_canvas.h's).
#pragma once

#include <QString>

#include <string>
#include <string_view>

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString FromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
