/*
 * Turns the element values in State into six transforms Gain * Num / Den over one shared
 * denominator, in a time unit that brings the natural frequencies near 1. The scaled elements come
 * first, then NP and M, and from these Den and each output's numerator and gain. The roots of Den
 * must be known before any output is expanded. ExpandCurrentsInAmperes starts from such a finished
 * model and relies on its TimeScale, NormProduct and roots.
 */
#include "analysis/network_model.h"

#include <array>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "analysis/root_finder.h"

namespace {

void SetPen(TOutputRecord& output, int a)
{
    output.Colour = OutputLooks[a].Colour;
    output.PenWidth = OutputLooks[a].PenWidth;
}

}  // namespace

void BuildModel() { BuildModel(AllOutputs); }

void BuildModel(TOutputSet expanded)
{
    TAnalysisState& s = State;
    const Extended k12 = s.k12;
    const Extended R1 = s.R1;
    const Extended R2 = s.R2;
    const Extended R3 = s.R3;

    // A power of ten near the natural frequencies, so that the normalized
    // frequencies lie near 1 whatever the circuit's size.
    const Extended P = ((((1 - k12 * k12) * ((s.L1 * s.L2) * s.L3)) * s.C1) * s.C2) * s.C3;
    // P^(-1/6) is the geometric mean of the six roots' moduli. With omega0 = 3.2e6 the logarithm
    // to base 10 is about 6.5, so n is 6, TS about 1e6 and the normalized mean 3.2. P must be
    // above 0: at k12 = 1 it is 0 and 1 / P divides by zero.
    const Extended omega0 = Exp(Ln(1 / P) / 6);
    const std::int32_t n = Trunc(Ln(omega0) / Ln(10));
    const Extended TS = Exp(Extended(n) * Ln(10));
    s.TimeScale = TS;

    // Time now runs as t * TS, so inductances and capacitances take the factor while resistances
    // stay as they are. Evaluation must multiply t by TimeScale to match.
    const Extended c1 = s.C1 * TS;
    const Extended c2 = s.C2 * TS;
    const Extended c3 = s.C3 * TS;
    const Extended l1 = s.L1 * TS;
    const Extended l2 = s.L2 * TS;
    const Extended l3 = s.L3 * TS;

    s.DenDegree = 6;
    const Extended NP = (1 - k12 * k12) * ((l1 * l2) * l3);
    s.NormProduct = NP;
    // M takes the sign of k12. Den holds M squared alone, so a negative k12 leaves the poles alone
    // and flips VC2, VC3, IL2 and IL3.
    const Extended M = Sqrt(l1 * l2) * k12;
    const Extended RN = s.RFactor / NP;

    // The determinant of the network equations divided by its leading
    // coefficient c1*c2*c3*NP.
    s.Den[6] = 1;
    // With k12 = 0 this is R1/l1 + R2/l2 + R3/l3. Den[5], Den[3] and Den[1] vanish when all
    // resistances are 0.
    s.Den[5] = (l1 * (l2 * R3 + l3 * R2) + l2 * l3 * R1 - (M * M) * R3) / NP;
    s.Den[4] = (c1
                    * (c3 * (l1 * (l2 + l3) - (M * M))
                       + c2 * (c3 * (l1 * R2 * R3 + R1 * (l2 * R3 + l3 * R2)) + l1 * l2 - (M * M)))
                + c2 * c3 * l2 * l3)
               / (c1 * c2 * c3) / NP;
    s.Den[3] = (c1 * (c2 * (c3 * R1 * R2 * R3 + l1 * R2 + l2 * R1) + c3 * ((R2 + R3) * l1 + (l2 + l3) * R1))
                + c2 * c3 * (l2 * R3 + l3 * R2))
               / (c1 * c2 * c3) / NP;
    s.Den[2] = (c1 * (c2 * R1 * R2 + c3 * R1 * (R2 + R3) + l1) + c2 * (c3 * R2 * R3 + l2) + c3 * (l2 + l3))
               / (c1 * c2 * c3) / NP;
    s.Den[1] = (c1 * R1 + c2 * R2 + c3 * (R2 + R3)) / (c1 * c2 * c3) / NP;
    s.Den[0] = 1 / (c1 * c2 * c3) / NP;

    const Extended V0 = s.InitialVC1;

    TOutputRecord& vc1 = s.Outputs[VC1];
    vc1.Name = OutputLooks[VC1].Name;
    vc1.NumDegree = 5;
    // This equals NP, so the transform starts as V0 / s and the voltage begins at V0. The
    // numerators are tied to Den: NP * Den = s * vc1.Num + il1.Num / c1, so a change to one needs
    // the others.
    vc1.Num[5] = (l1 * l2 - (M * M)) * l3;
    vc1.Num[4] = l1 * (l2 * R3 + l3 * R2) + l2 * l3 * R1 - (M * M) * R3;
    vc1.Num[3] = (c3 * (l1 * (l2 + l3) - (M * M))
                  + c2 * (c3 * (l1 * R2 * R3 + R1 * (l2 * R3 + l3 * R2)) + l1 * l2 - (M * M)))
                 / (c2 * c3);
    vc1.Num[2] = (c2 * (c3 * R1 * R2 * R3 + l1 * R2 + l2 * R1) + c3 * ((R2 + R3) * l1 + (l2 + l3) * R1)) / (c2 * c3);
    vc1.Num[1] = (c2 * R1 * R2 + c3 * R1 * (R2 + R3) + l1) / (c2 * c3);
    vc1.Num[0] = R1 / (c2 * c3);
    vc1.Gain = V0 / NP;
    SetPen(vc1, VC1);

    TOutputRecord& vc2 = s.Outputs[VC2];
    vc2.Name = OutputLooks[VC2].Name;
    vc2.NumDegree = 3;
    vc2.Num[3] = l3 / c2;
    vc2.Num[2] = R3 / c2;
    vc2.Num[1] = 1 / (c2 * c3);
    vc2.Num[0] = 0;
    vc2.Gain = V0 * M / NP;
    SetPen(vc2, VC2);

    TOutputRecord& vc3 = s.Outputs[VC3];
    vc3.Name = OutputLooks[VC3].Name;
    vc3.NumDegree = 1;
    vc3.Num[1] = 1 / (c2 * c3);
    vc3.Num[0] = 0;
    vc3.Gain = V0 * M / NP;
    SetPen(vc3, VC3);

    TOutputRecord& il1 = s.Outputs[IL1];
    il1.Name = OutputLooks[IL1].Name;
    il1.NumDegree = 4;
    il1.Num[4] = l2 * l3;
    il1.Num[3] = l2 * R3 + l3 * R2;
    il1.Num[2] = (c2 * (c3 * R2 * R3 + l2) + c3 * (l2 + l3)) / (c2 * c3);
    il1.Num[1] = (c2 * R2 + c3 * (R2 + R3)) / (c2 * c3);
    il1.Num[0] = 1 / (c2 * c3);
    il1.Gain = V0 * RN;
    SetPen(il1, IL1);

    TOutputRecord& il2 = s.Outputs[IL2];
    il2.Name = OutputLooks[IL2].Name;
    il2.NumDegree = 4;
    il2.Num[4] = l3;
    il2.Num[3] = R3;
    // IL2 is the current into c2, c2 * s * VC2, plus IL3: 1/c3 + 1/c2 gives this coefficient.
    il2.Num[2] = (c2 + c3) / (c2 * c3);
    il2.Num[1] = 0;
    il2.Num[0] = 0;
    il2.Gain = V0 * M * RN;
    SetPen(il2, IL2);

    TOutputRecord& il3 = s.Outputs[IL3];
    il3.Name = OutputLooks[IL3].Name;
    il3.NumDegree = 2;
    // Apart from RFactor, IL3 is c3 * s * VC3, which turns s / (c2 * c3) into s^2 / c2.
    il3.Num[2] = 1;
    il3.Num[1] = 0;
    il3.Num[0] = 0;
    il3.Gain = (V0 * M / c2) * RN;
    SetPen(il3, IL3);

    std::array<Extended, 8> den;
    CopyExtended(den.data(), s.Den, 8);
    FindRoots(s.DenDegree, den, s.RootRe, s.RootIm);
    ExpandOutputs(expanded);
}

void ExpandCurrentsInAmperes(TAnalysisState& model)
{
    // BuildModel's gains of the three currents with RN formed for an R
    // factor of 1. They are written out again rather than shared, since
    // BuildModel's order of operations decides which fault a handler shows.
    const Extended TS = model.TimeScale;
    const Extended c2 = model.C2 * TS;
    // Each inductance is scaled before the product, as in BuildModel, so M rounds the same way.
    const Extended M = Sqrt((model.L1 * TS) * (model.L2 * TS)) * model.k12;
    const Extended V0 = model.InitialVC1;
    const Extended RN = 1 / model.NormProduct;
    model.Outputs[IL1].Gain = V0 * RN;
    model.Outputs[IL2].Gain = V0 * M * RN;
    model.Outputs[IL3].Gain = (V0 * M / c2) * RN;
    // Not logged: the log shows the plot's expansions alone.
    model.Verbose = false;
    for (int a = IL1; a <= IL3; ++a)
        ExpandOutput(model, a);
}
