#include "optimize/optimizer.h"

#include <cmath>
#include <limits>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "plot/peak.h"
#include "plot/plot.h"

std::uint32_t RandomSeed = 0;

Extended UniformRandom()
{
    // Unsigned 32-bit arithmetic wraps, which is the "mod 2^32" of the generator.
    RandomSeed = RandomSeed * 134775813u + 1u;
    // A 32-bit integer times a power of two is exact in the 64-bit significand.
    return Extended(static_cast<long double>(RandomSeed) * 0x1p-32L);
}

namespace {

constexpr int C3Index = 6;
constexpr int K12Index = 9;
static_assert(ElementBoxes[C3Index] == TEditBox::Ec3 && ElementBoxes[K12Index] == TEditBox::Ek12);
constexpr int OutputCount = 6;

// The tries of a run are counted in 32 bits; a run of 2^31 tries would take
// days, but the count stops at the top rather than wrap.
void CountUp(std::int32_t& counter)
{
    if (counter < std::numeric_limits<std::int32_t>::max())
        ++counter;
}

// A run ends only when the tolerance, divided by ten at every reduction, falls
// below FinalTol, and a reduction comes only once the rejection count exceeds
// Attempts: with FinalTol at 0 or below, or Attempts not a finite number, a
// run that stops finding improvements would never end and the window would
// not respond again. The same holds for an Attempts that the 32-bit count can
// never exceed. Returns the log line that refuses such settings, or null.
// Only the two edit boxes are read, so that a refused run changes nothing.
const char* RefusalOf()
{
    try {
        if (!(ReadNumber(MainWindow().EditText(TEditBox::Etol2)) > Extended(0)))
            return "Optimization refused: Final tol. must be above 0";
        const Extended attempts = ReadNumber(MainWindow().EditText(TEditBox::Etentativas));
        if (!std::isfinite(attempts.v))
            return "Optimization refused: Attempts must be a finite number";
        if (attempts >= Extended(std::numeric_limits<std::int32_t>::max()))
            return "Optimization refused: Attempts must be below 2147483647";
    } catch (const TArithmeticFault&) {
        // A text beyond the extended range: ReadInputs meets the same fault
        // at its own place in the set-up, and the run ends there as usual.
    }
    return nullptr;
}

void SavePeakValues()
{
    for (int a = 1; a <= OutputCount; ++a)
        State.Outputs[a].SavedPeakValue = State.Outputs[a].PeakValue;
}

// S of the fourth criterion, for the given VC1, VC2 and VC3 and the largest
// samples M1 and M2 of the best circuit's plot.
Extended ShareOfVC3(Extended vc1, Extended vc2, Extended vc3, Extended m1, Extended m2)
{
    return Abs(vc3 / ((Abs(vc1 / m1) + Extended(1)) + Abs(vc2 / m2)));
}

// The criterion `index` for the try just evaluated; c3 is the trial C3 and
// c3Best the best circuit's. Comparisons are strict: a try that reproduces the
// best circuit is rejected.
bool Accepts(int index, Extended c3, Extended c3Best)
{
    const TOutputRecord* o = State.Outputs;
    Extended vc1 = o[VC1].PeakValue, vc1p = o[VC1].SavedPeakValue;
    Extended vc2 = o[VC2].PeakValue, vc2p = o[VC2].SavedPeakValue;
    Extended vc3 = o[VC3].PeakValue, vc3p = o[VC3].SavedPeakValue;
    Extended il1 = o[IL1].PeakValue, il1p = o[IL1].SavedPeakValue;
    Extended il2 = o[IL2].PeakValue, il2p = o[IL2].SavedPeakValue;
    switch (index) {
    case 0:
        return Abs(vc3) > Abs(vc3p);
    case 1:
        return (vc3 * vc3) * c3 > (vc3p * vc3p) * c3Best;
    case 2:
        return (Abs(vc3) > Abs(vc3p) && Abs(il1) < Abs(il1p) && Abs(il2) < Abs(il2p))
               || (Abs(vc1) < Abs(vc1p) && Abs(il2) < Abs(il2p)) || (Abs(vc2) < Abs(vc2p) && Abs(il1) < Abs(il1p));
    case 3: {
        Extended m1 = o[VC1].LargestSample, m2 = o[VC2].LargestSample;
        Extended s = ShareOfVC3(vc1, vc2, vc3, m1, m2);
        Extended sp = ShareOfVC3(vc1p, vc2p, vc3p, m1, m2);
        return s > sp;
    }
    default:
        return false;
    }
}

}  // namespace

void BoptimizeClick()
{
    if (const char* refusal = RefusalOf()) {
        AddLine(refusal);
        return;
    }

    State.DrawFrame = true;
    State.Verbose = false;
    std::int32_t accepted = 0;
    for (int i = 0; i < ElementCount; ++i)
        if (MainWindow().ElementSelected(i))
            AddLine(std::string("Selected ") + ElementNames[i]);
    AddLine("Optimizing...");
    ReadInputs();
    Extended best[ElementCount];
    for (int i = 0; i < ElementCount; ++i)
        best[i] = Element(State, i);
    BuildModel();
    PlotCurves();
    State.DrawFrame = false;
    SavePeakValues();
    std::int32_t tries = 0;
    std::int32_t rejections = 0;
    Extended tolerance = State.InitialTol;
    State.StopRequested = false;
    MainWindow().SetStopEnabled(true);

    do {
        CountUp(rejections);
        CountUp(tries);
        for (int i = 0; i < ElementCount; ++i) {
            Extended& value = Element(State, i);
            if (MainWindow().ElementSelected(i)) {
                Extended r = UniformRandom();
                value = ((Extended(2) * r - Extended(1)) * tolerance + Extended(1)) * best[i];
                if (i == K12Index && value > Extended(1))
                    value = Extended(0.999L);
            } else {
                value = best[i];
            }
        }
        BuildModel();
        for (int a = 1; a <= OutputCount; ++a)
            State.Outputs[a].PeakValue = EvalOutput(a, State.PeakTime);

        if (Accepts(MainWindow().CriterionIndex(), State.C3, best[C3Index])) {
            for (int i = 0; i < ElementCount; ++i)
                best[i] = Element(State, i);
            for (int i = 0; i < ElementCount; ++i)
                MainWindow().SetEditText(ElementBoxes[i], FormatCompact(best[i]));
            PlotCurves();
            SavePeakValues();
            rejections = 0;
            CountUp(accepted);
            MainWindow().ProcessPendingEvents();
            State.DrawFrame = false;
        }

        if (Extended(rejections) > State.Attempts) {
            tolerance = tolerance / Extended(10);
            rejections = 0;
            State.DrawFrame = true;
            // FinalTol typed meanwhile and read by a nested handler may be 0
            // or below; the tolerance then underflows to 0 after some
            // thousand reductions, where every try repeats the best circuit,
            // so the run stops there. With a positive FinalTol this adds
            // nothing: a tolerance of 0 is below it.
            if (tolerance < State.FinalTol || tolerance == Extended(0))
                State.StopRequested = true;
        }
    } while (!State.StopRequested);

    for (int i = 0; i < ElementCount; ++i)
        Element(State, i) = best[i];
    AddLine("Optimization complete. " + FormatInt(tries) + " tries, " + FormatInt(accepted) + " accepted.");
    State.DrawFrame = true;
    BuildModel();
    PlotCurves();
    ReportPeak();
    MainWindow().SetStopEnabled(false);
}

void BstopClick()
{
    State.StopRequested = true;
    AddLine("Interrupted");
    MainWindow().SetStopEnabled(false);
}
