/*
 * Joins the output files of a study's shards into the study's rows in case order, or into its
 * summary table. MergeStudy first reads the head of each part, a shard line and then the CSV
 * header, and MatchShards checks that the parts are shards 0 to N-1 of one study, each given once,
 * before anything is written. It then takes the rows in turn from the parts, case i from shard i
 * mod N, and checks each row's index. The rows are either copied through, or read back into case
 * records whose figures are summarized at the end. FormatShardLine and ReadShardLine are the two
 * ends of one text format and have to change together.
 */
#include "study/study_merge.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "analysis/analysis_state.h"
#include "app/shell/formats.h"
#include "app/shell/version.h"
#include "study/study_options.h"
#include "study/study_summary.h"

namespace {

// Both the writer and the reader of the shard line use this text, so a change here makes parts
// written earlier unreadable.
constexpr std::string_view ShardPrefix = "# zelvar-cli shard=";

// One part: its file, read a line at a time, and what its first two lines say.
class TPart {
public:
    explicit TPart(std::string name) : Name(std::move(name)) {}
    ~TPart()
    {
        // File is null when Open was not called or failed, and fclose may not be given a null
        // pointer.
        if (File != nullptr)
            std::fclose(File);
        // getline allocates Buffer with malloc, so it is released with free; a null Buffer, when
        // no line was read, is fine too.
        std::free(Buffer);
    }
    // A copy would close File and free Buffer a second time, so parts are held by unique_ptr and
    // passed by reference or pointer.
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;

    const std::string Name;
    TShardLine Line;
    std::string Header;

    // False with errno when the file cannot be opened.
    bool Open()
    {
        File = std::fopen(Name.c_str(), "rb");
        return File != nullptr;
    }

    // The next line without its line end in `line`; false at the end of the
    // file, and then Failed() tells a read error from the end. Whole tells
    // whether the line had its line end.
    bool Next(std::string_view& line, bool& whole)
    {
        // getline reuses Buffer and may move it, so a line handed out earlier is void after the
        // next call on the same part. Each part has its own buffer, so reading one leaves the
        // lines of the others valid.
        const ssize_t length = getline(&Buffer, &Capacity, File);
        if (length <= 0)
            return false;
        // The length counts the line end: "3,1\n" has length 4 and gives the line "3,1" with whole
        // true. A last line cut off before its line end keeps all its characters and gives whole
        // false.
        whole = Buffer[length - 1] == '\n';
        line = std::string_view(Buffer, static_cast<std::size_t>(length) - (whole ? 1 : 0));
        return true;
    }

    // Needs an open File, so it may be asked only after Open has succeeded.
    bool Failed() const { return std::ferror(File) != 0; }

private:
    std::FILE* File = nullptr;
    char* Buffer = nullptr;
    std::size_t Capacity = 0;
};

TStudyOutcome CannotRead(const TPart& part, int error)
{
    return FailedStudy("Cannot read " + part.Name + ": " + std::strerror(error) + ".");
}

// The first word of a's that differs from b's, and b's word there; empty
// when a and b hold the same words up to the shorter one's end.
std::pair<std::string, std::string> FirstDifference(std::string_view a, std::string_view b)
{
    // Compares word by word, split at single blanks: "count=10 version=1" against "count=12
    // version=1" gives "count=10" and "count=12". When one text runs out first its word is empty
    // and differs from the other's next one, so the pair then holds an empty text, which
    // MatchShards words as "fewer settings" or "none".
    while (!a.empty() || !b.empty()) {
        const std::string_view wordA = a.substr(0, a.find(' '));
        const std::string_view wordB = b.substr(0, b.find(' '));
        if (wordA != wordB)
            return {std::string(wordA), std::string(wordB)};
        // The last word has no blank after it, so the step of its size plus one is held to what is
        // left; remove_prefix may not go past the end.
        a.remove_prefix(std::min(a.size(), wordA.size() + 1));
        b.remove_prefix(std::min(b.size(), wordB.size() + 1));
    }
    return {};
}

// Opens a part and reads its shard line and header, or says why it is no
// shard's output.
TStudyOutcome ReadPartHead(TPart& part)
{
    if (!part.Open())
        return CannotRead(part, errno);
    std::string_view line;
    bool whole = false;
    if (!part.Next(line, whole))
        return part.Failed() ? CannotRead(part, errno)
                             : FailedStudy(part.Name + " is empty: its shard wrote nothing, so it is incomplete.");
    // A shard line without its line end is refused even if it parses, since its last setting may
    // be cut short.
    if (!whole || !ReadShardLine(line, part.Line)) {
        // This only picks the clearer message: a file that begins with the CSV header is the
        // output of a study run without shards.
        if (line.substr(0, 6) == "index,")
            return FailedStudy(part.Name + " is a whole study, not a shard's output: it begins with the header, "
                               + "not with a shard line (# zelvar-cli shard=K/N ...).");
        return FailedStudy(part.Name + " is not a shard's output: it does not begin with a shard line "
                           + "(# zelvar-cli shard=K/N ...).");
    }
    if (!part.Next(line, whole) || !whole)
        return part.Failed() ? CannotRead(part, errno)
                             : FailedStudy(part.Name + " ends after its shard line: the shard wrote no header, so "
                                           + "it is incomplete.");
    if (line.substr(0, 9) == "quantity,")
        return FailedStudy(part.Name + " holds a shard's summary, not its rows: run the shards without --summary "
                           + "and give their rows to merge --summary.");
    // A copy, because line points into the part's buffer, which the first row overwrites.
    part.Header = line;
    return {};
}

// The parts as the shards of one study, each once: part K of `shards` is shard K.
TStudyOutcome MatchShards(const std::vector<std::unique_ptr<TPart>>& parts, std::vector<TPart*>& shards)
{
    const TPart& first = *parts.front();
    for (const std::unique_ptr<TPart>& part : parts) {
        const auto name = [](const TPart& p) {
            return "shard " + std::to_string(p.Line.Shard) + "/" + std::to_string(p.Line.Shards);
        };
        // The split is compared before the study, so that parts of a 3-way and a 4-way split are
        // reported as such.
        if (part->Line.Shards != first.Line.Shards)
            return FailedStudy(part->Name + " is " + name(*part) + ", but " + first.Name + " is " + name(first)
                               + ": the parts come from different splits of the study.");
        // Study is the shard line's text from "count=" on, so equal texts mean the same case
        // count, version and settings. That is why MergeStudy may take the count and the settings
        // from the first part alone.
        if (part->Line.Study != first.Line.Study) {
            const auto [theirs, ours] = FirstDifference(part->Line.Study, first.Line.Study);
            return FailedStudy(part->Name + " is a part of another study than " + first.Name + ": it has "
                               + (theirs.empty() ? "fewer settings" : Quoted(theirs)) + " where " + first.Name + " has "
                               + (ours.empty() ? "none" : Quoted(ours)) + ".");
        }
        if (part->Header != first.Header)
            return FailedStudy(part->Name + "'s header differs from " + first.Name + "'s.");
    }
    // By shard, without a place for each of N shards: the N of a part may be
    // far more than the parts given.
    std::map<std::int64_t, TPart*> found;
    for (const std::unique_ptr<TPart>& part : parts) {
        // emplace leaves an entry that is already there alone, so on a duplicate place points at
        // the part given earlier and the message can name both files.
        const auto [place, added] = found.emplace(part->Line.Shard, part.get());
        if (!added)
            return FailedStudy(place->second->Name + " and " + part->Name + " are both shard "
                               + std::to_string(part->Line.Shard) + "/" + std::to_string(part->Line.Shards) + ".");
    }
    const std::int64_t n = first.Line.Shards;
    // ReadShardLine admits only 0 <= K < N and the map holds each K once, so the parts are
    // complete exactly when there are N of them.
    const std::int64_t missing = n - static_cast<std::int64_t>(found.size());
    if (missing == 0) {
        // The map runs in ascending K and none is missing, so the part pushed k-th is shard k,
        // which MergeStudy relies on when it indexes shards by i % n.
        for (const auto& [k, part] : found)
            shards.push_back(part);
        return {};
    }
    constexpr std::int64_t Named = 8;
    std::string list;
    std::int64_t named = 0;
    // Ends after eight missing shards are named, and the ones it skips are at most the parts
    // given, so a huge N costs no long loop.
    for (std::int64_t k = 0; k < n && named < Named; ++k) {
        if (found.count(k) != 0)
            continue;
        // With shards 0, 2 and 4 of 5 missing the list reads "0/5, 2/5 and 4/5". With more than
        // eight missing only commas are used here, and the " and ... more" below closes the list.
        list += (named == 0 ? "" : named + 1 == missing ? " and " : ", ") + std::to_string(k) + "/" + std::to_string(n);
        ++named;
    }
    if (missing > Named)
        list += " and " + std::to_string(missing - Named) + " more";
    return FailedStudy((missing == 1 ? "Shard " + list + " is missing" : "Shards " + list + " are missing")
                       + ": no part holds " + (missing == 1 ? "it" : "them") + ", so the study is incomplete.");
}

// The fields of a CSV row, quoted ones with their quotes.
std::vector<std::string_view> SplitRow(std::string_view row)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    bool quoted = false;
    // Runs one step past the last character so that the last field is pushed too: '3,"a,b",' gives
    // 3, "a,b" with its quotes, and an empty field.
    for (std::size_t i = 0; i <= row.size(); ++i) {
        // A doubled quote inside a quoted field flips the state twice and so leaves it as it was.
        if (i < row.size() && row[i] == '"')
            quoted = !quoted;
        else if (i == row.size() || (row[i] == ',' && !quoted)) {
            fields.push_back(row.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// Where each number of a case's record stands in the rows, read from the
// header: the record's values and the elements (ConditionColumnName's
// order); npos for a column that the rows leave out. Then the warning's.
struct TSummaryColumns {
    std::array<std::size_t, ConditionColumnCount> Numbers;
    std::size_t Warning = 0;
};

// A case's record read back from its row: the 17-digit values that the row
// shows (an empty one not defined), the elements that it leaves out as the
// base texts give them, a failed case without values, its warning.
bool ReadRecord(const std::vector<std::string_view>& fields, const TSummaryColumns& summary, const TEditTexts& base,
                TCaseRecord& record)
{
    record = TCaseRecord{};
    const std::array<std::size_t, ConditionColumnCount>& columns = summary.Numbers;
    // Reads a field only if the number fills it to its end; an empty field, trailing characters or
    // a column beyond the row, npos included, give false.
    const auto read = [&fields](std::size_t column, Extended& x) {
        if (column >= fields.size())
            return false;
        const std::string_view text = fields[column];
        long double value = 0;
        const std::from_chars_result got = std::from_chars(text.data(), text.data() + text.size(), value);
        x = Extended(value);
        return got.ec == std::errc() && got.ptr == text.data() + text.size();
    };
    const std::size_t vc3 = columns[RecordVC3];
    if (vc3 >= fields.size())
        return false;
    record.HasElements = true;
    for (int e = 0; e < ElementCount; ++e) {
        const std::size_t column = columns[static_cast<std::size_t>(RecordValueCount + e)];
        if (column != std::string::npos) {
            // One element field that is empty or no number clears HasElements for the case, but
            // does not make the row invalid.
            record.HasElements = record.HasElements && read(column, record.Elements[e]);
            continue;
        }
        try {
            record.Elements[e] = ReadNumber(base[e]);
        } catch (const TFault&) {
            // Beyond the range: every case failed, and a failed case is read as one.
        }
    }
    if (summary.Warning >= fields.size())
        return false;
    record.Warning = fields[summary.Warning];
    // VC3's field stands for the whole analysis: when it is empty the case failed, and the record
    // is returned as valid with HasValues false.
    if (fields[vc3].empty())
        return true;
    for (int v = 0; v < RecordValueCount; ++v) {
        const std::size_t column = columns[static_cast<std::size_t>(v)];
        // A column absent from the header and an empty field both leave the value undefined. A row
        // too short for the column goes on to read, which fails and rejects the row.
        if (column == std::string::npos || (column < fields.size() && fields[column].empty()))
            continue;
        Extended x;
        if (!read(column, x))
            return false;
        record.Values[v] = x;
    }
    record.HasValues = true;
    return true;
}

// Looks the columns up by name, so their order in the header does not matter. The first 11 of the
// 14 record values must be there; the three refined ones and the elements may be missing and are
// then marked npos.
TStudyOutcome FindSummaryColumns(const TPart& part, TSummaryColumns& columns)
{
    const std::vector<std::string_view> names = SplitRow(part.Header);
    // The refined peak's columns come with --refine alone.
    const int needed = RecordValueCount - RefinedRecordValues;
    for (int c = 0; c < ConditionColumnCount; ++c) {
        const std::string name = ConditionColumnName(c);
        const auto found = std::find(names.begin(), names.end(), name);
        columns.Numbers[static_cast<std::size_t>(c)] = found == names.end()
                                                           ? std::string::npos
                                                           : static_cast<std::size_t>(found - names.begin());
        if (c < needed && found == names.end())
            return FailedStudy("merge --summary: the parts' rows have no " + name + " column to summarize.");
    }
    const auto warning = std::find(names.begin(), names.end(), "warning");
    if (warning == names.end())
        return FailedStudy("merge --summary: the parts' rows have no warning column to summarize.");
    columns.Warning = static_cast<std::size_t>(warning - names.begin());
    return {};
}

}  // namespace

// Writes for example "# zelvar-cli shard=1/4 count=100 version=", the version, a blank and the
// settings. The shard comes before "count=" because all after it must be the same text in every
// part of a study.
std::string FormatShardLine(const TStudy& study, const TEditTexts& base)
{
    return std::string(ShardPrefix) + std::to_string(study.Shard) + "/" + std::to_string(study.Shards) + " count="
           + std::to_string(study.Count) + " version=" + ZELVAR_VERSION + " " + FormatStudySettings(study, base) + "\n";
}

bool ReadShardLine(std::string_view line, TShardLine& shard)
{
    if (line.substr(0, ShardPrefix.size()) != ShardPrefix)
        return false;
    line.remove_prefix(ShardPrefix.size());
    const std::size_t slash = line.find('/');
    const std::size_t blank = line.find(' ');
    constexpr std::string_view CountWord = "count=";
    // The slash has to stand before the first blank, as one further on would belong to the
    // settings and not to K/N.
    if (slash == std::string_view::npos || blank == std::string_view::npos || slash > blank
        || line.substr(blank + 1, CountWord.size()) != CountWord)
        return false;
    const std::string_view study = line.substr(blank + 1);
    // In "count=100 version=..." the blank is at 9, so 9 - 6 = 3 characters are taken. Without a
    // blank the length becomes huge and substr cuts it to the rest of the text.
    const std::string_view count = study.substr(CountWord.size(), study.find(' ') - CountWord.size());
    constexpr std::uint64_t Largest = std::numeric_limits<std::int64_t>::max();
    const std::optional<std::uint64_t> k = ParseWholeNumber(line.substr(0, slash), Largest);
    const std::optional<std::uint64_t> n = ParseWholeNumber(line.substr(slash + 1, blank - slash - 1), Largest);
    const std::optional<std::uint64_t> c = ParseWholeNumber(count, Largest);
    // N above 0 and K below N are what MatchShards counts on to tell a complete set. The shard is
    // filled in only after these checks, so a refused line leaves it unchanged.
    if (!k || !n || !c || *n == 0 || *k >= *n)
        return false;
    shard.Shard = static_cast<std::int64_t>(*k);
    shard.Shards = static_cast<std::int64_t>(*n);
    shard.Count = static_cast<std::int64_t>(*c);
    shard.Study = study;
    return true;
}

TStudyOutcome MergeStudy(const TMergeRequest& request, std::FILE* out)
{
    std::vector<std::unique_ptr<TPart>> parts;
    for (const std::string& name : request.Parts) {
        // Every part stays open until the merge ends, since the rows are taken from them in turn.
        // The unique_ptr keeps each TPart at its address while the vector grows, so the pointers
        // in shards stay valid.
        parts.push_back(std::make_unique<TPart>(name));
        if (TStudyOutcome head = ReadPartHead(*parts.back()); head.End != TStudyEnd::Done)
            return head;
    }
    if (parts.empty())
        return FailedStudy("merge needs the shards' outputs.");
    std::vector<TPart*> shards;
    if (TStudyOutcome matched = MatchShards(parts, shards); matched.End != TStudyEnd::Done)
        return matched;

    TSummaryColumns columns{};
    TStudy study;
    TEditTexts base;
    // A summary needs the study and its base texts, which are read back from the shard line;
    // joining rows needs only the header.
    if (request.Summary) {
        if (!ReadStudySettings(parts.front()->Line.Study, study, base))
            return FailedStudy(parts.front()->Name + "'s shard line does not say which study it is a part of.");
        if (study.Kind == TStudyKind::Sensitivity)
            return FailedStudy("merge --summary: a sensitivity has no summary; merge its rows.");
        study.Count = parts.front()->Line.Count;
        study.Yield = request.Yield;
        if (TStudyOutcome found = FindSummaryColumns(*parts.front(), columns); found.End != TStudyEnd::Done)
            return found;
    } else {
        const std::string& header = parts.front()->Header;
        if (std::fwrite(header.data(), 1, header.size(), out) != header.size() || std::fputc('\n', out) == EOF)
            return FailedWrite();
    }

    // Case i is the next row of shard i mod N.
    const std::int64_t count = parts.front()->Line.Count;
    // Equals the N of the shard lines, as MatchShards succeeds only with every shard present. With
    // N = 3, case 7 comes from shard 1 as its third row, after cases 1 and 4.
    const auto n = static_cast<std::int64_t>(shards.size());
    std::vector<TCaseFigures> figures;
    std::string_view row;
    bool whole = false;
    for (std::int64_t i = 0; i < count; ++i) {
        TPart& part = *shards[static_cast<std::size_t>(i % n)];
        const std::string index = std::to_string(i);
        const auto shard = [i, n] { return "shard " + std::to_string(i % n) + "/" + std::to_string(n); };
        if (!part.Next(row, whole)) {
            if (part.Failed())
                return CannotRead(part, errno);
            return FailedStudy(part.Name + " ends before case " + index + ": " + shard()
                               + " did not finish, so its part is incomplete.");
        }
        // A row without its line end may have lost digits of its last field, so it is refused even
        // when it looks complete.
        if (!whole)
            return FailedStudy(part.Name + " ends inside the row of case " + index + ": " + shard()
                               + " did not finish, so its part is incomplete.");
        // The comma is checked as well, so that the row "12,..." does not pass for case 1. The
        // order of the tests matters: once the index matches, the row is at least that long, and
        // the second substr cannot throw.
        if (row.substr(0, index.size()) != index || row.substr(index.size(), 1) != ",")
            return FailedStudy(part.Name + " holds the row '" + std::string(row.substr(0, row.find(',')))
                               + ",...' where case " + index + " of " + shard() + " was due.");
        if (request.Summary) {
            TCaseRecord record;
            if (!ReadRecord(SplitRow(row), columns, base, record))
                return FailedStudy(part.Name + ": the row of case " + index + " does not hold the numbers of "
                                   + "its header.");
            record.Index = i;
            // Keeps one set of figures per case, in index order, and lets the row go; in this mode
            // nothing is written to out until all rows have been read.
            figures.push_back(FiguresOf(study, record));
        } else if (std::fwrite(row.data(), 1, row.size(), out) != row.size() || std::fputc('\n', out) == EOF) {
            // Rows go out as they are read, so an error at a later case leaves the header and the
            // earlier rows already written.
            return FailedWrite();
        }
    }
    // Each part must now be at its end. Anything left, even an unfinished line, means that the
    // part does not fit the count in its shard line.
    for (TPart* part : shards) {
        if (part->Next(row, whole))
            return FailedStudy(part->Name + " holds more rows than shard " + std::to_string(part->Line.Shard) + "/"
                               + std::to_string(n) + " of a study of " + std::to_string(count) + " cases has.");
        if (part->Failed())
            return CannotRead(*part, errno);
    }
    if (request.Summary) {
        // The worst-case table also takes the figures of the unchanged circuit, which no part
        // holds, so RunNominal computes them here from the base texts.
        const std::string table = study.Kind == TStudyKind::WorstCase
                                      ? FormatWorstCaseSummary(study, figures, FiguresOf(study, RunNominal(base)))
                                      : FormatSummary(study, figures);
        if (std::fwrite(table.data(), 1, table.size(), out) != table.size())
            return FailedWrite();
    }
    // Writes are buffered, so a full disk may show only at the flush; success is reported only
    // after it.
    if (std::fflush(out) != 0 || std::ferror(out) != 0)
        return FailedWrite();
    return {};
}
