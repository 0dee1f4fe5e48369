// The fingerprint of random circuits: for each of 600 circuits drawn from a
// fixed sequence, everything that Plot and a short Optimize produce (every
// field of the analysis state, every log line and error box, every drawing
// call, the outputs at seven times) hashed into one line. The lines must stay
// byte for byte those of tests/fixtures/random-circuits.fingerprint: any
// change to the arithmetic, however small, shows here with the circuit that
// it changes.
//
// ZELVAR_WRITE_FINGERPRINT=FILE writes the lines to FILE instead of comparing,
// for a deliberate change of results.
#include <gtest/gtest.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/headless_window.h"
#include "optimize/optimizer.h"
#include "plot/handlers.h"
#include "plot/recording_canvas.h"
#include "tests/support/random_circuits.h"

namespace {

constexpr int CircuitCount = 600;

void HashOutput(THash& h, const TOutputRecord& o)
{
    h.Int(o.NumDegree);
    h.Int(o.TermCount);
    h.Int(o.LastX);
    h.Int(o.LastY);
    h.Int(o.LargestIndex);
    h.Ext(o.Gain);
    h.Ext(o.LargestSample);
    h.Ext(o.SavedPeakValue);
    h.Ext(o.PeakValue);
    for (const Extended& x : o.Num)
        h.Ext(x);
    for (int j = 0; j < 9; ++j) {
        h.Ext(o.ResRe[j]);
        h.Ext(o.ResIm[j]);
        h.Int(o.Kind[j]);
        h.Int(o.Mult[j]);
        h.Int(o.Partner[j]);
    }
    h.Text(o.Name);
    for (const Extended& x : o.Samples)
        h.Ext(x);
    h.Int(o.Colour.Red);
    h.Int(o.Colour.Green);
    h.Int(o.Colour.Blue);
    h.Int(o.PenWidth);
}

void HashState(THash& h, const TAnalysisState& s)
{
    for (const Extended* x :
         {&s.C1,      &s.L1,         &s.R1,         &s.C2,       &s.L2,       &s.R2,       &s.C3,        &s.L3,
          &s.R3,      &s.k12,        &s.Tmin,       &s.Tmax,     &s.Vmin,     &s.Vmax,     &s.TimeScale, &s.NormProduct,
          &s.RFactor, &s.InitialVC1, &s.InitialTol, &s.FinalTol, &s.Attempts, &s.PeakTime, &s.TimeStep})
        h.Ext(*x);
    h.Int(s.Points);
    h.Int(s.DenDegree);
    for (const Extended& x : s.Den)
        h.Ext(x);
    for (int j = 0; j < 9; ++j) {
        h.Ext(s.RootRe[j]);
        h.Ext(s.RootIm[j]);
    }
    for (const TOutputRecord& o : s.Outputs)
        HashOutput(h, o);
    h.Int(s.DrawFrame);
    h.Int(s.Verbose);
    h.Int(s.StopRequested);
    for (const Extended& x : s.SampleTimes)
        h.Ext(x);
}

void HashCanvas(THash& h, const TRecordingCanvas& canvas)
{
    for (const TCanvasOp& op : canvas.Ops()) {
        h.Int(static_cast<int>(op.Kind) | op.Colour.Red << 8 | op.Colour.Green << 16 | op.Colour.Blue << 24
              | static_cast<std::int64_t>(op.Style) << 32);
        for (int i = 0; i < 8; i += 2)
            h.Int(static_cast<std::uint32_t>(op.Ints[i]) | static_cast<std::int64_t>(op.Ints[i + 1]) << 32);
        if (!op.Text.empty())
            h.Text(op.Text);
    }
}

// A run that keeps finding improvements is stopped at its tenth accepted try
// (each writes the ten element boxes), whenever the window lets events in.
class TFingerprintWindow : public THeadlessWindow {
public:
    void SetEditText(TEditBox box, const std::string& text) override
    {
        THeadlessWindow::SetEditText(box, text);
        if (++Writes == 100)
            BstopClick();
    }
    int Writes = 0;
};

std::string FingerprintOf(int index, std::mt19937_64& random)
{
    TFingerprintWindow window;
    TRecordingCanvas canvas;
    window.Canvas = &canvas;
    window.EditTexts = RandomTexts(random);
    const bool optimize = index % 4 == 0;
    if (optimize) {
        window.Criterion = static_cast<int>(random() % 4);
        for (int i = 0; i < ElementCount; ++i)
            window.Selected[i] = random() % 3 == 0;
    }
    State = TAnalysisState{};
    RandomSeed = static_cast<std::uint32_t>(index);
    InstallWindow(&window);

    THash h;
    RunHandler(BplotClick);
    for (int a = 1; a <= 6; ++a)
        for (long double share : {0.0L, 0.1L, 0.25L, 0.5L, 0.7L, 0.9L, 1.0L}) {
            try {
                h.Ext(EvalOutput(a, State.Tmin + (State.Tmax - State.Tmin) * Extended(share)));
            } catch (const TArithmeticFault& fault) {
                h.Int(100 + static_cast<int>(fault.Kind()));
            }
        }
    if (optimize)
        RunHandler(BoptimizeClick);
    HashState(h, State);
    for (const std::string& line : window.Log)
        h.Text(line);
    for (const std::string& box : window.ErrorBoxes)
        h.Text("box: " + box);
    for (const std::string& text : window.EditTexts)
        h.Text(text);
    HashCanvas(h, canvas);
    InstallWindow(nullptr);

    char line[96];
    std::snprintf(line, sizeof line, "%03d %016" PRIx64 " %s", index, h.Value(),
                  window.ErrorBoxes.empty() ? "-" : window.ErrorBoxes.front().c_str());
    return line;
}

TEST(Fingerprint, RandomCircuitsGiveTheRecordedResultsBitForBit)
{
    std::mt19937_64 random(20261222);
    std::vector<std::string> lines;
    for (int i = 0; i < CircuitCount; ++i)
        lines.push_back(FingerprintOf(i, random));

    if (const char* out = std::getenv("ZELVAR_WRITE_FINGERPRINT")) {
        std::ofstream file(out);
        for (const std::string& line : lines)
            file << line << '\n';
        GTEST_SKIP() << "written to " << out;
    }
    const std::vector<std::string> expected = ReadLines(ZELVAR_FIXTURES "/random-circuits.fingerprint");
    ASSERT_EQ(expected.size(), lines.size());
    int differences = 0;
    for (int i = 0; i < CircuitCount; ++i)
        if (lines[i] != expected[i] && ++differences <= 10)
            ADD_FAILURE() << "circuit " << i << ": " << lines[i] << " instead of " << expected[i];
    EXPECT_EQ(differences, 0);
}

}  // namespace

namespace {

// The same circuits with the optimizer's tries computed by four threads
// ahead of their turn, and with input processed between every two tries:
// the same lines.
TEST(Fingerprint, FourWorkersAndInputBetweenTriesGiveTheSameResults)
{
    SetOptimizerJobs(4);
    SetInputInterval(std::chrono::microseconds(0));
    std::mt19937_64 random(20261222);
    const std::vector<std::string> expected = ReadLines(ZELVAR_FIXTURES "/random-circuits.fingerprint");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(CircuitCount));
    int differences = 0;
    for (int i = 0; i < CircuitCount; ++i) {
        const std::string line = FingerprintOf(i, random);
        if (line != expected[static_cast<std::size_t>(i)] && ++differences <= 10)
            ADD_FAILURE() << "circuit " << i << ": " << line << " instead of " << expected[static_cast<std::size_t>(i)];
    }
    SetOptimizerJobs(1);
    SetInputInterval(std::chrono::milliseconds(10));
    EXPECT_EQ(differences, 0);
}

}  // namespace
