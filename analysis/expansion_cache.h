// What the expansion keeps between the outputs of one model and between
// evaluations, on each thread: the collocation system of the latest solve and
// the latest values of each term. The expansion fills them
// (analysis/expansion.cpp); the fault bound of speculative tries reads them
// (analysis/fault_bound.cpp).
#pragma once

#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/extended.h"
#include "gj/gj.h"

// The six outputs of a model share their poles, so their collocation systems
// differ only in the right-hand side: the points z, the denominators D(z) and
// the elimination of the coefficient matrix are kept from the expansion that
// solved them and reused while the poles and the number of terms stay the
// same. The reused elimination repeats, operation for operation, what the
// solver does to a right-hand side, so the coefficients come out bit for bit
// as from a full solve.
struct TCollocation {
    bool Valid = false;
    int Poles = 0;
    int Terms = 0;
    Extended RootRe[9];
    Extended RootIm[9];
    Extended ZRe[9];
    Extended ZIm[9];
    Extended DRe[9];
    Extended DIm[9];
    // The pole terms' classes, which depend on the poles alone.
    std::uint8_t Kind[9] = {};
    std::int32_t Mult[9] = {};
    std::int32_t Partner[9] = {};
    TSolveRecord Solve;
};

extern thread_local constinit TCollocation LatestCollocation;

// Whether the roots of state's model are, bit for bit, those that
// LatestCollocation was solved for, with n poles and `terms` terms.
bool LatestCollocationFits(const TAnalysisState& state, int n, int terms);

// Callers evaluate all six outputs at one time, and the outputs share their
// poles: the exponential, cosine and sine of each term are kept from the
// latest evaluation and reused for an argument with the same bits.
struct TTermValues {
    bool HasExp = false;
    bool HasTrig = false;
    Extended X;
    Extended E;
    Extended Y;
    Extended CosY;
    Extended SinY;
};

extern thread_local constinit TTermValues LatestTerms[9];
