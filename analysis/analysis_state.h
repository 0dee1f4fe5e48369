// The one program-wide analysis state and its six output records, and the
// intake that copies the main window's edit boxes into it.
//
// Slot numbering of the arrays: polynomial coefficients from slot 0 (slot i
// holds the coefficient of s^i); roots, expansion terms, samples and outputs
// from slot 1 (slot 0 exists and is unused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/colour.h"
#include "core/extended.h"

inline constexpr int MaxSamples = 600;

// Kinds of an expansion term.
enum : std::uint8_t {
    RealPole = 0,       // a real root
    PairHead = 1,       // first root of a complex conjugate pair
    PairTail = 2,       // second root of a pair, no term of its own
    PolynomialTerm = 3  // s^d of a numerator whose degree is not below the denominator's
};

struct TOutputRecord {
    std::int32_t NumDegree = 0;
    std::int32_t TermCount = 0;
    std::int32_t LastX = 0;
    std::int32_t LastY = 0;
    std::int32_t LargestIndex = 0;
    Extended Gain;
    Extended LargestSample;
    Extended SavedPeakValue;
    Extended PeakValue;
    Extended Num[8];
    Extended ResRe[9];
    Extended ResIm[9];
    std::string Name;
    std::uint8_t Kind[9] = {};
    std::int32_t Mult[9] = {};
    std::int32_t Partner[9] = {};
    Extended Samples[MaxSamples + 1];
    TColour Colour;
    std::int32_t PenWidth = 0;
};

// Outputs, in the order of their records.
enum { VC1 = 1, VC2 = 2, VC3 = 3, IL1 = 4, IL2 = 5, IL3 = 6 };

// Whether output a is one of the currents, which the model holds multiplied
// by the R factor.
constexpr bool IsCurrent(int a) { return a >= IL1; }

// Each output's name and pen as every model gives them (index a, 1..6): each
// the colour of its circuit, the voltages 2 pixels wide, the currents 1.
struct TOutputLook {
    const char* Name;
    TColour Colour;
    std::int32_t PenWidth;
};
inline constexpr TOutputLook OutputLooks[7] = {
    {"", Black, 0},     {"VC1", Yellow, 2}, {"VC2", Green, 2}, {"VC3", Red, 2},
    {"IL1", Yellow, 1}, {"IL2", Green, 1},  {"IL3", Red, 1},
};

// A set of outputs: bit a for output a.
using TOutputSet = unsigned;
constexpr TOutputSet OutputBit(int a) { return 1u << a; }
inline constexpr TOutputSet AllOutputs = 0x7Eu;

struct TAnalysisState {
    Extended C1, L1, R1, C2, L2, R2, C3, L3, R3, k12;
    Extended Tmin, Tmax, Vmin, Vmax;
    Extended TimeScale;
    Extended NormProduct;
    Extended RFactor;
    Extended InitialVC1;
    Extended InitialTol, FinalTol, Attempts;
    Extended PeakTime;
    Extended TimeStep;
    std::int32_t Points = 0;
    std::int32_t DenDegree = 0;
    Extended Den[8];
    Extended RootRe[9];
    Extended RootIm[9];
    TOutputRecord Outputs[7];
    bool DrawFrame = false;
    bool Verbose = false;
    bool StopRequested = false;
    Extended SampleTimes[MaxSamples + 1];
};

// The program's analysis state, zero-filled at start; every handler works on
// it. Each thread has its own: the optimizer's worker threads compute their
// speculative tries on theirs, and everything else runs on the window's
// thread, whose State is the program's.
extern thread_local TAnalysisState State;

// The plot's and the table's sample times: t(1) = Tmin, t(i + 1) = t(i) +
// step with step = SampleStep() = (Tmax - Tmin)/(Points - 1), accumulated in
// extended precision, i = 1 to Points. (The sum after the last sample is
// formed too, as the loops always have, and faults as they did.)
inline Extended SampleStep() { return (State.Tmax - State.Tmin) / Extended(State.Points - 1); }
template <class TSample> void ForEachSampleTime(Extended step, TSample&& sample)
{
    Extended t = State.Tmin;
    for (std::int32_t i = 1; i <= State.Points; ++i) {
        sample(i, t);
        t = t + step;
    }
}

// The ten element values in the element order C1, L1, R1, C2, L2, R2, C3, L3, R3, k12.
Extended& Element(TAnalysisState& state, int index);

// Copies the twenty edit boxes of the main window into State.
void ReadInputs();

// Text-to-number conversions of the edit boxes; neither reports an error.
Extended ReadNumber(const std::string& text);
std::int32_t ReadInteger(const std::string& text);

// Where a conversion found the parts of a text, for the read-back of the
// edit boxes (analysis/read_back.h), which tells what of a text its value
// leaves out. Positions are byte offsets into the text; npos when absent.
struct TReadMarks {
    static constexpr std::size_t None = std::string::npos;
    std::size_t Start = 0;        // the first character after the leading blanks
    std::size_t Sign = None;      // the "+" or "-" there
    std::size_t Digits = 0;       // digits of the number (for ReadNumber, before and after the point)
    std::size_t Point = None;     // ReadNumber's decimal point
    std::size_t Decimals = 0;     // digits after it
    std::size_t Exponent = None;  // the "E" or "e" of an exponent with its digits
    std::size_t Stop = 0;         // the first character not read; the text's size when read to its end
    bool Complete = false;        // the text ends where a number may end: the value is the number written
    bool Clamped = false;         // ReadInteger: the number is beyond the 32-bit range, held at its bound
};
// The same conversions, noting in marks where they found each part.
Extended ReadNumber(const std::string& text, TReadMarks& marks);
std::int32_t ReadInteger(const std::string& text, TReadMarks& marks);

// The sample count that ReadInputs keeps of a Points value: 2 to MaxSamples.
std::int32_t ClampPoints(std::int32_t points);
