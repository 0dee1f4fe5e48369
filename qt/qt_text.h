// Texts between the core's byte strings and Qt's strings: the circuit files,
// messages and options are UTF-8, the log and the edit boxes Latin-1.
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
