/*
 * Turns the texts of a study's command line into a checked TStudy, with errors returned as message
 * texts where an empty text means success. ParseStudy resets the study, finds the action in a
 * table, refuses options that do not belong to it, and hands over to the parser of that kind; the
 * shard and then the yield conditions follow. That order matters: the kind parsers index the words
 * without checking, relying on the word count tested first, and the yield check reads the kind
 * already set. On an error the study may be left partly filled, so it is usable only after an
 * empty text.
 */
#include "study/study_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <utility>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"

namespace {

// A plain range test depends on no locale and is defined for a negative char, which std::isdigit
// is not.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The elements for messages: "C1, L1, ..., k12".
std::string ElementList()
{
    std::string list;
    for (int e = 0; e < ElementCount; ++e) {
        if (!list.empty())
            list += ", ";
        list += ElementOptionName(e);
    }
    return list;
}

// The largest signed 64-bit value held in an unsigned type: a number that ParseWholeNumber accepts
// within this limit can be cast to std::int64_t without changing.
constexpr std::uint64_t LargestCount = std::numeric_limits<std::int64_t>::max();

// One row per study action, searched by name for parsing and by kind for messages.
struct TAction {
    const char* Name;
    TStudyKind Kind;
    std::size_t Words;  // with its name; sensitivity's element lists come on top
    const char* Usage;
};

// Words counts the action's own name, so sweep with its four arguments has 5. ParseStudy demands
// exactly this many except for sensitivity, and the kind parsers index up to it, so a changed
// count must go together with the parser's indices.
constexpr TAction Actions[] = {
    {"sweep", TStudyKind::Sweep, 5, "sweep needs NAME FROM TO COUNT"},
    {"sweep2", TStudyKind::Sweep2, 9, "sweep2 needs NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2"},
    {"tolerance", TStudyKind::Tolerance, 2, "tolerance needs COUNT"},
    {"worstcase", TStudyKind::WorstCase, 1, "worstcase takes no words"},
    {"sensitivity", TStudyKind::Sensitivity, 1, "sensitivity takes element names"},
};

// The match is exact and case-sensitive, unlike that of element names. The pointer leads into the
// constant table, so it stays valid and belongs to no caller.
const TAction* FindAction(std::string_view word)
{
    for (const TAction& action : Actions)
        if (word == action.Name)
            return &action;
    return nullptr;
}

const char* ActionName(TStudyKind kind)
{
    for (const TAction& action : Actions)
        if (action.Kind == kind)
            return action.Name;
    return "";
}

// "C2,L2": the elements of a comma list, false when an item is no element.
bool ReadElementList(std::string_view word, std::vector<int>& elements)
{
    std::size_t start = 0;
    while (true) {
        // After the last comma find gives npos, the largest size, which min cuts to the end of the
        // word. For "C2,L2" end is 2, then start is 3 and end is 5, the size, which ends the loop.
        const std::size_t end = std::min(word.find(',', start), word.size());
        const int element = FindStudyElement(word.substr(start, end - start));
        // Elements read before the bad item stay in the vector, so a caller that gets false must
        // not use its contents as a complete list.
        if (element < 0)
            return false;
        elements.push_back(element);
        if (end == word.size())
            return true;
        start = end + 1;
    }
}

// Returns the message, or an empty text on success; count is written on success only. `what` opens
// the message and names the argument, as in "tolerance: COUNT".
std::string ParseCount(const std::string& what, const std::string& text, std::uint64_t least, std::int64_t& count)
{
    const std::optional<std::uint64_t> parsed = ParseWholeNumber(text, LargestCount);
    if (!parsed || *parsed < least)
        return what + " " + Quoted(text) + " is not a whole number of at least " + std::to_string(least);
    count = static_cast<std::int64_t>(*parsed);
    return {};
}

// One axis of a sweep from its words NAME FROM TO COUNT at w[first]; suffix
// numbers the axes of sweep2 in the messages ("FROM1").
struct TAxis {
    int Element = 0;
    Extended From, To;
    std::int64_t Count = 0;
};

// Reads w[first] to w[first + 3] unchecked. The word counts of the table cover this: sweep's 5
// words reach index 4 with first 1, and sweep2's 9 reach index 8 with first 5.
std::string ParseAxis(const std::vector<std::string>& w, std::size_t first, const std::string& suffix, TAxis& axis)
{
    const std::string action = w[0] + ": ";
    axis.Element = FindStudyElement(w[first]);
    if (axis.Element < 0)
        return action + "unknown element " + Quoted(w[first]) + " (the elements are " + ElementList() + ")";
    const std::optional<Extended> from = ParseNumberText(w[first + 1]);
    if (!from)
        return action + "FROM" + suffix + " " + Quoted(w[first + 1]) + " is not a number";
    const std::optional<Extended> to = ParseNumberText(w[first + 2]);
    if (!to)
        return action + "TO" + suffix + " " + Quoted(w[first + 2]) + " is not a number";
    axis.From = *from;
    axis.To = *to;
    // An axis takes at least two points, so a COUNT of 1 is refused here. This also keeps the
    // count nonzero for the division in ParseSweep2.
    return ParseCount(action + "COUNT" + suffix, w[first + 3], 2, axis.Count);
}

// Geometric spacing multiplies by a constant ratio, which can neither start from or reach 0 nor
// change the sign. So 1 to 100 and -1 to -100 pass, while 0 to 10 and -1 to 1 are refused.
std::string CheckGeometric(const std::string& option, const std::string& suffix, const TAxis& axis)
{
    if ((axis.From > Extended(0) && axis.To > Extended(0)) || (axis.From < Extended(0) && axis.To < Extended(0)))
        return {};
    return option + ": FROM" + suffix + " and TO" + suffix + " must both be above 0 or both below 0";
}

std::string ParseSweep(const TStudyTexts& texts, TStudy& study)
{
    TAxis axis;
    if (std::string error = ParseAxis(texts.Words, 1, "", axis); !error.empty())
        return error;
    study.Element = axis.Element;
    study.From = axis.From;
    study.To = axis.To;
    study.Count = axis.Count;
    study.Geometric = texts.Geometric;
    return study.Geometric ? CheckGeometric("--geometric", "", axis) : std::string();
}

std::string ParseSweep2(const TStudyTexts& texts, TStudy& study)
{
    TAxis first, second;
    if (std::string error = ParseAxis(texts.Words, 1, "1", first); !error.empty())
        return error;
    if (std::string error = ParseAxis(texts.Words, 5, "2", second); !error.empty())
        return error;
    if (first.Element == second.Element)
        return "sweep2: " + std::string(ElementOptionName(first.Element)) + " is on both axes";
    // Dividing instead of multiplying finds the overflow before it can happen, as signed overflow
    // is undefined. The divisor is at least 2 because ParseAxis accepts no smaller count.
    if (first.Count > static_cast<std::int64_t>(LargestCount) / second.Count)
        return "sweep2: COUNT1 times COUNT2 is beyond " + std::to_string(LargestCount) + " cases";
    study.Element = first.Element;
    study.From = first.From;
    study.To = first.To;
    study.Element2 = second.Element;
    study.From2 = second.From;
    study.To2 = second.To;
    study.Count2 = second.Count;
    // Count is the number of cases in the whole grid, not the first axis's own count: axes of 5
    // and 4 points give 20. The first axis's count is then Count / Count2.
    study.Count = first.Count * second.Count;
    // --geometric stands for both axes and the numbered options for one each; any of them may be
    // combined. The option names below pick the numbered one for the message when it was given.
    study.Geometric = texts.Geometric || texts.Geometric1;
    study.Geometric2 = texts.Geometric || texts.Geometric2;
    const std::string option1 = texts.Geometric1 ? "--geometric1" : "--geometric";
    const std::string option2 = texts.Geometric2 ? "--geometric2" : "--geometric";
    if (study.Geometric)
        if (std::string error = CheckGeometric(option1, "1", first); !error.empty())
            return error;
    return study.Geometric2 ? CheckGeometric(option2, "2", second) : std::string();
}

// The unit of an absolute spread of each element, in the element order; none for k12.
constexpr std::array<const char*, ElementCount> SpreadUnits = {"F", "H", "ohm", "F", "H", "ohm", "F", "H", "ohm", ""};

// "C1=5,L1=2,R1=0.5ohm": each listed element's tolerance, in percent or,
// with the element's unit, absolute.
std::string ParseSpread(const std::string& text, TStudy& study)
{
    // Remembers which elements were named, since a spread of 0 is allowed and so the stored value
    // cannot show that an element was already listed.
    std::array<bool, ElementCount> listed{};
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos)
            return "--spread: " + Quoted(item) + " is not NAME=PERCENT (as in C1=5,L1=2,k12=1)";
        const std::string name = item.substr(0, equals);
        const int element = FindStudyElement(name);
        if (element < 0)
            return "--spread: unknown element " + Quoted(name) + " (the elements are " + ElementList() + ")";
        if (listed[element])
            return "--spread: " + std::string(ElementOptionName(element)) + " is given twice";
        const std::string amount = item.substr(equals + 1);
        const std::string unit = SpreadUnits[element];
        // A number, then the unit's letters or none.
        std::size_t letters = amount.size();
        // Walks back over the trailing letters: "0.5ohm" stops at letters 3, leaving "0.5" and
        // "ohm", and "1e-6F" splits before the F because the digit 6 stops the walk. The cast is
        // needed because std::isalpha is undefined for negative values.
        while (letters > 0 && std::isalpha(static_cast<unsigned char>(amount[letters - 1])) != 0)
            --letters;
        // An amount is absolute only with letters that match this element's own unit. With other
        // letters the whole text goes to ParseNumberText, which refuses it, so "5H" for a
        // capacitor is an error rather than 5 percent. The empty unit of k12 leaves it percentages
        // only.
        const bool absolute = !unit.empty() && letters < amount.size() && SameName(amount.substr(letters), unit);
        const std::optional<Extended> value = ParseNumberText(absolute ? amount.substr(0, letters) : amount);
        // Zero is accepted and means an element that is listed but does not vary; a negative
        // tolerance is refused.
        if (!value || *value < Extended(0))
            return "--spread: the tolerance " + Quoted(amount) + " of " + ElementOptionName(element)
                   + " is not a percentage of 0 or more"
                   + (unit.empty() ? std::string() : " nor an amount of 0 or more in " + unit);
        listed[element] = true;
        // The number means percent or the element's unit depending on AbsoluteSpread, so the two
        // entries must be set together.
        study.Spread[element] = *value;
        study.AbsoluteSpread[element] = absolute;
        if (end == text.size())
            return {};
        start = end + 1;
    }
}

std::string ParseTolerance(const TStudyTexts& texts, TStudy& study)
{
    if (std::string error = ParseCount("tolerance: COUNT", texts.Words[1], 1, study.Count); !error.empty())
        return error;
    if (!texts.Spread)
        return "tolerance needs --spread (as in --spread C1=5,L1=2,k12=1)";
    if (std::string error = ParseSpread(*texts.Spread, study); !error.empty())
        return error;
    if (texts.Distribution) {
        if (*texts.Distribution == "uniform")
            study.Distribution = TDistribution::Uniform;
        else if (*texts.Distribution == "normal")
            study.Distribution = TDistribution::Normal;
        else
            return "--distribution: " + Quoted(*texts.Distribution) + " is not uniform or normal";
    }
    // Tests the study's Distribution rather than the option's text, so when --distribution is not
    // given the default in TStudy decides. It must therefore come after the block that sets it.
    if (texts.Truncate && study.Distribution != TDistribution::Normal)
        return "--truncate applies to --distribution normal; uniform draws stay within the spread";
    study.Truncate = texts.Truncate;
    if (texts.Seed) {
        // A seed may use the full unsigned 64-bit range, unlike the counts, because it is not cast
        // to a signed type.
        const std::optional<std::uint64_t> seed = ParseWholeNumber(*texts.Seed,
                                                                   std::numeric_limits<std::uint64_t>::max());
        if (!seed)
            return "--seed: " + Quoted(*texts.Seed) + " is not a whole number from 0 to 18446744073709551615";
        study.Seed = *seed;
    }
    return {};
}

// Ten elements give at most 2^10 corners.
static_assert(ElementCount <= MaxCornerElements, "every corner of the box can be run");

std::string ParseWorstCase(const TStudyTexts& texts, TStudy& study)
{
    if (!texts.Spread)
        return "worstcase needs --spread (as in --spread C1=5,L1=2,k12=1)";
    if (std::string error = ParseSpread(*texts.Spread, study); !error.empty())
        return error;
    // VariedElements reads the spreads, so ParseSpread must have filled them first. An all-zero
    // spread is refused, as its box would have a single corner.
    const std::size_t varied = VariedElements(study).size();
    if (varied == 0)
        return "worstcase: no element has a spread above 0";
    // Each varied element sits at its low or high end, which doubles the cases: 3 varied elements
    // give 8 corners. The assertion on ElementCount above bounds the shift.
    study.Count = std::int64_t{1} << varied;
    return {};
}

std::string ParseSensitivity(const TStudyTexts& texts, TStudy& study)
{
    // Each word may itself be a comma list, and all of them add to one vector, so "C1,L1 R1" and
    // "C1 L1 R1" ask for the same elements in the same order.
    for (std::size_t i = 1; i < texts.Words.size(); ++i)
        if (!ReadElementList(texts.Words[i], study.Elements))
            return "sensitivity: " + Quoted(texts.Words[i]) + " is not an element (the elements are " + ElementList()
                   + ")";
    // No names means every element, in the element order.
    if (study.Elements.empty())
        for (int e = 0; e < ElementCount; ++e)
            study.Elements.push_back(e);
    // Duplicates are looked for after all the words are read, so one is found across words too, as
    // in "C1,L1 C1".
    std::array<bool, ElementCount> listed{};
    for (int e : study.Elements) {
        if (listed[e])
            return "sensitivity: " + std::string(ElementOptionName(e)) + " is given twice";
        listed[e] = true;
    }
    study.Count = static_cast<std::int64_t>(study.Elements.size());
    return {};
}

// "sweep and sweep2", "sweep, sweep2, tolerance and worstcase".
std::string KindList(const std::vector<TStudyKind>& kinds)
{
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            list += i + 1 == kinds.size() ? " and " : ", ";
        list += ActionName(kinds[i]);
    }
    return list;
}

// The options that shape some studies only, given to another.
std::string CheckOptionsApply(const TStudyTexts& texts, TStudyKind kind)
{
    using K = TStudyKind;
    // One row per restricted option, with the kinds that accept it. An option that suits every
    // kind, as --shard does, needs no row; a new restricted option without one would be accepted
    // silently by the other kinds.
    const struct {
        const char* Option;
        bool Given;
        std::vector<TStudyKind> Kinds;
    } uses[] = {
        {"--spread", texts.Spread.has_value(), {K::Tolerance, K::WorstCase}},
        {"--distribution", texts.Distribution.has_value(), {K::Tolerance}},
        {"--truncate", texts.Truncate, {K::Tolerance}},
        {"--seed", texts.Seed.has_value(), {K::Tolerance}},
        {"--geometric", texts.Geometric, {K::Sweep, K::Sweep2}},
        {"--geometric1", texts.Geometric1, {K::Sweep2}},
        {"--geometric2", texts.Geometric2, {K::Sweep2}},
        {"--summary", texts.Summary, {K::Sweep, K::Sweep2, K::Tolerance, K::WorstCase}},
        {"--yield", texts.Yield.has_value(), {K::Sweep, K::Sweep2, K::Tolerance, K::WorstCase}},
    };
    // The first unsuitable option in table order is the one reported.
    for (const auto& use : uses)
        if (use.Given && std::find(use.Kinds.begin(), use.Kinds.end(), kind) == use.Kinds.end())
            return std::string(use.Option) + " applies to " + KindList(use.Kinds) + ", not to " + ActionName(kind);
    return {};
}

std::string YieldExample() { return " (as in energy_C3_percent>=99.5,6.2e-6<=t_peak_s<=6.4e-6)"; }

// The columns for messages: "t_peak_s, vc1_V, ..., k12".
std::string ColumnList()
{
    std::string list;
    for (int c = 0; c < ConditionColumnCount; ++c)
        list += (c == 0 ? "" : ", ") + ConditionColumnName(c);
    return list;
}

// One condition: a bare number X is energy_C3_percent>=X; else
// COLUMN>=X, COLUMN<=X, X<=COLUMN, X>=COLUMN, X<=COLUMN<=Y or X>=COLUMN>=Y,
// a column written |COLUMN| for its magnitude.
std::string ParseCondition(const std::string& item, TYieldCondition& condition)
{
    const std::string prefix = "--yield: " + Quoted(item);
    std::vector<std::string> parts;
    std::vector<char> operators;  // '<' for <=, '>' for >=
    std::size_t start = 0;
    // Cuts the item at each "<=" or ">=", so there is one more part than operators:
    // "6.2e-6<=t_peak_s<=6.4e-6" gives three parts and two '<'. A lone '<' or '>' does not split
    // and stays in its part, where it fails as a number or a column name.
    for (std::size_t i = 0; i + 1 < item.size(); ++i)
        if ((item[i] == '<' || item[i] == '>') && item[i + 1] == '=') {
            parts.push_back(item.substr(start, i - start));
            operators.push_back(item[i]);
            start = i + 2;
            // Skips the '=' of the operator just read, in addition to the loop's own step.
            ++i;
        }
    parts.push_back(item.substr(start));
    // Without an operator the item must be a number, taken as a lower bound on RecordEnergyC3; a
    // column name alone is refused.
    if (parts.size() == 1) {
        const std::optional<Extended> bound = ParseNumberText(item);
        if (!bound)
            return prefix + " is not a number or a condition" + YieldExample();
        condition.Column = RecordEnergyC3;
        condition.HasLow = true;
        condition.Low = *bound;
        return {};
    }
    // The column is the part that is no number: the left one of two, or the middle one of three.
    std::size_t column = parts.size() == 3 ? 1 : ParseNumberText(parts[0]) ? 1 : 0;
    // Two operators must point the same way, so that one part bounds the column from below and the
    // other from above. Mixed ones, as in 1<=x>=2, would set the same bound twice.
    if (parts.size() > 3 || (parts.size() == 3 && operators[0] != operators[1]))
        return prefix + " is not a condition" + YieldExample();
    std::string name = parts[column];
    // The length test keeps "||" from counting as a magnitude with an empty name between the bars.
    condition.Magnitude = name.size() > 2 && name.front() == '|' && name.back() == '|';
    if (condition.Magnitude)
        name = name.substr(1, name.size() - 2);
    condition.Column = FindConditionColumn(name);
    if (condition.Column < 0)
        return prefix + ": unknown column " + Quoted(parts[column]) + " (the columns are " + ColumnList() + ")";
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (p == column)
            continue;
        const std::optional<Extended> bound = ParseNumberText(parts[p]);
        if (!bound)
            return prefix + ": " + Quoted(parts[p]) + " is not a number";
        // x >= bound or bound <= x is a low bound, the others high ones.
        const char op = operators[p < column ? p : p - 1];
        // The operator's direction is read relative to the side the number stands on. In x>=5 the
        // number is on the right with '>', true == true, a low bound; in 5<=x it is false ==
        // false, also low; in 5>=x it is false == true, a high one.
        const bool low = (p > column) == (op == '>');
        (low ? condition.HasLow : condition.HasHigh) = true;
        (low ? condition.Low : condition.High) = *bound;
    }
    // Equal bounds are kept, as they still admit one value; 5<=x<=3 is refused.
    if (condition.HasLow && condition.HasHigh && condition.Low > condition.High)
        return prefix + " holds for no value";
    return {};
}

std::string ParseConditions(const std::string& text, TStudy& study)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        TYieldCondition condition;
        if (std::string error = ParseCondition(text.substr(start, end - start), condition); !error.empty())
            return error;
        // Tested before the push, so the list never grows beyond MaxYieldConditions. The condition
        // is parsed first, so a malformed one is reported ahead of the excess.
        if (study.Yield.size() == MaxYieldConditions)
            return "--yield: more than " + std::to_string(MaxYieldConditions) + " conditions";
        study.Yield.push_back(condition);
        if (end == text.size())
            return {};
        start = end + 1;
    }
}

// K and N of the task of a Slurm job array: its id, and the array's size,
// whose tasks must be 0 to N - 1 (an array with a step, gaps or another
// start would leave some shards to no task).
std::string ParseSlurmShard(const TSlurmArrayTask& task, TStudy& study)
{
    // The values are filled in the order of the variables below and unpacked by position as id,
    // count, min and max, so the three orders must agree.
    std::uint64_t values[4] = {};
    const std::pair<const std::optional<std::string>*, const char*> variables[4] = {
        {&task.Id, "SLURM_ARRAY_TASK_ID"},
        {&task.Count, "SLURM_ARRAY_TASK_COUNT"},
        {&task.Min, "SLURM_ARRAY_TASK_MIN"},
        {&task.Max, "SLURM_ARRAY_TASK_MAX"}};
    for (int i = 0; i < 4; ++i) {
        const auto& [text, name] = variables[i];
        // text points to an optional: *text tells whether the variable is set, and **text is its
        // string.
        if (!*text)
            return std::string(name) + " is not set: run the study as a task of a Slurm job array "
                   + "(sbatch --array=0-3 for 4 shards)";
        const std::optional<std::uint64_t> value = ParseWholeNumber(**text, LargestCount);
        if (!value)
            return std::string(name) + " " + Quoted(**text) + " is not a whole number";
        values[i] = *value;
    }
    const auto [id, count, min, max] = values;
    // Must come before count - 1 is formed, which would wrap around to the largest unsigned value
    // for 0.
    if (count == 0)
        return "SLURM_ARRAY_TASK_COUNT is 0";
    const std::string tasks = "--array=0-" + std::to_string(count - 1);
    if (min != 0)
        return "the job array starts at task " + std::to_string(min)
               + " (SLURM_ARRAY_TASK_MIN), not at 0: submit it as " + tasks;
    // The ids of an array are distinct, so count tasks from 0 to count - 1 leave no gap. An array
    // 0-6 with step 2 has 4 tasks but a maximum of 6, and is refused because its ids 4 and 6 would
    // be no shard of 4.
    if (max != count - 1)
        return "the job array's " + std::to_string(count) + " tasks are not 0 to " + std::to_string(count - 1)
               + " (SLURM_ARRAY_TASK_MAX is " + std::to_string(max) + "): submit it as " + tasks
               + ", without a step or gaps";
    if (id >= count)
        return "SLURM_ARRAY_TASK_ID " + std::to_string(id) + " is not below the array's size " + std::to_string(count);
    study.Shard = static_cast<std::int64_t>(id);
    study.Shards = static_cast<std::int64_t>(count);
    return {};
}

}  // namespace

// words[at] must exist; the words after it need not, so a caller has to compare the result with
// what is left before it takes them.
std::size_t StudyActionWords(const std::vector<std::string>& words, std::size_t at)
{
    const TAction* action = FindAction(words[at]);
    if (action == nullptr)
        return 0;
    std::size_t taken = action->Words;
    if (action->Kind == TStudyKind::Sensitivity) {
        std::vector<int> elements;
        // Takes words for as long as they read as element lists, so "sensitivity C2,L2 R1"
        // followed by an option takes 3. The vector is a throwaway; ParseSensitivity reads the
        // words again with the same function, so both agree on what a list is.
        while (at + taken < words.size() && ReadElementList(words[at + taken], elements))
            ++taken;
    }
    return taken;
}

std::string StudyActionUsage(std::string_view action)
{
    const TAction* found = FindAction(action);
    return found == nullptr ? std::string() : found->Usage;
}

int FindStudyElement(std::string_view name)
{
    for (int e = 0; e < ElementCount; ++e)
        if (SameName(name, ElementOptionName(e)))
            return e;
    return -1;
}

// Leading zeros are accepted. limit must be at least 9, because limit - digit is unsigned and
// would wrap for a smaller one.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Equivalent to 10 * n + digit > limit, but without overflowing. With a limit of 255,
        // "255" reaches n = 25 and (255 - 5) / 10 = 25, which passes; "256" gives (255 - 6) / 10 =
        // 24 and is refused.
        if (n > (limit - digit) / 10)
            return std::nullopt;
        n = 10 * n + digit;
    }
    return n;
}

// Checks the form of the text by hand before ReadNumber converts it, so that blanks, units or
// anything else around the number are refused whatever ReadNumber itself would make of them.
std::optional<Extended> ParseNumberText(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t end = text.size();
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" are numbers while "."
    // and a sign alone are not.
    std::size_t digits = 0;
    for (; i < end && IsDigit(text[i]); ++i)
        ++digits;
    if (i < end && text[i] == '.')
        for (++i; i < end && IsDigit(text[i]); ++i)
            ++digits;
    if (digits == 0)
        return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        for (; i < end && IsDigit(text[i]); ++i)
            ++exponentDigits;
        // An exponent mark needs digits of its own: "1e" and "1e+" are refused.
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;
    // A fault from ReadNumber becomes an empty result, so that callers can report it in their own
    // words like any other malformed number.
    try {
        return ReadNumber(text);
    } catch (const TFault&) {
        return std::nullopt;  // beyond the extended range
    }
}

std::string ParseStudy(const TStudyTexts& texts, TStudy& study)
{
    // Starts from the defaults, so nothing of an earlier study survives and options that are not
    // given keep TStudy's own values.
    study = TStudy{};
    const std::vector<std::string>& w = texts.Words;
    const TAction* action = w.empty() ? nullptr : FindAction(w[0]);
    // The exact word count is what lets the kind parsers index Words freely. Sensitivity is exempt
    // because its list of names may have any length, including none.
    if (action == nullptr || (action->Kind != TStudyKind::Sensitivity && w.size() != action->Words))
        return "a study is sweep NAME FROM TO COUNT, sweep2 NAME1 FROM1 TO1 COUNT1 NAME2 FROM2 TO2 COUNT2, "
               "tolerance COUNT, worstcase or sensitivity [NAMES]";
    study.Kind = action->Kind;
    if (std::string error = CheckOptionsApply(texts, study.Kind); !error.empty())
        return error;
    std::string error;
    switch (study.Kind) {
    case TStudyKind::Sweep:
        error = ParseSweep(texts, study);
        break;
    case TStudyKind::Sweep2:
        error = ParseSweep2(texts, study);
        break;
    case TStudyKind::Tolerance:
        error = ParseTolerance(texts, study);
        break;
    case TStudyKind::WorstCase:
        error = ParseWorstCase(texts, study);
        break;
    case TStudyKind::Sensitivity:
        error = ParseSensitivity(texts, study);
        break;
    }
    if (!error.empty())
        return error;
    // An empty optional compares unequal to a text, so with no --shard both branches are skipped
    // and the study keeps its default shard.
    if (texts.Shard == "slurm") {
        if (std::string refusal = ParseSlurmShard(texts.Slurm, study); !refusal.empty())
            return "--shard slurm: " + refusal;
    } else if (texts.Shard) {
        const std::string& shard = *texts.Shard;
        const std::size_t slash = shard.find('/');
        // The text is cut at its first slash: "0/4" gives 0 and 4, while "1/2/3" leaves "2/3" for
        // N, which is no whole number.
        const std::optional<std::uint64_t> k = slash == std::string::npos
                                                   ? std::nullopt
                                                   : ParseWholeNumber(shard.substr(0, slash), LargestCount);
        const std::optional<std::uint64_t> n = slash == std::string::npos
                                                   ? std::nullopt
                                                   : ParseWholeNumber(shard.substr(slash + 1), LargestCount);
        if (!k || !n)
            return "--shard: " + Quoted(shard) + " is not K/N (as in 0/4)";
        // K counts from 0, so the last of 4 shards is 3/4 and 4/4 is refused.
        if (*n == 0 || *k >= *n)
            return "--shard: " + Quoted(shard) + " is out of range: K/N needs 0 <= K < N";
        study.Shard = static_cast<std::int64_t>(*k);
        study.Shards = static_cast<std::int64_t>(*n);
    }
    return ParseYield(texts, study);
}

std::string ParseYield(const TStudyTexts& texts, TStudy& study)
{
    // Cleared first because the caller may pass a study that already holds conditions; without it
    // the new ones would be added to the old.
    study.Yield.clear();
    if (!texts.Yield)
        return {};
    // Conditions need something to act on: a summary, or for sweep2 a picture as well. The study's
    // Kind must be set before the call, as it also chooses the message.
    const bool outlined = study.Kind == TStudyKind::Sweep2 && texts.Picture;
    if (!texts.Summary && !outlined)
        return study.Kind == TStudyKind::Sweep2 ? "--yield adds to --summary or to --png, neither of which is given"
                                                : "--yield adds to --summary, which is not given";
    return ParseConditions(*texts.Yield, study);
}
