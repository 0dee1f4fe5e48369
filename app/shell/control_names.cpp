/*
 * Constant texts looked up by position, and the comparison of names. An entry's index is the value
 * of its enum or its element number, so a new entry must take the same place in the enum and in
 * each table that goes with it. An initializer list that is too short still compiles and leaves
 * null pointers at its end.
 */
#include "app/shell/control_names.h"

// clang-format off
const std::array<const char*, EditBoxCount> EditBoxNames = {
    "Ec1",  "El1", "Er1",   "Ec2",   "El2",   "Er2",   "Ec3",  "El3",   "Er3",   "Ek12",
    "Evc1", "Ert", "Etmin", "Etmax", "Eymin", "Eymax", "Epts", "Etol1", "Etol2", "Etentativas",
};

// The lossless design for the mode 1:2:3 and the default plot and optimizer settings.
const std::array<const char*, EditBoxCount> EditBoxDefaults = {
    "1e-9",
    "1833.3333333333e-6",
    "0",
    "21.3333333333e-12",
    "83.3333333333e-3",
    "0",
    "10e-12",
    "100e-3",
    "0",
    "0.6741998625",
    "1",
    "1000",
    "0",
    "15e-6",
    "-11",
    "11",
    "100",
    "0.1",
    "0.001",
    "10",
};
// clang-format on

const std::array<const char*, DesignBoxCount> DesignBoxNames = {"Ek", "El", "Em", "Ec1", "El3", "Ec3"};
// C1, L3 and C3 start with the same texts as the main window's boxes.
const std::array<const char*, DesignBoxCount> DesignBoxDefaults = {"1", "2", "3", "1e-9", "100e-3", "10e-12"};

const std::array<const char*, EditBoxCount> EditBoxOptions = {
    "C1",  "L1",      "R1",   "C2",   "L2",   "R2",   "C3",     "L3",   "R3",   "k12",
    "vc1", "rfactor", "tmin", "tmax", "vmin", "vmax", "points", "tol1", "tol2", "attempts",
};

bool SameName(std::string_view a, std::string_view b)
{
    // Equal lengths let the loop index b by a's positions; two empty names match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z alone, whatever the locale: 'K' (75) gives 75 - 65 + 97 = 107, 'k', so
        // "K12" matches "k12".
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

const std::array<const char*, ElementCount> ElementNames = {"C1", "L1", "R1", "C2", "L2",
                                                            "R2", "C3", "L3", "R3", "K12"};

const std::array<const char*, ElementCount> ElementUnits = {"F",      "H", "\u03a9", "F",      "H",
                                                            "\u03a9", "F", "H",      "\u03a9", ""};

const std::array<const char*, 4> CriterionNames = {
    "Maximum voltage",
    "Maximum energy",
    "Complete energy transfer",
    "Max Vc3, zero Vc1 and Vc2",
};
