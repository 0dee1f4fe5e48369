/*
 * Forms two machine-readable texts from the current edit boxes, one of sampled waveforms as CSV
 * and one of the circuit at its peak as JSON. Both first run the analysis, which leaves its model
 * in the global State, and then read State to form their figures, so each call replaces the
 * analysis that was there. The JSON is put together from small helpers that return finished JSON
 * values, while warnings are gathered beside the text and returned with it.
 */
#include "circuit/results.h"

#include <optional>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "circuit/circuit_file.h"
#include "circuit/settings.h"
#include "export/table.h"
#include "plot/handlers.h"
#include "plot/peak.h"
#include "plot/peak_figures.h"

namespace {

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += "\\u00";
            json += "0123456789abcdef"[c >> 4];
            json += "0123456789abcdef"[c & 0xf];
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// {"a": 1, "b": 2} on one line, the members in the order given.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members)
{
    // Only the names are escaped here. The values are inserted as they stand, so they must already
    // be JSON: a text goes through JsonString first.
    std::string json = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        json += (i > 0 ? ", " : "") + JsonString(members[i].first) + ": " + members[i].second;
    return json + "}";
}

// A number with 17 digits, or null.
std::string JsonNumber(const std::optional<Extended>& x) { return x ? FormatSignificant(*x) : "null"; }

const char* ModeKindName(TModeKind kind)
{
    switch (kind) {
    case TModeKind::Damped:
        return "damped";
    case TModeKind::Undamped:
        return "undamped";
    case TModeKind::Growing:
        return "growing";
    case TModeKind::Real:
        return "real";
    }
    return "";
}

}  // namespace

TResult WaveformsCsv()
{
    ReadInputs();
    State.Verbose = false;
    BuildModel();
    // Has to come before the first EvalOutput, or the current columns would not be in amperes
    // whatever the R factor.
    ExpandCurrentsInAmperes(State);
    TResult csv;
    csv.Text = std::string(WaveformsCsvHeader) + '\n';
    // The rows' largest |VC3|, the earlier of equal ones, as the plot's samples find it.
    std::int32_t row = 0;
    // Rows count from 1, so 0 means that no row had a VC3 other than zero. The strict comparison
    // below keeps the earlier of equal rows: magnitudes 2, 5, 5 give row 2.
    std::int32_t largest = 0;
    Extended largestMagnitude = 0;
    ForEachSampleTime(SampleStep(), [&](std::int32_t, Extended t) {
        ++row;
        csv.Text += FormatSignificant(t);
        // The outputs 1 to 6 are written in the order of the header's columns, so the two must
        // change together.
        for (int a = 1; a <= 6; ++a) {
            const Extended v = EvalOutput(a, t);
            if (a == VC3 && Abs(v) > largestMagnitude) {
                largestMagnitude = Abs(v);
                largest = row;
            }
            csv.Text += ',';
            csv.Text += FormatSignificant(v);
        }
        csv.Text += '\n';
    });
    AddSamplingWarnings({State.Tmin, State.Tmax, State.Points, largest}, NaturalModes(State), csv.Warnings);
    return csv;
}

TResult PlotReportJson(bool refine)
{
    PaintBox1Paint();
    // Every figure first: a fault leaves no half-formed text behind.
    std::vector<std::pair<Extended, Extended>> roots;
    // Roots are stored from index 1 and in scaled time; multiplying by TimeScale gives rad/s. With
    // a TimeScale of 1e6, a real part of -0.5 is reported as -500000.
    for (int j = 1; j <= State.DenDegree; ++j)
        roots.emplace_back(State.RootRe[j] * State.TimeScale, State.RootIm[j] * State.TimeScale);
    // RefinePeak is handed the same warnings list, so it has to run before that list is turned
    // into text below.
    TPeakFigures figures = FormPeakFigures();
    const std::optional<TRefinedPeak> refined = refine ? RefinePeak(figures.Modes, figures.Warnings)
                                                       : std::optional<TRefinedPeak>();

    std::vector<std::pair<std::string, std::string>> inputs;
    // The window gives Latin-1, which has to become UTF-8 before it is escaped, as JsonString
    // copies bytes from 0x80 up unchanged.
    for (int i = 0; i < EditBoxCount; ++i)
        inputs.emplace_back(EditBoxOptions[i],
                            JsonString(Latin1ToUtf8(MainWindow().EditText(static_cast<TEditBox>(i)))));
    std::string rootList;
    for (const auto& [re, im] : roots)
        rootList += std::string(rootList.empty() ? "" : ",\n    ")
                    + JsonObject({{"re", FormatSignificant(re)}, {"im", FormatSignificant(im)}});
    std::string modeList;
    for (int m = 0; m < figures.Modes.Count; ++m) {
        const TMode& mode = figures.Modes.Mode[static_cast<std::size_t>(m)];
        modeList += std::string(modeList.empty() ? "" : ",\n    ")
                    + JsonObject({{"omega_rad_s", FormatSignificant(mode.Omega)},
                                  {"sigma_1_s", FormatSignificant(mode.Sigma)},
                                  {"q", JsonNumber(mode.Q)},
                                  {"kind", JsonString(ModeKindName(mode.Kind))}});
    }
    const std::string peak = JsonObject({
        {"t_s", FormatSignificant(figures.PeakTime)},
        {"vc1_V", FormatSignificant(figures.VC1)},
        {"vc2_V", FormatSignificant(figures.VC2)},
        {"vc3_V", FormatSignificant(figures.VC3)},
        {"il1_A", JsonNumber(figures.Currents[0])},
        {"il2_A", JsonNumber(figures.Currents[1])},
        {"il3_A", JsonNumber(figures.Currents[2])},
    });
    // The names match figures.Energies by position, so their order must follow that array.
    const char* const shareNames[8] = {"L1", "L2", "L3", "M12", "C1", "C2", "C3", "remaining"};
    std::vector<std::pair<std::string, std::string>> energy;
    for (std::size_t i = 0; i < 8; ++i)
        energy.emplace_back(shareNames[i], JsonNumber(figures.Energies[i]));
    std::string ratios;
    for (const std::optional<Extended>& ratio : figures.Ratios)
        ratios += (ratios.empty() ? "" : ", ") + JsonNumber(ratio);
    std::string warnings;
    for (const std::string& warning : figures.Warnings)
        warnings += (warnings.empty() ? "\n    " : ",\n    ") + JsonString(warning);

    TResult json;
    json.Text = "{\n"
                "  \"inputs\": "
                + JsonObject(inputs)
                + ",\n"
                  "  \"roots_rad_s\": [\n    "
                + rootList
                + "\n  ],\n"
                  "  \"modes\": [\n    "
                + modeList
                + "\n  ],\n"
                  "  \"peak\": "
                + peak
                + ",\n"
                  "  \"energy_percent\": "
                + JsonObject(energy)
                + ",\n"
                  "  \"resonance_ratio\": ["
                + ratios + "],\n";
    // Without refine the member is left out altogether; with it, null says that the refinement
    // gave no peak.
    if (refine)
        json.Text += "  \"refined_peak\": "
                     + (refined ? JsonObject({{"t_s", FormatSignificant(refined->Time)},
                                              {"vc3_V", FormatSignificant(refined->VC3)},
                                              {"energy_C3_percent", JsonNumber(refined->EnergyC3)}})
                                : std::string("null"))
                     + ",\n";
    json.Text += "  \"warnings\": [" + warnings + (warnings.empty() ? "" : "\n  ") + "]\n}\n";
    // Moved last, because the JSON's own list of warnings is formed from these strings above.
    json.Warnings = std::move(figures.Warnings);
    return json;
}
