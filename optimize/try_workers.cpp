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
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers; the run is the same
        }
    }
}

TTryWorkers::~TTryWorkers()
{
    quit_.store(true, std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void TTryWorkers::Drain()
{
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < tasks_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        task_->Do(i);
}

void TTryWorkers::Work()
{
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = generation_.load(std::memory_order_acquire);
        for (int round = 0; now == seen && round < SpinRounds; ++round) {
            Pause();
            now = generation_.load(std::memory_order_acquire);
        }
        while (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (quit_.load(std::memory_order_acquire))
            return;
        Drain();
        if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            busy_.notify_one();
    }
}

void TTryWorkers::Run(int tasks, TTryTask& task)
{
    task_ = &task;
    tasks_ = tasks;
    next_.store(0, std::memory_order_relaxed);
    if (threads_.empty()) {
        Drain();
        return;
    }
    busy_.store(static_cast<int>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    Drain();
    int busy = busy_.load(std::memory_order_acquire);
    for (int round = 0; busy != 0 && round < SpinRounds; ++round) {
        Pause();
        busy = busy_.load(std::memory_order_acquire);
    }
    while (busy != 0) {
        busy_.wait(busy, std::memory_order_acquire);
        busy = busy_.load(std::memory_order_acquire);
    }
}
