#include "study/study_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <memory>

#include "analysis/analysis_state.h"

namespace {

// SIGINT or SIGTERM, once either arrived during a study.
volatile std::sig_atomic_t Interruption = 0;

extern "C" void NoteInterruption(int signal) { Interruption = signal; }

// The study's handlers of SIGINT and SIGTERM, and the ones before them put back.
class TInterruptionScope {
public:
    TInterruptionScope()
    {
        Interruption = 0;
        struct sigaction action {};
        action.sa_handler = NoteInterruption;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a write blocked on a full pipe returns, so Ctrl-C is heard.
        action.sa_flags = 0;
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
    }
    ~TInterruptionScope()
    {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
    }
    TInterruptionScope(const TInterruptionScope&) = delete;
    TInterruptionScope& operator=(const TInterruptionScope&) = delete;

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

using TClock = std::chrono::steady_clock;

// The bar on the terminal, redrawn at most ten times a second; erased before
// rows go to the same terminal and at the end.
class TProgressBar {
public:
    TProgressBar(std::FILE* terminal, std::int64_t total) : terminal_(terminal), total_(total) {}
    ~TProgressBar() { Erase(); }
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    void Show(std::int64_t done)
    {
        if (terminal_ == nullptr)
            return;
        const TClock::time_point now = TClock::now();
        if (visible_ && now - drawn_ < std::chrono::milliseconds(100))
            return;
        drawn_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        std::fprintf(terminal_, "\r%s\033[K", ProgressText(done, total_, seconds).c_str());
        std::fflush(terminal_);
        visible_ = true;
    }

    void Erase()
    {
        if (!visible_)
            return;
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        visible_ = false;
    }

private:
    std::FILE* terminal_;
    std::int64_t total_;
    TClock::time_point start_ = TClock::now();
    TClock::time_point drawn_;
    bool visible_ = false;
};

// Where the merged cases go: the rows to the output, the figures to the
// caller, the count to the bar.
class TMerge {
public:
    TMerge(const TStudyRequest& request, std::FILE* out, std::vector<TCaseFigures>* figures, std::FILE* progress)
        : request_(request), out_(out), figures_(figures), bar_(progress, ShardCaseCount(request.Study)),
          outIsBarTerminal_(progress != nullptr && isatty(fileno(out)) != 0)
    {
    }

    std::int64_t Done() const { return done_; }
    TProgressBar& Bar() { return bar_; }

    // False when the output cannot be written; errno says why.
    bool Take(std::string_view row, const TCaseFigures& figures)
    {
        if (request_.Rows && !Write(row))
            return false;
        if (request_.KeepFigures && figures_ != nullptr)
            figures_->push_back(figures);
        ++done_;
        bar_.Show(done_);
        return true;
    }

    bool Write(std::string_view text)
    {
        if (outIsBarTerminal_)
            bar_.Erase();
        return std::fwrite(text.data(), 1, text.size(), out_) == text.size();
    }

    // Flushes the output: false, with errno, when something written was lost.
    bool Finish()
    {
        bar_.Erase();
        return std::fflush(out_) == 0 && std::ferror(out_) == 0;
    }

private:
    const TStudyRequest& request_;
    std::FILE* out_;
    std::vector<TCaseFigures>* figures_;
    TProgressBar bar_;
    bool outIsBarTerminal_;
    std::int64_t done_ = 0;
};

std::string WriteFailure(int error)
{
    return "Cannot write the study: " + std::string(std::strerror(error)) + ".";
}

TStudyOutcome Interrupted()
{
    return {TStudyEnd::Interrupted, "Interrupted; the study is incomplete.", Interruption};
}

TStudyOutcome Failed(std::string message) { return {TStudyEnd::Failed, std::move(message), 0}; }

// The study's State, put back after the cases that ran on it.
class TStateScope {
public:
    TStateScope() : saved_(std::make_unique<TAnalysisState>(State)) {}
    ~TStateScope() { State = *saved_; }
    TStateScope(const TStateScope&) = delete;
    TStateScope& operator=(const TStateScope&) = delete;

private:
    std::unique_ptr<TAnalysisState> saved_;
};

TStudyOutcome RunHere(const TStudyRequest& request, TMerge& merge)
{
    const TStateScope keep;
    const TStudy& study = request.Study;
    const std::int64_t count = ShardCaseCount(study);
    for (std::int64_t k = 0; k < count; ++k) {
        if (Interruption != 0)
            return Interrupted();
        const TCaseRecord record = RunCase(study, request.Base, ShardCaseIndex(study, k));
        const std::string row = request.Rows ? FormatStudyRow(study, record) : std::string();
        if (!merge.Take(row, FiguresOf(study, record)))
            return Interruption != 0 ? Interrupted() : Failed(WriteFailure(errno));
    }
    return {};
}

// One message of a worker: a case's figures and row, or the worker's failure
// with its text in place of the row.
enum : std::uint8_t { CaseMessage = 0, WorkerFaultMessage = 1 };

struct TWireHead {
    std::int64_t Index;
    std::uint32_t Length;
    std::uint8_t Kind;
    TCaseFigures Figures;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendMessage(int fd, std::string& buffer, std::int64_t index, std::uint8_t kind, const TCaseFigures& figures,
                 const std::string& text)
{
    TWireHead head{};
    head.Index = index;
    head.Length = static_cast<std::uint32_t>(text.size());
    head.Kind = kind;
    head.Figures = figures;
    buffer.assign(reinterpret_cast<const char*>(&head), sizeof head);
    buffer += text;
    return WriteAll(fd, buffer.data(), buffer.size());
}

// A worker's life: the cases k = first, first + step, ... of the shard, each
// sent as it is done. It ends with _exit, which runs none of the parent's
// exit handlers and flushes none of its buffers.
[[noreturn]] void RunWorker(const TStudyRequest& request, std::int64_t first, std::int64_t step, int fd)
{
    const TStudy& study = request.Study;
    const std::int64_t count = ShardCaseCount(study);
    std::string buffer;
    std::int64_t index = -1;
    try {
        for (std::int64_t k = first; k < count; k += step) {
            index = ShardCaseIndex(study, k);
            const TCaseRecord record = RunCase(study, request.Base, index);
            const std::string row = request.Rows ? FormatStudyRow(study, record) : std::string();
            if (!SendMessage(fd, buffer, index, CaseMessage, FiguresOf(study, record), row))
                _exit(1);  // the parent is gone
        }
    } catch (const std::exception& failure) {
        SendMessage(fd, buffer, index, WorkerFaultMessage, {}, failure.what());
        _exit(1);
    }
    _exit(0);
}

struct TWorker {
    pid_t Pid = -1;
    int Fd = -1;
    std::string Buffer;
    std::size_t Used = 0;  // bytes of Buffer already taken
};

enum class TFill { Ready, End, Interrupted };

// Reads the worker's pipe until `need` bytes are unread, refreshing the bar
// while it waits. The wait wakes every 100 ms to hear an interruption that
// came just before it began.
TFill Fill(TWorker& worker, std::size_t need, TMerge& merge)
{
    while (worker.Buffer.size() - worker.Used < need) {
        if (Interruption != 0)
            return TFill::Interrupted;
        pollfd wait{worker.Fd, POLLIN, 0};
        const int ready = poll(&wait, 1, 100);
        merge.Bar().Show(merge.Done());
        if (ready < 0 && errno != EINTR)
            return TFill::End;
        if (ready <= 0)
            continue;
        char chunk[1 << 16];
        const ssize_t n = read(worker.Fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return TFill::End;
        if (worker.Used == worker.Buffer.size()) {
            worker.Buffer.clear();
            worker.Used = 0;
        } else if (worker.Used > sizeof chunk) {
            worker.Buffer.erase(0, worker.Used);
            worker.Used = 0;
        }
        worker.Buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return TFill::Ready;
}

// The workers of one study: started together, and all stopped and reaped
// however the study ends.
class TWorkers {
public:
    explicit TWorkers(int count) : workers_(static_cast<std::size_t>(count)) {}
    ~TWorkers() { Stop(); }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    TWorker& operator[](std::int64_t w) { return workers_[static_cast<std::size_t>(w)]; }
    int Count() const { return static_cast<int>(workers_.size()); }

    // Forks the workers; false with errno when one cannot be started.
    bool Start(const TStudyRequest& request)
    {
        const pid_t parent = getpid();
        for (int w = 0; w < Count(); ++w) {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0)
                return false;
            const pid_t pid = fork();
            if (pid < 0) {
                const int error = errno;
                close(ends[0]);
                close(ends[1]);
                errno = error;
                return false;
            }
            if (pid == 0) {
                // Ctrl-C reaches the whole process group: the parent hears it
                // and stops the workers. A parent that dies takes them along.
                std::signal(SIGINT, SIG_IGN);
                std::signal(SIGTERM, SIG_DFL);
                std::signal(SIGPIPE, SIG_DFL);
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(1);
                close(ends[0]);
                for (int earlier = 0; earlier < w; ++earlier)
                    close(workers_[static_cast<std::size_t>(earlier)].Fd);
                RunWorker(request, w, Count(), ends[1]);
            }
            close(ends[1]);
            workers_[static_cast<std::size_t>(w)].Pid = pid;
            workers_[static_cast<std::size_t>(w)].Fd = ends[0];
        }
        return true;
    }

    // Waits for worker w to end; its status, or -1 when it was not running.
    int Reap(int w)
    {
        TWorker& worker = workers_[static_cast<std::size_t>(w)];
        if (worker.Fd >= 0) {
            close(worker.Fd);
            worker.Fd = -1;
        }
        if (worker.Pid < 0)
            return -1;
        int status = 0;
        while (waitpid(worker.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        worker.Pid = -1;
        return status;
    }

    // Why worker w ended, from its status; empty when it ended well.
    std::string Describe(int w, int status) const
    {
        if (status == -1)
            return {};
        const std::string who = "Worker " + std::to_string(w + 1) + " of " + std::to_string(Count()) + " (process " +
                                std::to_string(pids_[static_cast<std::size_t>(w)]) + ")";
        if (WIFSIGNALED(status))
            return who + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + "); the study is incomplete.";
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return who + " ended with status " + std::to_string(WEXITSTATUS(status)) + "; the study is incomplete.";
        return {};
    }

    void RememberPids()
    {
        pids_.clear();
        for (const TWorker& worker : workers_)
            pids_.push_back(worker.Pid);
    }

    void Stop()
    {
        for (TWorker& worker : workers_)
            if (worker.Pid > 0)
                kill(worker.Pid, SIGKILL);
        for (int w = 0; w < Count(); ++w)
            Reap(w);
    }

private:
    std::vector<TWorker> workers_;
    std::vector<pid_t> pids_;
};

TStudyOutcome RunOnWorkers(const TStudyRequest& request, int count, TMerge& merge)
{
    const TStudy& study = request.Study;
    TWorkers workers(count);
    if (!workers.Start(request)) {
        const int error = errno;
        return Failed("Cannot start the study's workers: " + std::string(std::strerror(error)) + ".");
    }
    workers.RememberPids();

    // Case k of the shard comes from worker k mod count, in its turn: a
    // worker that runs ahead waits on its full pipe, so memory stays bounded.
    const std::int64_t cases = ShardCaseCount(study);
    for (std::int64_t k = 0; k < cases; ++k) {
        const int w = static_cast<int>(k % count);
        TWorker& worker = workers[w];
        TFill fill = Fill(worker, sizeof(TWireHead), merge);
        TWireHead head;
        if (fill == TFill::Ready) {
            std::memcpy(&head, worker.Buffer.data() + worker.Used, sizeof head);
            fill = Fill(worker, sizeof head + head.Length, merge);
        }
        if (fill == TFill::Interrupted)
            return Interrupted();
        if (fill == TFill::End) {
            const std::string why = workers.Describe(w, workers.Reap(w));
            return Failed(why.empty() ? "Worker " + std::to_string(w + 1) + " ended before its cases were done; "
                                        "the study is incomplete."
                                      : why);
        }
        const std::string_view text(worker.Buffer.data() + worker.Used + sizeof head, head.Length);
        worker.Used += sizeof head + head.Length;
        if (head.Kind == WorkerFaultMessage)
            return Failed("Worker " + std::to_string(w + 1) + " failed: " + std::string(text) + ".");
        const std::int64_t due = ShardCaseIndex(study, k);
        if (head.Index != due)
            return Failed("Worker " + std::to_string(w + 1) + " sent case " + std::to_string(head.Index) +
                          " where case " + std::to_string(due) + " was due.");
        if (!merge.Take(text, head.Figures))
            return Interruption != 0 ? Interrupted() : Failed(WriteFailure(errno));
    }
    // Every case is in; a worker that then crashed still failed.
    for (int w = 0; w < count; ++w) {
        const std::string why = workers.Describe(w, workers.Reap(w));
        if (!why.empty())
            return Failed(why);
    }
    return {};
}

} // namespace

TCaseFigures FiguresOf(const TStudy& study, const TCaseRecord& record)
{
    TCaseFigures figures;
    figures.Failed = !record.HasValues;
    figures.HasSwept = study.Kind == TStudyKind::Sweep && record.HasElements;
    if (figures.HasSwept)
        figures.Swept = record.Elements[study.Element];
    if (record.HasValues) {
        figures.Vc3 = record.Values[RecordVC3];
        figures.EnergyC3 = record.Values[RecordEnergyC3];
        figures.PeakTime = record.Values[RecordPeakTime];
    }
    return figures;
}

std::int64_t ShardCaseCount(const TStudy& study)
{
    if (study.Count <= study.Shard)
        return 0;
    return (study.Count - 1 - study.Shard) / study.Shards + 1;
}

std::int64_t ShardCaseIndex(const TStudy& study, std::int64_t k) { return study.Shard + k * study.Shards; }

int CoreCount()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

TStudyOutcome RunStudy(const TStudyRequest& request, std::FILE* out, std::vector<TCaseFigures>* figures,
                       std::FILE* progress)
{
    const TInterruptionScope interruption;
    TMerge merge(request, out, figures, progress);
    if (request.Rows && !merge.Write(FormatStudyHeader(request.Study)))
        return Failed(WriteFailure(errno));
    const std::int64_t cases = ShardCaseCount(request.Study);
    const int workers = static_cast<int>(std::min<std::int64_t>(std::max(request.Jobs, 1), cases));
    TStudyOutcome outcome;
    if (workers <= 1) {
        outcome = RunHere(request, merge);
    } else {
        // Whatever is buffered goes out once, not once more from every worker.
        std::fflush(out);
        std::fflush(stdout);
        std::fflush(stderr);
        outcome = RunOnWorkers(request, workers, merge);
    }
    if (outcome.End == TStudyEnd::Done && !merge.Finish())
        return Failed(WriteFailure(errno));
    merge.Bar().Erase();
    return outcome;
}

std::string ProgressText(std::int64_t done, std::int64_t total, double seconds)
{
    constexpr int BarWidth = 24;
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = std::clamp(static_cast<int>(share * BarWidth), 0, BarWidth);
    std::string text(1, '[');
    text.append(static_cast<std::size_t>(filled), '#');
    text.append(static_cast<std::size_t>(BarWidth - filled), '.');
    text += "] ";
    char numbers[160];
    if (done > 0 && seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(numbers, sizeof numbers, "%lld/%lld cases, %.0f cases/s, %lld:%02lld:%02lld left",
                      static_cast<long long>(done), static_cast<long long>(total), rate, left / 3600, left / 60 % 60,
                      left % 60);
    } else {
        std::snprintf(numbers, sizeof numbers, "%lld/%lld cases", static_cast<long long>(done),
                      static_cast<long long>(total));
    }
    return text + numbers;
}
