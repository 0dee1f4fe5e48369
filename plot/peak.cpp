#include "plot/peak.h"

#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/canvas.h"

namespace {

// The golden-section fraction, close to (3 - sqrt(5))/2.
constexpr long double GoldenFraction = 0.381966L;
// The search ends when the bracket is narrower than this share of TimeStep.
constexpr long double StopFactor = 1e-5L;

Extended MagnitudeVC3(Extended t) { return Abs(EvalOutput(VC3, t)); }

// The report's lines are mostly numbers in fixed fields.
constexpr auto& FF = FormatFixed;

}  // namespace

TPeakBracket ChoosePeakBracket()
{
    const int p = State.Points;
    const TOutputRecord& vc3 = State.Outputs[VC3];
    const Extended* t = State.SampleTimes;
    const Extended* s = vc3.Samples;
    int g = vc3.LargestIndex;
    // No sample of this call was above zero, so LargestIndex belongs to an
    // earlier call: every bracket in the window is as good as another.
    if (vc3.LargestSample == Extended(0) || g < 1 || g > p)
        g = 1;
    if (g == 1)
        return {t[1], t[2]};
    if (g == p)
        return {t[p - 1], t[p]};
    if (Abs(s[g - 1]) > Abs(s[g + 1]))
        return {t[g - 1], t[g]};
    return {t[g], t[g + 1]};
}

void LocatePeak(const TPlotScales& scales)
{
    const Extended c = GoldenFraction;
    const TPeakBracket bracket = ChoosePeakBracket();
    Extended a = bracket.A;
    Extended b = bracket.B;

    Extended x1 = a + c * (b - a);
    Extended x2 = x1 + c * (b - x1);
    Extended f1 = MagnitudeVC3(x1);
    Extended f2 = MagnitudeVC3(x2);
    // A reversed window makes b - a negative: the test after the first step ends it.
    // A bracket only a few units of the last place wide (a window narrower
    // than about 1e5 such units per sample) may not narrow any more: rounding
    // puts the inner points on its ends and the two branches undo each other
    // for ever. A step that leaves the bracket as wide as it was ends the search.
    Extended width;
    do {
        width = b - a;
        if (f1 < f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = b - c * (b - a);
            f2 = MagnitudeVC3(x2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = a + c * (b - a);
            f1 = MagnitudeVC3(x1);
        }
    } while (b - a >= State.TimeStep * StopFactor && b - a < width);

    State.PeakTime = (b + a) / Extended(2);
    const Extended p3 = EvalOutput(VC3, State.PeakTime);
    State.Outputs[VC3].LargestSample = p3;

    // Equal start and end points make the arc a whole ring of radius 3.
    const std::int32_t x = RoundEven(scales.sx * State.PeakTime + scales.ox);
    const std::int32_t y = ClampPixel(scales.sy * p3 + scales.oy);
    TCanvas& canvas = MainWindow().PlotCanvas();
    canvas.SetPenColour(White);
    canvas.Arc(x - 3, y - 3, x + 3, y + 3, 0, 0, 0, 0);

    for (int out = 1; out <= 6; ++out)
        State.Outputs[out].PeakValue = EvalOutput(out, State.PeakTime);
}

Extended PeakCurrent(int output) { return State.Outputs[output].PeakValue / State.RFactor; }

Extended InitialEnergy() { return State.InitialVC1 * State.InitialVC1 * (State.C1 * Extended(0.5L)); }

Extended CoilEnergy(int output, Extended inductance)
{
    const Extended i = PeakCurrent(output);
    return i * i * (inductance * Extended(0.5L));
}

Extended MutualEnergy()
{
    const Extended r = State.RFactor;
    return Sqrt(State.L1 * State.L2) * -State.k12 * State.Outputs[IL1].PeakValue * State.Outputs[IL2].PeakValue
           / (r * r);
}

Extended CapacitorEnergy(int output, Extended capacitance)
{
    const Extended v = State.Outputs[output].PeakValue;
    return v * v * (capacitance * Extended(0.5L));
}

TPeakEnergies PeakEnergies()
{
    TPeakEnergies e;
    e.Initial = InitialEnergy();
    e.L1 = CoilEnergy(IL1, State.L1);
    e.L2 = CoilEnergy(IL2, State.L2);
    e.L3 = CoilEnergy(IL3, State.L3);
    e.M12 = MutualEnergy();
    e.C1 = CapacitorEnergy(VC1, State.C1);
    e.C2 = CapacitorEnergy(VC2, State.C2);
    e.C3 = CapacitorEnergy(VC3, State.C3);
    return e;
}

Extended RemainingEnergy(const TPeakEnergies& e) { return e.C1 + e.C2 + e.C3 + e.L1 + e.L2 + e.L3 + e.M12; }

Extended EnergyPercent(Extended energy, Extended initial) { return energy * Extended(100) / initial; }

Extended ResonanceRatio(int root) { return State.RootIm[root] / State.RootIm[5]; }

// Each line's values are formed when that line is written, so a fault (a zero
// R factor, no initial energy) stops the report with the lines before it kept.
void ReportPeak()
{
    const TOutputRecord* o = State.Outputs;
    const Extended p1 = o[VC1].PeakValue, p2 = o[VC2].PeakValue, p3 = o[VC3].PeakValue;
    const Extended p4 = o[IL1].PeakValue, p5 = o[IL2].PeakValue, p6 = o[IL3].PeakValue;
    const Extended r = State.RFactor;
    const Extended milli = 1000;

    AddLine("At t=" + FF(12, 8, State.PeakTime / 1e-6L) + " us:");
    AddLine("VC3: " + FF(12, 8, p3) + " V");
    AddLine("VC2: " + FF(12, 8, p2) + " V (Max=~" + FF(12, 8, o[VC2].LargestSample) + " V)");
    AddLine("VC1: " + FF(12, 8, p1) + " V (Max=~" + FF(12, 8, o[VC1].LargestSample) + " V)");
    AddLine("IL3: " + FF(12, 8, p6 * milli / r) + " mA (Max=~" + FF(12, 8, o[IL3].LargestSample * milli / r) + " mA)");
    AddLine("IL2: " + FF(12, 8, p5 * milli / r) + " mA (Max=~" + FF(12, 8, o[IL2].LargestSample * milli / r) + " mA)");
    AddLine("IL1: " + FF(12, 8, p4 * milli / r) + " mA (Max=~" + FF(12, 8, o[IL1].LargestSample * milli / r) + " mA)");
    AddLine("(fpri/fsec)^2: " + FF(8, 6, (State.L2 * State.C2) / (State.L1 * State.C1)));
    AddLine("(fpri/fthi)^2: " + FF(8, 6, (State.L3 * State.C3) / (State.L1 * State.C1)));

    TPeakEnergies e;
    e.Initial = InitialEnergy();
    e.L1 = CoilEnergy(IL1, State.L1);
    AddLine("Energy in L1: " + FF(8, 4, EnergyPercent(e.L1, e.Initial)) + " %");
    e.L2 = CoilEnergy(IL2, State.L2);
    AddLine("Energy in L2: " + FF(8, 4, EnergyPercent(e.L2, e.Initial)) + " %");
    e.L3 = CoilEnergy(IL3, State.L3);
    AddLine("Energy in L3: " + FF(8, 4, EnergyPercent(e.L3, e.Initial)) + " %");
    e.M12 = MutualEnergy();
    AddLine("Energy in M12:" + FF(8, 4, EnergyPercent(e.M12, e.Initial)) + " %");
    e.C1 = CapacitorEnergy(VC1, State.C1);
    AddLine("Energy in C1: " + FF(8, 4, EnergyPercent(e.C1, e.Initial)) + " %");
    e.C2 = CapacitorEnergy(VC2, State.C2);
    AddLine("Energy in C2: " + FF(8, 4, EnergyPercent(e.C2, e.Initial)) + " %");
    e.C3 = CapacitorEnergy(VC3, State.C3);
    AddLine("Energy in C3: " + FF(8, 4, EnergyPercent(e.C3, e.Initial)) + " %");
    AddLine("Energy remaining: " + FF(8, 4, EnergyPercent(RemainingEnergy(e), e.Initial)) + " %");
    AddLine("Ratio of resonances: 1:" + FF(8, 4, ResonanceRatio(3)) + ":" + FF(8, 4, ResonanceRatio(1)));
}
