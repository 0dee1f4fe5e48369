#include "study/study_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "analysis/analysis_state.h"
#include "study/case_window.h"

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
        // Also after an erase for rows to the same terminal: rows go out as
        // they come, the bar comes back at most ten times a second.
        const TClock::time_point now = TClock::now();
        if (now - drawn_ < std::chrono::milliseconds(100))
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
        if (figures_ != nullptr)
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

std::string WriteFailure(int error) { return "Cannot write the study: " + std::string(std::strerror(error)) + "."; }

TStudyOutcome Interrupted() { return {TStudyEnd::Interrupted, "Interrupted; the study is incomplete.", Interruption}; }

TStudyOutcome Failed(std::string message) { return {TStudyEnd::Failed, std::move(message), 0}; }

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

// Appends one message to a worker's outgoing bytes.
void AddMessage(std::string& out, std::int64_t index, std::uint8_t kind, const TCaseFigures& figures,
                std::string_view text)
{
    TWireHead head{};
    head.Index = index;
    head.Length = static_cast<std::uint32_t>(text.size());
    head.Kind = kind;
    head.Figures = figures;
    out.append(reinterpret_cast<const char*>(&head), sizeof head);
    out += text;
}

// Sends a worker's outgoing bytes; the parent gone, the worker ends.
void Flush(int fd, std::string& out)
{
    if (!WriteAll(fd, out.data(), out.size()))
        _exit(1);
    out.clear();
}

// What the workers and the parent share, in memory mapped before the fork:
// the next case of the shard to take, and how many the parent has merged.
// A worker takes one case at a time, so a worker slowed by other load on the
// machine simply takes fewer; it takes none more than Window cases ahead of
// the merge, which bounds the cases waiting for their turn.
struct TShared {
    alignas(64) std::atomic<std::int64_t> Next{0};  // on lines of their own: written by different processes
    alignas(64) std::atomic<std::int64_t> Merged{0};
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the counters must work across processes");

constexpr std::int64_t Window = 2048;

// A worker's life: cases taken from the shared counter until none is left. It ends with _exit, which runs none of the
// parent's exit handlers and flushes none of its buffers.
[[noreturn]] void RunWorker(const TStudyRequest& request, TShared& shared, int fd)
{
    // Cases go out some at a time: one write and one wake-up of the parent
    // for many cases. A worker sends all it holds before it waits, so the
    // case the merge waits for is never held back.
    constexpr std::size_t FlushBytes = 16384;
    const TStudy& study = request.Study;
    const std::int64_t count = ShardCaseCount(study);
    std::string out;
    std::int64_t index = -1;
    try {
        while (true) {
            std::int64_t next = shared.Next.load();
            // Far ahead of the merge: the parent is busy (a slow reader of
            // its output) or waits for a slower worker.
            if (next < count && next >= shared.Merged.load() + Window)
                Flush(fd, out);
            while (next < count && next >= shared.Merged.load() + Window) {
                const timespec pause{0, 200000};
                nanosleep(&pause, nullptr);
                next = shared.Next.load();
            }
            const std::int64_t k = shared.Next.fetch_add(1);
            if (k >= count)
                break;
            index = ShardCaseIndex(study, k);
            const TCaseRecord record = RunCase(study, request.Base, index);
            AddMessage(out, index, CaseMessage, FiguresOf(study, record),
                       request.Rows ? FormatStudyRow(study, record) : std::string());
            if (out.size() >= FlushBytes)
                Flush(fd, out);
        }
        Flush(fd, out);
    } catch (const std::exception& failure) {
        AddMessage(out, index, WorkerFaultMessage, {}, failure.what());
        Flush(fd, out);
        _exit(1);
    }
    _exit(0);
}

struct TWorker {
    pid_t Pid = -1;
    pid_t Started = -1;  // the process id, kept after it is reaped
    int Fd = -1;         // -1 once its pipe has ended
    std::string Buffer;  // read and not yet taken
};

// The workers of one study, their shared counters and pipes: all stopped,
// reaped and unmapped however the study ends.
class TWorkers {
public:
    explicit TWorkers(int count) : workers_(static_cast<std::size_t>(count)) {}
    ~TWorkers()
    {
        Stop();
        if (shared_ != nullptr) {
            shared_->~TShared();
            munmap(shared_, sizeof(TShared));
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    TWorker& operator[](int w) { return workers_[static_cast<std::size_t>(w)]; }
    int Count() const { return static_cast<int>(workers_.size()); }
    TShared& Shared() { return *shared_; }

    // Maps the counters and forks the workers; false with errno when one cannot be started.
    bool Start(const TStudyRequest& request)
    {
        void* memory = mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        shared_ = new (memory) TShared;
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
                    close((*this)[earlier].Fd);
                RunWorker(request, *shared_, ends[1]);
            }
            close(ends[1]);
            (*this)[w].Pid = (*this)[w].Started = pid;
            (*this)[w].Fd = ends[0];
        }
        return true;
    }

    // Closes worker w's pipe and waits for it to end; its wait status, or -1
    // when it was reaped before.
    int Reap(int w)
    {
        TWorker& worker = (*this)[w];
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

    // Why worker w ended, from its wait status; empty when it ended well.
    std::string Describe(int w, int status)
    {
        if (status == -1)
            return {};
        const std::string who = "Worker " + std::to_string(w + 1) + " of " + std::to_string(Count()) + " (process "
                                + std::to_string((*this)[w].Started) + ")";
        if (WIFSIGNALED(status))
            return who + " was killed by signal " + std::to_string(WTERMSIG(status)) + " ("
                   + strsignal(WTERMSIG(status)) + "); the study is incomplete.";
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            return who + " ended with status " + std::to_string(WEXITSTATUS(status)) + "; the study is incomplete.";
        return {};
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
    TShared* shared_ = nullptr;
};

// A case that came before its turn, kept until the merge reaches it.
struct TPending {
    bool Full = false;
    TCaseFigures Figures;
    std::string Row;
};

TStudyOutcome RunOnWorkers(const TStudyRequest& request, int count, TMerge& merge)
{
    const TStudy& study = request.Study;
    TWorkers workers(count);
    if (!workers.Start(request)) {
        const int error = errno;
        return Failed("Cannot start the study's workers: " + std::string(std::strerror(error)) + ".");
    }

    // Every case taken lies less than Window + count cases beyond the merge,
    // so each has its own slot.
    const std::int64_t cases = ShardCaseCount(study);
    std::vector<TPending> pending(static_cast<std::size_t>(Window + count));
    const auto slot = [&pending](std::int64_t k) -> TPending& {
        return pending[static_cast<std::size_t>(k % static_cast<std::int64_t>(pending.size()))];
    };
    std::int64_t merged = 0;
    std::vector<pollfd> waits;
    std::vector<int> owners;
    while (true) {
        while (merged < cases && slot(merged).Full) {
            TPending& next = slot(merged);
            if (!merge.Take(next.Row, next.Figures))
                return Interruption != 0 ? Interrupted() : Failed(WriteFailure(errno));
            next.Full = false;
            workers.Shared().Merged.store(++merged);
        }
        if (merged == cases)
            break;
        if (Interruption != 0)
            return Interrupted();

        waits.clear();
        owners.clear();
        for (int w = 0; w < count; ++w)
            if (workers[w].Fd >= 0) {
                waits.push_back({workers[w].Fd, POLLIN, 0});
                owners.push_back(w);
            }
        if (waits.empty())
            return Failed("The workers ended before the study was done; it is incomplete.");
        // Woken every 100 ms to hear an interruption that came just before the wait.
        const int ready = poll(waits.data(), waits.size(), 100);
        merge.Bar().Show(merge.Done());
        if (ready <= 0)
            continue;

        for (std::size_t i = 0; i < waits.size(); ++i) {
            if (waits[i].revents == 0)
                continue;
            const int w = owners[i];
            TWorker& worker = workers[w];
            char chunk[1 << 16];
            const ssize_t n = read(worker.Fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0) {
                // Its pipe ended: a worker that ran out of cases ended well.
                if (const std::string why = workers.Describe(w, workers.Reap(w)); !why.empty())
                    return Failed(why);
                continue;
            }
            worker.Buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t used = 0;
            TWireHead head;
            while (worker.Buffer.size() - used >= sizeof head) {
                std::memcpy(&head, worker.Buffer.data() + used, sizeof head);
                if (worker.Buffer.size() - used < sizeof head + head.Length)
                    break;
                const std::string_view text(worker.Buffer.data() + used + sizeof head, head.Length);
                used += sizeof head + head.Length;
                if (head.Kind == WorkerFaultMessage)
                    return Failed("Worker " + std::to_string(w + 1) + " failed: " + std::string(text) + ".");
                const std::int64_t k = (head.Index - study.Shard) / study.Shards;
                if (ShardCaseIndex(study, k) != head.Index || k < merged
                    || k >= merged + static_cast<std::int64_t>(pending.size()) || slot(k).Full)
                    return Failed("Worker " + std::to_string(w + 1) + " sent case " + std::to_string(head.Index)
                                  + ", which was not due.");
                TPending& place = slot(k);
                place.Full = true;
                place.Figures = head.Figures;
                place.Row.assign(text);
            }
            worker.Buffer.erase(0, used);
        }
    }
    // Every case is in; a worker that then crashed still failed.
    for (int w = 0; w < count; ++w)
        if (const std::string why = workers.Describe(w, workers.Reap(w)); !why.empty())
            return Failed(why);
    return {};
}

}  // namespace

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
