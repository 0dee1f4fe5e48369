/*
 * Turns the text of a circuit file into checked setting lines, and a circuit back into such text.
 * Loading goes from ReadSettingsFile, which fetches the bytes, to ParseCircuit, which splits them
 * into lines, looks up the names and tries the texts with ApplySetting on a throwaway circuit. The
 * caller gets lines, not a circuit, and applies them itself, so settings that the file leaves out
 * stay untouched. FormatCircuit goes the other way, under the same rule for control characters as
 * the parser.
 */
#include "circuit/circuit_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A circuit file is a page of text; anything larger is not one (and
// /dev/zero must not fill the memory).
constexpr std::size_t LargestFile = 1 << 20;

bool IsNameBlank(char c) { return c == ' ' || c == '\t'; }

// Bytes that no line of text holds: the C0 controls but the tab, and DEL.
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// The length of the UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
    // C3 A9 (é) has its lead in the two-byte range and A9 within 80 to BF, which gives 2. C0 and
    // C1 could only start overlong forms, so they end in the last branch, as stray continuation
    // bytes do.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end gives 0 before a byte beyond the
    // text is read. E0 80 80 fails here, because 80 is below the narrowed bound A0.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = i + 2; k < i + length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

// A line holds UTF-8 text without control characters.
bool IsTextLine(std::string_view line)
{
    for (std::size_t i = 0; i < line.size();) {
        if (IsControl(static_cast<unsigned char>(line[i])))
            return false;
        const std::size_t length = Utf8Length(line, i);
        if (length == 0)
            return false;
        // The length is at least 1 here, so the loop always advances, and the control test sees
        // only the first byte of a sequence.
        i += length;
    }
    return true;
}

std::string_view TrimName(std::string_view name)
{
    while (!name.empty() && IsNameBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && IsNameBlank(name.back()))
        name.remove_suffix(1);
    return name;
}

std::string LineMessage(const std::string& fileName, int number, const std::string& why)
{
    return fileName + ":" + std::to_string(number) + ": " + why;
}

// The whole of a file descriptor's contents, or an errno (EFBIG beyond LargestFile).
int ReadAll(int fd, std::string& contents)
{
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        // Appends, so the caller has to pass an empty string. The limit is tested after each
        // block: exactly 1 MiB passes, one byte more gives EFBIG.
        contents.append(buffer, static_cast<std::size_t>(n));
        if (contents.size() > LargestFile)
            return EFBIG;
    }
}

}  // namespace

TCircuit DefaultCircuit()
{
    TCircuit circuit;
    for (int i = 0; i < EditBoxCount; ++i)
        circuit.EditTexts[i] = EditBoxDefaults[i];
    for (int i = 0; i < DesignBoxCount; ++i)
        circuit.DesignTexts[i] = DesignBoxDefaults[i];
    return circuit;
}

std::string ApplySetting(TCircuit& circuit, TSetting setting, std::string_view text)
{
    switch (setting.Kind) {
    case TSettingKind::EditBox:
        circuit.EditTexts[setting.Box] = text;
        return {};
    case TSettingKind::DesignBox:
        circuit.DesignTexts[setting.Box] = text;
        return {};
    case TSettingKind::Select:
        return ReadSelection(text, true, circuit.Selected);
    case TSettingKind::Criterion:
        return ReadCriterion(text, circuit.Criterion);
    case TSettingKind::Mode: {
        // The numbers go to a local array first, so a refused mode leaves the circuit's texts as
        // they were. The loop needs Ek, El and Em to have consecutive values in TDesignBox.
        std::array<std::string, 3> numbers;
        std::string error = ReadMode(text, numbers);
        if (error.empty())
            for (int i = 0; i < 3; ++i)
                circuit.DesignTexts[static_cast<int>(TDesignBox::Ek) + i] = numbers[i];
        return error;
    }
    }
    return {};
}

std::vector<TCircuitLine> ParseCircuit(std::string_view contents, const std::string& fileName, std::string& error,
                                       const TOtherLine& other)
{
    error.clear();
    // A byte order mark, which some editors write at the start.
    if (contents.substr(0, 3) == "\xEF\xBB\xBF")
        contents.remove_prefix(3);
    std::vector<TCircuitLine> lines;
    // Each line is tried on a scratch circuit, so that a wrong selection,
    // criterion or mode is found here and not half-way through loading.
    TCircuit scratch = DefaultCircuit();
    int number = 0;
    while (!contents.empty()) {
        ++number;
        const std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        // Without a final LF, find gives npos: the line is all that is left, and removing the
        // whole size ends the loop.
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        // Comes before the comment test, so a stray byte in a comment refuses the file as well.
        // Only one CR was removed above; a second counts as a control character.
        if (!IsTextLine(line)) {
            error = LineMessage(fileName, number,
                                "not a line of UTF-8 text (a control character or a byte that is not UTF-8)");
            return {};
        }
        const std::string_view trimmed = TrimName(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        // Only the first "=" splits the line: a=b=c has the name a and the text b=c.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            error = LineMessage(fileName, number, std::string(1, '\'').append(trimmed).append("' is not name=text"));
            return {};
        }
        TCircuitLine parsed;
        parsed.Number = number;
        parsed.Name = TrimName(line.substr(0, equals));
        parsed.Text = line.substr(equals + 1);
        if (!FindSetting(parsed.Name, parsed.Setting)) {
            // A line that the hook takes is not added to the result, so the hook has to keep what
            // it says. The hook has already seen the earlier lines when a later one is refused.
            bool taken = false;
            const std::string wrong = other ? other(number, parsed.Name, parsed.Text, taken) : std::string();
            if (taken && wrong.empty())
                continue;
            error = LineMessage(fileName, number,
                                taken ? parsed.Name + ": " + wrong : "unknown setting '" + parsed.Name + "'");
            return {};
        }
        const std::string wrong = ApplySetting(scratch, parsed.Setting, parsed.Text);
        if (!wrong.empty()) {
            error = LineMessage(fileName, number, parsed.Name + ": " + wrong);
            return {};
        }
        lines.push_back(std::move(parsed));
    }
    // A file without settings gives an empty list too, so a refusal shows only in error.
    return lines;
}

bool ReadSettingsFile(const std::string& path, std::string& contents, std::string& name, std::string& error)
{
    const bool standardInput = path == "-";
    name = standardInput ? "standard input" : path;
    int fd = 0;
    if (!standardInput) {
        // A signal can interrupt the opening, which is no failure. O_NOCTTY keeps a terminal given
        // as the path from becoming the controlling one.
        do
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            error = name + ": " + std::strerror(errno);
            return false;
        }
    }
    const int failure = ReadAll(fd, contents);
    // Standard input is not ours to close. The failure is already held in a variable, so close may
    // change errno without spoiling the message.
    if (!standardInput)
        ::close(fd);
    if (failure == EFBIG) {
        error = name + ": too large for a circuit file (more than 1 MiB)";
        return false;
    }
    if (failure != 0) {
        error = name + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

std::vector<TCircuitLine> LoadCircuitFile(const std::string& path, std::string& error)
{
    std::string contents, name;
    if (!ReadSettingsFile(path, contents, name, error))
        return {};
    return ParseCircuit(contents, name, error);
}

std::string FormatCircuit(const TCircuit& circuit, std::string& error)
{
    error.clear();
    std::string file = "# Zelvar circuit\n";
    // Keeps the first error and goes on building; the text is dropped at the end. Testing single
    // bytes is enough, since the bytes of longer UTF-8 sequences are all 0x80 or more.
    auto add = [&](const std::string& name, const std::string& text) {
        for (char c : text)
            if (IsControl(static_cast<unsigned char>(c)) && error.empty())
                error = "the text of " + name + " holds a line break or another control character";
        file += name + "=" + text + "\n";
    };
    for (int i = 0; i < EditBoxCount; ++i)
        add(EditBoxOptions[i], circuit.EditTexts[i]);
    add("select", FormatSelection(circuit.Selected));
    add("criterion", std::to_string(circuit.Criterion));

    const auto design = [&circuit](TDesignBox box) -> const std::string& {
        return circuit.DesignTexts[static_cast<int>(box)];
    };
    const TDesignBox modeBoxes[] = {TDesignBox::Ek, TDesignBox::El, TDesignBox::Em};
    // A colon inside a mode text would blur the joined form: 1:2, 3 and 4 would give mode=1:2:3:4.
    // One such text puts all three on lines of their own.
    bool colon = false;
    for (TDesignBox box : modeBoxes)
        colon = colon || design(box).find(':') != std::string::npos;
    if (colon) {
        for (TDesignBox box : modeBoxes)
            add(SettingName({TSettingKind::DesignBox, static_cast<int>(box)}), design(box));
    } else {
        add("mode", design(TDesignBox::Ek) + ":" + design(TDesignBox::El) + ":" + design(TDesignBox::Em));
    }
    for (TDesignBox box : {TDesignBox::Ec1, TDesignBox::El3, TDesignBox::Ec3})
        add(SettingName({TSettingKind::DesignBox, static_cast<int>(box)}), design(box));
    if (!error.empty())
        return {};
    return file;
}

std::string Latin1ToUtf8(std::string_view text)
{
    std::string utf8;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // The top two bits go into the lead and the low six into the second byte: E9 (é)
            // becomes C3 A9.
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}
