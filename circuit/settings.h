// The settings of a circuit by name: the twenty edit boxes of the main
// window, the elements selected for the optimizer, its criterion and the six
// boxes of the design dialog, as zelvar-cli's options and circuit files name
// them, with what each box holds and how its text is read.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "analysis/read_back.h"
#include "app/shell/control_names.h"

// What each edit box holds, and its unit: "C1, farads".
extern const std::array<const char*, EditBoxCount> EditBoxHolds;

enum class TSettingKind { EditBox, DesignBox, Select, Criterion, Mode };

struct TSetting {
    TSettingKind Kind = TSettingKind::EditBox;
    int Box = 0;  // the TEditBox or TDesignBox of a box
};

// The setting that `name` stands for, in any case: an edit box by its option
// name (C1, rfactor) or control name (Ec1, Ert); "select" or "LBelemento";
// "criterion" or "RGopt"; "mode" (the three mode boxes as K:L:M) or one of
// them as Ek, El, Em; "design-c1", "design-l3", "design-c3". (Ec1, El3 and
// Ec3 are the main window's boxes, whose names the design dialog shares.)
// False for any other name.
bool FindSetting(std::string_view name, TSetting& setting);

// The name by which files and options give a setting: "C1", "select", "design-c1", "mode".
std::string SettingName(TSetting setting);

// The rule by which the program reads a box of the setting.
TReadingRule ReadingRuleOf(TSetting setting);

// The element list "C2,L2" of LBelemento's item names, in any case; an empty
// list selects nothing when emptyMeansNone. Returns "" or what is wrong
// ("unknown element 'X9' (the elements are C1, ...)").
std::string ReadSelection(std::string_view list, bool emptyMeansNone, std::array<bool, ElementCount>& selected);
// The list of the selected items: "C2,L2", "" for none.
std::string FormatSelection(const std::array<bool, ElementCount>& selected);

// A criterion 0 to 3 (blanks around it and a sign allowed, as in "+2").
// Returns "" or what is wrong ("'4' is not 0, 1, 2 or 3").
std::string ReadCriterion(std::string_view text, int& criterion);

// The mode "K:L:M" split into the texts of the three mode boxes, kept as
// written. Returns "" or what is wrong ("'1:2' is not K:L:M").
std::string ReadMode(std::string_view text, std::array<std::string, 3>& numbers);

// How a text of a setting's box is misread: "" when it is read as written,
// otherwise what follows it in a warning: "is read as 15; 'us' ignored" (not
// wholly a number, with what of it the value leaves out, as the window's
// tooltip says it), "is read as 600" (a Points value outside 2..600) or
// "cannot be read: beyond the range of numbers (Floating point overflow.)".
std::string DescribeMisreading(TSetting setting, const std::string& text);

// The tooltip of an edit box holding `text` (Latin-1, as the box gives it):
// what the box holds, the value the text is read as in full, and why when
// it is not read as written, one line each:
//   "C1, farads\nRead as 15\nIgnored: 'us'"
//   "Points, samples per waveform (2 to 600)\nRead as 1000, used as 600"
// Misread is set when the box should show its warning tint.
std::string EditBoxTip(TEditBox box, const std::string& text, bool& misread);
