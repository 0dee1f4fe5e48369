// The texts of the viewer's readouts: a measured number's unit, prefix and
// digits for a table of values and uncertainties, and the cursor table, the
// pointer's line and the peak's label of the default circuit at two zooms.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_state.h"
#include "tests/viewer/model_copy.h"
#include "viewer/measured_number.h"
#include "viewer/readouts.h"
#include "viewer/waveforms.h"

namespace {

// The default circuit's model as the viewer takes it, with the time of the
// VC3 peak that its plot finds.
TAnalysisState PlottedDefault()
{
    TAnalysisState copy = ViewerCopy();
    copy.PeakTime = 6.28318568220115438417e-06L;
    return copy;
}

}  // namespace

TEST(FormatMeasured, TheUnitsPrefixAndTheDigitsItsUncertaintyLeaves)
{
    struct TCase {
        long double X, Uncertainty;
        const char* Unit;
        const char* Text;
    };
    const TCase cases[] = {
        // The last digit is in the place of the uncertainty's first.
        {-9.7122241401580849951e-11L, 3e-15L, "V", "-97.122 pV"},
        {-9.7122241401580849951e-11L, 9.9e-15L, "V", "-97.122 pV"},
        {-9.7122241401580849951e-11L, 1e-14L, "V", "-97.12 pV"},
        {-9.7122241401580849951e-11L, 2e-12L, "V", "-97 pV"},
        {-9.99999999999930139476L, 5e-13L, "V", "-9.9999999999993 V"},
        {5.5331856822011543842e-06L, 0.5e-9L, "s", "5.5332 \u00b5s"},
        {5.5331856822011543842e-06L, 3.75e-9L, "s", "5.533 \u00b5s"},
        {-3.14159265358979e-3L, 2e-7L, "A", "-3.1416 mA"},
        {123456.789L, 0.05L, "Hz", "123.45679 kHz"},
        {750e-9L, 1e-9L, "s", "750 ns"},
        {12.5e-6L, 0.0L, "s", "12.50000000000000000 \u00b5s"},  // exact: the type's own 19 digits
        // Rounding that carries into the next decade or prefix keeps the place.
        {999.96e-3L, 0.05L, "V", "1.00 V"},
        {9.9996L, 0.005L, "V", "10.000 V"},
        {999.4e-6L, 0.5e-6L, "A", "999.4 \u00b5A"},
        // An uncertainty of ten units or more of the prefix's place takes the next prefix.
        {345e-12L, 150e-12L, "V", "0.3 nV"},
        {123.456L, 10.0L, "V", "0.12 kV"},
        // A value below its uncertainty: zero in the uncertainty's place, without a sign.
        {0.7e-10L, 1.5e-10L, "V", "0.1 nV"},
        {-0.3e-10L, 1.5e-10L, "V", "0.0 nV"},
        {0.0L, 1e-9L, "V", "0 nV"},
        {0.0L, 2e-4L, "A", "0.0 mA"},
        {0.0L, 0.0L, "V", "0 V"},
        {-0.0L, 0.0L, "V", "0 V"},
        // Past the prefixes, scientific notation.
        {1.234e-30L, 1e-33L, "V", "1.234e-30 V"},
        {-2.5e27L, 1e25L, "A", "-2.50e27 A"},
        {1e-24L, 1e-27L, "V", "1.000 yV"},
        // A number without a unit, or in percent, takes no prefix.
        {99.960737326146223L, 2e-3L, "%", "99.961 %"},
        {3.0000000001239737L, 1e-11L, "", "3.00000000012"},
        {-0.0004981L, 1e-7L, "", "-0.0004981"},
        {4.981e-5L, 1e-9L, "", "4.9810e-5"},
        {0.3L, 2.0L, "%", "0 %"},
        {0.0L, 0.0L, "", "0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatMeasured(c.X, c.Uncertainty, c.Unit), c.Text)
            << static_cast<double>(c.X) << " \u00b1 " << static_cast<double>(c.Uncertainty);
    EXPECT_EQ(FormatMeasured(UnknownValue(), 1e-3L, "V"), "\u2014");
    EXPECT_EQ(FormatMeasured(1.0L, UnknownValue(), "V"), "\u2014");
}

// Any count of digits, trailing zeros kept; no prefix for a bare number or a percentage.
TEST(FormatQuantity, DigitsAndUnitsThatTakeNoPrefix)
{
    struct TCase {
        long double X;
        const char* Unit;
        int Digits;
        const char* Text;
    };
    const TCase cases[] = {
        {0.0125L, "A", 3, "12.5 mA"},
        {1e-11L, "F", 2, "10 pF"},
        {1e-11L, "F", 1, "10 pF"},
        {9.7447558142829024e-10L, "F", 17, "974.47558142829024 pF"},
        {-97.12254579e-12L, "V", 4, "-97.12 pV"},
        {999.6L, "V", 3, "1.00 kV"},
        {123456.0L, "V", 1, "100 kV"},
        {1e-30L, "V", 1, "1e-30 V"},
        {99.96L, "%", 3, "100 %"},
        {99.960737326146223L, "%", 6, "99.9607 %"},
        {0.0035L, "%", 2, "0.0035 %"},
        {0.4981L, "", 4, "0.4981"},
        {-1.2e-7L, "", 2, "-1.2e-7"},
        {123456.0L, "", 3, "123000"},
        {2.5e15L, "", 2, "2.5e15"},
        {0.0L, "", 5, "0"},
        {0.0L, "%", 5, "0 %"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatQuantity(c.X, c.Unit, c.Digits), c.Text) << static_cast<double>(c.X) << " " << c.Digits;
    EXPECT_EQ(FormatQuantity(UnknownValue(), "%", 3), "\u2014");
}

TEST(FormatMeasured, ExponentsAndPrefixes)
{
    struct TCase {
        long double X;
        int Exponent;
        const char* Prefix;
    };
    const TCase cases[] = {
        {0.0L, 0, ""},          {1.0L, 0, ""},         {-999.0L, 0, ""},    {1000.0L, 3, "k"},
        {15e-6L, -6, "\u00b5"}, {1e-6L, -6, "\u00b5"}, {0.99e-6L, -9, "n"}, {-0.011L, -3, "m"},
        {1e-40L, -24, "y"},     {1e40L, 24, "Y"},      {2.2e9L, 9, "G"},    {999.9999999999e-3L, -3, "m"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EngineeringExponent(c.X), c.Exponent) << static_cast<double>(c.X);
        EXPECT_EQ(SiPrefix(EngineeringExponent(c.X)), c.Prefix) << static_cast<double>(c.X);
    }
}

// The readme's picture: the default circuit zoomed to 2 µs about its VC3
// peak, cursor 1 at 0.75 µs before it and cursor 2 on it; and the same
// cursors over the whole window of 15 µs, where a step of the view is 7.5 ns
// and the readouts keep fewer digits. At the peak the transfer leaves VC1
// and VC2 at some hundred picovolts: the digits that the evaluation carries
// of them, not the ten of rounding noise that a fixed count would show.
TEST(CursorTable, TheDefaultCircuitAtTwoZooms)
{
    const TAnalysisState model = PlottedDefault();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const Extended peak = model.PeakTime;
    const std::array<std::optional<Extended>, 2> cursors{peak - 0.75e-6L, peak};
    struct TCase {
        const char* Zoom;
        Extended Span;
        const char* Table;
    };
    const TCase cases[] = {
        {"2 us", 2e-6L,
         "\tCursor 1\tCursor 2\t\u0394 (2 \u2212 1)\n"
         "t\t5.5332 \u00b5s\t6.2832 \u00b5s\t750 ns\n"
         "VC1\t-5.78 mV\t-97.12 pV\t5.78 mV\n"
         "VC2\t-1.170 V\t0.0 \u00b5V\t1.170 V\n"
         "VC3\t-7.375 V\t-10.000000 V\t-2.625 V\n"
         "IL1\t-29.83 \u00b5A\t-10 fA\t29.83 \u00b5A\n"
         "IL2\t-6.67 \u00b5A\t-8 fA\t6.67 \u00b5A\n"
         "IL3\t-65.18 \u00b5A\t0.00 \u00b5A\t65.18 \u00b5A\n"
         "1/\u0394t\t\u2014\t\u2014\t1.333 MHz\n"},
        {"15 us", 15e-6L,
         "\tCursor 1\tCursor 2\t\u0394 (2 \u2212 1)\n"
         "t\t5.533 \u00b5s\t6.283 \u00b5s\t750 ns\n"
         "VC1\t-5.8 mV\t-97 pV\t5.8 mV\n"
         "VC2\t-1.17 V\t0.00 mV\t1.17 V\n"
         "VC3\t-7.37 V\t-10.00000 V\t-2.63 V\n"
         "IL1\t-29.8 \u00b5A\t0 pA\t29.8 \u00b5A\n"
         "IL2\t-6.67 \u00b5A\t0.0 pA\t6.67 \u00b5A\n"
         "IL3\t-65.2 \u00b5A\t0.0 \u00b5A\t65.2 \u00b5A\n"
         "1/\u0394t\t\u2014\t\u2014\t1.33 MHz\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Zoom);
        const Extended resolution = c.Span / Extended(MinimumViewSamples - 1);
        const TCursorTable table = CursorTable(&model, precision, cursors, resolution);
        EXPECT_EQ(TabSeparated(table), c.Table);
    }
}

TEST(CursorTable, BeforeAModelAndWithOneCursor)
{
    const std::string none = "\u2014";
    const TCursorTable empty = CursorTable(nullptr, TEvaluationPrecision{}, {}, 1e-9L);
    EXPECT_EQ(TabSeparated(empty), "\tCursor 1\tCursor 2\t\u0394 (2 \u2212 1)\n"
                                   "t\t\u2014\t\u2014\t\u2014\n"
                                   "VC1\t\u2014\t\u2014\t\u2014\n"
                                   "VC2\t\u2014\t\u2014\t\u2014\n"
                                   "VC3\t\u2014\t\u2014\t\u2014\n"
                                   "IL1\t\u2014\t\u2014\t\u2014\n"
                                   "IL2\t\u2014\t\u2014\t\u2014\n"
                                   "IL3\t\u2014\t\u2014\t\u2014\n"
                                   "1/\u0394t\t\u2014\t\u2014\t\u2014\n");

    // Cursor 2 alone fills its own column only.
    const TAnalysisState model = PlottedDefault();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const TCursorTable one = CursorTable(&model, precision, {std::nullopt, Extended(0.0L)}, 1e-9L);
    EXPECT_EQ(one.Cells[TimeRow][SecondColumn], "0.0 ns");
    // VC1 starts flat: in half a nanosecond either side it falls by some 1e-7 V.
    EXPECT_EQ(one.Cells[VC1][SecondColumn], "1.0000000 V");
    for (int row = 0; row < TCursorTable::Rows; ++row) {
        EXPECT_EQ(one.Cells[row][FirstColumn], none) << row;
        EXPECT_EQ(one.Cells[row][DifferenceColumn], none) << row;
    }
}

TEST(PointerText, TheTimeAndTheSixValuesWrappingBetweenFieldsOnly)
{
    const TAnalysisState model = PlottedDefault();
    const TEvaluationPrecision precision = MeasurePrecision(model);
    const std::string nbsp = "\u00a0";
    const std::string text = PointerText(model, precision, 5e-6L, 15e-6L / Extended(MinimumViewSamples - 1));
    EXPECT_EQ(text, "t" + nbsp + "=" + nbsp + "5.000" + nbsp + "\u00b5s    VC1" + nbsp + "=" + nbsp + "-43.5" + nbsp
                        + "mV    VC2" + nbsp + "=" + nbsp + "-2.690" + nbsp + "V    VC3" + nbsp + "=" + nbsp + "-3.27"
                        + nbsp + "V    IL1" + nbsp + "=" + nbsp + "-122.1" + nbsp + "\u00b5A    IL2" + nbsp + "=" + nbsp
                        + "-28.3" + nbsp + "\u00b5A    IL3" + nbsp + "=" + nbsp + "-83.68" + nbsp + "\u00b5A");
    EXPECT_EQ(PeakText(model, precision, 2e-6L / Extended(MinimumViewSamples - 1)),
              "VC3 peak\n6.2832 \u00b5s, -10.000000 V");
}
