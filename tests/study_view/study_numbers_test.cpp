// The study window's numbers: a value shown to the decade of its
// uncertainty, an exact value with every digit it has, and uncertainties
// that hold what a case's values really carry.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study_view/study_numbers.h"
#include "tests/study/study_test_support.h"
#include "tests/support/numbers.h"
#include "tests/support/random_circuits.h"

namespace {

TEST(FormatKnown, RoundsAtTheDecadeOfTheUncertainty)
{
    struct TCase {
        long double X;
        const char* Unit;
        double U;
        const char* Text;
    };
    const TCase cases[] = {
        {3.5521e-3L, "V", 2e-6, "3.552 mV"},
        {-3.5521e-3L, "V", 2.3e-6, "-3.552 mV"},
        {1.4e-13L, "V", 2e-6, "0 \u00b5V"},  // below its uncertainty: zero to the microvolt
        {0.7e-6L, "V", 2e-6, "1 \u00b5V"},   // half a decade or more: one of it
        {-0.6e-6L, "V", 2e-6, "-1 \u00b5V"},
        {9.96L, "V", 0.05, "9.96 V"},
        {9.96L, "V", 0.5, "10.0 V"},  // rounded up into the next power: still to 0.1
        {-9.96L, "V", 2.0, "-10 V"},
        {6.2831856822011544e-06L, "s", 1.5e-12, "6.283186 \u00b5s"},
        {9.9999999999993014L, "V", 3e-12, "9.999999999999 V"},
        {9.9999999999993014L, "V", 1e-20, "9.99999999999930 V"},  // never beyond 15 digits
        {99.960737326146223L, "%", 1e-13, "99.9607373261462 %"},
        {99.960737326146223L, "%", 2e-3, "99.961 %"},
        {1.9965L, "", 1e-16, "1.99650000000000"},
        {0.0L, "A", 1e-9, "0 nA"},
        {3.0L, "V", 0.0, "3.00000000000000 V"},  // no uncertainty known: the most digits
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatKnown(c.X, c.Unit, c.U), c.Text) << static_cast<double>(c.X) << " to " << c.U;
    EXPECT_EQ(FormatKnown(Extended(std::nanl("")), "V", 1e-3), "\u2014");
}

TEST(FormatExactText, EveryDigitOfTheField)
{
    struct TCase {
        const char* Field;
        const char* Unit;
        const char* Text;
    };
    const TCase cases[] = {
        {"9.7447558142829024e-10", "F", "974.47558142829024 pF"},
        {"1e-11", "F", "10 pF"},
        {"1.05e-11", "F", "10.5 pF"},
        {"0.0018372408925358273", "H", "1.8372408925358273 mH"},
        {"0", "\u03a9", "0 \u03a9"},
        {"-0.5", "", "-0.5"},
        {"0.67301118364519891", "", "0.67301118364519891"},
        {"Floating point overflow.", "F", "Floating point overflow."},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatExactText(c.Field, c.Unit), c.Text) << c.Field;
}

std::array<double, RecordValueCount> Values(const TCaseRecord& record)
{
    std::array<double, RecordValueCount> values{};
    for (int i = 0; i < RecordValueCount; ++i)
        values[i] = record.Values[i] ? static_cast<double>(record.Values[i]->v) : std::nan("");
    return values;
}

// The value that a case has.
Extended Value(const TCaseRecord& record, int r) { return record.Values[static_cast<std::size_t>(r)].value(); }

// The circuit of base as a case of its own.
TCaseRecord RunBase(const TEditTexts& base)
{
    TStudy study;
    study.Kind = TStudyKind::Tolerance;
    study.Count = 1;
    return RunCase(study, base, 0);
}

// Each value against the exact one at the turning point of VC3 that the
// peak search closes in on (found to its last bits by the sensitivity's
// Newton iteration): no farther from it than its uncertainty.
TEST(RecordUncertainties, HoldWhatTheValuesCarry)
{
    struct TCase {
        const char* Why;
        TEditTexts Base;
    };
    const TCase circuits[] = {
        {"lossless default", Texts()},
        {"lossy", LossyTexts()},
        {"lossy, 600 points",
         Texts({{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}, {TEditBox::Epts, "600"}})},
        {"lossy, 17 points",
         Texts({{TEditBox::Er1, "3"}, {TEditBox::Er2, "5"}, {TEditBox::Er3, "2"}, {TEditBox::Epts, "17"}})},
        {"mode 1:4:5 of the design dialog", Texts({{TEditBox::El1, "0.0037"},
                                                   {TEditBox::Ec2, "3.79259259259259E-11"},
                                                   {TEditBox::El2, "0.27"},
                                                   {TEditBox::Ek12, "0.854242196177249"}})},
        {"tight coupling, VC1(0) = 300", Texts({{TEditBox::Ek12, "0.9"}, {TEditBox::Evc1, "300"}})},
    };
    std::vector<TCase> all(std::begin(circuits), std::end(circuits));
    // And random circuits of many sizes and windows, those whose peak has a
    // turning point.
    std::mt19937_64 random(23);
    for (int k = 0; k < 300; ++k)
        all.push_back({"random", RandomTexts(random)});
    int checked = 0;
    for (const TCase& c : all) {
        SCOPED_TRACE(std::string(c.Why) + ": C1=" + c.Base[0] + " L1=" + c.Base[1] + " R1=" + c.Base[2]
                     + " C2=" + c.Base[3] + " L2=" + c.Base[4] + " R2=" + c.Base[5] + " C3=" + c.Base[6]
                     + " L3=" + c.Base[7] + " R3=" + c.Base[8] + " k12=" + c.Base[9] + " vc1=" + c.Base[10]
                     + " tmin=" + c.Base[12] + " tmax=" + c.Base[13] + " points=" + c.Base[16]);
        const std::vector<TElementSensitivity> exact = RunSensitivity(c.Base, {0});
        const TCaseRecord found = RunBase(c.Base);
        if (std::string(c.Why) == "random" && (!exact[0].HasValues || !found.HasValues))
            continue;
        ASSERT_TRUE(exact[0].HasValues) << exact[0].Error;
        ASSERT_TRUE(found.HasValues) << found.Error;
        ++checked;
        const Extended t = exact[0].Nominal[QuantityPeakTime];
        RunBase(c.Base);  // its model, in State again
        std::array<Extended, RecordValueCount> reference{};
        reference[RecordPeakTime] = t;
        reference[RecordVC3] = exact[0].Nominal[QuantityVC3];
        reference[RecordEnergyC3] = exact[0].Nominal[QuantityEnergyC3];
        // The case leaves its model with the currents expanded in amperes.
        for (int a = VC1; a <= IL3; ++a)
            reference[static_cast<std::size_t>(RecordVC1 + a - VC1)] = EvalOutput(a, t);
        // The ratios of the oscillation frequencies over the lowest.
        reference[RecordRatio2] = exact[0].Nominal[QuantityOmega2] / exact[0].Nominal[QuantityOmega1];
        reference[RecordRatio3] = exact[0].Nominal[QuantityOmega3] / exact[0].Nominal[QuantityOmega1];
        const std::array<double, RecordValueCount> u = RecordUncertainties(c.Base, Values(found));
        for (int r = 0; r <= RecordRatio3; ++r) {
            const auto at = static_cast<std::size_t>(r);
            // The energy that remains has no exact value of its own: the energies' sum at the peak found.
            if (r == RecordEnergyRemaining || !found.Values[at])
                continue;
            // The ratios do not depend on the peak; a random circuit's roots may be all but real,
            // and then the ratios of their imaginary parts tell nothing.
            if ((r == RecordRatio2 || r == RecordRatio3) && std::string(c.Why) == "random")
                continue;
            EXPECT_LE(std::fabs(static_cast<double>((Value(found, r) - reference[at]).v)), u[at]) << RecordNames[at];
        }
    }
    EXPECT_GT(checked, 100);
}

// The estimate is not so wide that it hides what is known: the default
// circuit's peak shows |VC3| and the energy in C3 to twelve digits, its
// time to seven, and VC1, zero at the peak, to the microvolt.
TEST(RecordUncertainties, ShowWhatIsKnownOfTheDefaultCircuit)
{
    const TCaseRecord base = RunBase(Texts());
    ASSERT_TRUE(base.HasValues);
    const std::array<double, RecordValueCount> u = RecordUncertainties(Texts(), Values(base));
    EXPECT_EQ(FormatKnown(Value(base, RecordPeakTime), "s", u[RecordPeakTime]), "6.283186 \u00b5s");
    EXPECT_EQ(FormatKnown(Value(base, RecordVC3), "V", u[RecordVC3]), "-10.0000000000 V");
    EXPECT_EQ(FormatKnown(Value(base, RecordVC1), "V", u[RecordVC1]), "0 \u00b5V");
    EXPECT_EQ(FormatKnown(Value(base, RecordEnergyC3), "%", u[RecordEnergyC3]), "100.000000000 %");
    EXPECT_EQ(FormatKnown(Value(base, RecordRatio3), "", u[RecordRatio3]), "3.00000000012397");
}

// A circuit without sizes to go by: each value a relative 1e-6.
TEST(RecordUncertainties, FallBackWithoutPositiveElements)
{
    std::array<double, RecordValueCount> values{};
    values.fill(2.0);
    for (const TEditTexts& texts :
         {Texts({{TEditBox::Ec2, "0"}}), Texts({{TEditBox::Evc1, "0"}}), Texts({{TEditBox::El3, "-1e-3"}})}) {
        const std::array<double, RecordValueCount> u = RecordUncertainties(texts, values);
        for (double x : u)
            EXPECT_EQ(x, 2e-6);
    }
}

}  // namespace
