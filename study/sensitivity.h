// The sensitivities of the current circuit: how much |VC3| at the peak, the
// energy in C3 there, the peak time and the three natural frequencies move
// when one element moves, element by element, ranked by the effect on the
// energy in C3.
//
// Each is the Richardson extrapolation of central differences of the exact
// model at the steps h and 2h, which cancels their h^2 term, and its error
// estimate is how far that lies from the same extrapolation at 2h and 4h.
// h is 2^-9 of the element's value. The model's waveforms carry a rounding
// of about 2^-50 of their size (the cancellations of the partial-fraction
// expansion in 80-bit arithmetic), and the extrapolation's remaining h^4 and
// that rounding over h are of one size near h = 2^-10; twice that keeps the
// estimate above the error. (The natural frequencies, rounded to about
// 2^-63, would allow far smaller steps.) The peak is the turning point of
// VC3 (IL3 = 0) that the Plot button's peak search closes in on, found to
// its last bits by Newton's iteration, so that it moves smoothly with the
// element: the golden-section search stops at 1e-5 of a sample step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/extended.h"
#include "study/study.h"

inline constexpr int SensitivityQuantityCount = 6;
// The quantities, as the CSV names them: |VC3| and the energy in C3 at the
// peak, the peak time, the natural frequencies from the lowest.
extern const std::array<const char*, SensitivityQuantityCount> SensitivityQuantityNames;
enum { QuantityVC3, QuantityEnergyC3, QuantityPeakTime, QuantityOmega1, QuantityOmega2, QuantityOmega3 };

// The relative step h of the central differences (2h and 4h are the others).
inline constexpr long double SensitivityStep = 0x1p-9L;

// The quantities of the circuit in State at the turning point of VC3 near
// `start` (seconds), on a model that BuildModel built with VC2, VC3 and IL3
// expanded: |VC3|, the energy in C3 in percent of the energy initially in
// C1 (formed as the peak report forms it), the time of the turning point,
// and the three natural frequencies (the positive imaginary parts of the
// roots, in rad/s) in ascending order. Raises a fault when Newton's
// iteration finds no turning point within `reach` of start, or when the
// circuit has no three oscillating modes.
std::array<Extended, SensitivityQuantityCount> PeakQuantities(Extended start, Extended reach);

struct TElementSensitivity {
    int Element = 0;
    bool HasValue = false;  // the circuit's texts were read
    Extended Value;         // the element's value in the circuit
    bool Absolute = false;  // the element is 0: derivatives per unit of the element
    bool HasValues = false;
    std::array<Extended, SensitivityQuantityCount> Nominal{};  // the quantities of the circuit itself
    // Normalized, (x/q)*dq/dx (% of q per % of x), or for an element at 0
    // the derivative dq/dx in q's units per the element's unit (per ohm).
    std::array<Extended, SensitivityQuantityCount> Sensitivity{};
    std::array<Extended, SensitivityQuantityCount> ErrorEstimate{};  // in the same terms, >= 0
    std::string Error;                                               // the fault that stopped it, when it has no values
};

// Called after each element with how many are done; false stops the run.
using TSensitivityProgress = std::function<bool(std::size_t done)>;

// The sensitivities of `elements` (places in the element order) of the
// circuit of `base`, in that order, analysed as the Plot button analyses it
// on a window that draws nothing and keeps no log, at the default R factor
// whatever base's (the factor scales only the plotted currents). A fault of
// the circuit itself is every element's Error; a fault of a changed circuit
// (a k12 that steps past 1) only that element's. State is put back as it
// was. A run that `progress` stops has the elements done so far.
std::vector<TElementSensitivity> RunSensitivity(const TEditTexts& base, const std::vector<int>& elements,
                                                const TSensitivityProgress& progress = {});

// The order of the results by their effect on the energy in C3, largest
// first (RelativeEffect's magnitude); failed elements last; ties keep their
// order.
std::vector<std::size_t> RankSensitivities(const std::vector<TElementSensitivity>& results);

// What the kind column says: "normalized", or for an element at 0 the unit
// of its derivative ("per_ohm", "per_farad", "per_henry", "per_unit").
std::string SensitivityKind(const TElementSensitivity& result);

// The signed effect on a quantity that ranks and draws the result: the
// normalized sensitivity (% of the quantity per % of the element), or for
// an element at 0 the % of the quantity per unit of the element (per ohm),
// as if an ohm were one percent; 0 without values.
Extended RelativeEffect(const TElementSensitivity& result, int quantity);

// The CSV header and the row of the result of rank `index` (0 the largest
// effect), each with its line end: index, element, value, kind, then each
// quantity and its error estimate, and error.
std::string FormatSensitivityHeader();
std::string FormatSensitivityRow(std::int64_t index, const TElementSensitivity& result);

// The CSV of a sensitivity study's shard: the header and, in rank order,
// the rows whose index is the shard's K modulo N (every shard ranks all the
// elements, a matter of milliseconds, so that the shards' rows merged by
// index are the whole output).
std::string FormatSensitivity(const TStudy& study, const std::vector<TElementSensitivity>& results);
