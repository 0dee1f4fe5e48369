/*
 * Builds the origin line from the main window's boxes: each text is turned into UTF-8 and then
 * escaped byte by byte, which leaves the bytes of multi-byte characters alone.
 */
#include "exchange/origin.h"

#include "app/shell/version.h"
#include "app/shell/window_port.h"
#include "circuit/circuit_file.h"

namespace {

std::string EscapeControls(const std::string& text)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        // Unsigned, since a plain char may be negative and a UTF-8 byte would then count as below
        // 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            // A line feed, 0x0A, becomes \x0A.
            escaped += Hex[byte >> 4];
            escaped += Hex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string OriginLine()
{
    std::string line = std::string("Zelvar ") + ZELVAR_VERSION + ":";
    auto add = [&line](TEditBox box) {
        line += ' ';
        line += EditBoxOptions[static_cast<int>(box)];
        line += '=';
        line += EscapeControls(Latin1ToUtf8(MainWindow().EditText(box)));
    };
    for (const TEditBox box : ElementBoxes)
        add(box);
    add(TEditBox::Evc1);
    return line;
}
