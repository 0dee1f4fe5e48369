// The bound of a value's distance from the circuit's response, against an
// independent model of the network in 60 digits (python3 with mpmath): the
// default circuit, a lossy one and random circuits over many decades, at
// times in and beyond their plot windows. The bound holds everywhere, and is
// not much wider than the worst distance seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "tests/support/numbers.h"
#include "tests/support/random_circuits.h"
#include "viewer/evaluation_precision.h"
#include "viewer/waveforms.h"

namespace {

struct TCircuit {
    std::string Why;
    TAnalysisState Model;
    std::vector<Extended> Times;
};

// The model of a circuit's texts as the viewer takes it, or none where
// building it or the currents in amperes faults.
std::optional<TAnalysisState> Build(const std::array<std::string, EditBoxCount>& texts)
{
    THeadlessWindow window;
    window.EditTexts = texts;
    InstallWindow(&window);
    State = TAnalysisState{};
    std::optional<TAnalysisState> model;
    try {
        ReadInputs();
        BuildModel();
        model = State;
        if (!TakeViewerModel(*model).CurrentsFault.empty())
            model.reset();
    } catch (const TFault&) {
    }
    InstallWindow(nullptr);
    State = TAnalysisState{};
    return model;
}

// The reference's outputs of every circuit at its times: a line per
// circuit, six numbers per time.
std::vector<std::vector<long double>> Reference(const std::vector<TCircuit>& circuits)
{
    std::string input;
    for (const TCircuit& c : circuits) {
        const TAnalysisState& m = c.Model;
        for (const Extended x : {m.C1, m.L1, m.R1, m.C2, m.L2, m.R2, m.C3, m.L3, m.R3, m.k12, m.InitialVC1})
            input.append(MachineText(x.v, 21)).append(" ");
        for (const Extended t : c.Times)
            input.append(MachineText(t.v, 21)).append(" ");
        input += '\n';
    }
    const std::string command = "python3 " ZELVAR_WAVEFORM_REFERENCE " <<'END'\n" + input + "END\n";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::vector<long double>> lines;
    if (!pipe)
        return lines;
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
        text.append(chunk, n);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<long double> values;
        for (std::string word; words >> word;)
            values.push_back(ReadMachineNumber(word));
        lines.push_back(values);
    }
    return lines;
}

}  // namespace

TEST(OutputUncertainty, BoundsTheDistanceFromAnIndependentModel)
{
    std::vector<TCircuit> circuits;
    auto add = [&](std::string why, const std::array<std::string, EditBoxCount>& texts) {
        const std::optional<TAnalysisState> model = Build(texts);
        if (!model)
            return;
        TCircuit c{std::move(why), *model, {}};
        const Extended t0 = model->Tmin, t1 = model->Tmax;
        for (int i = 0; i <= 6; ++i)
            c.Times.push_back(t0 + (t1 - t0) * Extended(i) / Extended(6));
        c.Times.push_back(t1 * Extended(10));
        circuits.push_back(c);
    };
    std::array<std::string, EditBoxCount> defaults;
    for (int box = 0; box < EditBoxCount; ++box)
        defaults[static_cast<std::size_t>(box)] = EditBoxDefaults[static_cast<std::size_t>(box)];
    add("the default circuit", defaults);
    std::array<std::string, EditBoxCount> lossy = defaults;
    lossy[static_cast<int>(TEditBox::Er1)] = "30";
    lossy[static_cast<int>(TEditBox::Er3)] = "5";
    add("a lossy circuit", lossy);
    std::mt19937_64 random(23);
    for (int i = 0; i < 40; ++i)
        add("random circuit " + std::to_string(i), RandomTexts(random));
    ASSERT_GT(circuits.size(), 30u);

    const std::vector<std::vector<long double>> reference = Reference(circuits);
    ASSERT_EQ(reference.size(), circuits.size()) << "python3 with mpmath is needed";
    long double worst = 0;  // the largest distance as a share of its bound
    int checked = 0;
    for (std::size_t c = 0; c < circuits.size(); ++c) {
        SCOPED_TRACE(circuits[c].Why);
        const TAnalysisState& model = circuits[c].Model;
        const TEvaluationPrecision precision = MeasurePrecision(model);
        ASSERT_EQ(reference[c].size(), 6 * circuits[c].Times.size());
        // The reference's own rounding, far below any bound: where an output
        // is 0 throughout (k12 = 0 leaves the second and third loops at
        // rest) the program's terms are exactly 0 and the reference's are
        // its noise.
        long double largest = 0;
        for (const long double x : reference[c])
            largest = std::max(largest, std::fabs(x));
        const long double referenceRounding = 1e-45L * largest;
        for (std::size_t i = 0; i < circuits[c].Times.size(); ++i) {
            const Extended t = circuits[c].Times[i];
            for (int a = VC1; a <= IL3; ++a) {
                const Extended value = RealOutput(model, a, t);
                if (!Known(value))
                    continue;
                Extended bound;
                try {
                    bound = OutputUncertainty(model, precision, a, t);
                } catch (const TFault&) {
                    continue;
                }
                const long double exact = reference[c][6 * i + static_cast<std::size_t>(a - 1)];
                const long double distance = std::fabs(value.v - exact);
                EXPECT_LE(distance, bound.v + referenceRounding)
                    << "output " << a << " at " << MachineText(t.v, 21) << ": " << MachineText(value.v, 21)
                    << " against " << MachineText(exact, 21);
                if (std::fabs(value.v) > bound.v)
                    worst = std::max(worst, distance / bound.v);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
    // The margin: the worst distance is a good share of its bound.
    EXPECT_GT(worst, 0.05L);
}

// The VC3 peak of the default circuit: C1 is left with some hundred
// picovolts, which the evaluation, adding terms of some volts, carries to
// some 1e-14 V: four digits, not the ten that were shown once.
TEST(OutputUncertainty, TheDefaultCircuitAtItsPeakKeepsItsDigits)
{
    std::array<std::string, EditBoxCount> defaults;
    for (int box = 0; box < EditBoxCount; ++box)
        defaults[static_cast<std::size_t>(box)] = EditBoxDefaults[static_cast<std::size_t>(box)];
    const TAnalysisState model = *Build(defaults);
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const Extended peak = 6.28318568220115438417e-06L;
    EXPECT_LT(OutputUncertainty(model, precision, VC1, peak).v, 3e-14L);
    EXPECT_GT(OutputUncertainty(model, precision, VC1, peak).v, 1e-16L);
    // The coefficients miss by some 1e-15 of their size, the roots far less.
    EXPECT_LT(precision.Coefficients.v, 1e-14L);
    EXPECT_GT(precision.Coefficients.v, 1e-16L);
    for (int j = 1; j <= model.DenDegree; ++j)
        EXPECT_LT(precision.RootShift[static_cast<std::size_t>(j)].v, 1e-16L) << j;
}
