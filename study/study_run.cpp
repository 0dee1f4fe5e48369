/*
 * Runs a study's cases and passes each one through a single merge object, which writes its row,
 * keeps its figures and moves the bar. One worker means a loop in this process; more means the
 * worker pool, which calls the same merge back, so both routes write through the same code. A
 * failed write travels as false with its reason in errno, so the outcome has to be made right
 * after the failing call. The interruption scope is opened before the first case because both
 * routes poll for the signal.
 */
#include "study/study_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "analysis/analysis_state.h"
#include "study/case_window.h"
#include "study/interruption.h"
#include "study/progress_bar.h"
#include "study/worker_pool.h"

namespace {

// Where the merged cases go: the rows to the output, the figures to the
// caller, the count to the bar.
class TMerge {
public:
    TMerge(const TStudyRequest& request, std::FILE* out, std::vector<TCaseFigures>* figures, std::FILE* progress)
        : Request(request), Out(out), Figures(figures), Progress(progress, ShardCaseCount(request.Study)),
          OutIsBarTerminal(progress != nullptr && isatty(fileno(out)) != 0)
    {
    }

    std::int64_t Done() const { return Count; }
    TProgressBar& Bar() { return Progress; }

    // False when the output cannot be written; errno says why.
    bool Take(std::string_view row, const TCaseFigures& figures)
    {
        if (Request.Rows && !Write(row))
            return false;
        if (Figures != nullptr)
            Figures->push_back(figures);
        ++Count;
        Progress.Show(Count);
        return true;
    }

    bool Write(std::string_view text)
    {
        // On a terminal the text would land on the bar's line, so the bar goes first; Take draws
        // it again after the row.
        if (OutIsBarTerminal)
            Progress.Erase();
        return std::fwrite(text.data(), 1, text.size(), Out) == text.size();
    }

    // Flushes the output: false, with errno, when something written was lost.
    bool Finish()
    {
        Progress.Erase();
        // fflush reports what this flush loses; ferror adds an error that an earlier write left on
        // the stream.
        return std::fflush(Out) == 0 && std::ferror(Out) == 0;
    }

private:
    const TStudyRequest& Request;
    std::FILE* Out;
    std::vector<TCaseFigures>* Figures;
    TProgressBar Progress;
    bool OutIsBarTerminal;
    std::int64_t Count = 0;
};

TStudyOutcome RunHere(const TStudyRequest& request, TMerge& merge)
{
    const TStateScope keep;
    const TStudy& study = request.Study;
    const std::int64_t count = ShardCaseCount(study);
    for (std::int64_t k = 0; k < count; ++k) {
        if (InterruptingSignal() != 0)
            return InterruptedStudy();
        const TCaseRecord record = RunCase(study, request.Base, ShardCaseIndex(study, k));
        const std::string row = request.Rows ? FormatStudyRow(study, record) : std::string();
        if (!merge.Take(row, FiguresOf(study, record)))
            return FailedTake();
    }
    return {};
}

}  // namespace

TStudyOutcome InterruptedStudy()
{
    return {TStudyEnd::Interrupted, "Interrupted; the study is incomplete.", InterruptingSignal()};
}

TStudyOutcome FailedStudy(std::string message) { return {TStudyEnd::Failed, std::move(message), 0}; }

TStudyOutcome FailedWrite()
{
    return FailedStudy("Cannot write the study: " + std::string(std::strerror(errno)) + ".");
}

TStudyOutcome FailedTake() { return InterruptingSignal() != 0 ? InterruptedStudy() : FailedWrite(); }

TCaseFigures FiguresOf(const TStudy& study, const TCaseRecord& record)
{
    TCaseFigures figures;
    figures.Failed = !record.HasValues;
    const bool sweep2 = study.Kind == TStudyKind::Sweep2;
    figures.HasSwept = (study.Kind == TStudyKind::Sweep || sweep2) && record.HasElements;
    if (figures.HasSwept)
        figures.Swept = record.Elements[study.Element];
    if (figures.HasSwept && sweep2)
        figures.Swept2 = record.Elements[study.Element2];
    figures.Flagged = !record.Warning.empty();
    // VC3 and the peak time are dereferenced unchecked, so HasValues has to imply both; the energy
    // may be absent even then.
    if (record.HasValues) {
        figures.Vc3 = *record.Values[RecordVC3];
        figures.PeakTime = *record.Values[RecordPeakTime];
        figures.HasEnergyC3 = record.Values[RecordEnergyC3].has_value();
        figures.EnergyC3 = record.Values[RecordEnergyC3].value_or(Extended(0));
        for (std::size_t i = 0; i < study.Yield.size(); ++i) {
            // Meeting conditions 0 and 2 gives 1 | 4 = 5. Meets has 64 bits, so the shift holds
            // for i from 0 to 63.
            if (MeetsCondition(study.Yield[i], record))
                figures.Meets |= std::uint64_t{1} << i;
            const Extended margin = ConditionMargin(study.Yield[i], record);
            // The first margin is taken whatever it is: compared with the initial 0, margins 3 and
            // 2 would leave 0 instead of 2.
            if (i == 0 || margin < figures.Margin)
                figures.Margin = margin;
        }
    }
    return figures;
}

TStudyOutcome RunStudy(const TStudyRequest& request, std::FILE* out, std::vector<TCaseFigures>* figures,
                       std::FILE* progress)
{
    const TInterruptionScope interruption;
    TMerge merge(request, out, figures, progress);
    if (request.Rows && !merge.Write(FormatStudyHeader(request.Study)))
        return FailedWrite();
    const std::int64_t cases = ShardCaseCount(request.Study);
    // Eight jobs for three cases make 3 workers, and a job count of 0 or less makes 1. A shard
    // without cases gives 0, which takes the route in this process, where the loop does not run.
    const int workers = static_cast<int>(std::min<std::int64_t>(std::max(request.Jobs, 1), cases));
    TStudyOutcome outcome;
    if (workers <= 1) {
        outcome = RunHere(request, merge);
    } else {
        // Whatever is buffered goes out once, not once more from every worker.
        std::fflush(out);
        std::fflush(stdout);
        std::fflush(stderr);
        outcome = RunOnWorkers(
            request, workers,
            [&merge](std::string_view row, const TCaseFigures& caseFigures) { return merge.Take(row, caseFigures); },
            [&merge] { merge.Bar().Show(merge.Done()); });
    }
    if (outcome.End == TStudyEnd::Done && !merge.Finish())
        return FailedWrite();
    // A study that failed or was interrupted has not been through Finish, so its bar is still to
    // be taken off.
    merge.Bar().Erase();
    return outcome;
}
