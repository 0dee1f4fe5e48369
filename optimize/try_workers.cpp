/*
 * Spreads the indices of a batch over the calling thread and the workers, which take them one at a
 * time from the shared counter Next. Run sets Task, Tasks, Next and Busy before it raises
 * Generation, and returns once Busy is back to 0, so two Runs must not overlap.
 */
#include "optimize/try_workers.h"

#include <system_error>

namespace {

// About 30 microseconds of spinning: a batch follows the previous one after
// the calling thread has used its results, which takes far less.
constexpr int SpinRounds = 2000;

inline void Pause() { __builtin_ia32_pause(); }

}  // namespace

TTryWorkers::TTryWorkers(int count)
{
    for (int i = 1; i < count; ++i) {
        try {
            Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers; the run is the same
        }
    }
}

TTryWorkers::~TTryWorkers()
{
    Quit.store(true, std::memory_order_release);
    // Quit is stored first, so a worker that sees this new number also sees Quit and leaves
    // without touching Task.
    Generation.fetch_add(1, std::memory_order_release);
    Generation.notify_all();
    for (std::thread& thread : Threads)
        thread.join();
}

void TTryWorkers::Drain()
{
    // Each thread overshoots once: 3 tasks on 2 threads leave Next at 5.
    for (int i = Next.fetch_add(1, std::memory_order_relaxed); i < Tasks;
         i = Next.fetch_add(1, std::memory_order_relaxed))
        Task->Do(i);
}

void TTryWorkers::Work()
{
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = Generation.load(std::memory_order_acquire);
        for (int round = 0; now == seen && round < SpinRounds; ++round) {
            Pause();
            now = Generation.load(std::memory_order_acquire);
        }
        while (now == seen) {
            Generation.wait(seen, std::memory_order_acquire);
            now = Generation.load(std::memory_order_acquire);
        }
        seen = now;
        if (Quit.load(std::memory_order_acquire))
            return;
        Drain();
        // The release here makes this worker's results visible to Run when it reads 0.
        if (Busy.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Busy.notify_one();
    }
}

void TTryWorkers::Run(int tasks, TTryTask& task)
{
    Task = &task;
    Tasks = tasks;
    Next.store(0, std::memory_order_relaxed);
    if (Threads.empty()) {
        Drain();
        return;
    }
    // Even a worker that finds no index left must count down, so none is still in Drain when the
    // next Run resets Next.
    Busy.store(static_cast<int>(Threads.size()), std::memory_order_relaxed);
    Generation.fetch_add(1, std::memory_order_release);
    Generation.notify_all();
    Drain();
    int busy = Busy.load(std::memory_order_acquire);
    for (int round = 0; busy != 0 && round < SpinRounds; ++round) {
        Pause();
        busy = Busy.load(std::memory_order_acquire);
    }
    while (busy != 0) {
        Busy.wait(busy, std::memory_order_acquire);
        busy = Busy.load(std::memory_order_acquire);
    }
}
