// Settings by name: the names that files and options give, the texts of the
// selection, criterion and mode, and what is said of a misread text.
#include <array>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "circuit/settings.h"

namespace {

// 'text', appended piece by piece (GCC 12 warns falsely on "'" + a temporary).
std::string Quoted(const char* text)
{
    // The count comes first here and in append: one quote character. With the arguments swapped,
    // the quote's code, 39, would be taken as the length.
    std::string quoted(1, '\'');
    return quoted.append(text).append(1, '\'');
}

// Ties the tables EditBoxOptions and EditBoxNames to the box numbers: entry i of both must lead
// back to box i, so a name added or moved in one of them alone fails here.
TEST(FindSetting, KnowsEveryBoxByItsOptionAndControlNameInAnyCase)
{
    for (int box = 0; box < EditBoxCount; ++box) {
        std::string upper = EditBoxOptions[box];
        // Works on a copy of the option name. The cast to unsigned char is needed because
        // std::toupper is undefined for a negative char.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& name : {std::string(EditBoxOptions[box]), std::string(EditBoxNames[box]), upper}) {
            SCOPED_TRACE(name);
            TSetting setting;
            // Leaves the test on a miss, so that the checks below never judge a setting that the
            // lookup did not accept.
            ASSERT_TRUE(FindSetting(name, setting));
            EXPECT_EQ(setting.Kind, TSettingKind::EditBox);
            EXPECT_EQ(setting.Box, box);
        }
        // The way back gives the option name, whichever of the three spellings was looked up.
        EXPECT_EQ(SettingName({TSettingKind::EditBox, box}), EditBoxOptions[box]);
    }
}

TEST(FindSetting, KnowsTheOtherSettingsAndNothingElse)
{
    struct TNameCase {
        const char* Name;
        TSettingKind Kind;
        int Box;
    };
    // Select, Criterion and Mode have no box of their own and must report Box as 0. The design
    // boxes for elements are reached through the prefix "design-", while Ek, El and Em go by their
    // bare names.
    const TNameCase known[] = {
        {"select", TSettingKind::Select, 0},
        {"LBelemento", TSettingKind::Select, 0},
        {"CRITERION", TSettingKind::Criterion, 0},
        {"rgopt", TSettingKind::Criterion, 0},
        {"Mode", TSettingKind::Mode, 0},
        {"ek", TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ek)},
        {"El", TSettingKind::DesignBox, static_cast<int>(TDesignBox::El)},
        {"Em", TSettingKind::DesignBox, static_cast<int>(TDesignBox::Em)},
        {"design-c1", TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ec1)},
        {"Design-L3", TSettingKind::DesignBox, static_cast<int>(TDesignBox::El3)},
        {"design-c3", TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ec3)},
        // The design dialog shares these control names: they are the main window's.
        {"Ec1", TSettingKind::EditBox, static_cast<int>(TEditBox::Ec1)},
        {"El3", TSettingKind::EditBox, static_cast<int>(TEditBox::El3)},
        {"Ec3", TSettingKind::EditBox, static_cast<int>(TEditBox::Ec3)},
    };
    for (const TNameCase& c : known) {
        SCOPED_TRACE(c.Name);
        TSetting setting;
        ASSERT_TRUE(FindSetting(c.Name, setting));
        EXPECT_EQ(setting.Kind, c.Kind);
        EXPECT_EQ(setting.Box, c.Box);
    }
    // Near misses: a name must match whole, apart from case. Nothing is trimmed ("C1 "), leading
    // dashes are not stripped ("--C1"), a bare prefix is not enough ("design"), and neither is a
    // known name with more letters after it ("selected").
    for (const char* name : {"C4", "", "Ec4", "C1 ", "--C1", "design", "no-update", "update", "selected", "k13"}) {
        TSetting setting;
        EXPECT_FALSE(FindSetting(name, setting)) << name;
    }
    // The design boxes have two styles of name: lower case with the prefix for an element, the
    // control's own spelling for a mode number.
    EXPECT_EQ(SettingName({TSettingKind::DesignBox, static_cast<int>(TDesignBox::El3)}), "design-l3");
    EXPECT_EQ(SettingName({TSettingKind::DesignBox, static_cast<int>(TDesignBox::Em)}), "Em");
}

TEST(ReadSelection, ReadsTheListOfElementNames)
{
    // Ends each error of ReadSelection below. The order of the names is also the order of the
    // flags: C1 is index 0 and K12 is index 9.
    const std::string known = " (the elements are C1, L1, R1, C2, L2, R2, C3, L3, R3, K12)";
    struct TSelectionCase {
        const char* List;
        bool EmptyMeansNone;
        const char* Selected;  // FormatSelection of the result, or the error
    };
    // The result follows the order of the elements, not that of the list, so "l2,c2" comes back as
    // "C2,L2". A repeated name counts once: "k12,C1,K12" gives "C1,K12".
    const TSelectionCase cases[] = {
        {"C2,L2", true, "C2,L2"},
        {"l2,c2", true, "C2,L2"},
        {"k12,C1,K12", true, "C1,K12"},
        {"C1,L1,R1,C2,L2,R2,C3,L3,R3,K12", false, "C1,L1,R1,C2,L2,R2,C3,L3,R3,K12"},
        {"", true, ""},
    };
    for (const TSelectionCase& c : cases) {
        SCOPED_TRACE(c.List);
        // Starts with K12 alone selected. If the reader merely added to the flags, the first case
        // would give "C2,L2,K12" instead of "C2,L2".
        std::array<bool, 10> selected{};
        selected[9] = true;  // replaced, not added to
        ASSERT_EQ(ReadSelection(c.List, c.EmptyMeansNone, selected), "");
        EXPECT_EQ(FormatSelection(selected), c.Selected);
    }
    // Here Selected holds the start of the error. EmptyMeansNone covers a list that is empty as a
    // whole: an empty name between or after commas is refused even when it is true. Blanks belong
    // to the name, so ' L2' is unknown.
    const TSelectionCase wrong[] = {
        {"", false, "unknown element ''"},      {"C2,X9", true, "unknown element 'X9'"},
        {"C2,,L2", true, "unknown element ''"}, {"C2, L2", true, "unknown element ' L2'"},
        {"C2,", true, "unknown element ''"},
    };
    for (const TSelectionCase& c : wrong) {
        SCOPED_TRACE(c.List);
        std::array<bool, 10> selected{};
        // Selects C1 as a marker. "C2,X9" begins with a valid name, yet the result must still be
        // C1 alone: the flags may be stored after the whole list has passed, not name by name.
        selected[0] = true;
        EXPECT_EQ(ReadSelection(c.List, c.EmptyMeansNone, selected), c.Selected + known);
        EXPECT_EQ(FormatSelection(selected), "C1");  // untouched
    }
}

TEST(ReadCriterion, TakesZeroToThreeAsAnIntegerOption)
{
    // Blanks, tabs and line breaks around the number, a sign and leading zeros are accepted, as
    // long as the value itself is 0 to 3; "-0" therefore passes as 0.
    const std::pair<const char*, int> good[] = {
        {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {" 2 ", 2}, {"+2", 2}, {"-0", 0}, {"002", 2}, {"\t3\n", 3},
    };
    for (const auto& [text, expected] : good) {
        // Starts outside the range 0 to 3, so a reader that reports success without storing a
        // value is caught, even for "0".
        int criterion = -1;
        EXPECT_EQ(ReadCriterion(text, criterion), "") << text;
        EXPECT_EQ(criterion, expected) << text;
    }
    // Refused for the value ("4", "-1"), for the form (no digits, two numbers, a fraction,
    // hexadecimal) or for the size: the last text does not fit even 64 bits and must not wrap
    // round to a valid criterion.
    for (const char* text : {"4", "-1", "max", "", "1 2", "+", "2.0", "0x2", "99999999999999999999"}) {
        int criterion = 1;
        EXPECT_EQ(ReadCriterion(text, criterion), Quoted(text) + " is not 0, 1, 2 or 3");
        EXPECT_EQ(criterion, 1) << text;
    }
}

TEST(ReadMode, SplitsThreeTextsAsWritten)
{
    std::array<std::string, 3> numbers;
    ASSERT_EQ(ReadMode("1:2:3", numbers), "");
    // The parentheses round the array keep the macro from taking the commas inside the braces as
    // separators of its own arguments.
    EXPECT_EQ(numbers, (std::array<std::string, 3>{"1", "2", "3"}));
    // The mode is split but not checked: blanks stay, "x2" passes though it is no number, and
    // nothing after the last colon gives an empty third text.
    ASSERT_EQ(ReadMode(" 1 :x2:", numbers), "");
    EXPECT_EQ(numbers, (std::array<std::string, 3>{" 1 ", "x2", ""}));
    // Exactly two colons are required. These texts have one, three, none and none.
    for (const char* text : {"1:2", "1:2:3:4", "", "123"}) {
        // Set again for each text, so that a refused text that stores some of its parts shows up
        // at once.
        numbers = {"a", "b", "c"};
        EXPECT_EQ(ReadMode(text, numbers), Quoted(text) + " is not K:L:M");
        EXPECT_EQ(numbers, (std::array<std::string, 3>{"a", "b", "c"}));
    }
}

// What zelvar-cli says after "--tmax '15us' ": nothing for a text read as written.
TEST(DescribeMisreading, SaysWhatAMisreadTextIsReadAs)
{
    // These four cover different ways of reading: a floating-point box, the whole number of points
    // with its limits, a whole mode number and a floating-point design value.
    const TSetting tmax{TSettingKind::EditBox, static_cast<int>(TEditBox::Etmax)};
    const TSetting points{TSettingKind::EditBox, static_cast<int>(TEditBox::Epts)};
    const TSetting modeK{TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ek)};
    const TSetting designC1{TSettingKind::DesignBox, static_cast<int>(TDesignBox::Ec1)};
    struct TMisreadCase {
        TSetting Setting;
        const char* Text;
        const char* Said;
    };
    // An empty Said means no complaint, and a value that is merely odd, such as a Tmax of -11,
    // gets none. A blank at the end costs more than itself: "1e-9 " loses its exponent and becomes
    // 1, "1.5 " loses its point and becomes 15. Points are brought into 2 to 600, so 1000 gives
    // 600 and 1 gives 2. The kind of box matters too: "1e3" is 1 for K, whereas "1e-9" is read
    // whole for the design's C1.
    const TMisreadCase cases[] = {
        {tmax, "15e-6", ""},
        {tmax, "0", ""},
        {tmax, "-11", ""},
        {tmax, " 1e-9", ""},
        {tmax, "1833.3333333333e-6", ""},
        {tmax, "15us", "is read as 15; 'us' ignored"},
        {tmax, "1n", "is read as 1; 'n' ignored"},
        {tmax, "2,2e-9", "is read as 2; ',2e-9' ignored"},
        {tmax, "1e-9 ", "is read as 1; the exponent 'e-9' and the blank at the end ignored"},
        {tmax, "1.5 ", "is read as 15; the point and the blank at the end ignored"},
        {tmax, "", "is read as 0; the text is empty"},
        {tmax, "abc", "is read as 0; 'abc' ignored"},
        {tmax, "1e5000", "cannot be read: beyond the range of numbers (Floating point overflow.)"},
        {points, "100", ""},
        {points, "600", ""},
        {points, "1000", "is read as 600"},
        {points, "1", "is read as 2"},
        {points, "99999999999", "is read as 600; beyond the 32-bit range"},
        {points, "99999999999x", "is read as 600; beyond the 32-bit range; 'x' ignored"},
        {points, "100.7", "is read as 100; '.7' ignored"},
        {points, "abc", "is read as 2; 'abc' ignored"},
        {modeK, "3", ""},
        {modeK, "2x", "is read as 2; 'x' ignored"},
        {modeK, "1e3", "is read as 1; 'e3' ignored"},
        {designC1, "1e-9", ""},
        {designC1, "1nF", "is read as 1; 'nF' ignored"},
    };
    for (const TMisreadCase& c : cases) {
        SCOPED_TRACE(SettingName(c.Setting) + " '" + c.Text + "'");
        EXPECT_EQ(DescribeMisreading(c.Setting, c.Text), c.Said);
    }
}

// The tooltip of an edit box, line by line, and whether the box is tinted.
TEST(EditBoxTip, SaysWhatTheBoxHoldsAndWhatItsTextIsReadAs)
{
    struct TTipCase {
        TEditBox Box;
        const char* Text;
        const char* Tip;
        bool Misread;
    };
    // A tip shows the value in its own notation, so 15e-6 appears as 1.5e-5 without counting as
    // misread. For the points it gives both numbers when they differ: 1000 is "Read as 1000, used
    // as 600", and an empty text is 0, used as 2. "2.9" becomes 2, which is within the limits, so
    // no second number follows.
    const TTipCase cases[] = {
        {TEditBox::Ec1, "1e-9", "C1, farads\nRead as 1e-9", false},
        {TEditBox::El1, "1833.3333333333e-6", "L1, henries\nRead as 0.0018333333333333", false},
        {TEditBox::Ert, "1000", "R factor, ohms (the currents are plotted multiplied by it)\nRead as 1000", false},
        {TEditBox::Eymin, "-11", "Vmin, volts\nRead as -11", false},
        {TEditBox::Etmax, "15e-6", "Tmax, seconds\nRead as 1.5e-5", false},
        {TEditBox::Ec1, " 1e-9", "C1, farads\nRead as 1e-9", false},
        {TEditBox::Etmax, "15us", "Tmax, seconds\nRead as 15\nIgnored: 'us'", true},
        {TEditBox::Ec1, "1n", "C1, farads\nRead as 1\nIgnored: 'n'", true},
        {TEditBox::Ec2, "2,2e-9", "C2, farads\nRead as 2\nIgnored: ',2e-9'", true},
        {TEditBox::Ec1, "1e-9 ", "C1, farads\nRead as 1\nIgnored: the exponent 'e-9' and the blank at the end", true},
        {TEditBox::Er1, "", "R1, ohms (in series with L1)\nRead as 0\nThe text is empty", true},
        {TEditBox::Ek12, "abc", "k12, coupling coefficient of L1 and L2 (no unit)\nRead as 0\nIgnored: 'abc'", true},
        {TEditBox::Epts, "100", "Points, samples per waveform (2 to 600)\nRead as 100", false},
        {TEditBox::Epts, "1000", "Points, samples per waveform (2 to 600)\nRead as 1000, used as 600", true},
        {TEditBox::Epts, "2.9", "Points, samples per waveform (2 to 600)\nRead as 2\nIgnored: '.9'", true},
        {TEditBox::Epts, "", "Points, samples per waveform (2 to 600)\nRead as 0, used as 2\nThe text is empty", true},
        {TEditBox::Evc1, "1e5000",
         "VC1(0), volts\nCannot be read: beyond the range of numbers (Floating point overflow.)", true},
    };
    for (const TTipCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts as the opposite of what is expected, so the check fails if EditBoxTip leaves the
        // flag unset.
        bool misread = !c.Misread;
        EXPECT_EQ(EditBoxTip(c.Box, c.Text, misread), c.Tip);
        EXPECT_EQ(misread, c.Misread);
    }
    // Every default text is read as written.
    for (int box = 0; box < EditBoxCount; ++box) {
        bool misread = true;
        const std::string tip = EditBoxTip(static_cast<TEditBox>(box), EditBoxDefaults[box], misread);
        EXPECT_FALSE(misread) << tip;
        // Searching backwards from position 0 can match there and nowhere else, so this asks
        // whether the tip begins with the box's description.
        EXPECT_EQ(tip.rfind(EditBoxHolds[box], 0), 0u) << tip;
    }
}

}  // namespace
