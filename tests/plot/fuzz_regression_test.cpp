// Inputs that the fuzzing of the handlers found, kept as regression cases.
#include <gtest/gtest.h>

#include "plot/handlers.h"
#include "plot_test_support.h"

namespace {

class PlotFuzzRegressionTest : public PlotFixture {};

// A time window of a few units of the last place per sample: the peak
// search's bracket stopped narrowing at two units and the paint never ended.
TEST_F(PlotFuzzRegressionTest, PeakSearchEndsInAWindowOfAFewUnitsOfTheLastPlace)
{
    SetText(TEditBox::Etmin, "1.9049999999999999999977126e-07");
    SetText(TEditBox::Etmax, "1.9050000000000000001269596e-07");
    SetText(TEditBox::Epts, "240");
    PaintBox1Paint();
    // Between the first and the last sample, which accumulate past Tmax by rounding.
    EXPECT_GE(State.PeakTime, State.SampleTimes[1]);
    EXPECT_LE(State.PeakTime, State.SampleTimes[State.Points]);
}

}  // namespace
