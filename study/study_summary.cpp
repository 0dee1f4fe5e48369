#include "study/study_summary.h"

#include <algorithm>
#include <cmath>

#include "app/shell/formats.h"
#include "study/study.h"

Extended Quantile(const std::vector<Extended>& sorted, Extended q)
{
    const Extended h = q * Extended(static_cast<std::int64_t>(sorted.size()) - 1);
    const auto low = static_cast<std::size_t>(std::floor(h.v));
    const Extended fraction = h - Extended(static_cast<std::int64_t>(low));
    if (low + 1 >= sorted.size())
        return sorted[low];
    return sorted[low] + fraction * (sorted[low + 1] - sorted[low]);
}

TValueSpread DescribeValues(std::vector<Extended> values)
{
    TValueSpread spread;
    spread.Count = static_cast<std::int64_t>(values.size());
    if (values.empty())
        return spread;
    Extended sum;
    for (const Extended& v : values)
        sum += v;
    spread.Mean = sum / Extended(spread.Count);
    std::sort(values.begin(), values.end(), [](Extended a, Extended b) { return a < b; });
    spread.Min = values.front();
    spread.Max = values.back();
    spread.P5 = Quantile(values, 0.05L);
    spread.Median = Quantile(values, 0.5L);
    spread.P95 = Quantile(values, 0.95L);
    return spread;
}

namespace {

std::string SpreadLine(const char* quantity, const TValueSpread& spread)
{
    std::string line = quantity;
    for (const Extended& figure : {spread.Min, spread.P5, spread.Median, spread.Mean, spread.P95, spread.Max}) {
        line += ',';
        if (spread.Count > 0)
            line += FormatSignificant(figure);
    }
    return line + '\n';
}

}  // namespace

std::string FormatSummary(const std::vector<TCaseFigures>& cases, const Extended* yieldBound)
{
    std::vector<Extended> vc3, energy, peakTime;
    std::int64_t failed = 0;
    std::int64_t flagged = 0;
    std::int64_t meeting = 0;
    for (const TCaseFigures& c : cases) {
        flagged += c.Flagged ? 1 : 0;
        if (c.Failed) {
            ++failed;
            continue;
        }
        vc3.push_back(Abs(c.Vc3));
        peakTime.push_back(c.PeakTime);
        if (!c.HasEnergyC3)
            continue;
        energy.push_back(c.EnergyC3);
        if (yieldBound != nullptr && c.EnergyC3 >= *yieldBound)
            ++meeting;
    }
    std::string table = "quantity,min,p5,median,mean,p95,max\n";
    table += SpreadLine("|vc3_V|", DescribeValues(std::move(vc3)));
    table += SpreadLine("energy_C3_percent", DescribeValues(std::move(energy)));
    table += SpreadLine("t_peak_s", DescribeValues(std::move(peakTime)));
    const auto all = static_cast<std::int64_t>(cases.size());
    table += "cases," + std::to_string(all) + '\n';
    table += "failed," + std::to_string(failed) + '\n';
    table += "flagged," + std::to_string(flagged) + '\n';
    if (yieldBound != nullptr) {
        table += "yield(energy_C3_percent>=" + FormatSignificant(*yieldBound) + "),";
        if (all > 0)
            table += FormatSignificant(Extended(meeting) / Extended(all));
        table += '\n';
    }
    return table;
}
