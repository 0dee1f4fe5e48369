// Numbers as the programs write them for machines, read and written by the
// tests in the C locale's form whatever the locale of the test process: the
// suite also runs under a decimal-comma one.
#pragma once

#include <charconv>
#include <limits>
#include <string>
#include <string_view>

// The number at the start of text ("1.5e-07", "-3", "inf"), or a NaN when
// there is none; *used, when given, is how many characters it took.
inline long double ReadMachineNumber(std::string_view text, std::size_t* used = nullptr)
{
    long double value = std::numeric_limits<long double>::quiet_NaN();
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec != std::errc())
        value = std::numeric_limits<long double>::quiet_NaN();
    if (used != nullptr)
        *used = static_cast<std::size_t>(read.ptr - text.data());
    return value;
}

// x with `digits` significant digits, as "%.<digits>Lg" writes it in the C locale.
inline std::string MachineText(long double x, int digits)
{
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, x, std::chars_format::general, digits).ptr;
    return std::string(text, end);
}
