// The one program-wide analysis state and its six output records, and the
// intake that copies the main window's edit boxes into it.
//
// Slot numbering of the arrays: polynomial coefficients from slot 0 (slot i
// holds the coefficient of s^i); roots, expansion terms, samples and outputs
// from slot 1 (slot 0 exists and is unused).
#pragma once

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

// The program's analysis state, zero-filled at start; every handler works on it.
extern TAnalysisState State;

// The ten element values in the element order C1, L1, R1, C2, L2, R2, C3, L3, R3, k12.
Extended& Element(TAnalysisState& state, int index);

// Copies the twenty edit boxes of the main window into State.
void ReadInputs();

// Text-to-number conversions of the edit boxes; neither reports an error.
Extended ReadNumber(const std::string& text);
std::int32_t ReadInteger(const std::string& text);
