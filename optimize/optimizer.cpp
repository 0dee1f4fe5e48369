#include "optimize/optimizer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/fault_bound.h"
#include "analysis/network_model.h"
#include "app/shell/formats.h"
#include "app/shell/window_port.h"
#include "core/processors.h"
#include "optimize/try_workers.h"
#include "plot/peak.h"
#include "plot/plot.h"

std::uint32_t RandomSeed = 0;

namespace {

// The generator's step on any seed: the run's thread draws from RandomSeed,
// a speculative try from a copy of the seed that its turn will find.
Extended NextUniform(std::uint32_t& seed)
{
    // Unsigned 32-bit arithmetic wraps, which is the "mod 2^32" of the generator.
    seed = seed * 134775813u + 1u;
    // A 32-bit integer times a power of two is exact in the 64-bit significand.
    return Extended(static_cast<long double>(seed) * 0x1p-32L);
}

int Jobs = 1;
std::chrono::microseconds InputInterval{10000};

}  // namespace

Extended UniformRandom() { return NextUniform(RandomSeed); }

void SetOptimizerJobs(int jobs) { Jobs = jobs < 1 ? 1 : jobs; }
void SetInputInterval(std::chrono::microseconds interval) { InputInterval = interval; }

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

// The trial value of element i from its best value and a draw r, as
// ((2r - 1) * tolerance + 1) * best, k12 kept at or below 1.
Extended TrialValue(int i, Extended best, Extended r, Extended tolerance)
{
    Extended value = ((Extended(2) * r - Extended(1)) * tolerance + Extended(1)) * best;
    if (i == K12Index && value > Extended(1))
        value = Extended(0.999L);
    return value;
}

// The outputs that a criterion reads: VC3 for the peak voltage and energy,
// VC1, VC2 and VC3 for the share of VC3, all but IL3 for the energy transfer.
// VC3 always, so that some output solves the model's collocation system.
TOutputSet OutputsReadBy(int criterion)
{
    switch (criterion) {
    case 2:
        return AllOutputs & ~OutputBit(IL3);
    case 3:
        return OutputBit(VC1) | OutputBit(VC2) | OutputBit(VC3);
    default:
        return OutputBit(VC3);
    }
}

using TSelection = std::array<bool, ElementCount>;

// What a try reads besides its draws and tolerance, fixed between two
// acceptances (or event processings) of a run.
struct TTryInputs {
    Extended Best[ElementCount];
    TSelection Selected{};
    int Criterion = 0;
    Extended PeakTime;
    Extended Saved[OutputCount + 1];
    Extended M1, M2;
    Extended RFactor, InitialVC1;
};

// One try of a batch: the seed and tolerance that its turn will find if
// every try before it in the batch is rejected, and what it came to.
struct TTrySlot {
    std::uint32_t Seed = 0;
    Extended Tolerance;
    bool Rejected = false;
    std::vector<std::string> Log;
};

// Computes a try ahead of its turn on this thread's State, with the log's
// lines captured into the slot, and says whether it is certain to be
// rejected without any fault: only the outputs that the criterion reads are
// expanded and evaluated, and the others too whenever a bound cannot exclude
// a fault in them. Everything else (an accepted try, a fault, a failed
// expansion) is left to the try's turn, which computes it as a whole.
bool RejectsCertainly(const TTryInputs& in, TTrySlot& slot)
{
    TAnalysisState& s = State;
    std::uint32_t seed = slot.Seed;
    for (int i = 0; i < ElementCount; ++i)
        Element(s, i) = in.Selected[i] ? TrialValue(i, in.Best[i], NextUniform(seed), slot.Tolerance) : in.Best[i];
    s.RFactor = in.RFactor;
    s.InitialVC1 = in.InitialVC1;
    s.Verbose = false;
    for (int a = 1; a <= OutputCount; ++a)
        s.Outputs[a].SavedPeakValue = in.Saved[a];
    s.Outputs[VC1].LargestSample = in.M1;
    s.Outputs[VC2].LargestSample = in.M2;
    try {
        const TOutputSet read = OutputsReadBy(in.Criterion);
        BuildModel(read);
        for (int a = 1; a <= OutputCount; ++a)
            if ((read & OutputBit(a)) != 0)
                s.Outputs[a].PeakValue = EvalOutput(a, in.PeakTime);
        if (!OthersCertainlyFinite(read, in.PeakTime)) {
            for (int a = 1; a <= OutputCount; ++a)
                if ((read & OutputBit(a)) == 0) {
                    ExpandOutput(a);
                    s.Outputs[a].PeakValue = EvalOutput(a, in.PeakTime);
                }
        }
        return !Accepts(in.Criterion, s.C3, in.Best[C3Index]);
    } catch (...) {
        return false;
    }
}

// Captures this thread's log lines while it lives.
class TLogCapture {
public:
    explicit TLogCapture(std::vector<std::string>& lines) { CaptureLog(&lines); }
    ~TLogCapture() { CaptureLog(nullptr); }
    TLogCapture(const TLogCapture&) = delete;
    TLogCapture& operator=(const TLogCapture&) = delete;
};

// The tries of a run computed ahead of their turn, in batches, on the run's
// thread and the workers kept for the run. A batch assumes that each of its
// tries is rejected: the tries after the first one that is not (or after an
// event processing, or a selection or criterion other than the batch's) are
// thrown away and computed again from what the run has become.
class TSpeculation final : public TTryTask {
public:
    explicit TSpeculation(int jobs) : Workers(jobs), Slots(static_cast<std::size_t>(MaxBatch(jobs))) {}

    // The slot of try `tries` if the current batch holds it, else null.
    TTrySlot* SlotOf(std::int32_t tries)
    {
        const std::int64_t k = static_cast<std::int64_t>(tries) - FirstTry;
        return k >= 0 && k < Count ? &Slots[static_cast<std::size_t>(k)] : nullptr;
    }
    const TTryInputs& Inputs() const { return TryInputs; }

    // Computes the batch that starts at try `tries`, which the run's thread
    // is about to draw, with the run's tolerance and rejection count (this
    // try's counted) as they are before its draws. State's element values are
    // kept.
    void Start(const TTryInputs& inputs, std::int32_t tries, Extended tolerance, std::int32_t rejections)
    {
        TryInputs = inputs;
        FirstTry = tries;
        std::uint32_t seed = RandomSeed;
        int draws = 0;
        for (bool selected : inputs.Selected)
            draws += selected ? 1 : 0;
        Count = 0;
        const int size = Workers.Count() == 1 ? 1 : Workers.Count() * Chunk;
        bool last = false;
        while (Count < size && !last) {
            if (Count > 0)
                CountUp(rejections);
            TTrySlot& slot = Slots[static_cast<std::size_t>(Count++)];
            slot.Seed = seed;
            slot.Tolerance = tolerance;
            for (int d = 0; d < draws; ++d)
                NextUniform(seed);
            // The run's tolerance rule, for a rejected try.
            if (Extended(rejections) > State.Attempts) {
                tolerance = tolerance / Extended(10);
                rejections = 0;
                last = tolerance < State.FinalTol || tolerance == Extended(0);
            }
        }
        Extended kept[ElementCount];
        for (int i = 0; i < ElementCount; ++i)
            kept[i] = Element(State, i);
        Workers.Run(Count, *this);
        for (int i = 0; i < ElementCount; ++i)
            Element(State, i) = kept[i];
        // A whole batch used: the next may be larger.
        if (Chunk < MaxChunk)
            Chunk *= 2;
    }

    // The tries after the current one are of no use any more.
    void Discard()
    {
        if (Count > 0)
            Chunk = 1;
        Count = 0;
    }

    void Do(int index) override
    {
        TTrySlot& slot = Slots[static_cast<std::size_t>(index)];
        slot.Log.clear();
        TLogCapture capture(slot.Log);
        slot.Rejected = RejectsCertainly(TryInputs, slot);
    }

private:
    static constexpr int MaxChunk = 16;
    static int MaxBatch(int jobs) { return jobs <= 1 ? 1 : jobs * MaxChunk; }

    TTryWorkers Workers;
    std::vector<TTrySlot> Slots;
    TTryInputs TryInputs;
    std::int64_t FirstTry = 0;
    int Count = 0;
    int Chunk = 1;
};

// Brings State's model up to its element values as the try that wrote them
// left it: a whole build and the six outputs at PeakTime. Its lines are
// already in the log.
void CompleteModel()
{
    std::vector<std::string> lines;
    TLogCapture capture(lines);
    BuildModel();
    for (int a = 1; a <= OutputCount; ++a)
        State.Outputs[a].PeakValue = EvalOutput(a, State.PeakTime);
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
    TSelection selection{};
    for (int i = 0; i < ElementCount; ++i) {
        selection[i] = MainWindow().ElementSelected(i);
        if (selection[i])
            AddLine(std::string("Selected ") + ElementNames[i]);
    }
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

    // A try ahead of its turn leaves State's model as it was; the try's turn
    // writes its element values and, when its criterion rejects it, leaves
    // the model to be completed (modelBehind) only where it can be seen: before
    // a try computed as a whole, an event processing and the finish.
    // More threads than processors would only take turns with the run's own.
    TSpeculation speculation(std::min(Jobs, AvailableProcessors()));
    int criterion = -1;  // the latest CriterionIndex, unknown before the first try
    bool modelBehind = false;
    using TClock = std::chrono::steady_clock;
    TClock::time_point lastEvents = TClock::now();

    do {
        CountUp(rejections);
        CountUp(tries);
        TTrySlot* slot = speculation.SlotOf(tries);
        if (slot == nullptr && criterion >= 0 && !State.Verbose) {
            TTryInputs inputs;
            for (int i = 0; i < ElementCount; ++i)
                inputs.Best[i] = best[i];
            inputs.Selected = selection;
            inputs.Criterion = criterion;
            inputs.PeakTime = State.PeakTime;
            for (int a = 1; a <= OutputCount; ++a)
                inputs.Saved[a] = State.Outputs[a].SavedPeakValue;
            inputs.M1 = State.Outputs[VC1].LargestSample;
            inputs.M2 = State.Outputs[VC2].LargestSample;
            inputs.RFactor = State.RFactor;
            inputs.InitialVC1 = State.InitialVC1;
            speculation.Start(inputs, tries, tolerance, rejections);
            modelBehind = true;
            slot = speculation.SlotOf(tries);
        }

        Extended previous[ElementCount];
        for (int i = 0; i < ElementCount; ++i) {
            Extended& value = Element(State, i);
            previous[i] = value;
            selection[i] = MainWindow().ElementSelected(i);
            value = selection[i] ? TrialValue(i, best[i], UniformRandom(), tolerance) : best[i];
        }
        // The try as a whole, as its turn would compute it, from a model that
        // is the previous try's (a fault in it leaves State as it would be).
        auto computeWhole = [&](bool logged) {
            if (modelBehind) {
                Extended trial[ElementCount];
                for (int i = 0; i < ElementCount; ++i) {
                    trial[i] = Element(State, i);
                    Element(State, i) = previous[i];
                }
                CompleteModel();
                for (int i = 0; i < ElementCount; ++i)
                    Element(State, i) = trial[i];
                modelBehind = false;
            }
            std::vector<std::string> lines;
            if (logged) {
                BuildModel();
            } else {
                TLogCapture capture(lines);
                BuildModel();
            }
            for (int a = 1; a <= OutputCount; ++a)
                State.Outputs[a].PeakValue = EvalOutput(a, State.PeakTime);
        };

        bool accept;
        const bool ahead = slot != nullptr && slot->Rejected && !State.Verbose
                           && selection == speculation.Inputs().Selected;
        if (ahead) {
            for (const std::string& line : slot->Log)
                AddLine(line);
            criterion = MainWindow().CriterionIndex();
            if (criterion == speculation.Inputs().Criterion) {
                accept = false;
                modelBehind = true;
            } else {
                speculation.Discard();
                computeWhole(false);
                accept = Accepts(criterion, State.C3, best[C3Index]);
            }
        } else {
            speculation.Discard();
            computeWhole(true);
            criterion = MainWindow().CriterionIndex();
            accept = Accepts(criterion, State.C3, best[C3Index]);
        }

        if (accept) {
            speculation.Discard();
            for (int i = 0; i < ElementCount; ++i)
                best[i] = Element(State, i);
            for (int i = 0; i < ElementCount; ++i)
                MainWindow().SetEditText(ElementBoxes[i], FormatCompact(best[i]));
            PlotCurves();
            SavePeakValues();
            rejections = 0;
            CountUp(accepted);
            MainWindow().ShowProgress({tries, accepted, tolerance});
            MainWindow().ProcessPendingEvents();
            lastEvents = TClock::now();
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

        // Stop, a close and typing are heard between tries as well, however
        // long the run goes without an acceptance.
        if (!State.StopRequested && TClock::now() - lastEvents >= InputInterval) {
            speculation.Discard();
            if (modelBehind) {
                CompleteModel();
                modelBehind = false;
            }
            MainWindow().ShowProgress({tries, accepted, tolerance});
            MainWindow().ProcessPendingInput();
            lastEvents = TClock::now();
        }
    } while (!State.StopRequested);

    if (modelBehind)
        CompleteModel();
    for (int i = 0; i < ElementCount; ++i)
        Element(State, i) = best[i];
    AddLine("Optimization complete. " + FormatInt(tries) + " tries, " + FormatInt(accepted) + " accepted.");
    State.DrawFrame = true;
    BuildModel();
    PlotCurves();
    ReportPeak();
    MainWindow().SetStopEnabled(false);
    MainWindow().ClearProgress();
}

void BstopClick()
{
    State.StopRequested = true;
    AddLine("Interrupted");
    MainWindow().SetStopEnabled(false);
}
