#include "study/study_options.h"

#include <limits>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"

namespace {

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

constexpr std::uint64_t LargestCount = std::numeric_limits<std::int64_t>::max();

std::string ParseCount(const std::string& action, const std::string& text, std::uint64_t least, TStudy& study)
{
    const std::optional<std::uint64_t> count = ParseWholeNumber(text, LargestCount);
    if (!count || *count < least)
        return action + ": COUNT " + Quoted(text) + " is not a whole number of at least " + std::to_string(least);
    study.Count = static_cast<std::int64_t>(*count);
    return {};
}

std::string ParseSweep(const TStudyTexts& texts, TStudy& study)
{
    const std::vector<std::string>& w = texts.Words;
    study.Kind = TStudyKind::Sweep;
    study.Element = FindStudyElement(w[1]);
    if (study.Element < 0)
        return "sweep: unknown element " + Quoted(w[1]) + " (the elements are " + ElementList() + ")";
    const std::optional<Extended> from = ParseNumberText(w[2]);
    if (!from)
        return "sweep: FROM " + Quoted(w[2]) + " is not a number";
    const std::optional<Extended> to = ParseNumberText(w[3]);
    if (!to)
        return "sweep: TO " + Quoted(w[3]) + " is not a number";
    study.From = *from;
    study.To = *to;
    if (std::string error = ParseCount("sweep", w[4], 2, study); !error.empty())
        return error;
    study.Geometric = texts.Geometric;
    if (study.Geometric
        && !((study.From > Extended(0) && study.To > Extended(0))
             || (study.From < Extended(0) && study.To < Extended(0))))
        return "--geometric: FROM and TO must both be above 0 or both below 0";
    for (const auto& [given, name] :
         {std::pair{texts.Spread.has_value(), "--spread"}, std::pair{texts.Distribution.has_value(), "--distribution"},
          std::pair{texts.Seed.has_value(), "--seed"}})
        if (given)
            return std::string(name) + " applies to tolerance, not to sweep";
    return {};
}

// "C1=5,L1=2,k12=1": each listed element's tolerance in percent.
std::string ParseSpread(const std::string& text, TStudy& study)
{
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
        const std::string percent = item.substr(equals + 1);
        const std::optional<Extended> value = ParseNumberText(percent);
        if (!value || *value < Extended(0))
            return "--spread: the tolerance " + Quoted(percent) + " of " + ElementOptionName(element)
                   + " is not a percentage of 0 or more";
        listed[element] = true;
        study.Spread[element] = *value;
        if (end == text.size())
            return {};
        start = end + 1;
    }
}

std::string ParseTolerance(const TStudyTexts& texts, TStudy& study)
{
    study.Kind = TStudyKind::Tolerance;
    if (std::string error = ParseCount("tolerance", texts.Words[1], 1, study); !error.empty())
        return error;
    if (texts.Geometric)
        return "--geometric applies to sweep, not to tolerance";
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
    if (texts.Seed) {
        const std::optional<std::uint64_t> seed = ParseWholeNumber(*texts.Seed,
                                                                   std::numeric_limits<std::uint64_t>::max());
        if (!seed)
            return "--seed: " + Quoted(*texts.Seed) + " is not a whole number from 0 to 18446744073709551615";
        study.Seed = *seed;
    }
    return {};
}

// K and N of the task of a Slurm job array: its id, and the array's size,
// whose tasks must be 0 to N - 1 (an array with a step, gaps or another
// start would leave some shards to no task).
std::string ParseSlurmShard(const TSlurmArrayTask& task, TStudy& study)
{
    std::uint64_t values[4] = {};
    const std::pair<const std::optional<std::string>*, const char*> variables[4] = {
        {&task.Id, "SLURM_ARRAY_TASK_ID"},
        {&task.Count, "SLURM_ARRAY_TASK_COUNT"},
        {&task.Min, "SLURM_ARRAY_TASK_MIN"},
        {&task.Max, "SLURM_ARRAY_TASK_MAX"}};
    for (int i = 0; i < 4; ++i) {
        const auto& [text, name] = variables[i];
        if (!*text)
            return std::string(name) + " is not set: run the study as a task of a Slurm job array "
                   + "(sbatch --array=0-3 for 4 shards)";
        const std::optional<std::uint64_t> value = ParseWholeNumber(**text, LargestCount);
        if (!value)
            return std::string(name) + " " + Quoted(**text) + " is not a whole number";
        values[i] = *value;
    }
    const auto [id, count, min, max] = values;
    if (count == 0)
        return "SLURM_ARRAY_TASK_COUNT is 0";
    const std::string tasks = "--array=0-" + std::to_string(count - 1);
    if (min != 0)
        return "the job array starts at task " + std::to_string(min)
               + " (SLURM_ARRAY_TASK_MIN), not at 0: submit it as " + tasks;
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

int StudyActionWords(std::string_view word)
{
    if (word == "sweep")
        return 5;
    if (word == "tolerance")
        return 2;
    return 0;
}

int FindStudyElement(std::string_view name)
{
    for (int e = 0; e < ElementCount; ++e)
        if (SameName(name, ElementOptionName(e)))
            return e;
    return -1;
}

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t limit)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (limit - digit) / 10)
            return std::nullopt;
        n = 10 * n + digit;
    }
    return n;
}

std::optional<Extended> ParseNumberText(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t end = text.size();
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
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
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;
    try {
        return ReadNumber(text);
    } catch (const TFault&) {
        return std::nullopt;  // beyond the extended range
    }
}

std::string ParseStudy(const TStudyTexts& texts, TStudy& study, std::optional<Extended>& yield)
{
    study = TStudy{};
    yield.reset();
    const std::vector<std::string>& w = texts.Words;
    if (w.empty() || static_cast<int>(w.size()) != StudyActionWords(w[0]))
        return "a study is sweep NAME FROM TO COUNT or tolerance COUNT";
    std::string error = w[0] == "sweep" ? ParseSweep(texts, study) : ParseTolerance(texts, study);
    if (!error.empty())
        return error;
    if (texts.Shard == "slurm") {
        if (std::string refusal = ParseSlurmShard(texts.Slurm, study); !refusal.empty())
            return "--shard slurm: " + refusal;
    } else if (texts.Shard) {
        const std::string& shard = *texts.Shard;
        const std::size_t slash = shard.find('/');
        const std::optional<std::uint64_t> k = slash == std::string::npos
                                                   ? std::nullopt
                                                   : ParseWholeNumber(shard.substr(0, slash), LargestCount);
        const std::optional<std::uint64_t> n = slash == std::string::npos
                                                   ? std::nullopt
                                                   : ParseWholeNumber(shard.substr(slash + 1), LargestCount);
        if (!k || !n)
            return "--shard: " + Quoted(shard) + " is not K/N (as in 0/4)";
        if (*n == 0 || *k >= *n)
            return "--shard: " + Quoted(shard) + " is out of range: K/N needs 0 <= K < N";
        study.Shard = static_cast<std::int64_t>(*k);
        study.Shards = static_cast<std::int64_t>(*n);
    }
    return ParseYield(texts, yield);
}

std::string ParseYield(const TStudyTexts& texts, std::optional<Extended>& yield)
{
    yield.reset();
    if (!texts.Yield)
        return {};
    if (!texts.Summary)
        return "--yield adds to --summary, which is not given";
    yield = ParseNumberText(*texts.Yield);
    if (!yield)
        return "--yield: " + Quoted(*texts.Yield) + " is not a number";
    return {};
}
