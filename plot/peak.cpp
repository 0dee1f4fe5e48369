/*
 * Finds the time of the largest |VC3|, marks it on the plot and reports the circuit's state there.
 * LocatePeak starts from the samples already in State, searches between two of them on the exact
 * expansion, and stores PeakTime; SettlePeak then evaluates all six outputs at that time.
 * FormPeakReport reads those values, so it must run after SettlePeak for the same model.
 */
#include "plot/peak.h"

#include <string>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/canvas.h"

namespace {

// The exact magnitudes of VC3, compared as they are.
struct TExactMagnitude {
    Extended At(Extended t) { return Abs(EvalOutput(VC3, t)); }
    bool Below(Extended f1, Extended f2) { return f1 < f2; }
};

}  // namespace

TPeakBracket ChoosePeakBracket()
{
    const Extended* s = State.Outputs[VC3].Samples;
    // With |VC3| of 4, 9 and 5 at samples 6, 7 and 8, g is 7 and 4 > 5 is false, so the step from
    // sample 7 to 8 is taken.
    return ChoosePeakBracket([s](int g) { return Abs(s[g - 1]) > Abs(s[g + 1]); });
}

void LocatePeak(const TPlotScales& scales)
{
    TExactMagnitude magnitude;
    State.PeakTime = SearchPeakTime(ChoosePeakBracket(), magnitude);
    SettlePeak(scales);
}

void SettlePeak(const TPlotScales& scales)
{
    const Extended p3 = EvalOutput(VC3, State.PeakTime);
    // The signed value replaces the sampled one, while LargestIndex still names the old sample.
    // The bracket must therefore be chosen before this.
    State.Outputs[VC3].LargestSample = p3;

    // Equal start and end points make the arc a whole ring of radius 3.
    const std::int32_t x = RoundEven(scales.sx * State.PeakTime + scales.ox);
    const std::int32_t y = ClampPixel(scales.sy * p3 + scales.oy);
    TCanvas& canvas = MainWindow().PlotCanvas();
    canvas.SetPenColour(White);
    canvas.Arc(x - 3, y - 3, x + 3, y + 3, 0, 0, 0, 0);

    // All outputs are taken at one instant, so that the energies formed from them can be added up.
    for (int out = 1; out <= 6; ++out)
        State.Outputs[out].PeakValue = EvalOutput(out, State.PeakTime);
}

// Each line's values are formed when that line is written, so a fault (a zero
// R factor, no initial energy) stops the report with the lines before it kept.
// Of the two values of one line the later is formed first, as the report has
// always formed them: that decides which fault a line shows when both would
// fault.
void FormPeakReport(TPeakReport& report, bool log)
{
    const TOutputRecord* o = State.Outputs;
    const Extended p1 = o[VC1].PeakValue, p2 = o[VC2].PeakValue, p3 = o[VC3].PeakValue;
    const Extended p4 = o[IL1].PeakValue, p5 = o[IL2].PeakValue, p6 = o[IL3].PeakValue;
    const Extended r = State.RFactor;
    const Extended half = 0.5L;
    const Extended milli = 1000;
    const Extended percent = 100;
    TPeakReport& v = report;

    v.PeakTimeUs = State.PeakTime / 1e-6L;
    if (log)
        AddLine("At t=" + FormatFixed(12, 8, v.PeakTimeUs) + " us:");
    v.VC3 = p3;
    if (log)
        AddLine("VC3: " + FormatFixed(12, 8, v.VC3) + " V");
    v.VC2Max = o[VC2].LargestSample;
    v.VC2 = p2;
    if (log)
        AddLine("VC2: " + FormatFixed(12, 8, v.VC2) + " V (Max=~" + FormatFixed(12, 8, v.VC2Max) + " V)");
    v.VC1Max = o[VC1].LargestSample;
    v.VC1 = p1;
    if (log)
        AddLine("VC1: " + FormatFixed(12, 8, v.VC1) + " V (Max=~" + FormatFixed(12, 8, v.VC1Max) + " V)");
    // The current outputs carry the factor RFactor, which the division removes: a value of 2 with
    // r = 50 gives 2 * 1000 / 50 = 40 mA. A zero r faults here, after the time and the three
    // voltage lines.
    v.IL3MaxmA = o[IL3].LargestSample * milli / r;
    v.IL3mA = p6 * milli / r;
    if (log)
        AddLine("IL3: " + FormatFixed(12, 8, v.IL3mA) + " mA (Max=~" + FormatFixed(12, 8, v.IL3MaxmA) + " mA)");
    v.IL2MaxmA = o[IL2].LargestSample * milli / r;
    v.IL2mA = p5 * milli / r;
    if (log)
        AddLine("IL2: " + FormatFixed(12, 8, v.IL2mA) + " mA (Max=~" + FormatFixed(12, 8, v.IL2MaxmA) + " mA)");
    v.IL1MaxmA = o[IL1].LargestSample * milli / r;
    v.IL1mA = p4 * milli / r;
    if (log)
        AddLine("IL1: " + FormatFixed(12, 8, v.IL1mA) + " mA (Max=~" + FormatFixed(12, 8, v.IL1MaxmA) + " mA)");
    // The square of a frequency goes as 1 / (L * C), so the ratio of the products is inverted: L1
    // * C1 = 2 and L2 * C2 = 1 give 0.5, a secondary faster than the primary.
    v.SecondaryRatio = (State.L2 * State.C2) / (State.L1 * State.C1);
    if (log)
        AddLine("(fpri/fsec)^2: " + FormatFixed(8, 6, v.SecondaryRatio));
    v.ThirdRatio = (State.L3 * State.C3) / (State.L1 * State.C1);
    if (log)
        AddLine("(fpri/fthi)^2: " + FormatFixed(8, 6, v.ThirdRatio));

    // The divisor of every share below; 10 V on 2e-6 F give 1e-4 J. When it is 0 the first share
    // faults, with nine lines already logged.
    const Extended e0 = State.InitialVC1 * State.InitialVC1 * (State.C1 * half);
    v.IL1 = p4 / r;
    const Extended el1 = v.IL1 * v.IL1 * (State.L1 * half);
    v.EnergyL1 = el1 * percent / e0;
    if (log)
        AddLine("Energy in L1: " + FormatFixed(8, 4, v.EnergyL1) + " %");
    v.IL2 = p5 / r;
    const Extended el2 = v.IL2 * v.IL2 * (State.L2 * half);
    v.EnergyL2 = el2 * percent / e0;
    if (log)
        AddLine("Energy in L2: " + FormatFixed(8, 4, v.EnergyL2) + " %");
    v.IL3 = p6 / r;
    const Extended el3 = v.IL3 * v.IL3 * (State.L3 * half);
    v.EnergyL3 = el3 * percent / e0;
    if (log)
        AddLine("Energy in L3: " + FormatFixed(8, 4, v.EnergyL3) + " %");
    // The coupling term has a sign, so its share can be negative. Both currents still carry
    // RFactor, hence r * r. With L1 = 4, L2 = 1, k12 = 0.5, p4 = 3, p5 = 2 and r = 1 it is 2 *
    // -0.5 * 3 * 2 = -6.
    const Extended em = Sqrt(State.L1 * State.L2) * -State.k12 * p4 * p5 / (r * r);
    v.EnergyM12 = em * percent / e0;
    if (log)
        AddLine("Energy in M12:" + FormatFixed(8, 4, v.EnergyM12) + " %");
    const Extended ec1 = p1 * p1 * (State.C1 * half);
    v.EnergyC1 = ec1 * percent / e0;
    if (log)
        AddLine("Energy in C1: " + FormatFixed(8, 4, v.EnergyC1) + " %");
    const Extended ec2 = p2 * p2 * (State.C2 * half);
    v.EnergyC2 = ec2 * percent / e0;
    if (log)
        AddLine("Energy in C2: " + FormatFixed(8, 4, v.EnergyC2) + " %");
    const Extended ec3 = p3 * p3 * (State.C3 * half);
    v.EnergyC3 = ec3 * percent / e0;
    if (log)
        AddLine("Energy in C3: " + FormatFixed(8, 4, v.EnergyC3) + " %");
    // The terms are added in the same order as in FormPeakFigures; a change in one place alone
    // could make the last digits differ.
    const Extended remaining = ec1 + ec2 + ec3 + el1 + el2 + el3 + em;
    v.EnergyRemaining = remaining * percent / e0;
    if (log)
        AddLine("Energy remaining: " + FormatFixed(8, 4, v.EnergyRemaining) + " %");
    // Entry 5 is the base of both ratios: imaginary parts of 6, 4 and 2 at entries 1, 3 and 5 give
    // 1:2:3.
    v.Ratio3 = State.RootIm[1] / State.RootIm[5];
    v.Ratio2 = State.RootIm[3] / State.RootIm[5];
    if (log)
        AddLine("Ratio of resonances: 1:" + FormatFixed(8, 4, v.Ratio2) + ":" + FormatFixed(8, 4, v.Ratio3));
}

void ReportPeak()
{
    // Only the logged lines are wanted here; the values are dropped on return.
    TPeakReport report;
    FormPeakReport(report, true);
}
