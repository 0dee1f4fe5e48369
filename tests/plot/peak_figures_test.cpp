// The circuit at the peak as the machine-readable outputs give it: the
// natural modes and the resonance ratios whatever slots the roots stand in,
// the warnings of a sampled peak that may miss the waveform's, the currents
// in amperes whatever the R factor, the figures that a missing initial
// energy leaves undefined, and the refined peak against a much denser
// sampling of the closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/expansion.h"
#include "analysis/network_model.h"
#include "plot/handlers.h"
#include "plot/peak_figures.h"
#include "plot_test_support.h"
#include "tests/support/near.h"
#include "tests/support/same_bits.h"

namespace {

// A root in a slot: its real and imaginary parts (normalized) and how the
// expansion classes it.
struct TRoot {
    long double Re, Im;
    std::uint8_t Kind;
};

struct TModeRow {
    const char* Why;
    std::array<TRoot, 6> Roots;
    // The expected modes in order: omega and sigma (normalized, times the
    // time scale 1e6 below), the kind.
    std::vector<std::tuple<long double, long double, TModeKind>> Modes;
    std::array<std::optional<long double>, 3> Ratios;
};

constexpr std::uint8_t R = RealPole, H = PairHead, T = PairTail;

const TModeRow ModeRows[] = {
    {"lossless, the report's slots in order",
     {{{0, -1.5L, H}, {0, 1.5L, T}, {0, -1, H}, {0, 1, T}, {0, -0.5L, H}, {0, 0.5L, T}}},
     {{0.5L, 0, TModeKind::Undamped}, {1, 0, TModeKind::Undamped}, {1.5L, 0, TModeKind::Undamped}},
     {1, 2, 3}},
    {"lossless, the lowest frequency first",
     {{{0, -0.5L, H}, {0, 0.5L, T}, {0, 1.5L, H}, {0, -1.5L, T}, {0, 1, H}, {0, -1, T}}},
     {{0.5L, 0, TModeKind::Undamped}, {1, 0, TModeKind::Undamped}, {1.5L, 0, TModeKind::Undamped}},
     {1, 2, 3}},
    {"rounding noise in the real parts is no damping",
     {{{5e-50L, -1.5L, H},
       {-5e-50L, 1.5L, T},
       {-2e-49L, -1, H},
       {2e-49L, 1, T},
       {3e-49L, -0.5L, H},
       {-3e-49L, 0.5L, T}}},
     {{0.5L, -3e-49L, TModeKind::Undamped}, {1, 2e-49L, TModeKind::Undamped}, {1.5L, -5e-50L, TModeKind::Undamped}},
     {1, 2, 3}},
    {"lossy",
     {{{-0.003L, -1.5L, H},
       {-0.003L, 1.5L, T},
       {-0.001L, 1, H},
       {-0.001L, -1, T},
       {-0.002L, 0.5L, H},
       {-0.002L, -0.5L, T}}},
     {{0.5L, 0.002L, TModeKind::Damped}, {1, 0.001L, TModeKind::Damped}, {1.5L, 0.003L, TModeKind::Damped}},
     {1, 2, 3}},
    {"a real root in the slot that the report divides by",
     {{{-0.1L, -1.2L, H}, {-0.1L, 1.2L, T}, {-0.2L, -0.7L, H}, {-0.2L, 0.7L, T}, {-1.1L, 0, R}, {-0.6L, 0, R}}},
     {{0, 0.6L, TModeKind::Real},
      {0, 1.1L, TModeKind::Real},
      {0.7L, 0.2L, TModeKind::Damped},
      {1.2L, 0.1L, TModeKind::Damped}},
     {1, 1.2L / 0.7L, std::nullopt}},
    {"a real root in the report's first slot",
     {{{-0.9L, 0, R}, {-0.4L, 0, R}, {-0.2L, -0.7L, H}, {-0.2L, 0.7L, T}, {-0.1L, 1.2L, H}, {-0.1L, -1.2L, T}}},
     {{0, 0.4L, TModeKind::Real},
      {0, 0.9L, TModeKind::Real},
      {0.7L, 0.2L, TModeKind::Damped},
      {1.2L, 0.1L, TModeKind::Damped}},
     {1, 1.2L / 0.7L, std::nullopt}},
    {"real roots in the middle slots",
     {{{-0.1L, -1.2L, H}, {-0.1L, 1.2L, T}, {-0.9L, 0, R}, {-0.4L, 0, R}, {-0.2L, -0.7L, H}, {-0.2L, 0.7L, T}}},
     {{0, 0.4L, TModeKind::Real},
      {0, 0.9L, TModeKind::Real},
      {0.7L, 0.2L, TModeKind::Damped},
      {1.2L, 0.1L, TModeKind::Damped}},
     {1, 1.2L / 0.7L, std::nullopt}},
    {"overdamped: every root real, the tiny imaginary part of one as the expansion rounds it",
     {{{-3, 0, R}, {-0.5L, 1e-42L, R}, {-2, 0, R}, {-0.25L, 0, R}, {-1, 0, R}, {-4, 0, R}}},
     {{0, 0.25L, TModeKind::Real},
      {0, 0.5L, TModeKind::Real},
      {0, 1, TModeKind::Real},
      {0, 2, TModeKind::Real},
      {0, 3, TModeKind::Real},
      {0, 4, TModeKind::Real}},
     {std::nullopt, std::nullopt, std::nullopt}},
    {"one oscillation among real roots, and a growing mode",
     {{{-3, 0, R}, {-2, 0, R}, {0.01L, -1, H}, {0.01L, 1, T}, {-1, 0, R}, {-4, 0, R}}},
     {{0, 1, TModeKind::Real},
      {0, 2, TModeKind::Real},
      {0, 3, TModeKind::Real},
      {0, 4, TModeKind::Real},
      {1, -0.01L, TModeKind::Growing}},
     {1, std::nullopt, std::nullopt}},
};

TEST(NaturalModes, AreInOrderOfFrequencyWhateverTheSlots)
{
    constexpr long double Scale = 1e6L;
    for (const TModeRow& row : ModeRows) {
        SCOPED_TRACE(row.Why);
        TAnalysisState model{};
        model.DenDegree = 6;
        model.TimeScale = Scale;
        for (int j = 1; j <= 6; ++j) {
            model.RootRe[j] = row.Roots[j - 1].Re;
            model.RootIm[j] = row.Roots[j - 1].Im;
            model.Outputs[VC3].Kind[j] = row.Roots[j - 1].Kind;
        }
        const TModes modes = NaturalModes(model);
        ASSERT_EQ(modes.Count, static_cast<int>(row.Modes.size()));
        for (int m = 0; m < modes.Count; ++m) {
            SCOPED_TRACE("mode " + std::to_string(m));
            const auto& [omega, sigma, kind] = row.Modes[static_cast<std::size_t>(m)];
            const TMode& mode = modes.Mode[static_cast<std::size_t>(m)];
            EXPECT_EXTENDED_NEAR(mode.Omega.v, omega * Scale, omega * Scale * 1e-18L);
            EXPECT_EXTENDED_NEAR(mode.Sigma.v, sigma * Scale, std::fabs(sigma) * Scale * 1e-18L);
            EXPECT_EQ(mode.Kind, kind);
            // Q = |p|/(2 sigma) where the mode is damped or grows, none otherwise.
            if (kind == TModeKind::Damped || kind == TModeKind::Growing) {
                ASSERT_TRUE(mode.Q.has_value());
                const long double q = std::sqrt(omega * omega + sigma * sigma) / (2 * sigma);
                EXPECT_EXTENDED_NEAR(mode.Q->v, q, std::fabs(q) * 1e-17L);
            } else {
                EXPECT_FALSE(mode.Q.has_value());
            }
        }
        const std::array<std::optional<Extended>, 3> ratios = ResonanceRatios(model);
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE("ratio " + std::to_string(k + 1));
            ASSERT_EQ(ratios[k].has_value(), row.Ratios[k].has_value());
            if (ratios[k]) {
                EXPECT_EXTENDED_NEAR(ratios[k]->v, *row.Ratios[k], *row.Ratios[k] * 1e-18L);
            }
        }
    }
}

class PeakFiguresTest : public PlotFixture {
protected:
    TPeakFigures Figures()
    {
        RunHandler(PaintBox1Paint);
        EXPECT_TRUE(Window.ErrorBoxes.empty());
        return FormPeakFigures();
    }
};

// Circuits whose roots the root finder puts where the report's ratio line
// divides the wrong ones, or by a real root: the figures are the circuit's.
TEST_F(PeakFiguresTest, RatiosAreTheOscillationFrequenciesOverTheLowest)
{
    // A lossless circuit at 225.7, 744.0 and 1412.6 krad/s.
    SetText(TEditBox::Ec3, "1e-10");
    TPeakFigures f = Figures();
    ASSERT_EQ(f.Modes.Count, 3);
    const double omegas[] = {225665.93, 743981.57, 1412645.15};
    for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(static_cast<double>(f.Modes.Mode[static_cast<std::size_t>(m)].Omega.v), omegas[m], 0.01);
        EXPECT_EQ(f.Modes.Mode[static_cast<std::size_t>(m)].Kind, TModeKind::Undamped);
    }
    EXPECT_NEAR(static_cast<double>(f.Ratios[1]->v), 3.2968271, 1e-7);
    EXPECT_NEAR(static_cast<double>(f.Ratios[2]->v), 6.2598954, 1e-7);
    EXPECT_TRUE(f.Warnings.empty());

    // R2 = 98.5 kilohms: two real roots, one in the report's divisor slot.
    SetText(TEditBox::Ec3, "10e-12");
    SetText(TEditBox::Er2, "98500");
    f = Figures();
    ASSERT_EQ(f.Modes.Count, 4);
    EXPECT_EQ(f.Modes.Mode[0].Kind, TModeKind::Real);
    EXPECT_EQ(f.Modes.Mode[1].Kind, TModeKind::Real);
    EXPECT_EQ(f.Modes.Mode[2].Kind, TModeKind::Damped);
    EXPECT_NEAR(static_cast<double>(f.Ratios[1]->v), 1.6599298, 1e-7);
    EXPECT_FALSE(f.Ratios[2].has_value());
    for (const std::optional<Extended>& share : f.Energies)
        EXPECT_TRUE(share.has_value());
    EXPECT_EQ(f.Warnings, std::vector<std::string>{
                              "only two modes oscillate: the resonance ratios beyond the second are undefined"});
}

struct TWarningRow {
    const char* Why;
    std::vector<std::pair<TEditBox, const char*>> Texts;
    std::vector<std::string> Warnings;
};

const TWarningRow WarningRows[] = {
    {"the default circuit", {}, {}},
    {"a step above 1/20 of the fastest period",
     {{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}, {TEditBox::Etmax, "5e-5"}},
     {"the sample step 5.051e-07 s is more than 1/20 of the fastest oscillation's period 4.189e-06 s: the largest "
      "sample may miss the peak (more Points or a narrower window)"}},
    {"the largest sample first",
     {{TEditBox::Etmin, "6.3e-6"}, {TEditBox::Etmax, "7e-6"}},
     {"the largest |VC3| is the window's first sample: the peak may lie before Tmin"}},
    {"the largest sample last",
     {{TEditBox::Etmax, "6.2e-6"}},
     {"the largest |VC3| is the window's last sample: the peak may lie after Tmax"}},
    {"a window that runs backwards",
     {{TEditBox::Etmin, "15e-6"}, {TEditBox::Etmax, "0"}},
     {"Tmax is below Tmin: the window runs backwards"}},
    {"no initial voltage",
     {{TEditBox::Evc1, "0"}},
     {"VC3 is 0 at every sample: there is no peak",
      "there is no energy in C1 at first (VC1(0) or C1 is 0): the energy shares are undefined"}},
};

TEST_F(PeakFiguresTest, WarnWhereTheSampledPeakMayMissTheWaveformsPeak)
{
    for (const TWarningRow& row : WarningRows) {
        SCOPED_TRACE(row.Why);
        Window = THeadlessWindow{};
        Window.Canvas = &Canvas;
        for (const auto& [box, text] : row.Texts)
            SetText(box, text);
        const TPeakFigures f = Figures();
        EXPECT_EQ(f.Warnings, row.Warnings);
    }
}

// Without an initial energy the shares are undefined, and only they: the
// peak's values are all there, the currents too.
TEST_F(PeakFiguresTest, NoInitialEnergyLeavesOnlyTheSharesUndefined)
{
    SetText(TEditBox::Evc1, "0");
    const TPeakFigures f = Figures();
    for (const std::optional<Extended>& share : f.Energies)
        EXPECT_FALSE(share.has_value());
    for (const std::optional<Extended>& current : f.Currents)
        EXPECT_TRUE(current.has_value());
    EXPECT_TRUE(f.Ratios[2].has_value());
}

// The currents in amperes are the same bits whatever factor the plot scales
// them by, 0 included, and they are the plot's currents divided back.
TEST_F(PeakFiguresTest, CurrentsInAmperesDoNotDependOnTheRFactor)
{
    SetText(TEditBox::Er1, "3");
    SetText(TEditBox::Er2, "5");
    const TPeakFigures reference = Figures();
    for (const char* factor : {"0", "1", "-2.5", "1e-300", "1e30", ""}) {
        SCOPED_TRACE(std::string("R factor '") + factor + "'");
        SetText(TEditBox::Ert, factor);
        const TPeakFigures f = Figures();
        EXPECT_TRUE(SameBits(f.PeakTime, reference.PeakTime));
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_TRUE(f.Currents[k].has_value());
            EXPECT_TRUE(SameBits(*f.Currents[k], *reference.Currents[k])) << k;
        }
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_TRUE(SameBits(*f.Energies[k], *reference.Energies[k])) << k;
        EXPECT_TRUE(f.Warnings.empty());
    }
    // The plot's R factor of 1000 divided back: its currents' own rounding
    // apart, some units of the last place of each current's largest sample.
    SetText(TEditBox::Ert, "1000");
    RunHandler(PaintBox1Paint);
    for (int a = IL1; a <= IL3; ++a) {
        const Extended scaled = EvalOutput(a, reference.PeakTime) / Extended(1000);
        const long double amplitude = std::fabs(State.Outputs[a].LargestSample.v) / 1000;
        EXPECT_EXTENDED_NEAR(reference.Currents[static_cast<std::size_t>(a - IL1)]->v, scaled.v, amplitude * 1e-14L)
            << a;
    }
}

// The refined peak of the lossy circuit over 50 us, whose 100 samples miss
// its largest |VC3| at 6.283 us by more than 3 % of the energy: it is not
// below the closed form at any of 200,000 times of the window, and above the
// largest of them by no more than a curve of 1.5 Mrad/s rises between them
// (1.8e-8).
TEST_F(PeakFiguresTest, RefinedPeakIsTheClosedFormsLargest)
{
    SetText(TEditBox::Er1, "3");
    SetText(TEditBox::Er2, "5");
    SetText(TEditBox::Er3, "2");
    SetText(TEditBox::Etmax, "5e-5");
    TPeakFigures f = Figures();
    const std::optional<TRefinedPeak> refined = RefinePeak(f.Modes, f.Warnings);
    ASSERT_TRUE(refined.has_value());
    EXPECT_NEAR(static_cast<double>(f.PeakTime.v), 31.4159e-6, 1e-10);
    EXPECT_NEAR(static_cast<double>(f.Energies[6]->v), 96.6134, 1e-4);
    EXPECT_NEAR(static_cast<double>(refined->Time.v), 6.28319e-6, 1e-10);
    EXPECT_NEAR(static_cast<double>(refined->EnergyC3->v), 99.3124, 1e-4);
    EXPECT_TRUE(SameBits(refined->VC3, EvalOutput(VC3, refined->Time)));
    long double densest = 0;
    for (int i = 0; i <= 200000; ++i) {
        const Extended t = Extended(5e-5L) * Extended(i) / Extended(200000);
        densest = std::max(densest, std::fabs(EvalOutput(VC3, t).v));
    }
    EXPECT_GE(std::fabs(refined->VC3.v), densest);
    EXPECT_LE(std::fabs(refined->VC3.v), densest * (1 + 2e-8L));
}

}  // namespace
