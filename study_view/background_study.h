// A study of the study window, run in the background so that no window
// waits for it. Its cases run on worker processes, each a fork of the
// program with its own analysis state, as zelvar-cli's studies run; a thread
// of its own merges them in index order into sheet rows, which the window's
// thread takes whenever it is told that some have come. A sensitivity runs
// in one worker process. The workers run at a lower priority than the
// program, so that the windows keep a processor whenever they need one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "study/interruption.h"
#include "study/sensitivity.h"
#include "study/study.h"
#include "study_view/study_sheet.h"

enum class TBackgroundEnd { Running, Done, Cancelled, Failed };

class TBackgroundStudy {
public:
    // Called on the study's thread when rows have come (once until they are
    // taken) and when the study ends: it may only post to the window.
    using TNotify = std::function<void()>;

    // A sweep or tolerance study of base on `jobs` worker processes (at
    // least one: the program's own threads never run a case, since a case
    // installs a window of its own, which the program has only one of).
    TBackgroundStudy(const TStudy& study, const TEditTexts& base, int jobs, TNotify notify);
    // The sensitivities of `elements` of base.
    TBackgroundStudy(const TEditTexts& base, std::vector<int> elements, TNotify notify);
    // Cancels a study that still runs.
    ~TBackgroundStudy();
    TBackgroundStudy(const TBackgroundStudy&) = delete;
    TBackgroundStudy& operator=(const TBackgroundStudy&) = delete;

    // Ends the study: it returns once every worker has been stopped and
    // reaped and the thread has ended. The rows merged before stay to be
    // taken; a study that had ended keeps its end.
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
    void Deliver(std::vector<TSheetRow> rows);
    void Finish(TBackgroundEnd end, std::string failure);
    void RunCases(const TStudy& study, const TEditTexts& base, int jobs);
    void RunElements(const TEditTexts& base, const std::vector<int>& elements);

    TNotify Notify;
    std::int64_t Count = 0;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::atomic<std::int64_t> Merged{0};
    std::atomic<TBackgroundEnd> Ending{TBackgroundEnd::Running};
    std::atomic<bool> NotifyPending{false};
    TStudyCancel CancelRequest;
    mutable std::mutex Lock;  // guards Incoming and FailureText
    std::vector<TSheetRow> Incoming;
    std::string FailureText;
    // Written by the thread before it ends, read after.
    bool HasNominal = false;
    TCaseFigures NominalFigures;
    std::vector<TElementSensitivity> Sensitivities;
    std::thread Thread;
};
