// The sensitivities against derivatives found without the model: the
// closed form of the natural frequencies' derivatives of a lossless circuit,
// and an independent model of the network in 40 digits; then the peak they
// are taken at, their faults, their ranking and their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "app/shell/formats.h"
#include "app/shell/headless_window.h"
#include "plot/handlers.h"
#include "study/sensitivity.h"
#include "study_test_support.h"
#include "tests/support/numbers.h"

namespace {

std::vector<int> AllElements()
{
    std::vector<int> all;
    for (int e = 0; e < ElementCount; ++e)
        all.push_back(e);
    return all;
}

// The element values of texts, as ReadInputs reads them.
std::array<long double, ElementCount> ValuesOf(const TEditTexts& texts)
{
    std::array<long double, ElementCount> values{};
    for (int e = 0; e < ElementCount; ++e)
        values[e] = ReadNumber(texts[static_cast<int>(ElementBoxes[e])]).v;
    return values;
}

using TMatrix = std::array<std::array<long double, 3>, 3>;

long double Determinant(const TMatrix& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The lossless network as K*q = w^2*M*q in the charges of C1, L2 and L3:
// the kinetic energy is q'*M*q'/2 with the inductances (and the mutual
// inductance k12*sqrt(L1*L2)) in M, the potential energy
// q1^2/(2*C1) + (q2 - q3)^2/(2*C2) + q3^2/(2*C3) is q*K*q/2.
struct TModes {
    TMatrix K{}, M{};
};

TModes ModesOf(const std::array<long double, ElementCount>& x)
{
    const long double c1 = x[ElC1], l1 = x[ElL1], c2 = x[ElC2], l2 = x[ElL2], c3 = x[ElC3], l3 = x[ElL3];
    const long double mutual = x[ElK12] * std::sqrt(l1 * l2);
    TModes modes;
    modes.K = {{{1 / c1, 0, 0}, {0, 1 / c2, -1 / c2}, {0, -1 / c2, 1 / c2 + 1 / c3}}};
    modes.M = {{{l1, mutual, 0}, {mutual, l2, 0}, {0, 0, l3}}};
    return modes;
}

// The derivatives of K and M by element e (one of the ten, R's excluded).
TModes DerivativesOf(const std::array<long double, ElementCount>& x, int e)
{
    const long double l1 = x[ElL1], l2 = x[ElL2], k = x[ElK12];
    TModes d;
    switch (e) {
    case ElC1:
        d.K[0][0] = -1 / (x[ElC1] * x[ElC1]);
        break;
    case ElC2: {
        const long double s = 1 / (x[ElC2] * x[ElC2]);
        d.K[1][1] = -s;
        d.K[1][2] = d.K[2][1] = s;
        d.K[2][2] = -s;
        break;
    }
    case ElC3:
        d.K[2][2] = -1 / (x[ElC3] * x[ElC3]);
        break;
    case ElL1:
        d.M[0][0] = 1;
        d.M[0][1] = d.M[1][0] = k * std::sqrt(l2 / l1) / 2;
        break;
    case ElL2:
        d.M[1][1] = 1;
        d.M[0][1] = d.M[1][0] = k * std::sqrt(l1 / l2) / 2;
        break;
    case ElL3:
        d.M[2][2] = 1;
        break;
    case ElK12:
        d.M[0][1] = d.M[1][0] = std::sqrt(l1 * l2);
        break;
    }
    return d;
}

TMatrix Shifted(const TModes& modes, long double lambda)
{
    TMatrix a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = modes.K[i][j] - lambda * modes.M[i][j];
    return a;
}

long double Quadratic(const TMatrix& a, const std::array<long double, 3>& v)
{
    long double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            sum += v[i] * a[i][j] * v[j];
    return sum;
}

// For an eigenvalue lambda = w^2 with eigenvector v,
// dlambda/dx = v*(dK - lambda*dM)*v / (v*M*v), so that the normalized
// sensitivity of w is (x/(2*lambda))*dlambda/dx.
long double ClosedFormSensitivity(const std::array<long double, ElementCount>& x, int e, long double omegaGuess)
{
    const TModes modes = ModesOf(x);
    // The eigenvalue: Newton's iteration on det(K - lambda*M) from the model's frequency.
    long double lambda = omegaGuess * omegaGuess;
    for (int i = 0; i < 50; ++i) {
        const long double h = lambda * 1e-9L;
        const long double f = Determinant(Shifted(modes, lambda));
        const long double slope = (Determinant(Shifted(modes, lambda + h)) - Determinant(Shifted(modes, lambda - h)))
                                  / (2 * h);
        lambda -= f / slope;
    }
    // The eigenvector: the cross product of two rows of K - lambda*M.
    const TMatrix a = Shifted(modes, lambda);
    const std::array<long double, 3> v = {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
                                          a[0][0] * a[1][1] - a[0][1] * a[1][0]};
    const TModes d = DerivativesOf(x, e);
    TMatrix change;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            change[i][j] = d.K[i][j] - lambda * d.M[i][j];
    const long double dLambda = Quadratic(change, v) / Quadratic(modes.M, v);
    return x[e] / (2 * lambda) * dLambda;
}

// A lossless circuit's natural frequencies move as the eigenvalue problem
// K*q = w^2*M*q says; losses at 0 move them not at all to first order.
TEST(Sensitivity, NaturalFrequenciesFollowTheClosedForm)
{
    const TEditTexts lossless[] = {Texts(), Texts({{TEditBox::Ec2, "30e-12"}, {TEditBox::Ek12, "0.3"}})};
    for (const TEditTexts& base : lossless) {
        SCOPED_TRACE(base[static_cast<int>(TEditBox::Ec2)]);
        const std::vector<TElementSensitivity> results = RunSensitivity(base, AllElements());
        const std::array<long double, ElementCount> x = ValuesOf(base);
        ASSERT_EQ(results.size(), static_cast<std::size_t>(ElementCount));
        for (const TElementSensitivity& r : results) {
            SCOPED_TRACE(ElementOptionName(r.Element));
            ASSERT_TRUE(r.HasValues) << r.Error;
            for (int q = QuantityOmega1; q <= QuantityOmega3; ++q) {
                SCOPED_TRACE(SensitivityQuantityNames[q]);
                if (r.Element == ElR1 || r.Element == ElR2 || r.Element == ElR3) {
                    EXPECT_TRUE(r.Absolute);
                    EXPECT_LE(std::fabs(r.Sensitivity[q].v), r.ErrorEstimate[q].v + 1e-12L);
                    continue;
                }
                EXPECT_FALSE(r.Absolute);
                const long double expected = ClosedFormSensitivity(x, r.Element, r.Nominal[q].v);
                const long double error = std::fabs(r.Sensitivity[q].v - expected);
                // Within the estimate, which is itself small.
                EXPECT_LE(error, 2 * r.ErrorEstimate[q].v + 1e-14L) << r.Sensitivity[q].v << " " << expected;
                EXPECT_LT(r.ErrorEstimate[q].v, 3e-8L);
            }
        }
    }
}

// The 40-digit reference's derivatives of a circuit, by element name.
std::map<std::string, std::array<long double, SensitivityQuantityCount>> Reference(const std::string& circuit)
{
    const std::string command = "python3 " ZELVAR_SENSITIVITY_REFERENCE " " + circuit;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<std::string, std::array<long double, SensitivityQuantityCount>> found;
    if (!pipe)
        return found;
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
        text.append(chunk, n);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, kind;
        words >> name >> kind;
        std::array<long double, SensitivityQuantityCount> values{};
        for (long double& v : values) {
            std::string word;
            words >> word;
            v = ReadMachineNumber(word);
        }
        found[name] = values;
    }
    return found;
}

// Every sensitivity of a lossless and a lossy circuit lies within its error
// estimate of an independent model's derivative in 40 digits, and the
// estimates are small: some 1e-9 at most, most far less.
TEST(Sensitivity, AgreesWithAnIndependentModel)
{
    const struct {
        const char* Why;
        TEditTexts Base;
        const char* Circuit;  // the same for the reference
    } circuits[] = {
        {"the lossless default", Texts(), ""},
        {"a lossy circuit", LossyTexts(), "R1=3 R2=5 R3=2"},
    };
    for (const auto& c : circuits) {
        SCOPED_TRACE(c.Why);
        const auto reference = Reference(c.Circuit);
        ASSERT_EQ(reference.size(), static_cast<std::size_t>(ElementCount)) << "python3 with mpmath is needed";
        const std::vector<TElementSensitivity> results = RunSensitivity(c.Base, AllElements());
        for (const TElementSensitivity& r : results) {
            SCOPED_TRACE(ElementOptionName(r.Element));
            ASSERT_TRUE(r.HasValues) << r.Error;
            const auto& expected = reference.at(ElementOptionName(r.Element));
            for (int q = 0; q < SensitivityQuantityCount; ++q) {
                SCOPED_TRACE(SensitivityQuantityNames[q]);
                // What the 17 digits of a quantity allow, in the row's terms:
                // 1e-13 of a normalized sensitivity, and for a loss at 0 the
                // same share of the quantity per ohm of its loop's impedance.
                long double floor = 1e-13L;
                if (r.Absolute) {
                    const int e = r.Element;
                    const long double impedance = std::sqrt(ValuesOf(c.Base)[e - 1] / ValuesOf(c.Base)[e - 2]);
                    floor *= r.Nominal[q].v / impedance;
                }
                EXPECT_LE(std::fabs(r.Sensitivity[q].v - expected[q]), 2 * r.ErrorEstimate[q].v + floor)
                    << FormatSignificant(r.Sensitivity[q]) << " against " << static_cast<double>(expected[q]);
                EXPECT_LT(r.ErrorEstimate[q].v, 3e-8L * std::max(1.0L, std::fabs(expected[q])));
            }
        }
    }
}

// The quantities are taken at the turning point of VC3 that the peak search
// closes in on: IL3 vanishes there, |VC3| is at least the search's, and the
// two times agree to the search's bracket.
TEST(Sensitivity, QuantitiesAreAtTheTurningPointOfVC3)
{
    for (const TEditTexts& base : {Texts(), LossyTexts(), Texts({{TEditBox::Etmax, "4e-6"}})}) {
        SCOPED_TRACE(base[static_cast<int>(TEditBox::Etmax)] + " " + base[static_cast<int>(TEditBox::Er1)]);
        const THeadlessWindow plot = PlotOf(base);
        ASSERT_TRUE(plot.ErrorBoxes.empty());
        const Extended searched = State.PeakTime;
        const Extended searchedVC3 = State.Outputs[VC3].PeakValue;
        const std::vector<TElementSensitivity> results = RunSensitivity(base, {ElC2});
        ASSERT_TRUE(results[0].HasValues) << results[0].Error;
        const std::array<Extended, SensitivityQuantityCount>& q = results[0].Nominal;
        EXPECT_LE(std::fabs((q[QuantityPeakTime] - searched).v), 1e-5L * State.TimeStep.v);
        EXPECT_GE(q[QuantityVC3].v, std::fabs(searchedVC3.v));
        EXPECT_LE(q[QuantityVC3].v - std::fabs(searchedVC3.v), 1e-12L * q[QuantityVC3].v);
        // IL3 at the turning point, against its size at a quarter period away.
        const Extended t = q[QuantityPeakTime];
        const long double il3 = std::fabs(EvalOutput(IL3, t).v);
        const long double swing = std::fabs(EvalOutput(IL3, t + Extended(1.5707963L) / q[QuantityOmega3]).v);
        EXPECT_LT(il3, 1e-14L * swing);
        // The frequencies are the report's, whose ratios Plot logs.
        EXPECT_EQ(FormatFixed(8, 4, q[QuantityOmega2] / q[QuantityOmega1]),
                  FormatFixed(8, 4, State.RootIm[3] / State.RootIm[5]));
    }
}

// A fault of the circuit itself is every row's, with the Plot button's
// text; a fault of a changed circuit is only that element's; a peak at an
// end of the window has no turning point to follow.
TEST(Sensitivity, FaultsStayInTheirRows)
{
    const struct {
        const char* Why;
        TEditTexts Base;
        std::vector<int> Failing;  // the elements whose rows fail; all when empty and Message given
        const char* Message;
    } cases[] = {
        {"k12 at 1", Texts({{TEditBox::Ek12, "1"}}), {}, nullptr},
        // 1 - k12^2 < 0 has no logarithm.
        {"k12 so near 1 that its steps pass it",
         Texts({{TEditBox::Ek12, "0.995"}}),
         {ElK12},
         "Invalid floating point operation."},
        {"the peak at the end of the window",
         Texts({{TEditBox::Etmax, "3e-6"}}),
         {},
         "No turning point of VC3 at the peak; it lies at an end of the plot window."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        const THeadlessWindow plot = PlotOf(c.Base);
        const std::vector<TElementSensitivity> results = RunSensitivity(c.Base, AllElements());
        ASSERT_EQ(results.size(), static_cast<std::size_t>(ElementCount));
        for (const TElementSensitivity& r : results) {
            SCOPED_TRACE(ElementOptionName(r.Element));
            EXPECT_TRUE(r.HasValue);
            const bool all = c.Failing.empty();
            const bool fails = all || std::find(c.Failing.begin(), c.Failing.end(), r.Element) != c.Failing.end();
            EXPECT_EQ(r.HasValues, !fails);
            if (!fails) {
                EXPECT_EQ(r.Error, "");
                continue;
            }
            if (c.Message != nullptr) {
                EXPECT_EQ(r.Error, c.Message);
            } else {
                ASSERT_EQ(plot.ErrorBoxes.size(), 1u);
                EXPECT_EQ(r.Error, plot.ErrorBoxes[0]);
            }
            // A failed row has the element and its value, and nothing else.
            const std::vector<std::string> row = Fields(FormatSensitivityRow(3, r));
            ASSERT_EQ(row.size(), 5u + 2 * SensitivityQuantityCount);
            EXPECT_EQ(row[0], "3");
            EXPECT_EQ(row[1], ElementOptionName(r.Element));
            EXPECT_EQ(row[2], FormatSignificant(ReadNumber(c.Base[static_cast<int>(ElementBoxes[r.Element])])));
            for (std::size_t f = 3; f + 1 < row.size(); ++f)
                EXPECT_EQ(row[f], "") << f;
            EXPECT_EQ(row.back(), r.Error);
        }
    }
}

// The R factor scales only the plotted currents: every factor gives the
// rows of the default one, bit for bit, also 0, at which the Plot button's
// report fails at its first current.
TEST(Sensitivity, TheRFactorChangesNoResult)
{
    auto rows = [](const TEditTexts& texts) {
        std::string text;
        for (const TElementSensitivity& r : RunSensitivity(texts, AllElements()))
            text += FormatSensitivityRow(0, r);
        return text;
    };
    for (const TEditTexts& base : {Texts(), LossyTexts()}) {
        const std::string expected = rows(base);
        ASSERT_EQ(expected.find(",,"), std::string::npos) << expected;
        for (const char* factor : {"0", "1", "-1000", "1e-300", "1e300"}) {
            SCOPED_TRACE(std::string("R factor ") + factor + ", R1 " + base[static_cast<int>(TEditBox::Er1)]);
            TEditTexts texts = base;
            texts[static_cast<int>(TEditBox::Ert)] = factor;
            EXPECT_EQ(rows(texts), expected);
        }
    }
    const THeadlessWindow plot = PlotOf(Texts({{TEditBox::Ert, "0"}}));
    EXPECT_EQ(plot.ErrorBoxes, (std::vector<std::string>{"Invalid floating point operation."}));
}

// The run studies the elements asked for, in their order, leaves State as
// it was, and stops when its progress says so.
TEST(Sensitivity, RunsTheElementsAskedForAndPutsStateBack)
{
    State = TAnalysisState{};
    State.C1 = 4.5L;
    State.PeakTime = 3;
    std::vector<std::size_t> progress;
    const std::vector<TElementSensitivity> some = RunSensitivity(LossyTexts(), {ElK12, ElC1, ElR2},
                                                                 [&progress](std::size_t done) {
                                                                     progress.push_back(done);
                                                                     return true;
                                                                 });
    EXPECT_EQ(State.C1.v, 4.5L);
    EXPECT_EQ(State.PeakTime.v, 3.0L);
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3}));
    ASSERT_EQ(some.size(), 3u);
    const std::vector<TElementSensitivity> all = RunSensitivity(LossyTexts(), AllElements());
    for (std::size_t i = 0; i < some.size(); ++i) {
        const TElementSensitivity& alone = some[i];
        const TElementSensitivity& among = all[static_cast<std::size_t>(alone.Element)];
        EXPECT_EQ(FormatSensitivityRow(0, alone), FormatSensitivityRow(0, among));
    }
    EXPECT_EQ(some[0].Element, ElK12);
    EXPECT_EQ(some[2].Element, ElR2);

    const std::vector<TElementSensitivity> stopped = RunSensitivity(LossyTexts(), AllElements(),
                                                                    [](std::size_t done) { return done < 2; });
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(FormatSensitivityRow(0, stopped[1]), FormatSensitivityRow(0, all[1]));
}

TElementSensitivity Result(int element, bool absolute, long double energyEffect, long double energy = 100)
{
    TElementSensitivity r;
    r.Element = element;
    r.HasValue = true;
    r.HasValues = true;
    r.Absolute = absolute;
    r.Nominal[QuantityEnergyC3] = energy;
    r.Sensitivity[QuantityEnergyC3] = energyEffect;
    return r;
}

// Largest effect on the energy in C3 first, whatever its sign; an element
// at 0 by the energy's change in percent per ohm; failed ones last; ties in
// the order given.
TEST(Sensitivity, RanksByTheEffectOnTheEnergyInC3)
{
    TElementSensitivity failed = Result(ElL3, false, 0);
    failed.HasValues = false;
    failed.Error = "Floating point division by zero.";
    const std::vector<TElementSensitivity> results = {
        Result(ElC1, false, 0.25L),     failed,
        Result(ElR1, true, -0.25L, 50),  // -0.5 % of the energy per ohm
        Result(ElC2, false, -0.75L),    Result(ElL2, false, 0.25L),
        Result(ElR2, true, 0.1L),  // 0.1 % per ohm
    };
    EXPECT_EQ(RankSensitivities(results), (std::vector<std::size_t>{3, 2, 0, 4, 5, 1}));
    EXPECT_EQ(RelativeEffect(results[2], QuantityEnergyC3).v, -0.5L);
    EXPECT_EQ(RelativeEffect(results[1], QuantityEnergyC3).v, 0.0L);
    EXPECT_EQ(SensitivityKind(results[0]), "normalized");
    EXPECT_EQ(SensitivityKind(results[2]), "per_ohm");
    EXPECT_EQ(SensitivityKind(Result(ElK12, true, 0)), "per_unit");
    EXPECT_EQ(SensitivityKind(Result(ElL1, true, 0)), "per_henry");
}

TEST(Sensitivity, HeaderAndRowsNameWhatTheyHold)
{
    EXPECT_EQ(FormatSensitivityHeader(),
              "index,element,value,kind,vc3_abs,vc3_abs_error,energy_C3,energy_C3_error,t_peak,t_peak_error,"
              "omega1,omega1_error,omega2,omega2_error,omega3,omega3_error,error\n");
    const std::vector<TElementSensitivity> results = RunSensitivity(Texts(), {ElC3, ElR3});
    const std::vector<std::string> c3 = Fields(FormatSensitivityRow(0, results[0]));
    ASSERT_EQ(c3.size(), 17u);
    EXPECT_EQ(c3[1], "C3");
    EXPECT_EQ(c3[2], "1e-11");
    EXPECT_EQ(c3[3], "normalized");
    for (int q = 0; q < SensitivityQuantityCount; ++q) {
        EXPECT_EQ(c3[4 + 2 * q], FormatSignificant(results[0].Sensitivity[q]));
        EXPECT_EQ(c3[5 + 2 * q], FormatSignificant(results[0].ErrorEstimate[q]));
    }
    EXPECT_EQ(c3.back(), "");
    // |VC3| goes as 1/sqrt(C3) when all the energy ends in C3.
    EXPECT_NEAR(static_cast<double>(results[0].Sensitivity[QuantityVC3].v), -0.5, 1e-9);
    const std::vector<std::string> r3 = Fields(FormatSensitivityRow(1, results[1]));
    EXPECT_EQ(r3[2], "0");
    EXPECT_EQ(r3[3], "per_ohm");
}

}  // namespace
