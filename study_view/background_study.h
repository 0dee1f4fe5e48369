// The study window's studies, run in the background so that no window waits
// for them. A server process, forked once from the window's thread when the
// first study starts and single-threaded ever after, runs them one at a time
// as zelvar-cli runs a study: the cases on worker processes that it forks
// from itself (each with its own analysis state), merged in index order; a
// sensitivity, or a worst case's nominal circuit, in the server itself. The
// window's process so forks once, not at every study: a fork marks every page
// of the process as shared until it is written, and the windows' thread would
// pay for each page it touches after it. A thread of the window's process
// takes the server's rows as they come into sheet rows, which the window's
// thread takes whenever it is told that some have come. The workers run at a
// lower priority than the program, so that the windows keep a processor
// whenever they need one.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "study/sensitivity.h"
#include "study/study_options.h"
#include "study/study_run.h"
#include "study_view/study_sheet.h"

// The server: started by the thread that makes it, whose state the server
// copies (it needs none of it) and with which it ends. Destroying it ends
// the server and reaps it.
class TStudyServer {
public:
    TStudyServer();
    ~TStudyServer();
    TStudyServer(const TStudyServer&) = delete;
    TStudyServer& operator=(const TStudyServer&) = delete;

    // "" when it runs, or why it could not be started.
    const std::string& Failure() const { return StartFailure; }
    // Whether it still runs (a server that crashed is reaped here).
    bool Alive();
    int Socket() const { return Connection; }
    pid_t Process() const { return Pid; }

private:
    std::string StartFailure;
    int Connection = -1;
    pid_t Pid = -1;
};

enum class TBackgroundEnd { Running, Done, Cancelled, Failed };

// One study on the server, which runs nothing else until it ends.
class TBackgroundStudy {
public:
    // Called on the study's thread when rows have come (once until they are
    // taken) and when the study ends: it may only post to the window.
    using TNotify = std::function<void()>;

    // The study of zelvar-cli's study texts on the circuit of base, its
    // cases on `jobs` workers (at least one).
    TBackgroundStudy(TStudyServer& server, const TStudyTexts& texts, const TEditTexts& base, int jobs, TNotify notify);
    // Cancels a study that still runs.
    ~TBackgroundStudy();
    TBackgroundStudy(const TBackgroundStudy&) = delete;
    TBackgroundStudy& operator=(const TBackgroundStudy&) = delete;

    // Ends the study: it returns once the server has stopped and reaped every
    // worker (a sensitivity after the element at hand). The rows merged
    // before stay to be taken; a study that had ended keeps its end.
    void Cancel();

    // The rows merged since the last call, in index order (a sensitivity's
    // all at once, in rank order).
    std::vector<TSheetRow> TakeRows();

    TBackgroundEnd End() const { return Ending.load(); }
    // Why it failed, a sentence with its full stop.
    std::string Failure() const;
    // Cases (or elements) merged, of all, and the seconds since the start.
    std::int64_t Done() const { return Merged.load(); }
    std::int64_t Total() const { return Count; }
    double Seconds() const;

    // Once ended: a worst case's nominal circuit, which its summary sets
    // beside the corners (null when it did not run to the end), and a
    // sensitivity's results.
    const TCaseFigures* Nominal() const;
    const std::vector<TElementSensitivity>& Results() const { return Sensitivities; }

private:
    void Receive();
    void Deliver(std::vector<TSheetRow> rows);
    void Finish(TBackgroundEnd end, std::string failure);

    int Connection;
    TStudy Study;
    TEditTexts Base;
    TNotify Notify;
    std::int64_t Count = 0;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> Merged{0};
    std::atomic<TBackgroundEnd> Ending{TBackgroundEnd::Running};
    std::atomic<bool> NotifyPending{false};
    std::atomic<bool> CancelSent{false};
    mutable std::mutex Lock;  // guards Incoming and FailureText
    std::vector<TSheetRow> Incoming;
    std::string FailureText;
    // Written by the thread before it ends, read after.
    bool HasNominal = false;
    TCaseFigures NominalFigures;
    std::vector<TElementSensitivity> Sensitivities;
    std::thread Thread;
};
