// The VC3 peak: its search, marker and report.
#pragma once

#include "analysis/analysis_state.h"
#include "plot/scales.h"

// The sample step [A, B] of the search's start: VC3's largest sample at one
// end, the larger neighbour (the later when equal) at the other. When no
// sample of the call was above zero the first step is taken.
struct TPeakBracket {
    Extended A, B;
};
TPeakBracket ChoosePeakBracket();

// The same with leftLarger() telling whether |VC3| is larger at the sample
// before the largest than at the one after it, asked only when both exist.
template <class TLeftLarger> TPeakBracket ChoosePeakBracket(TLeftLarger leftLarger)
{
    const int p = State.Points;
    const TOutputRecord& vc3 = State.Outputs[VC3];
    const Extended* t = State.SampleTimes;
    int g = vc3.LargestIndex;
    // No sample of this call was above zero, so LargestIndex belongs to an
    // earlier call: every bracket in the window is as good as another.
    if (vc3.LargestSample == Extended(0) || g < 1 || g > p)
        g = 1;
    if (g == 1)
        return {t[1], t[2]};
    if (g == p)
        return {t[p - 1], t[p]};
    if (leftLarger(g))
        return {t[g - 1], t[g]};
    return {t[g], t[g + 1]};
}

// Refines the time of the largest |VC3| by golden-section search, sets
// State.PeakTime and every PeakValue, and marks the peak with a white ring.
void LocatePeak(const TPlotScales& scales);

// The golden-section fraction, close to (3 - sqrt(5))/2.
inline constexpr long double GoldenFraction = 0.381966L;
// The search ends when the bracket is narrower than this share of TimeStep.
inline constexpr long double StopFactor = 1e-5L;

// LocatePeak's search from the bracket: the time of the largest |VC3|.
// measure.At(x) gives a measure of |VC3| at x, and measure.Below(f1, f2)
// says whether the first is below the second as the 80-bit magnitudes
// compare (it may refine both). The search ends once the bracket is
// narrower than stopWidth (LocatePeak's: StopFactor of TimeStep).
template <class TMeasure> Extended SearchPeakTime(TPeakBracket bracket, TMeasure& measure, Extended stopWidth)
{
    const Extended c = GoldenFraction;
    Extended a = bracket.A;
    Extended b = bracket.B;

    Extended x1 = a + c * (b - a);
    Extended x2 = x1 + c * (b - x1);
    auto f1 = measure.At(x1);
    auto f2 = measure.At(x2);
    // A reversed window makes b - a negative: the test after the first step ends it.
    // A bracket only a few units of the last place wide (a window narrower
    // than about 1e5 such units per sample) may not narrow any more: rounding
    // puts the inner points on its ends and the two branches undo each other
    // for ever. A step that leaves the bracket as wide as it was ends the search.
    Extended width;
    do {
        width = b - a;
        if (measure.Below(f1, f2)) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = b - c * (b - a);
            f2 = measure.At(x2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = a + c * (b - a);
            f1 = measure.At(x1);
        }
    } while (b - a >= stopWidth && b - a < width);
    return (b + a) / Extended(2);
}

template <class TMeasure> Extended SearchPeakTime(TPeakBracket bracket, TMeasure& measure)
{
    return SearchPeakTime(bracket, measure, State.TimeStep * StopFactor);
}

// The end of LocatePeak once State.PeakTime is set: VC3 there as its
// largest sample, the ring, and every output's PeakValue.
void SettlePeak(const TPlotScales& scales);

// The values of the peak report, each formed as its line forms it: the peak
// time in microseconds, the voltages in volts, the currents in milliamperes
// (and, as the energies use them, in amperes), the energies in percent of
// the energy initially in C1.
struct TPeakReport {
    Extended PeakTimeUs;
    Extended VC3, VC2, VC2Max, VC1, VC1Max;
    Extended IL3mA, IL3MaxmA, IL2mA, IL2MaxmA, IL1mA, IL1MaxmA;
    Extended SecondaryRatio, ThirdRatio;  // (fpri/fsec)^2 and (fpri/fthi)^2
    Extended IL1, IL2, IL3;
    Extended EnergyL1, EnergyL2, EnergyL3, EnergyM12, EnergyC1, EnergyC2, EnergyC3, EnergyRemaining;
    Extended Ratio2, Ratio3;  // "Ratio of resonances: 1:Ratio2:Ratio3"
};

// Forms the report's values at State.PeakTime in the order of its lines. With
// `log` set each of the 18 lines is logged as soon as its values are formed,
// so that a fault (a zero R factor, no initial energy) stops the report with
// the lines before it kept.
void FormPeakReport(TPeakReport& report, bool log);

// Logs the 18 lines of the state of the circuit at State.PeakTime.
void ReportPeak();
