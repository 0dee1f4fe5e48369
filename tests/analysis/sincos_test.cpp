// sincosl against sinl and cosl called apart, bit for bit: over the
// arguments that the plots and studies give the time response (each pair's
// angle at every sample of random circuits' windows) and over a million and
// a half others, from tiny ones to those that need the long reduction. The
// expansion takes both from sincosl, relying on this.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/network_model.h"
#include "app/shell/headless_window.h"
#include "tests/support/random_circuits.h"
#include "tests/support/same_bits.h"

namespace {

// Through pointers that the compiler cannot see through, so that it does not
// join the two calls into one sincosl of its own.
long double (*volatile SinApart)(long double) = sinl;
long double (*volatile CosApart)(long double) = cosl;

// Counts the arguments whose sincosl differs from sinl and cosl, and reports the first few.
class TComparison {
public:
    void Check(long double x)
    {
        ++Count;
        long double s;
        long double c;
        sincosl(x, &s, &c);
        if (SameBits(s, SinApart(x)) && SameBits(c, CosApart(x)))
            return;
        if (++Differences <= 5)
            ADD_FAILURE() << "sincosl differs at " << AllDigits(x);
    }
    static std::string AllDigits(long double x)
    {
        char text[48];
        std::snprintf(text, sizeof text, "%.21Lg", x);
        return text;
    }
    long Count = 0;
    long Differences = 0;
};

TEST(SinCos, GivesTheBitsOfSinAndCosApart)
{
    TComparison comparison;
    // The angles of the time response: RootIm * tau at every sample of the
    // plot window, for random circuits.
    std::mt19937_64 random(20270123);
    THeadlessWindow window;
    InstallWindow(&window);
    for (int c = 0; c < 300; ++c) {
        window.EditTexts = RandomTexts(random);
        State = TAnalysisState{};
        try {
            ReadInputs();
            BuildModel();
        } catch (const TFault&) {
            continue;
        }
        const Extended step = (State.Tmax - State.Tmin) / Extended(State.Points - 1);
        Extended t = State.Tmin;
        for (int i = 1; i <= State.Points; ++i, t = t + step)
            for (int j = 1; j <= State.DenDegree; ++j)
                comparison.Check(State.RootIm[j].v * (t.v * State.TimeScale.v));
    }
    InstallWindow(nullptr);
    // The collocation points' angles.
    for (int n = 1; n <= 8; ++n)
        for (int w = 1; w <= n; ++w)
            comparison.Check((w - 1) * (6.283185307179586476925286766559005768L / n));
    // Others: uniform over the angles of long windows, and every binade
    // from 2^-70 to 2^70 with random significands and signs.
    std::uniform_real_distribution<long double> angle(-2e4L, 2e4L);
    std::uniform_int_distribution<int> binade(-70, 70);
    for (int i = 0; i < 750000; ++i) {
        comparison.Check(angle(random));
        const long double significand = 1.0L + static_cast<long double>(random() >> 1) * 0x1p-63L;
        comparison.Check((random() % 2 == 0 ? 1 : -1) * ldexpl(significand, binade(random)));
    }
    EXPECT_EQ(comparison.Differences, 0) << "of " << comparison.Count;
    EXPECT_GT(comparison.Count, 1500000);
}

}  // namespace
