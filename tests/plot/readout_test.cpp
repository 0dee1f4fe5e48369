// The cursor readout: the time under a pixel column by the plot's time scale,
// and the six outputs there in volts and milliamperes, evaluated exactly from
// the model it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "plot/handlers.h"
#include "plot/readout.h"
#include "plot_test_support.h"
#include "tests/support/numbers.h"

namespace {

struct TReadoutLine {
    std::string Name;
    long double Value = 0;
    std::string Unit;
    std::string Text;  // what follows "Name = "
};

std::vector<TReadoutLine> ParseReadout(const std::string& text)
{
    std::vector<TReadoutLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        TReadoutLine parsed;
        const std::size_t equals = line.find(" = ");
        parsed.Name = line.substr(0, equals);
        parsed.Text = line.substr(equals + 3);
        std::size_t used = 0;
        parsed.Value = ReadMachineNumber(parsed.Text, &used);
        parsed.Unit = parsed.Text.substr(used + (used < parsed.Text.size() && parsed.Text[used] == ' ' ? 1 : 0));
        lines.push_back(parsed);
    }
    return lines;
}

class ReadoutTest : public PlotFixture {
protected:
    // The model after a paint of the current texts.
    TAnalysisState Painted()
    {
        RunHandler(PaintBox1Paint);
        EXPECT_TRUE(Window.ErrorBoxes.empty());
        return State;
    }
};

TEST_F(ReadoutTest, ColumnsOfTheTimeAxisMapToTheirTimes)
{
    SetText(TEditBox::Etmin, "2e-6");
    const TAnalysisState model = Painted();
    struct TCase {
        int X;
        bool OnTheAxis;
        long double Time;
    };
    const TCase cases[] = {
        {79, false, 0},      {80, true, 2e-6L}, {415, true, 2e-6L + 335 * 13e-6L / 671},
        {751, true, 15e-6L}, {752, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        const std::optional<Extended> t = TimeAtColumn(model, 761, c.X);
        ASSERT_EQ(t.has_value(), c.OnTheAxis);
        if (c.OnTheAxis) {
            EXPECT_NEAR(static_cast<double>(t->v), static_cast<double>(c.Time), 1e-20);
        }
    }
    // The vertical axis is Tmin exactly; another width moves the far end.
    EXPECT_TRUE(TimeAtColumn(model, 761, 80)->v == model.Tmin.v);
    EXPECT_NEAR(static_cast<double>(TimeAtColumn(model, 400, 390)->v), 15e-6, 1e-20);
    EXPECT_FALSE(TimeAtColumn(model, 400, 391).has_value());
}

// Every value is the model's own output at that time, to the 15 digits that
// FormatCompact shows; the currents the plotted ones divided back by the R
// factor, to their rounding.
TEST_F(ReadoutTest, ValuesAreTheModelsOutputsInVoltsAndMilliamperes)
{
    const TAnalysisState model = Painted();
    for (const long double time : {0.0L, 1.5e-6L, static_cast<long double>(model.PeakTime.v), 14.9e-6L}) {
        SCOPED_TRACE(static_cast<double>(time));
        const std::vector<TReadoutLine> lines = ParseReadout(CursorReadout(model, Extended(time)));
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[0].Name, "t");
        EXPECT_EQ(lines[0].Unit, "\xB5s");
        EXPECT_NEAR(static_cast<double>(lines[0].Value), static_cast<double>(time * 1e6L), 1e-13);
        const char* const names[] = {"VC1", "VC2", "VC3", "IL1", "IL2", "IL3"};
        for (int a = 1; a <= 6; ++a) {
            const TReadoutLine& line = lines[a];
            EXPECT_EQ(line.Name, names[a - 1]);
            const long double plotted = EvalOutput(model, a, Extended(time)).v;
            const long double expected = a <= 3 ? plotted : plotted * 1000 / model.RFactor.v;  // to rounding
            EXPECT_EQ(line.Unit, a <= 3 ? "V" : "mA");
            EXPECT_NEAR(static_cast<double>(line.Value), static_cast<double>(expected),
                        1e-13 * (1 + std::abs(static_cast<double>(expected))))
                << line.Name;
        }
    }
    // The circuit at rest and at the peak: C1 charged to 1 V, no current;
    // then -10 V on C3, all the energy there.
    const std::vector<TReadoutLine> start = ParseReadout(CursorReadout(model, Extended(0)));
    EXPECT_NEAR(static_cast<double>(start[1].Value), 1.0, 1e-12);
    for (int a = 4; a <= 6; ++a)
        EXPECT_NEAR(static_cast<double>(start[a].Value), 0.0, 1e-12) << start[a].Name;
    const std::vector<TReadoutLine> peak = ParseReadout(CursorReadout(model, model.PeakTime));
    EXPECT_NEAR(static_cast<double>(peak[3].Value), -10.0, 1e-9);
}

// The currents in real units do not depend on the R factor that scales them
// for the plot, 0 included: every line is the same text. A fault of their
// expansion in amperes (a normalizing product of 0, which no painted model
// has) takes each current's line; the voltages are read.
TEST_F(ReadoutTest, TheRFactorChangesNoLine)
{
    const Extended t(3.3e-6L);
    const std::string thousand = CursorReadout(Painted(), t);
    for (const char* factor : {"250", "0", "-1", "1e-300"}) {
        SCOPED_TRACE(factor);
        SetText(TEditBox::Ert, factor);
        RunHandler(PaintBox1Paint);
        EXPECT_EQ(CursorReadout(State, t), thousand);
    }
    const std::vector<TReadoutLine> lines = ParseReadout(thousand);
    EXPECT_EQ(lines[4].Unit, "mA");
    EXPECT_GT(std::abs(static_cast<double>(lines[4].Value)), 1e-3);

    TAnalysisState faulty = State;
    faulty.NormProduct = Extended(0);
    const std::vector<TReadoutLine> faulted = ParseReadout(CursorReadout(faulty, t));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(faulted[i].Text, lines[i].Text) << lines[i].Name;
    for (int i = 4; i <= 6; ++i)
        EXPECT_EQ(faulted[i].Text, "Floating point division by zero.") << faulted[i].Name;
}

}  // namespace
