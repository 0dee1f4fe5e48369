// The controls of the main window and of the design dialog by name, their
// default texts, the option names of the edit boxes, the ten elements and the
// optimizer's criteria: what the windows, zelvar-cli, circuit files and
// studies all name the same way.
#pragma once

#include <array>
#include <string_view>

// The main window's controls by name, and what each holds:
//   Ec1, El1, Er1     C1 (farads), L1 (henries) and its series loss R1 (ohms)
//   Ec2, El2, Er2     C2, L2 and the series loss R2 of L2
//   Ec3, El3, Er3     C3, L3 and R3, the branch from C2 into C3
//   Ek12              k12, the coupling coefficient of L1 and L2
//   Evc1              VC1(0), the initial voltage of C1 (volts)
//   Ert               the R factor (ohms), by which the plotted currents are multiplied
//   Etmin, Etmax      the plot's time window (seconds)
//   Eymin, Eymax      the plot's value window (volts)
//   Epts              Points, the samples per output (2 to 600)
//   Etol1, Etol2      the optimizer's initial and final tolerance (relative steps)
//   Etentativas       Attempts, the rejected tries before the optimizer's step shrinks
//   LBelemento        the element list: the elements that Optimize varies
//   RGopt             "Optimize for:", the optimizer's criterion
//   Memo1             the log
//   PaintBox1         the plot area
//   Bplot             Plot: redraws and logs the expansions and the peak report
//   Boptimize, Bstop  Optimize, and Stop, which ends a run
//   Button1           Design: shows the design dialog
//   Button2           Save table: writes kovrin.tab
// The twenty edit boxes, in the order ReadInputs reads them.
// clang-format off
enum class TEditBox {
    Ec1,
    El1,
    Er1,
    Ec2,
    El2,
    Er2,
    Ec3,
    El3,
    Er3,
    Ek12,
    Evc1,
    Ert,
    Etmin,
    Etmax,
    Eymin,
    Eymax,
    Epts,
    Etol1,
    Etol2,
    Etentativas,
};
// clang-format on
inline constexpr int EditBoxCount = 20;

// The design dialog's controls by name, and what each holds:
//   Ek, El, Em        the mode k:l:m (integers)
//   Ec1, El3, Ec3     the given C1, L3 and C3, the dialog's own boxes
//   Bapply            Apply: designs the circuit and logs it
//   CBupdate          Update: whether Apply writes the design into the main
//                     window's boxes, repaints and hides the dialog
// The dialog's six edit boxes.
enum class TDesignBox { Ek, El, Em, Ec1, El3, Ec3 };
inline constexpr int DesignBoxCount = 6;

// Control names and default texts, shared by the windows and the headless port.
extern const std::array<const char*, EditBoxCount> EditBoxNames;
extern const std::array<const char*, EditBoxCount> EditBoxDefaults;
extern const std::array<const char*, DesignBoxCount> DesignBoxNames;
extern const std::array<const char*, DesignBoxCount> DesignBoxDefaults;
// zelvar-cli's option names of the edit boxes, in TEditBox order ("C1", "rfactor" ...),
// which circuit files and studies use too.
extern const std::array<const char*, EditBoxCount> EditBoxOptions;

// Whether two names are the same but for the case of their ASCII letters, as
// options, circuit files and studies read names.
bool SameName(std::string_view a, std::string_view b);

// The ten elements, in the element order C1, L1, R1, C2, L2, R2, C3, L3, R3,
// k12 of the analysis state (Element), of LBelemento's items and of the
// optimizer's walk.
inline constexpr int ElementCount = 10;
// Items of LBelemento, in the element order.
extern const std::array<const char*, ElementCount> ElementNames;
// The edit box of each element, in the element order.
inline constexpr std::array<TEditBox, ElementCount> ElementBoxes = {
    TEditBox::Ec1, TEditBox::El1, TEditBox::Er1, TEditBox::Ec2, TEditBox::El2,
    TEditBox::Er2, TEditBox::Ec3, TEditBox::El3, TEditBox::Er3, TEditBox::Ek12,
};
// Each element has a box of its own: an entry left out (which would be Ec1)
// or named twice fails the build.
static_assert(
    [] {
        for (int i = 0; i < ElementCount; ++i)
            for (int j = i + 1; j < ElementCount; ++j)
                if (ElementBoxes[i] == ElementBoxes[j])
                    return false;
        return true;
    }(),
    "every element needs an edit box of its own");
// An element's name as options and studies write it: its box's option name ("k12").
inline const char* ElementOptionName(int element) { return EditBoxOptions[static_cast<int>(ElementBoxes[element])]; }
// The unit symbol of each element in the element order, in UTF-8: F, H and Ω;
// "" for k12, which has none.
extern const std::array<const char*, ElementCount> ElementUnits;
// Items of RGopt.
extern const std::array<const char*, 4> CriterionNames;
