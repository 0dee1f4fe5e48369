/*
 * Splits a summary text into lines and sorts each by its first field into the figures' names, a
 * count or a quantity. A name found in QuantityNames gets its title and unit, and its numbers are
 * formatted with the largest uncertainty that the sheet holds for the same record; an unknown name
 * stays as it is, without a unit and with uncertainty 0. The "cases" line has to come before the
 * yields, because the count read from it sets their digits.
 */
#include "study_view/summary_table.h"

#include <algorithm>
#include <cmath>

#include "study/study_options.h"
#include "study_view/study_numbers.h"
#include "viewer/measured_number.h"

namespace {

// Name is compared whole with the summary's text, so it must match to the letter; Record leads
// from there to the sheet's columns with the same record.
struct TQuantityName {
    const char* Name;  // as the summary names it
    const char* Title;
    const char* Phrase;  // within a sentence
    const char* Unit;
    int Record;
};

constexpr TQuantityName QuantityNames[] = {
    {"|vc3_V|", "|VC3|", "|VC3|", "V", RecordVC3},
    {"energy_C3_percent", "Energy in C3", "energy in C3", "%", RecordEnergyC3},
    {"t_peak_s", "t peak", "peak time", "s", RecordPeakTime},
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a newline ends at the text's end, since find's npos is cut to the
        // size. "a\nb" and "a\nb\n" both give "a" and "b"; an empty line between others is kept.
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
            // One infinite value would win the maximum and spoil the digits of the whole line.
            if (std::isfinite(u))
                largest = std::max(largest, u);
        }
    }
    return largest;
}

// The text inside "name(...)".
std::string Inside(const std::string& name)
{
    // The first "(" and the last ")" count, so inner parentheses stay: "max(|vc3_V|)" gives
    // "|vc3_V|". A name without such a pair comes back whole.
    const std::size_t open = name.find('(');
    const std::size_t close = name.rfind(')');
    return open == std::string::npos || close == std::string::npos || close < open
               ? name
               : name.substr(open + 1, close - open - 1);
}

// A share of n cases in percent, to the resolution of one case in n.
std::string Percent(Extended share, std::int64_t n)
{
    // For n = 10000 the count has five characters, which gives 4 digits: 9598 cases read 95.98 %.
    // Small studies keep 2 digits, and an n of 0 is taken as 1.
    const int digits = std::max(2, static_cast<int>(std::to_string(std::max<std::int64_t>(n, 1)).size()) - 1);
    return FormatQuantity(share * Extended(100), "%", digits);
}

const TQuantityName* FindQuantity(const std::string& name)
{
    for (const TQuantityName& q : QuantityNames)
        if (name == q.Name)
            return &q;
    return nullptr;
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
        // The counts: of all cases, the failed ones, those with a warning.
        if (name == "cases" || name == "failed" || name == "flagged") {
            if (name == "cases" && fields.size() > 1)
                cases = static_cast<std::int64_t>(ParseWholeNumber(fields[1], INT64_MAX).value_or(0));
            const char* title = name == "cases" ? "Cases" : name == "failed" ? "Failed" : "With a warning";
            table.Counts.push_back({title, {fields.size() > 1 ? fields[1] : ""}});
            continue;
        }
        // "yield(CONDITION),SHARE,LOW,HIGH,K": the share of all cases, its 95 % interval and the count.
        if (name.rfind("yield(", 0) == 0) {
            TSummaryLine yield{"Yield (" + Inside(name) + ")", {}};
            // A field that is absent and one that is no number both come back empty, so a short
            // line merely leaves out the parts it lacks.
            const auto field = [&fields](std::size_t f) {
                return f < fields.size() ? ParseNumberText(fields[f]) : std::nullopt;
            };
            if (field(1)) {
                std::string cell = Percent(*field(1), cases);
                if (fields.size() > 4)
                    cell += " (" + fields[4] + " of " + std::to_string(cases) + ")";
                if (field(2) && field(3))
                    cell += ", 95 % interval " + Percent(*field(2), cases) + " to " + Percent(*field(3), cases);
                yield.Cells.push_back(cell);
            }
            table.Counts.push_back(yield);
            continue;
        }
        // "max(QUANTITY),VALUE,INDEX,OPTIONS": a sweep's best case.
        if (name.rfind("max(", 0) == 0) {
            const TQuantityName* quantity = FindQuantity(Inside(name));
            TSummaryLine best{"Largest " + (quantity != nullptr ? std::string(quantity->Phrase) : Inside(name)), {}};
            const std::optional<Extended> value = fields.size() > 1 ? ParseNumberText(fields[1]) : std::nullopt;
            if (value && fields.size() > 3)
                best.Cells.push_back(FormatKnown(*value, quantity != nullptr ? quantity->Unit : "",
                                                 quantity != nullptr ? LargestUncertainty(sheet, quantity->Record) : 0)
                                     + " at case " + fields[2] + " (" + fields[3] + ")");
            table.Counts.push_back(best);
            continue;
        }
        const TQuantityName* known = FindQuantity(name);
        TSummaryLine quantity{known != nullptr ? known->Title : name, {}};
        const double u = known != nullptr ? LargestUncertainty(sheet, known->Record) : 0;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            const std::optional<Extended> value = ParseNumberText(fields[f]);
            // Text that is no number, such as a corner's label, passes unchanged. Each field adds
            // one cell, which keeps Cells[0] under Figures[0].
            quantity.Cells.push_back(value ? FormatKnown(*value, known != nullptr ? known->Unit : "", u) : fields[f]);
        }
        table.Quantities.push_back(quantity);
    }
    return table;
}
