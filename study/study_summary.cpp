/*
 * Turns the figures of a study's cases into CSV text, computed from the arguments alone. One table
 * of quantities drives both summaries: each entry says which cases have a value and how to get it,
 * so failed cases stay out of the statistics, while the yield still divides by all cases. The
 * cases must be the shard's own, in index order and without gaps, because a position in the vector
 * is converted to the study's case index for the best cases and the corner labels.
 */
#include "study/study_summary.h"

#include <algorithm>
#include <cmath>

#include "app/shell/formats.h"
#include "study/study.h"

Extended Quantile(const std::vector<Extended>& sorted, Extended q)
{
    // Needs at least one value, since h would be negative for none. With five values and q = 0.95,
    // h is 3.8, so the result lies 0.8 of the way from sorted[3] to sorted[4].
    const Extended h = q * Extended(static_cast<std::int64_t>(sorted.size()) - 1);
    const auto low = static_cast<std::size_t>(std::floor(h.v));
    const Extended fraction = h - Extended(static_cast<std::int64_t>(low));
    // At the last rank, as with a single value or q = 1, there is no next value to interpolate
    // towards.
    if (low + 1 >= sorted.size())
        return sorted[low];
    return sorted[low] + fraction * (sorted[low + 1] - sorted[low]);
}

// Takes the values by copy because it sorts them for the quantiles.
TValueSpread DescribeValues(std::vector<Extended> values)
{
    TValueSpread spread;
    spread.Count = static_cast<std::int64_t>(values.size());
    // Returns before the mean would divide by zero.
    if (values.empty())
        return spread;
    Extended sum;
    for (const Extended& v : values)
        sum += v;
    spread.Mean = sum / Extended(spread.Count);
    // The divisor n - 1 is 0 for one value. For 1, 2, 3, 4 the mean is 2.5, the squares add up to
    // 5, and the deviation is the root of 5/3, about 1.29.
    if (spread.Count > 1) {
        Extended squares;
        for (const Extended& v : values)
            squares += (v - spread.Mean) * (v - spread.Mean);
        spread.Deviation = Sqrt(squares / Extended(spread.Count - 1));
    }
    // Sorted only after the sums: rounding depends on the order of adding, so sorting earlier
    // could change the last digits of the mean and deviation.
    std::sort(values.begin(), values.end(), [](Extended a, Extended b) { return a < b; });
    spread.Min = values.front();
    spread.Max = values.back();
    spread.P5 = Quantile(values, 0.05L);
    spread.Median = Quantile(values, 0.5L);
    spread.P95 = Quantile(values, 0.95L);
    return spread;
}

// n must be above 0, as it divides. For k = 0 and n = 10, centre and half are both about 0.139,
// which gives 0 to about 0.277: even without a single success the upper bound stays well above 0.
TShareInterval WilsonInterval(std::int64_t k, std::int64_t n)
{
    const Extended z = Wilson95;
    const Extended trials = Extended(n);
    const Extended p = Extended(k) / trials;
    const Extended zz = z * z;
    const Extended scale = Extended(1) + zz / trials;
    const Extended centre = (p + zz / (Extended(2) * trials)) / scale;
    const Extended half = z * Sqrt(p * (Extended(1) - p) / trials + zz / (Extended(4) * trials * trials)) / scale;
    // At k = 0 or k = n a bound is 0 or 1 but for rounding.
    return {std::max(centre - half, Extended(0)), std::min(centre + half, Extended(1))};
}

namespace {

// The quantities of the summaries, each with its value of a case and
// whether the case has it (a case that failed has none).
struct TQuantity {
    // Of returns a number even for a case that has no such value, so callers ask Has first.
    const char* Name;
    Extended (*Of)(const TCaseFigures&);
    bool (*Has)(const TCaseFigures&);
};

// The order is that of the table's lines, and FormatSummary also picks entries 0 and 1 by position
// for its maxima, so a new quantity belongs at the end.
constexpr TQuantity Quantities[] = {
    {"|vc3_V|", [](const TCaseFigures& c) { return Abs(c.Vc3); }, [](const TCaseFigures& c) { return !c.Failed; }},
    {"energy_C3_percent", [](const TCaseFigures& c) { return c.EnergyC3; },
     [](const TCaseFigures& c) { return !c.Failed && c.HasEnergyC3; }},
    {"t_peak_s", [](const TCaseFigures& c) { return c.PeakTime; }, [](const TCaseFigures& c) { return !c.Failed; }},
};

// Figures that do not exist become empty fields, not zeros, and the commas stay so that the
// columns hold: no values at all give the name and seven commas.
std::string SpreadLine(const char* quantity, const TValueSpread& spread)
{
    std::string line = quantity;
    for (const Extended& figure : {spread.Min, spread.P5, spread.Median, spread.Mean, spread.P95, spread.Max}) {
        line += ',';
        if (spread.Count > 0)
            line += FormatSignificant(figure);
    }
    line += ',';
    // A single value has all the other figures but no deviation.
    if (spread.Count > 1)
        line += FormatSignificant(spread.Deviation);
    return line + '\n';
}

std::string CountLines(const std::vector<TCaseFigures>& cases)
{
    const auto failed = std::count_if(cases.begin(), cases.end(), [](const TCaseFigures& c) { return c.Failed; });
    const auto flagged = std::count_if(cases.begin(), cases.end(), [](const TCaseFigures& c) { return c.Flagged; });
    return "cases," + std::to_string(cases.size()) + "\nfailed," + std::to_string(failed) + "\nflagged,"
           + std::to_string(flagged) + '\n';
}

std::string YieldLine(const std::string& label, const std::vector<TCaseFigures>& cases, std::uint64_t mask)
{
    std::string line = "yield(" + label + "),";
    // A case counts when every bit of the mask is set: with mask 3, a Meets of 1 does not. Of 100
    // cases with 10 failed and 72 meeting, the share is 0.72, not 0.8.
    const auto meeting = std::count_if(cases.begin(), cases.end(),
                                       [mask](const TCaseFigures& c) { return !c.Failed && (c.Meets & mask) == mask; });
    const auto all = static_cast<std::int64_t>(cases.size());
    if (all > 0) {
        const TShareInterval interval = WilsonInterval(meeting, all);
        line += FormatSignificant(Extended(static_cast<std::int64_t>(meeting)) / Extended(all)) + ','
                + FormatSignificant(interval.Low) + ',' + FormatSignificant(interval.High);
    } else {
        // Without cases the share and both bounds are empty fields, and the count of 0 still
        // follows in its column.
        line += ",,";
    }
    return line + ',' + std::to_string(meeting) + '\n';
}

std::string YieldLines(const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    std::string lines;
    std::string together;
    for (std::size_t i = 0; i < study.Yield.size(); ++i) {
        const std::string label = ConditionLabel(study.Yield[i]);
        lines += YieldLine(label, cases, std::uint64_t{1} << i);
        together += (i == 0 ? "" : " and ") + label;
    }
    // A single condition would only repeat its own line. Three conditions give the mask 8 - 1 = 7;
    // for 64 the shift would be as wide as the type, which is undefined, so all ones are given
    // directly.
    if (study.Yield.size() > 1)
        lines += YieldLine(together, cases,
                           study.Yield.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << study.Yield.size()) - 1);
    return lines;
}

// The options that give a sweep's case back: "--C2 2.25e-11".
std::string SweptOptions(const TStudy& study, const TCaseFigures& c)
{
    std::string options = "--" + std::string(ElementOptionName(study.Element)) + ' ' + FormatSignificant(c.Swept);
    if (study.Kind == TStudyKind::Sweep2)
        options += " --" + std::string(ElementOptionName(study.Element2)) + ' ' + FormatSignificant(c.Swept2);
    return options;
}

// The case of a quantity's largest value, the first of equal ones; -1 when none has values.
std::int64_t Largest(const std::vector<TCaseFigures>& cases, const TQuantity& quantity)
{
    // The result is a position in cases, not the study's case index. Testing best < 0 first lets
    // the first case with a value in without a comparison.
    std::int64_t best = -1;
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (quantity.Has(cases[k])
            && (best < 0 || quantity.Of(cases[k]) > quantity.Of(cases[static_cast<std::size_t>(best)])))
            best = static_cast<std::int64_t>(k);
    return best;
}

}  // namespace

std::string FormatSummary(const TStudy& study, const std::vector<TCaseFigures>& cases)
{
    std::string table = "quantity,min,p5,median,mean,p95,max,sd\n";
    for (const TQuantity& quantity : Quantities) {
        std::vector<Extended> values;
        for (const TCaseFigures& c : cases)
            if (quantity.Has(c))
                values.push_back(quantity.Of(c));
        table += SpreadLine(quantity.Name, DescribeValues(std::move(values)));
    }
    table += CountLines(cases) + YieldLines(study, cases);
    if (study.Kind == TStudyKind::Sweep || study.Kind == TStudyKind::Sweep2)
        for (const TQuantity& quantity : {Quantities[1], Quantities[0]}) {
            // A quantity that no case has gets no line here, whereas in the table above it keeps a
            // line of empty fields.
            const std::int64_t k = Largest(cases, quantity);
            if (k < 0)
                continue;
            const TCaseFigures& best = cases[static_cast<std::size_t>(k)];
            table += "max(" + std::string(quantity.Name) + ")," + FormatSignificant(quantity.Of(best)) + ','
                     + std::to_string(ShardCaseIndex(study, k)) + ',' + SweptOptions(study, best) + '\n';
        }
    return table;
}

std::string FormatWorstCaseSummary(const TStudy& study, const std::vector<TCaseFigures>& corners,
                                   const TCaseFigures& nominal)
{
    std::string table = "quantity,nominal,min,min_corner,max,max_corner\n";
    for (const TQuantity& quantity : Quantities) {
        std::string line = quantity.Name;
        line += ',';
        if (quantity.Has(nominal))
            line += FormatSignificant(quantity.Of(nominal));
        // Both extremes start at the first corner that has the quantity, and strict comparisons
        // keep the earlier of equals: 5, 3, 3, 7 give low = 1 and high = 3. If one corner alone
        // has a value, it is named for both.
        std::int64_t low = -1, high = -1;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            if (!quantity.Has(corners[k]))
                continue;
            const Extended x = quantity.Of(corners[k]);
            if (low < 0 || x < quantity.Of(corners[static_cast<std::size_t>(low)]))
                low = static_cast<std::int64_t>(k);
            if (high < 0 || x > quantity.Of(corners[static_cast<std::size_t>(high)]))
                high = static_cast<std::int64_t>(k);
        }
        for (const std::int64_t k : {low, high}) {
            if (k < 0) {
                // Two empty fields, for the value and its corner.
                line += ",,";
                continue;
            }
            line += ',' + FormatSignificant(quantity.Of(corners[static_cast<std::size_t>(k)])) + ','
                    + CornerLabel(study, ShardCaseIndex(study, k));
        }
        table += line + '\n';
    }
    // The nominal circuit has only its column above; the counts and the yield are over the
    // corners.
    return table + CountLines(corners) + YieldLines(study, corners);
}
