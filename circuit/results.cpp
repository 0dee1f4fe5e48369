#include "circuit/results.h"

#include <cstdio>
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
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// {"a": 1, "b": 2} on one line, the members in the order given.
std::string JsonObject(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string json = "{";
    for (std::size_t i = 0; i < members.size(); ++i)
        json += (i > 0 ? ", " : "") + JsonString(members[i].first) + ": " + members[i].second;
    return json + "}";
}

}  // namespace

std::string WaveformsCsv()
{
    ReadInputs();
    State.Verbose = false;
    BuildModel();
    std::string csv(WaveformsCsvHeader);
    csv += '\n';
    ForEachSampleTime(SampleStep(), [&csv](std::int32_t, Extended t) {
        csv += FormatSignificant(t);
        for (int a = 1; a <= 6; ++a) {
            const Extended v = EvalOutput(a, t);
            csv += ',';
            csv += FormatSignificant(IsCurrent(a) ? v / State.RFactor : v);
        }
        csv += '\n';
    });
    return csv;
}

std::string PlotReportJson()
{
    PaintBox1Paint();
    // Every figure first: a fault leaves no half-formed text behind.
    std::vector<std::pair<Extended, Extended>> roots;
    for (int j = 1; j <= State.DenDegree; ++j)
        roots.emplace_back(State.RootRe[j] * State.TimeScale, State.RootIm[j] * State.TimeScale);
    // The report's own figures, formed as Plot forms them, without its lines.
    TPeakReport report;
    FormPeakReport(report, false);
    const Extended currents[3] = {report.IL1, report.IL2, report.IL3};
    const Extended shares[8] = {
        report.EnergyL1, report.EnergyL2, report.EnergyL3, report.EnergyM12,
        report.EnergyC1, report.EnergyC2, report.EnergyC3, report.EnergyRemaining,
    };
    const Extended ratios[2] = {report.Ratio2, report.Ratio3};

    std::vector<std::pair<std::string, std::string>> inputs;
    for (int i = 0; i < EditBoxCount; ++i)
        inputs.emplace_back(EditBoxOptions[i],
                            JsonString(Latin1ToUtf8(MainWindow().EditText(static_cast<TEditBox>(i)))));
    std::string rootList;
    for (const auto& [re, im] : roots)
        rootList += std::string(rootList.empty() ? "" : ",\n    ")
                    + JsonObject({{"re", FormatSignificant(re)}, {"im", FormatSignificant(im)}});
    const TOutputRecord* o = State.Outputs;
    const std::string peak = JsonObject({
        {"t_s", FormatSignificant(State.PeakTime)},
        {"vc1_V", FormatSignificant(o[VC1].PeakValue)},
        {"vc2_V", FormatSignificant(o[VC2].PeakValue)},
        {"vc3_V", FormatSignificant(o[VC3].PeakValue)},
        {"il1_A", FormatSignificant(currents[0])},
        {"il2_A", FormatSignificant(currents[1])},
        {"il3_A", FormatSignificant(currents[2])},
    });
    const char* const shareNames[8] = {"L1", "L2", "L3", "M12", "C1", "C2", "C3", "remaining"};
    std::vector<std::pair<std::string, std::string>> energy;
    for (int i = 0; i < 8; ++i)
        energy.emplace_back(shareNames[i], FormatSignificant(shares[i]));

    return "{\n"
           "  \"inputs\": "
           + JsonObject(inputs)
           + ",\n"
             "  \"roots_rad_s\": [\n    "
           + rootList
           + "\n  ],\n"
             "  \"peak\": "
           + peak
           + ",\n"
             "  \"energy_percent\": "
           + JsonObject(energy)
           + ",\n"
             "  \"resonance_ratio\": [1, "
           + FormatSignificant(ratios[0]) + ", " + FormatSignificant(ratios[1])
           + "]\n"
             "}\n";
}
