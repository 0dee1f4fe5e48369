/*
 * Runs a study in a server process forked from the window's, and turns what comes back into sheet
 * rows. Both sides exchange frames, a fixed head and a payload, over one socket pair: a job goes
 * out as texts, the server parses and runs it, and its figures, progress and results return,
 * closed by an EndMessage. A thread of the window's process reads up to that frame and stops,
 * which leaves the stream at a frame's start for the next study. Rows and the failure text pass
 * under a mutex; the other results may be read once the ending is set. The server object must
 * outlive its studies, which use its socket.
 */
#include "study_view/background_study.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "core/descriptors.h"
#include "study/interruption.h"
#include "study/worker_pool.h"

namespace {

// What the window sends the server, and what the server sends back: frames of
// a kind and a payload.
enum : std::uint8_t {
    StudyJob = 1,      // the study's texts, its base and its count of workers
    CancelJob = 2,     // ends the study that runs; one that came after its end is passed over
    CaseMessage = 10,  // a case's figures and row, in index order
    // The kinds run on from CaseMessage, 11 to 14.
    ProgressMessage,   // a sensitivity's count of elements done
    ResultMessage,     // a sensitivity's result of an element
    NominalMessage,    // a worst case's nominal circuit's figures
    EndMessage,        // how the study ended, and why
};

// Sent as raw memory, padding included: with the usual alignment it takes 8 bytes, not 5, so both
// sides count with sizeof.
struct TFrameHead {
    std::uint32_t Length;  // of the payload
    std::uint8_t Kind;
};

// Appends, so that many frames can gather in one string and leave in one write. The payload's size
// must fit in 32 bits.
void AddFrame(std::string& out, std::uint8_t kind, std::string_view payload)
{
    const TFrameHead head{static_cast<std::uint32_t>(payload.size()), kind};
    out.append(reinterpret_cast<const char*>(&head), sizeof head);
    out += payload;
}

// The bytes of a trivially copyable value, which the other side, a fork of
// this program, reads with the same layout.
template <class T> std::string_view BytesOf(const T& value)
{
    return {reinterpret_cast<const char*>(&value), sizeof value};
}
template <class T> T ValueOf(std::string_view bytes)
{
    // Copied rather than cast, since bytes inside a payload need not be aligned for T. Bytes
    // beyond T are ignored, which lets a case's figures be read from the front of a payload that
    // goes on with its row.
    T value{};
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

// False when the head or the payload cannot be read whole; RunServer takes that as the end of its
// life.
bool ReadFrame(int fd, std::uint8_t& kind, std::string& payload)
{
    TFrameHead head;
    if (!ReadExactly(fd, reinterpret_cast<char*>(&head), sizeof head))
        return false;
    kind = head.Kind;
    payload.resize(head.Length);
    return ReadExactly(fd, payload.data(), payload.size());
}

// The study job's payload: the count of workers, the study's texts as
// zelvar-cli takes them, the base texts.
class TEncoder {
public:
    std::string Bytes;
    void Number(std::int64_t n) { Bytes.append(BytesOf(n)); }
    void Text(std::string_view text)
    {
        Number(static_cast<std::int64_t>(text.size()));
        Bytes += text;
    }
    // The leading 1 or 0 keeps an absent text apart from an empty one: absent is a single 0, empty
    // is a 1 followed by the length 0.
    void MaybeText(const std::optional<std::string>& text)
    {
        Number(text ? 1 : 0);
        if (text)
            Text(*text);
    }
};

class TDecoder {
public:
    explicit TDecoder(std::string_view bytes) : Rest(bytes) {}
    std::int64_t Number()
    {
        // Past the end a number reads as 0, which Text turns into an empty text and MaybeText into
        // an absent one.
        if (Rest.size() < sizeof(std::int64_t))
            return 0;
        const auto n = ValueOf<std::int64_t>(Rest);
        Rest.remove_prefix(sizeof n);
        return n;
    }
    std::string Text()
    {
        const auto size = static_cast<std::size_t>(std::clamp<std::int64_t>(Number(), 0, std::int64_t(Rest.size())));
        std::string text(Rest.substr(0, size));
        Rest.remove_prefix(size);
        return text;
    }
    std::optional<std::string> MaybeText() { return Number() != 0 ? std::optional<std::string>(Text()) : std::nullopt; }

private:
    std::string_view Rest;
};

// The payload carries no names or tags: the order here is the format. A new option or flag must
// take the same place in ReadJob, or everything after it is read as something else.
std::string JobPayload(const TStudyTexts& texts, const TEditTexts& base, int jobs)
{
    TEncoder out;
    out.Number(jobs);
    // Only the words need a count; the options, the flags and the base texts are as many on both
    // sides.
    out.Number(static_cast<std::int64_t>(texts.Words.size()));
    for (const std::string& word : texts.Words)
        out.Text(word);
    for (const std::optional<std::string>* option :
         {&texts.Shard, &texts.Seed, &texts.Spread, &texts.Distribution, &texts.Yield})
        out.MaybeText(*option);
    for (bool flag :
         {texts.Geometric, texts.Geometric1, texts.Geometric2, texts.Truncate, texts.Summary, texts.Picture})
        out.Number(flag ? 1 : 0);
    for (const std::string& text : base)
        out.Text(text);
    return out.Bytes;
}

void ReadJob(std::string_view payload, TStudyTexts& texts, TEditTexts& base, int& jobs)
{
    TDecoder in(payload);
    jobs = static_cast<int>(in.Number());
    // The count is bounded before it sizes the vector: -1 gives no words, 1000 gives 64.
    texts.Words.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(in.Number(), 0, 64)));
    for (std::string& word : texts.Words)
        word = in.Text();
    for (std::optional<std::string>* option :
         {&texts.Shard, &texts.Seed, &texts.Spread, &texts.Distribution, &texts.Yield})
        *option = in.MaybeText();
    for (bool* flag :
         {&texts.Geometric, &texts.Geometric1, &texts.Geometric2, &texts.Truncate, &texts.Summary, &texts.Picture})
        *flag = in.Number() != 0;
    for (std::string& text : base)
        text = in.Text();
}

// A result as bytes, beside its error's text.
struct TWireResult {
    int Element;
    bool HasValue, Absolute, HasValues;
    Extended Value;
    std::array<Extended, SensitivityQuantityCount> Nominal, Sensitivity, ErrorEstimate;
};

// The error is a string, whose characters a raw copy of the result would not carry, so the plain
// fields go as one struct and the text follows. It needs no length, since the frame's own tells
// where it ends.
std::string ResultBytes(const TElementSensitivity& result)
{
    // Filled by position: the order must match the members of TWireResult, and swapping two of the
    // same type would still compile.
    const TWireResult wire{result.Element, result.HasValue, result.Absolute,    result.HasValues,
                           result.Value,   result.Nominal,  result.Sensitivity, result.ErrorEstimate};
    return std::string(BytesOf(wire)) + result.Error;
}

TElementSensitivity ResultOf(std::string_view bytes)
{
    const auto wire = ValueOf<TWireResult>(bytes);
    TElementSensitivity result;
    result.Element = wire.Element;
    result.HasValue = wire.HasValue;
    result.Absolute = wire.Absolute;
    result.HasValues = wire.HasValues;
    result.Value = wire.Value;
    result.Nominal = wire.Nominal;
    result.Sensitivity = wire.Sensitivity;
    result.ErrorEstimate = wire.ErrorEstimate;
    // Bounded because substr throws when it starts beyond the end; a payload of just the struct
    // gives an empty error.
    result.Error.assign(bytes.substr(std::min(bytes.size(), sizeof wire)));
    return result;
}

std::string EndPayload(TBackgroundEnd end, const std::string& message) { return std::string(BytesOf(end)) + message; }

// The server's study: its frames go to fd as they come, the cancel is fd
// turning readable. Returns how it ended and why.
TBackgroundEnd RunStudyJob(int fd, const TStudy& study, const TEditTexts& base, int jobs, std::string& message)
{
    std::string out;
    // Also serves as the pool's waiting call, so it often finds nothing to send.
    const auto send = [fd, &out] {
        if (out.empty())
            return;
        // _exit rather than exit: this process is a fork, and must not run the exit handlers or
        // flush the stdio buffers it copied from the window's process.
        if (SendAll(fd, out) != 0)
            _exit(0);  // the window has gone
        out.clear();
    };
    const TStudyCancel cancel(fd);
    if (study.Kind == TStudyKind::Sensitivity) {
        // The callback both reports progress and, by returning false, asks the run to stop.
        const std::vector<TElementSensitivity> results = RunSensitivity(base, study.Elements, [&](std::size_t done) {
            AddFrame(out, ProgressMessage, BytesOf(static_cast<std::int64_t>(done)));
            send();
            return !cancel.Requested();
        });
        for (const TElementSensitivity& result : results)
            AddFrame(out, ResultMessage, ResultBytes(result));
        send();
        // Fewer results than elements, say 3 of 10, means the run was cut short. A cancel that
        // comes too late to leave any out still counts as Done.
        return results.size() < study.Elements.size() ? TBackgroundEnd::Cancelled : TBackgroundEnd::Done;
    }
    const std::int64_t cases = ShardCaseCount(study);
    // A shard may hold no case. Leaving here also keeps the clamp below valid, which needs an
    // upper bound of at least 1.
    if (cases == 0)
        return TBackgroundEnd::Done;
    TStudyRequest request;
    request.Study = study;
    request.Base = base;
    request.Background = true;
    // Cases go out some at a time: one write and one wake-up of the window's
    // thread for many cases.
    constexpr std::size_t SendBytes = 65536;
    // No more workers than cases, and at least one: 16 jobs for 5 cases start 5, 0 jobs start 1.
    // Since send runs at the parent's wake-ups, rows short of SendBytes do not wait for the buffer
    // to fill.
    const TStudyOutcome outcome = RunOnWorkers(
        request, static_cast<int>(std::clamp<std::int64_t>(jobs, 1, cases)),
        [&](std::string_view row, const TCaseFigures& figures) {
            AddFrame(out, CaseMessage, std::string(BytesOf(figures)) + std::string(row));
            if (out.size() >= SendBytes)
                send();
            return true;
        },
        send, &cancel);
    // The last cases may still be gathered below SendBytes, and they must precede the end frame.
    send();
    // Run only after a complete set of corners, and sent before the EndMessage, at which the
    // receiving thread stops reading.
    if (outcome.End == TStudyEnd::Done && study.Kind == TStudyKind::WorstCase) {
        AddFrame(out, NominalMessage, BytesOf(FiguresOf(study, RunNominal(base))));
        send();
    }
    message = outcome.Message;
    if (outcome.End == TStudyEnd::Done)
        return TBackgroundEnd::Done;
    // A signal interrupts the pool as well; only an interruption with a cancel requested is
    // reported as Cancelled.
    return outcome.End == TStudyEnd::Interrupted && cancel.Requested() ? TBackgroundEnd::Cancelled
                                                                       : TBackgroundEnd::Failed;
}

// The server's life: a study at a time, until the window closes its end.
[[noreturn]] void RunServer(int fd)
{
    std::uint8_t kind = 0;
    std::string payload;
    while (ReadFrame(fd, kind, payload)) {
        // A cancel works by making fd readable, so its frame is still in the stream when the study
        // is over, and is dropped here. The window joins its thread before Cancel returns, so the
        // frame lies ahead of any job sent after that.
        if (kind != StudyJob)
            continue;
        TStudyTexts texts;
        TEditTexts base;
        int jobs = 1;
        ReadJob(payload, texts, base, jobs);
        TStudy study;
        std::string message = ParseStudy(texts, study);
        const TBackgroundEnd end = message.empty() ? RunStudyJob(fd, study, base, jobs, message)
                                                   : TBackgroundEnd::Failed;
        // A job whose texts do not parse gets its EndMessage too; without one the window's thread
        // would wait on.
        std::string out;
        AddFrame(out, EndMessage, EndPayload(end, message));
        if (SendAll(fd, out) != 0)
            break;
    }
    _exit(0);
}

}  // namespace

TStudyServer::TStudyServer()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        StartFailure = "Cannot start the study's server: " + std::string(std::strerror(errno)) + ".";
        return;
    }
    // Taken before the fork, since the child's getppid would name another process if the parent
    // had already died.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeWorker(parent, true);
        // Were this copy left open, the server would hold the window's end itself and not see the
        // stream end when the window closes it.
        close(ends[0]);
        RunServer(ends[1]);
    }
    // Saved first, because close may change errno.
    const int error = errno;
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        StartFailure = "Cannot start the study's server: " + std::string(std::strerror(error)) + ".";
        return;
    }
    Pid = pid;
    Connection = ends[0];
}

bool TStudyServer::Alive()
{
    // With WNOHANG, waitpid gives 0 while the server runs and its pid once it is reaped. Pid is
    // then cleared, so that the destructor does not signal a number the system may have given to
    // another process.
    if (Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == Pid)
        Pid = -1;
    return Pid > 0;
}

TStudyServer::~TStudyServer()
{
    if (Pid < 0)
        return;
    close(Connection);
    // Its workers end with it.
    kill(Pid, SIGKILL);
    // A signal may break the wait off; it is repeated until the server is reaped, so no zombie
    // stays behind.
    while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Parses the texts on this side too, for the count, the columns and the rows. When the study
// cannot start, Finish runs right here: notify is then called on the constructing thread, before
// the constructor returns, and no thread is started.
TBackgroundStudy::TBackgroundStudy(TStudyServer& server, const TStudyTexts& texts, const TEditTexts& base, int jobs,
                                   TNotify notify)
    : Connection(server.Socket()), Base(base), Notify(std::move(notify))
{
    const std::string wrong = ParseStudy(texts, Study);
    Count = Study.Kind == TStudyKind::Sensitivity ? static_cast<std::int64_t>(Study.Elements.size())
                                                  : ShardCaseCount(Study);
    std::string out;
    AddFrame(out, StudyJob, JobPayload(texts, base, jobs));
    if (!server.Failure().empty())
        Finish(TBackgroundEnd::Failed, server.Failure());
    else if (!wrong.empty())
        Finish(TBackgroundEnd::Failed, wrong);
    else if (SendAll(Connection, out) != 0)
        Finish(TBackgroundEnd::Failed, "The study's server has ended.");
    else
        Thread = std::thread([this] { Receive(); });
}

// Cancel also joins the thread of a study that has ended; destroying a joinable std::thread would
// terminate the program.
TBackgroundStudy::~TBackgroundStudy() { Cancel(); }

void TBackgroundStudy::Cancel()
{
    // The exchange lets one cancel frame out however often this is called.
    if (End() == TBackgroundEnd::Running && !CancelSent.exchange(true)) {
        std::string out;
        AddFrame(out, CancelJob, {});
        SendAll(Connection, out);
    }
    // Waits until the thread has read the end frame or lost the server. Cancel must therefore not
    // be called from notify on the study's thread, which would be joining itself.
    if (Thread.joinable())
        Thread.join();
}

std::vector<TSheetRow> TBackgroundStudy::TakeRows()
{
    std::vector<TSheetRow> rows;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        rows.swap(Incoming);
        // Cleared under the same lock as the swap, so rows added later bring a new notice. Rows
        // taken between Deliver's unlock and its exchange are the harmless reverse: a notice that
        // finds nothing.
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
    // Ending is read first: the thread stores it after its last write to the nominal figures, so
    // they need no lock.
    return End() != TBackgroundEnd::Running && HasNominal ? &NominalFigures : nullptr;
}

double TBackgroundStudy::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TBackgroundStudy::Deliver(std::vector<TSheetRow> rows)
{
    if (rows.empty())
        return;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        for (TSheetRow& row : rows)
            Incoming.push_back(std::move(row));
        // Counts cases. A sensitivity's batches are empty and return above; its count comes from
        // the progress frames.
        Merged.fetch_add(static_cast<std::int64_t>(rows.size()));
    }
    // One notice stands until TakeRows clears the flag: three deliveries before a take call Notify
    // once.
    if (!NotifyPending.exchange(true) && Notify)
        Notify();
}

void TBackgroundStudy::Finish(TBackgroundEnd end, std::string failure)
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        FailureText = std::move(failure);
    }
    // Stored after the text, so whoever sees the study ended finds its reason. The notice goes out
    // even when one for rows is pending.
    Ending.store(end);
    if (Notify)
        Notify();
}

// The server's frames, taken a read at a time: the rows that one read
// brings go to the window together.
void TBackgroundStudy::Receive()
{
    const std::vector<TSheetColumn> columns = CaseColumns(Study);
    std::string buffer;
    char chunk[1 << 16];
    while (true) {
        const ssize_t n = read(Connection, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // The server closed the stream or the read failed. A study that ended in order has already
        // returned at its EndMessage.
        if (n <= 0) {
            Finish(TBackgroundEnd::Failed, "The study's server ended before the study; it is incomplete.");
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::vector<TSheetRow> batch;
        std::size_t used = 0;
        TFrameHead head;
        while (buffer.size() - used >= sizeof head) {
            std::memcpy(&head, buffer.data() + used, sizeof head);
            // A read may stop in mid-frame: with an 8-byte head and a Length of 100, 60 bytes at
            // hand stay in the buffer until all 108 have come.
            if (buffer.size() - used < sizeof head + head.Length)
                break;
            // A view into buffer, so the used bytes are erased only after the loop.
            const std::string_view payload(buffer.data() + used + sizeof head, head.Length);
            used += sizeof head + head.Length;
            switch (head.Kind) {
            case CaseMessage:
                batch.push_back(CaseRow(Study, Base, columns, std::string(payload.substr(sizeof(TCaseFigures))),
                                        ValueOf<TCaseFigures>(payload)));
                break;
            case ProgressMessage:
                Merged.store(ValueOf<std::int64_t>(payload));
                break;
            case ResultMessage:
                // No lock: the results are for reading once the study has ended.
                Sensitivities.push_back(ResultOf(payload));
                break;
            case NominalMessage:
                NominalFigures = ValueOf<TCaseFigures>(payload);
                HasNominal = true;
                break;
            case EndMessage: {
                // Rows that came in the same read as the end must go out before Finish announces
                // it.
                Deliver(std::move(batch));
                if (Study.Kind == TStudyKind::Sensitivity) {
                    // The rows are ranked among the elements that have values.
                    std::vector<TSheetRow> rows = SensitivityRows(Sensitivities, SensitivityColumns());
                    // Set here and the rows added directly, not through Deliver, which would count
                    // them a second time: 10 rows would show as 20. Finish gives the notice.
                    Merged.store(static_cast<std::int64_t>(rows.size()));
                    const std::lock_guard<std::mutex> guard(Lock);
                    for (TSheetRow& row : rows)
                        Incoming.push_back(std::move(row));
                }
                Finish(ValueOf<TBackgroundEnd>(payload), std::string(payload.substr(sizeof(TBackgroundEnd))));
                return;
            }
            default:
                break;
            }
        }
        // Drops the whole frames at once and keeps the start of an unfinished one for the next
        // read.
        buffer.erase(0, used);
        Deliver(std::move(batch));
    }
}
