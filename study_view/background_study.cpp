#include "study_view/background_study.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string_view>

#include "study/sensitivity.h"
#include "study/study_run.h"
#include "study/worker_pool.h"

namespace {

// As the study's workers: the sensitivity's worker gives the windows the processor first.
constexpr int BackgroundNice = 10;

// How long a cancelled sensitivity may take to send the elements it has done
// (it stops after the element at hand, a few milliseconds) before it is killed.
constexpr auto SensitivityGrace = std::chrono::milliseconds(60);

// The sensitivity worker's messages: the elements done, the results, or its failure.
enum : std::uint8_t { ProgressMessage, ResultMessage, FaultMessage };

struct TMessageHead {
    std::uint8_t Kind;
    std::uint32_t Length;
};

// A result as bytes: the worker is a fork of this program, so the layout is the same.
struct TWireResult {
    int Element;
    bool HasValue, Absolute, HasValues;
    Extended Value;
    std::array<Extended, SensitivityQuantityCount> Nominal, Sensitivity, ErrorEstimate;
};

void AddMessage(std::string& out, std::uint8_t kind, std::string_view payload)
{
    const TMessageHead head{kind, static_cast<std::uint32_t>(payload.size())};
    out.append(reinterpret_cast<const char*>(&head), sizeof head);
    out += payload;
}

std::string ResultBytes(const TElementSensitivity& result)
{
    const TWireResult wire{result.Element, result.HasValue, result.Absolute,    result.HasValues,
                           result.Value,   result.Nominal,  result.Sensitivity, result.ErrorEstimate};
    std::string bytes(reinterpret_cast<const char*>(&wire), sizeof wire);
    return bytes + result.Error;
}

TElementSensitivity ResultOf(std::string_view bytes)
{
    TWireResult wire;
    std::memcpy(&wire, bytes.data(), sizeof wire);
    TElementSensitivity result;
    result.Element = wire.Element;
    result.HasValue = wire.HasValue;
    result.Absolute = wire.Absolute;
    result.HasValues = wire.HasValues;
    result.Value = wire.Value;
    result.Nominal = wire.Nominal;
    result.Sensitivity = wire.Sensitivity;
    result.ErrorEstimate = wire.ErrorEstimate;
    result.Error.assign(bytes.substr(sizeof wire));
    return result;
}

// Writes all of out, or ends the worker: its reader has gone.
void Send(int fd, std::string& out)
{
    const char* data = out.data();
    std::size_t size = out.size();
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    out.clear();
}

// The sensitivity worker's life, with `stop` shared with the study's thread.
[[noreturn]] void RunSensitivityWorker(const TEditTexts& base, const std::vector<int>& elements,
                                       const std::atomic<bool>& stop, int fd)
{
    std::string out;
    try {
        const std::vector<TElementSensitivity> results = RunSensitivity(base, elements, [&](std::size_t done) {
            const std::uint64_t count = done;
            AddMessage(out, ProgressMessage, std::string_view(reinterpret_cast<const char*>(&count), sizeof count));
            Send(fd, out);
            return !stop.load();
        });
        for (const TElementSensitivity& result : results)
            AddMessage(out, ResultMessage, ResultBytes(result));
        Send(fd, out);
    } catch (const std::exception& failure) {
        AddMessage(out, FaultMessage, failure.what());
        Send(fd, out);
        _exit(1);
    }
    _exit(0);
}

}  // namespace

TBackgroundStudy::TBackgroundStudy(const TStudy& study, const TEditTexts& base, int jobs, TNotify notify)
    : Notify(std::move(notify)), Count(ShardCaseCount(study))
{
    Thread = std::thread([this, study, base, jobs] { RunCases(study, base, jobs); });
}

TBackgroundStudy::TBackgroundStudy(const TEditTexts& base, std::vector<int> elements, TNotify notify)
    : Notify(std::move(notify)), Count(static_cast<std::int64_t>(elements.size()))
{
    Thread = std::thread([this, base, elements = std::move(elements)] { RunElements(base, elements); });
}

TBackgroundStudy::~TBackgroundStudy() { Cancel(); }

void TBackgroundStudy::Cancel()
{
    CancelRequest.Request();
    if (Thread.joinable())
        Thread.join();
}

std::vector<TSheetRow> TBackgroundStudy::TakeRows()
{
    std::vector<TSheetRow> rows;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        rows.swap(Incoming);
        NotifyPending.store(false);
    }
    return rows;
}

std::string TBackgroundStudy::Failure() const
{
    const std::lock_guard<std::mutex> guard(Lock);
    return FailureText;
}

const TCaseFigures* TBackgroundStudy::Nominal() const
{
    return End() != TBackgroundEnd::Running && HasNominal ? &NominalFigures : nullptr;
}

double TBackgroundStudy::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TBackgroundStudy::Deliver(std::vector<TSheetRow> rows)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        for (TSheetRow& row : rows)
            Incoming.push_back(std::move(row));
        Merged.fetch_add(static_cast<std::int64_t>(rows.size()));
    }
    if (!NotifyPending.exchange(true) && Notify)
        Notify();
}

void TBackgroundStudy::Finish(TBackgroundEnd end, std::string failure)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        FailureText = std::move(failure);
    }
    Ending.store(end);
    if (Notify)
        Notify();
}

void TBackgroundStudy::RunCases(const TStudy& study, const TEditTexts& base, int jobs)
{
    TStudyRequest request;
    request.Study = study;
    request.Base = base;
    request.Background = true;
    const std::vector<TSheetColumn> columns = CaseColumns(study);
    if (Count == 0) {
        Finish(TBackgroundEnd::Done, {});
        return;
    }
    const int workers = static_cast<int>(std::clamp<std::int64_t>(jobs, 1, Count));
    // Rows go out in batches: one lock and one notice for all that one wake-up brings.
    std::vector<TSheetRow> batch;
    const TStudyOutcome outcome = RunOnWorkers(
        request, workers,
        [&](std::string_view row, const TCaseFigures& figures) {
            batch.push_back(CaseRow(study, base, columns, std::string(row), figures));
            if (batch.size() >= 256) {
                Deliver(std::move(batch));
                batch.clear();
            }
            return true;
        },
        [&] {
            if (!batch.empty()) {
                Deliver(std::move(batch));
                batch.clear();
            }
        },
        &CancelRequest);
    Deliver(std::move(batch));
    if (outcome.End == TStudyEnd::Done && study.Kind == TStudyKind::WorstCase) {
        // The nominal circuit as a case of its own, on a worker as well: a
        // tolerance study without spreads changes no text (RunNominal).
        TStudyRequest nominal = request;
        nominal.Study = TStudy{};
        nominal.Study.Kind = TStudyKind::Tolerance;
        nominal.Study.Count = 1;
        nominal.Study.Yield = study.Yield;
        nominal.Rows = false;
        const TStudyOutcome ran = RunOnWorkers(
            nominal, 1,
            [this](std::string_view, const TCaseFigures& figures) {
                NominalFigures = figures;
                HasNominal = true;
                return true;
            },
            [] {}, &CancelRequest);
        if (ran.End != TStudyEnd::Done) {
            Finish(CancelRequest.Requested() ? TBackgroundEnd::Cancelled : TBackgroundEnd::Failed, ran.Message);
            return;
        }
    }
    if (outcome.End == TStudyEnd::Done)
        Finish(TBackgroundEnd::Done, {});
    else if (CancelRequest.Requested() && outcome.End == TStudyEnd::Interrupted)
        Finish(TBackgroundEnd::Cancelled, {});
    else
        Finish(TBackgroundEnd::Failed, outcome.Message);
}

void TBackgroundStudy::RunElements(const TEditTexts& base, const std::vector<int>& elements)
{
    void* memory = mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int ends[2];
    if (memory == MAP_FAILED || pipe2(ends, O_CLOEXEC) != 0) {
        const int error = errno;
        if (memory != MAP_FAILED)
            munmap(memory, sizeof(std::atomic<bool>));
        Finish(TBackgroundEnd::Failed, "Cannot start the study's worker: " + std::string(std::strerror(error)) + ".");
        return;
    }
    auto* stop = new (memory) std::atomic<bool>(false);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGPIPE, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        setpriority(PRIO_PROCESS, 0, std::min(BackgroundNice, getpriority(PRIO_PROCESS, 0) + BackgroundNice));
        close(ends[0]);
        RunSensitivityWorker(base, elements, *stop, ends[1]);
    }
    const int forkError = errno;
    close(ends[1]);
    std::string failure;
    std::vector<TElementSensitivity> results;
    if (pid < 0) {
        failure = "Cannot start the study's worker: " + std::string(std::strerror(forkError)) + ".";
    } else {
        std::string buffer;
        bool ended = false;
        std::chrono::steady_clock::time_point deadline{};
        while (!ended) {
            if (CancelRequest.Requested() && !stop->load()) {
                stop->store(true);
                deadline = std::chrono::steady_clock::now() + SensitivityGrace;
            }
            int timeout = 100;
            if (stop->load()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    break;
                timeout = static_cast<int>(left.count()) + 1;
            }
            pollfd waits[2] = {{ends[0], POLLIN, 0}, {CancelRequest.WakeDescriptor(), POLLIN, 0}};
            const nfds_t count = stop->load() || waits[1].fd < 0 ? 1 : 2;
            if (poll(waits, count, timeout) <= 0 || waits[0].revents == 0)
                continue;
            char chunk[1 << 16];
            const ssize_t n = read(ends[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = true;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t used = 0;
            TMessageHead head;
            while (buffer.size() - used >= sizeof head) {
                std::memcpy(&head, buffer.data() + used, sizeof head);
                if (buffer.size() - used < sizeof head + head.Length)
                    break;
                const std::string_view payload(buffer.data() + used + sizeof head, head.Length);
                used += sizeof head + head.Length;
                if (head.Kind == ProgressMessage) {
                    std::uint64_t done = 0;
                    std::memcpy(&done, payload.data(), sizeof done);
                    Merged.store(static_cast<std::int64_t>(done));
                } else if (head.Kind == ResultMessage) {
                    results.push_back(ResultOf(payload));
                } else {
                    failure = "The study's worker failed: " + std::string(payload) + ".";
                }
            }
            buffer.erase(0, used);
        }
        if (!ended)
            kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (failure.empty() && !stop->load() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failure = WIFSIGNALED(status)
                          ? "The study's worker was killed by signal " + std::to_string(WTERMSIG(status)) + " ("
                                + strsignal(WTERMSIG(status)) + "); the study is incomplete."
                          : "The study's worker ended before the study was done.";
    }
    close(ends[0]);
    const bool cancelled = stop->load() && results.size() < elements.size();
    stop->~atomic();
    munmap(memory, sizeof(std::atomic<bool>));
    Merged.store(static_cast<std::int64_t>(results.size()));
    Sensitivities = results;
    // The rows are ranked among the elements that have values.
    {
        std::vector<TSheetRow> rows = SensitivityRows(results, SensitivityColumns());
        const std::lock_guard<std::mutex> guard(Lock);
        for (TSheetRow& row : rows)
            Incoming.push_back(std::move(row));
    }
    if (!failure.empty())
        Finish(TBackgroundEnd::Failed, failure);
    else if (cancelled)
        Finish(TBackgroundEnd::Cancelled, {});
    else
        Finish(TBackgroundEnd::Done, {});
}
