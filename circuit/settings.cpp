/*
 * Two sets of names, the edit boxes' tables and OtherNames, turn a name into a TSetting and back,
 * and its Kind and Box then decide by which rule a text is read. The readers of the element list,
 * the criterion and the mode return an empty string on success or a message on refusal, and they
 * write their output only once the whole text is accepted. The last two functions compare a text's
 * reading with the value used and put the difference into words. Nothing here keeps state between
 * calls.
 */
#include "circuit/settings.h"

#include <cstddef>

#include "app/shell/formats.h"

// EditBoxTip indexes this by TEditBox, so the order must follow that enum. An entry left out would
// still compile, with a null pointer at the end.
const std::array<const char*, EditBoxCount> EditBoxHolds = {
    "C1, farads",
    "L1, henries",
    "R1, ohms (in series with L1)",
    "C2, farads",
    "L2, henries",
    "R2, ohms (in series with L2)",
    "C3, farads",
    "L3, henries",
    "R3, ohms (in series with L3)",
    "k12, coupling coefficient of L1 and L2 (no unit)",
    "VC1(0), volts",
    "R factor, ohms (the currents are plotted multiplied by it)",
    "Tmin, seconds",
    "Tmax, seconds",
    "Vmin, volts",
    "Vmax, volts",
    "Points, samples per waveform (2 to 600)",
    "Initial tol., the optimizer's first relative step",
    "Final tol., the optimizer's last relative step",
    "Attempts, rejected tries before the optimizer's step shrinks",
};

namespace {

struct TNamedSetting {
    const char* Name;
    // Box matters only for the DesignBox entries; the other kinds here have no box number and
    // carry 0.
    TSetting Setting;
};

// Every name but the edit boxes', which come from their two tables.
constexpr std::array<TNamedSetting, 11> OtherNames = {{
    {"select", {TSettingKind::Select, 0}},
    {"LBelemento", {TSettingKind::Select, 0}},
    {"criterion", {TSettingKind::Criterion, 0}},
    {"RGopt", {TSettingKind::Criterion, 0}},
    {"mode", {TSettingKind::Mode, 0}},
    {"Ek", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ek)}},
    {"El", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::El)}},
    {"Em", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::Em)}},
    {"design-c1", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ec1)}},
    {"design-l3", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::El3)}},
    {"design-c3", {TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ec3)}},
}};

// The problems of a reading begin with a lower-case ASCII word.
std::string Capitalized(std::string words)
{
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z')
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
}

// Spelled out so that it depends on no locale and takes negative char values, which std::isspace
// does not allow.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

bool FindSetting(std::string_view name, TSetting& setting)
{
    // The edit boxes are searched first, so a name they share with the design dialog means the
    // main window's box. When no table matches, setting keeps the value it came with.
    for (int box = 0; box < EditBoxCount; ++box)
        if (SameName(name, EditBoxOptions[box]) || SameName(name, EditBoxNames[box])) {
            setting = {TSettingKind::EditBox, box};
            return true;
        }
    for (const TNamedSetting& named : OtherNames)
        if (SameName(name, named.Name)) {
            setting = named.Setting;
            return true;
        }
    return false;
}

std::string SettingName(TSetting setting)
{
    switch (setting.Kind) {
    case TSettingKind::EditBox:
        return EditBoxOptions[setting.Box];
    case TSettingKind::Select:
        return "select";
    case TSettingKind::Criterion:
        return "criterion";
    case TSettingKind::Mode:
        return "mode";
    case TSettingKind::DesignBox:
        break;
    }
    // The first entry with the box's number gives the name, so a further alias in OtherNames must
    // stand after the name that files should hold. A number without an entry gives an empty
    // string.
    for (const TNamedSetting& named : OtherNames)
        if (named.Setting.Kind == TSettingKind::DesignBox && named.Setting.Box == setting.Box)
            return named.Name;
    return {};
}

TReadingRule ReadingRuleOf(TSetting setting)
{
    // The comparison with Em relies on TDesignBox numbering the three mode boxes before the
    // element boxes.
    const bool integer = (setting.Kind == TSettingKind::EditBox && setting.Box == static_cast<int>(TEditBox::Epts))
                         || (setting.Kind == TSettingKind::DesignBox && setting.Box <= static_cast<int>(TDesignBox::Em))
                         || setting.Kind == TSettingKind::Mode;
    return integer ? TReadingRule::Integer : TReadingRule::Number;
}

std::string ReadSelection(std::string_view list, bool emptyMeansNone, std::array<bool, ElementCount>& selected)
{
    // Collected apart from selected, so that an unknown element late in the list leaves the
    // caller's selection as it was. An element named twice just sets its flag again.
    std::array<bool, ElementCount> chosen{};
    if (!(list.empty() && emptyMeansNone)) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = list.find(',', start);
            // In "C2,L2" the comma is at 2, so the first item is two characters from 0; start then
            // becomes 3 and a count of npos takes the rest. A doubled or trailing comma gives an
            // empty item, looked up like any other.
            const std::string_view item = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
            int found = -1;
            for (int i = 0; i < ElementCount; ++i)
                if (SameName(item, ElementNames[i]))
                    found = i;
            if (found < 0)
                return "unknown element " + Quoted(item)
                       + " (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, K12)";
            chosen[found] = true;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    selected = chosen;
    return {};
}

std::string FormatSelection(const std::array<bool, ElementCount>& selected)
{
    std::string list;
    for (int i = 0; i < ElementCount; ++i)
        if (selected[i]) {
            if (!list.empty())
                list += ',';
            list += ElementNames[i];
        }
    return list;
}

std::string ReadCriterion(std::string_view text, int& criterion)
{
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    std::size_t i = first;
    if (i < last && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Leading zeros aside, only one digit can be 0 to 3.
    while (i + 1 < last && text[i] == '0')
        ++i;
    // "+02" passes the sign and the zero and ends on its last character with 2. "12" stops at the
    // 1 with a character left over and is refused, as is a blank text, where i is already at last.
    // A minus is accepted only before zero: "-0" gives 0, "-2" is refused.
    if (i + 1 == last && text[i] >= '0' && text[i] <= '3' && (text[first] != '-' || text[i] == '0')) {
        criterion = text[i] - '0';
        return {};
    }
    return Quoted(text) + " is not 0, 1, 2 or 3";
}

std::string ReadMode(std::string_view text, std::array<std::string, 3>& numbers)
{
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    // Exactly two colons are required. The parts are not checked as numbers here and may be empty,
    // so "1::3" is split into "1", "" and "3".
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos)
        return Quoted(text) + " is not K:L:M";
    numbers = {std::string(text.substr(0, first)), std::string(text.substr(first + 1, second - first - 1)),
               std::string(text.substr(second + 1))};
    return {};
}

std::string DescribeMisreading(TSetting setting, const std::string& text)
{
    const TReadBack reading = setting.Kind == TSettingKind::EditBox
                                  ? ReadBackEditBox(static_cast<TEditBox>(setting.Box), text)
                                  : ReadBack(text, ReadingRuleOf(setting));
    if (!reading.Readable)
        return "cannot be read: " + reading.Problem;
    // A text can be wholly a number and still differ from the value used, as 1000 does for Points,
    // so both tests are needed.
    if (reading.Whole && reading.Used == reading.Value)
        return {};
    std::string description = "is read as " + FormatFull(reading.Used);
    if (reading.Whole)
        return description;
    // The tooltip's "ignored: 'us'" follows the value as "'us' ignored".
    std::string problem = reading.Problem;
    // 9 is the length of "ignored: "; whatever the problem says before it is kept in front.
    if (const std::size_t at = problem.find("ignored: "); at != std::string::npos)
        problem = problem.substr(0, at) + problem.substr(at + 9) + " ignored";
    return description + "; " + problem;
}

std::string EditBoxTip(TEditBox box, const std::string& text, bool& misread)
{
    const TReadBack reading = ReadBackEditBox(box, text);
    // Set before the return for an unreadable text, so that the caller gets it on every path.
    misread = !reading.Whole || reading.Used != reading.Value;
    std::string tip = EditBoxHolds[static_cast<int>(box)];
    if (!reading.Readable)
        return tip.append("\nCannot be read: ").append(reading.Problem);
    tip.append("\nRead as ").append(FormatFull(reading.Value));
    if (reading.Used != reading.Value)
        tip.append(", used as ").append(FormatFull(reading.Used));
    if (!reading.Whole)
        tip.append("\n").append(Capitalized(reading.Problem));
    return tip;
}
