// The viewer's arithmetic on the default circuit and on circuits whose
// evaluations fault: samples and readouts in real units against EvalOutput,
// the readouts' uncertainties, the cursor comparison, and CSV files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "analysis/expansion.h"
#include "tests/support/numbers.h"
#include "tests/support/same_bits.h"
#include "tests/viewer/model_copy.h"
#include "viewer/waveforms.h"

namespace {

// The plot's model of a circuit at an R factor of 1, whose currents are in
// amperes: what the viewer must show whatever the circuit's own factor.
TAnalysisState AtAnRFactorOfOne(TCircuitTexts texts = {})
{
    texts.emplace_back(TEditBox::Ert, "1");
    return BuildCopy(texts);
}

Extended Expected(const TAnalysisState& atOne, int a, Extended t) { return EvalOutput(atOne, a, t); }

// A plotted model whose currents cannot be expanded in amperes: its
// normalizing product, which no plotted model has, 0.
TAnalysisState AmperesFault()
{
    TAnalysisState model = BuildCopy();
    model.NormProduct = 0;
    return model;
}

}  // namespace

TEST(SampleWaveforms, TimesSpanTheRangeAndValuesAreEvalOutputInRealUnits)
{
    const TAnalysisState model = ViewerCopy();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const TAnalysisState atOne = AtAnRFactorOfOne();
    struct TCase {
        long double T0, T1;
        int N;
    };
    const TCase cases[] = {
        {0.0L, 15e-6L, MinimumViewSamples},
        {6.2e-6L, 6.3e-6L, 2},
        {-3e-6L, 1e-6L, 7},
        {6.28318e-6L, 6.28319e-6L, 3001},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.N);
        TWaveformSamples samples;
        SampleWaveforms(model, precision, c.T0, c.T1, c.N, samples);
        ASSERT_EQ(samples.Times.size(), static_cast<std::size_t>(c.N));
        EXPECT_TRUE(samples.Fault.empty());
        EXPECT_TRUE(SameBits(samples.Times.front(), c.T0));
        EXPECT_TRUE(SameBits(samples.Times.back(), c.T1));
        const Extended span = Extended(c.T1) - Extended(c.T0);
        for (std::size_t i = 0; i < samples.Times.size(); ++i) {
            const Extended t = samples.Times[i];
            if (i + 1 < samples.Times.size()) {
                EXPECT_TRUE(SameBits(t, Extended(c.T0) + span * Extended(static_cast<int>(i)) / Extended(c.N - 1)));
            }
            for (int a = VC1; a <= IL3; ++a) {
                ASSERT_EQ(samples.Values[a - 1].size(), samples.Times.size());
                ASSERT_TRUE(SameBits(samples.Values[a - 1][i], Expected(atOne, a, t))) << "output " << a << " at " << i;
            }
        }
    }
}

TEST(SampleWaveforms, AViewOfTheSameSizeReusesItsStorage)
{
    const TAnalysisState model = ViewerCopy();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    TWaveformSamples samples;
    SampleWaveforms(model, precision, 0.0L, 15e-6L, 2500, samples);
    const Extended* times = samples.Times.data();
    const Extended* vc3 = samples.Values[VC3 - 1].data();
    SampleWaveforms(model, precision, 6e-6L, 6.5e-6L, 2500, samples);
    EXPECT_EQ(samples.Times.data(), times);
    EXPECT_EQ(samples.Values[VC3 - 1].data(), vc3);
    EXPECT_TRUE(SameBits(samples.Times.front(), 6e-6L));
}

// The R factor only scales the plotted currents: the viewer's samples and
// readouts, and its CSV file, are the same bits for every factor, 0
// included, those of the plot at an R factor of 1.
TEST(SampleWaveforms, TheRFactorChangesNoValue)
{
    const TCircuitTexts lossy = {{TEditBox::Er1, "30"}, {TEditBox::Er3, "5"}};
    for (const TCircuitTexts& circuit : {TCircuitTexts{}, lossy}) {
        const TAnalysisState atOne = AtAnRFactorOfOne(circuit);
        TWaveformSamples reference;
        SampleWaveforms(atOne, MeasurePrecision(atOne), 0.0L, 15e-6L, 301, reference);
        ASSERT_TRUE(reference.Fault.empty()) << reference.Fault;
        const std::string csv = CsvText(reference);
        const Extended resolution = 15e-6L / Extended(MinimumViewSamples - 1);
        const TReadout readout = ReadOutputs(atOne, MeasurePrecision(atOne), 5e-6L, resolution);
        for (const char* factor : {"1000", "250", "0", "-1000", "1e-300"}) {
            SCOPED_TRACE(std::string("R factor ") + factor + (circuit.empty() ? "" : ", lossy"));
            TCircuitTexts texts = circuit;
            texts.emplace_back(TEditBox::Ert, factor);
            TAnalysisState model = BuildCopy(texts);
            const TEvaluationPrecision precision = TakeViewerModel(model);
            EXPECT_EQ(precision.CurrentsFault, "");
            TWaveformSamples samples;
            SampleWaveforms(model, precision, 0.0L, 15e-6L, 301, samples);
            EXPECT_EQ(samples.Fault, "");
            EXPECT_EQ(CsvText(samples), csv);
            for (int a = VC1; a <= IL3; ++a)
                for (std::size_t i = 0; i < samples.Times.size(); ++i)
                    ASSERT_TRUE(SameBits(samples.Values[a - 1][i], reference.Values[a - 1][i])) << a << " " << i;
            const TReadout r = ReadOutputs(model, precision, 5e-6L, resolution);
            for (std::size_t i = 0; i < 6; ++i) {
                EXPECT_TRUE(SameBits(r.Values[i], readout.Values[i])) << i;
                EXPECT_TRUE(SameBits(r.Uncertainties[i], readout.Uncertainties[i])) << i;
            }
        }
    }
}

// Currents whose expansion in amperes faults are unknown with the reason;
// the voltages are shown.
TEST(SampleWaveforms, CurrentsThatCannotBeGivenInAmperesAreUnknownAndSaidSo)
{
    const TAnalysisState plotted = AmperesFault();
    TAnalysisState model = plotted;
    const TEvaluationPrecision precision = TakeViewerModel(model);
    EXPECT_EQ(precision.CurrentsFault, "The currents cannot be given in amperes: Floating point division by zero.");
    EXPECT_TRUE(Known(precision.Coefficients));
    TWaveformSamples samples;
    SampleWaveforms(model, precision, 0.0L, 15e-6L, 5, samples);
    EXPECT_EQ(samples.Fault, precision.CurrentsFault);
    const TReadout readout = ReadOutputs(model, precision, 1e-6L, 1e-9L);
    for (int a = VC1; a <= IL3; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 1);
        EXPECT_EQ(Known(readout.Values[i]), !IsCurrent(a)) << a;
        EXPECT_EQ(Known(readout.Uncertainties[i]), !IsCurrent(a)) << a;
        for (std::size_t k = 0; k < 5; ++k) {
            if (IsCurrent(a))
                EXPECT_FALSE(Known(samples.Values[i][k]));
            else
                EXPECT_TRUE(SameBits(samples.Values[i][k], EvalOutput(plotted, a, samples.Times[k])));
        }
    }
}

// A negative resistance makes the waveforms grow: far enough out their
// exponentials overflow, and only those evaluations are lost.
TEST(SampleWaveforms, AFaultingEvaluationIsAGapWithItsReason)
{
    TAnalysisState model = BuildCopy({{TEditBox::Er1, "-2000"}});
    const TEvaluationPrecision precision = TakeViewerModel(model);
    const TAnalysisState atOne = AtAnRFactorOfOne({{TEditBox::Er1, "-2000"}});
    TWaveformSamples samples;
    SampleWaveforms(model, precision, 0.0L, 1.0L, 3, samples);
    // The first failure is named: the first output at the middle sample.
    EXPECT_EQ(samples.Fault, "VC1 at t = 0.5 s: Floating point overflow.");
    for (int a = VC1; a <= IL3; ++a) {
        EXPECT_TRUE(SameBits(samples.Values[a - 1][0], Expected(atOne, a, 0.0L)));
        EXPECT_FALSE(Known(samples.Values[a - 1][1])) << a;
        EXPECT_FALSE(Known(samples.Values[a - 1][2])) << a;
    }
    EXPECT_FALSE(Known(RealOutput(model, VC3, 1.0L)));
}

TEST(CompareCursors, DefaultCircuitFromTheStartToTheTransfer)
{
    const TAnalysisState model = ViewerCopy();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const TAnalysisState atOne = AtAnRFactorOfOne();
    // The lossless 1:2:3 design hands all of C1's energy to C3 after half a
    // period of its lowest natural frequency, 500 krad/s: VC3 is then
    // VC1(0)*sqrt(C1/C3) = 10 V in magnitude, the rest nearly zero.
    const Extended t1 = 0.0L;
    const Extended t2 = 3.14159265358979323846L / 5e5L;
    const Extended resolution = 1e-9L;
    const TCursorComparison c = CompareCursors(model, precision, t1, t2, resolution);
    EXPECT_TRUE(SameBits(c.First.Time, t1));
    EXPECT_TRUE(SameBits(c.Second.Time, t2));
    EXPECT_NEAR(static_cast<double>(c.First.Values[VC1 - 1].v), 1.0, 1e-12);
    for (int a = VC2; a <= IL3; ++a)
        EXPECT_NEAR(static_cast<double>(c.First.Values[a - 1].v), 0.0, 1e-12) << a;
    EXPECT_NEAR(static_cast<double>(Abs(c.Second.Values[VC3 - 1]).v), 10.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(c.Second.Values[VC1 - 1].v), 0.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(c.Second.Values[VC2 - 1].v), 0.0, 1e-6);
    for (int a = VC1; a <= IL3; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 1);
        EXPECT_TRUE(SameBits(c.First.Values[i], Expected(atOne, a, t1)));
        EXPECT_TRUE(SameBits(c.Second.Values[i], Expected(atOne, a, t2)));
        EXPECT_TRUE(SameBits(c.Differences[i], c.Second.Values[i] - c.First.Values[i]));
        EXPECT_TRUE(SameBits(c.DifferenceUncertainties[i], c.Second.Uncertainties[i] + c.First.Uncertainties[i]));
    }
    // Each time is known to half a step, the interval to a whole one.
    EXPECT_TRUE(SameBits(c.First.TimeUncertainty, 0.5e-9L));
    EXPECT_TRUE(SameBits(c.DeltaT, t2 - t1));
    EXPECT_TRUE(SameBits(c.DeltaTUncertainty, 1e-9L));
    EXPECT_TRUE(SameBits(c.InverseDeltaT, Extended(1) / (t2 - t1)));
    EXPECT_NEAR(static_cast<double>(c.InverseDeltaT.v), 5e5 / 3.14159265358979323846, 1e-6);
    EXPECT_TRUE(SameBits(c.InverseDeltaTUncertainty, c.DeltaTUncertainty / ((t2 - t1) * (t2 - t1))));

    // Currents in amperes: the plotted current, scaled by the R factor of
    // 1000, divided back, to its rounding.
    const Extended t = 2e-6L;
    const TReadout r = ReadOutputs(model, precision, t, resolution);
    const Extended plotted = EvalOutput(BuildCopy(), IL1, t) / Extended(1000);
    EXPECT_LE(Abs(r.Values[IL1 - 1] - plotted).v, Abs(plotted).v * 1e-15L);
    EXPECT_GT(Abs(plotted).v, 1e-5L);
}

// A readout's uncertainty covers its evaluation's bound and what the value
// changes within half a step of the view either side; zoomed in far enough
// only the bound is left (give or take the evaluation's own noise).
TEST(ReadOutputs, UncertaintyCoversTheBoundAndTheHalfStep)
{
    const TAnalysisState model = ViewerCopy({{TEditBox::Er1, "30"}, {TEditBox::Er3, "5"}});
    const TEvaluationPrecision precision = MeasurePrecision(model);
    for (const long double t : {0.0L, 1.3e-6L, 6.2e-6L, 40e-6L}) {
        Extended last = UnknownValue();
        for (const long double resolution : {1e-7L, 1e-9L, 1e-12L, 1e-16L, 1e-21L}) {
            SCOPED_TRACE(testing::Message()
                         << "t " << static_cast<double>(t) << " resolution " << static_cast<double>(resolution));
            const TReadout r = ReadOutputs(model, precision, t, resolution);
            EXPECT_TRUE(SameBits(r.TimeUncertainty, resolution / 2));
            for (int a = VC1; a <= IL3; ++a) {
                const std::size_t i = static_cast<std::size_t>(a - 1);
                const Extended bound = OutputUncertainty(model, precision, a, t);
                ASSERT_TRUE(Known(r.Uncertainties[i]));
                EXPECT_GE(r.Uncertainties[i].v, bound.v);
                for (const long double side : {t - resolution / 2, t + resolution / 2}) {
                    EXPECT_GE(r.Uncertainties[i].v, Abs(RealOutput(model, a, side) - r.Values[i]).v) << a;
                }
                if (resolution == 1e-21L) {
                    EXPECT_LE(r.Uncertainties[i].v, bound.v * 1.05L) << a;
                }
            }
            // A finer zoom never leaves fewer digits (up to the evaluation's
            // own noise in what it changes within a step of a few ulps).
            if (Known(last)) {
                EXPECT_LE(r.Uncertainties[VC3 - 1].v, last.v * 1.05L);
            }
            last = r.Uncertainties[VC3 - 1];
        }
    }
}

TEST(CompareCursors, EqualTimesAndUnknownValuesLeaveTheirResultsUnknown)
{
    TAnalysisState model = AmperesFault();
    const TEvaluationPrecision precision = TakeViewerModel(model);
    const TCursorComparison same = CompareCursors(model, precision, 3e-6L, 3e-6L, 1e-9L);
    EXPECT_TRUE(SameBits(same.DeltaT, 0.0L));
    EXPECT_FALSE(Known(same.InverseDeltaT));
    EXPECT_FALSE(Known(same.InverseDeltaTUncertainty));
    EXPECT_TRUE(SameBits(same.Differences[VC3 - 1], 0.0L));
    for (int a = IL1; a <= IL3; ++a) {
        EXPECT_FALSE(Known(same.Differences[a - 1]));
        EXPECT_FALSE(Known(same.First.Uncertainties[a - 1]));
        EXPECT_FALSE(Known(same.DifferenceUncertainties[a - 1]));
    }
    // Reversed cursors give a negative interval and a negative frequency.
    const TCursorComparison back = CompareCursors(model, precision, 5e-6L, 3e-6L, 1e-9L);
    EXPECT_TRUE(back.DeltaT < Extended(0));
    EXPECT_TRUE(SameBits(back.InverseDeltaT, Extended(1) / back.DeltaT));
    EXPECT_TRUE(back.InverseDeltaTUncertainty > Extended(0));
}

TEST(Csv, NumbersHaveSeventeenSignificantDigits)
{
    struct TCase {
        long double X;
        const char* Text;
    };
    const TCase cases[] = {
        {0.0L, "0"},
        {0.1L, "0.1"},
        {1.0L / 3.0L, "0.33333333333333333"},
        {-2.5e-7L, "-2.5e-07"},
        {6.283185307179586476925e-6L, "6.2831853071795865e-06"},
        {-10.000000000000000001L, "-10"},
        {123456789012345678.0L, "1.2345678901234568e+17"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CsvNumber(c.X), c.Text);
    EXPECT_EQ(CsvNumber(UnknownValue()), "");
}

TEST(Csv, HeaderThenOneRowPerSampleReadBackToSeventeenDigits)
{
    TAnalysisState model = AmperesFault();
    const TEvaluationPrecision precision = TakeViewerModel(model);
    TWaveformSamples samples;
    SampleWaveforms(model, precision, 0.0L, 15e-6L, 301, samples);
    const std::string text = CsvText(samples);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "t_s,vc1_V,vc2_V,vc3_V,il1_A,il2_A,il3_A");
    std::size_t rows = 0;
    for (; std::getline(in, line); ++rows) {
        ASSERT_LT(rows, samples.Times.size());
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field);
        // The unknown currents are empty fields at the end of the line.
        while (fields.size() < 7)
            fields.emplace_back();
        ASSERT_EQ(fields.size(), 7u) << line;
        const Extended expected[7] = {samples.Times[rows],     samples.Values[0][rows], samples.Values[1][rows],
                                      samples.Values[2][rows], samples.Values[3][rows], samples.Values[4][rows],
                                      samples.Values[5][rows]};
        for (std::size_t f = 0; f < 7; ++f) {
            EXPECT_EQ(fields[f], CsvNumber(expected[f])) << rows << " " << f;
            if (!Known(expected[f]))
                continue;
            const long double back = ReadMachineNumber(fields[f]);
            EXPECT_LE(std::fabs(back - expected[f].v), std::fabs(expected[f].v) * 1e-16L) << fields[f];
        }
    }
    EXPECT_EQ(rows, samples.Times.size());
}

// The zoom limits on the default window of 15 µs: a range within them stays,
// one past them becomes the limit's span about the old centre.
TEST(ClampTimeRange, KeepsARangeWithinTheLimitsAndPutsOneBeyondThemAtTheLimit)
{
    constexpr double Full = 15e-6;
    const TTimeRange old{2e-6, 4e-6};  // centre 3e-6
    struct TCase {
        const char* What;
        TTimeRange Asked;
        bool Clamped;
        double KeptSpan;  // when clamped
    };
    const TCase cases[] = {
        {"the whole window", {0, Full}, false, 0},
        {"a billionth of the window", {1e-6, 1e-6 + Full * 1e-9}, false, 0},
        {"just inside the slack below", {1e-6, 1e-6 + Full * 1e-9 * 0.9995}, false, 0},
        {"past the slack below", {1e-6, 1e-6 + Full * 1e-9 * 0.998}, true, Full * 1e-9},
        {"a thousand windows", {-500 * Full, 500 * Full}, false, 0},
        {"past the slack above", {-501 * Full, 501 * Full}, true, Full * 1e3},
        // Far from zero the narrowest range is 1e-12 of its largest time.
        {"far from zero", {1.0, 1.0 + 5e-13}, true, 1.0 * 1e-12},
        {"reversed, a negative span", {4e-6, 2e-6}, true, Full * 1e-9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::optional<TTimeRange> kept = ClampTimeRange(c.Asked, old, Full);
        ASSERT_EQ(kept.has_value(), c.Clamped);
        if (!kept)
            continue;
        EXPECT_NEAR((kept->Lower + kept->Upper) / 2, 3e-6, 1e-18) << "about the old centre";
        // The ends are doubles about a centre far larger than the narrowest span.
        EXPECT_NEAR(kept->Upper - kept->Lower, c.KeptSpan, c.KeptSpan * 1e-6);
    }
}
