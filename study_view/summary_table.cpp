#include "study_view/summary_table.h"

#include <algorithm>
#include <cmath>

#include "study/study_options.h"
#include "study_view/study_numbers.h"
#include "viewer/waveforms.h"

namespace {

struct TQuantityName {
    const char* Name;  // as the summary names it
    const char* Title;
    const char* Unit;
    int Record;
};

constexpr TQuantityName QuantityNames[] = {
    {"|vc3_V|", "|VC3|", "V", RecordVC3},
    {"energy_C3_percent", "Energy in C3", "%", RecordEnergyC3},
    {"t_peak_s", "t peak", "s", RecordPeakTime},
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The largest uncertainty of a record among the sheet's rows.
double LargestUncertainty(const TStudySheet& sheet, int record)
{
    double largest = 0;
    for (std::size_t c = 0; c < sheet.Columns().size(); ++c) {
        if (sheet.Columns()[c].Record != record)
            continue;
        for (std::size_t k = 0; k < sheet.Size(); ++k) {
            const double u = sheet.Arrived(k).Uncertainties[c];
            if (std::isfinite(u))
                largest = std::max(largest, u);
        }
    }
    return largest;
}

// "yield(energy_C3_percent>=99.5)" as "Yield (energy in C3 ≥ 99.5 %)".
std::string YieldTitle(const std::string& name)
{
    const std::size_t at = name.find(">=");
    const std::size_t end = name.rfind(')');
    if (at == std::string::npos || end == std::string::npos || end < at)
        return name;
    return "Yield (energy in C3 \u2265 " + name.substr(at + 2, end - at - 2) + " %)";
}

// A share of n cases in percent, to the resolution of one case in n.
std::string Percent(Extended share, std::int64_t n)
{
    const int digits = std::max(2, static_cast<int>(std::to_string(std::max<std::int64_t>(n, 1)).size()) - 1);
    return FormatQuantity(share * Extended(100), "%", digits);
}

}  // namespace

TSummaryTable ShowSummary(const std::string& summary, const TStudySheet& sheet)
{
    TSummaryTable table;
    std::int64_t cases = 0;
    for (const std::string& line : Lines(summary)) {
        const std::vector<std::string> fields = CsvFields(line);
        const std::string& name = fields[0];
        if (name == "quantity") {
            table.Figures.assign(fields.begin() + 1, fields.end());
            continue;
        }
        if (name == "cases" || name == "failed") {
            if (name == "cases" && fields.size() > 1)
                cases = static_cast<std::int64_t>(ParseWholeNumber(fields[1], INT64_MAX).value_or(0));
            table.Counts.push_back({name == "cases" ? "Cases" : "Failed", {fields.size() > 1 ? fields[1] : ""}});
            continue;
        }
        if (name.rfind("yield", 0) == 0) {
            TSummaryLine yield{YieldTitle(name), {}};
            const std::optional<Extended> share = fields.size() > 1 ? ParseNumberText(fields[1]) : std::nullopt;
            if (share) {
                const auto meeting = static_cast<std::int64_t>(std::llround((*share * Extended(cases)).v));
                yield.Cells.push_back(Percent(*share, cases) + " (" + std::to_string(meeting) + " of "
                                      + std::to_string(cases) + ")");
            }
            table.Counts.push_back(yield);
            continue;
        }
        const TQuantityName* known = nullptr;
        for (const TQuantityName& q : QuantityNames)
            if (name == q.Name)
                known = &q;
        TSummaryLine quantity{known != nullptr ? known->Title : name, {}};
        const double u = known != nullptr ? LargestUncertainty(sheet, known->Record) : 0;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::optional<Extended> value = ParseNumberText(fields[f]);
            quantity.Cells.push_back(value ? FormatKnown(*value, known != nullptr ? known->Unit : "", u)
                                           : fields[f]);
        }
        table.Quantities.push_back(quantity);
    }
    return table;
}
