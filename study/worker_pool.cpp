#include "study/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "core/descriptors.h"
#include "study/interruption.h"

namespace {

// One message of a worker: a case's figures and row, or the worker's failure
// with its text in place of the row.
enum : std::uint8_t { CaseMessage = 0, WorkerFaultMessage = 1 };

struct TWireHead {
    std::int64_t Index;
    std::uint32_t Length;
    std::uint8_t Kind;
    TCaseFigures Figures;
};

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
    if (WriteAll(fd, out) != 0)
        _exit(1);
    out.clear();
}

// What the workers and the parent share, in memory mapped before the fork:
// the next case of the shard to take, and how many the parent has merged.
// A worker takes one case at a time, so a worker slowed by other load on the
// machine simply takes fewer; it takes none more than AheadLimit cases ahead of
// the merge, which bounds the cases waiting for their turn.
struct TCaseCounters {
    alignas(64) std::atomic<std::int64_t> Next{0};  // on lines of their own: written by different processes
    alignas(64) std::atomic<std::int64_t> Merged{0};
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the counters must work across processes");

constexpr std::int64_t AheadLimit = 2048;

// A worker's life: cases taken from the shared counter until none is left. It ends with _exit, which runs none of the
// parent's exit handlers and flushes none of its buffers.
[[noreturn]] void RunWorker(const TStudyRequest& request, TCaseCounters& counters, int fd)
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
            std::int64_t next = counters.Next.load();
            // Far ahead of the merge: the parent is busy (a slow reader of
            // its output) or waits for a slower worker.
            if (next < count && next >= counters.Merged.load() + AheadLimit)
                Flush(fd, out);
            while (next < count && next >= counters.Merged.load() + AheadLimit) {
                const timespec pause{0, 200000};
                nanosleep(&pause, nullptr);
                next = counters.Next.load();
            }
            const std::int64_t k = counters.Next.fetch_add(1);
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
    explicit TWorkers(int count) : Processes(static_cast<std::size_t>(count)) {}
    ~TWorkers()
    {
        Stop();
        if (Mapped != nullptr) {
            Mapped->~TCaseCounters();
            munmap(Mapped, sizeof(TCaseCounters));
        }
    }
    TWorkers(const TWorkers&) = delete;
    TWorkers& operator=(const TWorkers&) = delete;

    TWorker& operator[](int w) { return Processes[static_cast<std::size_t>(w)]; }
    int Count() const { return static_cast<int>(Processes.size()); }
    TCaseCounters& Counters() { return *Mapped; }

    // Maps the counters and forks the workers; false with errno when one cannot be started.
    bool Start(const TStudyRequest& request)
    {
        void* memory = mmap(nullptr, sizeof(TCaseCounters), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        Mapped = new (memory) TCaseCounters;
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
                BecomeWorker(parent, request.Background);
                close(ends[0]);
                for (int earlier = 0; earlier < w; ++earlier)
                    close((*this)[earlier].Fd);
                RunWorker(request, *Mapped, ends[1]);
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
        for (TWorker& worker : Processes)
            if (worker.Pid > 0)
                kill(worker.Pid, SIGKILL);
        for (int w = 0; w < Count(); ++w)
            Reap(w);
    }

private:
    std::vector<TWorker> Processes;
    TCaseCounters* Mapped = nullptr;
};

// A case that came before its turn, kept until the merge reaches it.
struct TPending {
    bool Full = false;
    TCaseFigures Figures;
    std::string Row;
};

}  // namespace

void BecomeWorker(pid_t parent, bool background)
{
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(1);
    // The nice value that a background worker adds to its own, at most the
    // lowest priority (19): the scheduler then gives a window's thread that
    // wakes up most of a processor at once, whatever the workers take.
    constexpr int BackgroundNice = 10;
    if (background)
        setpriority(PRIO_PROCESS, 0, std::min(BackgroundNice, getpriority(PRIO_PROCESS, 0) + BackgroundNice));
}

TStudyOutcome RunOnWorkers(const TStudyRequest& request, int count, const TCaseTaker& take,
                           const std::function<void()>& waiting, const TStudyCancel* cancel)
{
    const TStudy& study = request.Study;
    TWorkers workers(count);
    if (!workers.Start(request)) {
        const int error = errno;
        return FailedStudy("Cannot start the study's workers: " + std::string(std::strerror(error)) + ".");
    }

    // Every case taken lies less than AheadLimit + count cases beyond the merge,
    // so each has its own slot.
    const std::int64_t cases = ShardCaseCount(study);
    std::vector<TPending> pending(static_cast<std::size_t>(AheadLimit + count));
    const auto slot = [&pending](std::int64_t k) -> TPending& {
        return pending[static_cast<std::size_t>(k % static_cast<std::int64_t>(pending.size()))];
    };
    std::int64_t merged = 0;
    std::vector<pollfd> waits;
    std::vector<int> owners;
    while (true) {
        while (merged < cases && slot(merged).Full) {
            TPending& next = slot(merged);
            if (!take(next.Row, next.Figures))
                return FailedTake();
            next.Full = false;
            workers.Counters().Merged.store(++merged);
        }
        if (merged == cases)
            break;
        if (InterruptingSignal() != 0 || (cancel != nullptr && cancel->Requested()))
            return InterruptedStudy();

        waits.clear();
        owners.clear();
        for (int w = 0; w < count; ++w)
            if (workers[w].Fd >= 0) {
                waits.push_back({workers[w].Fd, POLLIN, 0});
                owners.push_back(w);
            }
        if (waits.empty())
            return FailedStudy("The workers ended before the study was done; it is incomplete.");
        // The cancel's descriptor comes last: it has no worker, and it ends the wait at once.
        if (cancel != nullptr && cancel->WakeDescriptor() >= 0)
            waits.push_back({cancel->WakeDescriptor(), POLLIN, 0});
        // Woken every 100 ms to hear an interruption that came just before the wait.
        const int ready = poll(waits.data(), waits.size(), 100);
        waiting();
        if (ready <= 0)
            continue;

        for (std::size_t i = 0; i < owners.size(); ++i) {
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
                    return FailedStudy(why);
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
                    return FailedStudy("Worker " + std::to_string(w + 1) + " failed: " + std::string(text) + ".");
                const std::int64_t k = (head.Index - study.Shard) / study.Shards;
                if (ShardCaseIndex(study, k) != head.Index || k < merged
                    || k >= merged + static_cast<std::int64_t>(pending.size()) || slot(k).Full)
                    return FailedStudy("Worker " + std::to_string(w + 1) + " sent case " + std::to_string(head.Index)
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
            return FailedStudy(why);
    return {};
}
