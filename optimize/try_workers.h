// Worker threads kept for one optimizer run, which compute batches of tries
// together with the run's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

// One batch's work: Do(index) for every index of the batch, on whichever
// thread takes it. Do must not throw.
class TTryTask {
public:
    virtual void Do(int index) = 0;

protected:
    ~TTryTask() = default;
};

class TTryWorkers {
public:
    // count - 1 threads beside the calling one (none for a count of 1 or
    // less, or when the system refuses them).
    explicit TTryWorkers(int count);
    ~TTryWorkers();
    TTryWorkers(const TTryWorkers&) = delete;
    TTryWorkers& operator=(const TTryWorkers&) = delete;

    // The threads that take part in a batch, the calling one included.
    int Count() const { return static_cast<int>(Threads.size()) + 1; }

    // Calls task.Do(i) for i = 0 .. tasks - 1, spread over the calling thread
    // and the workers, and returns when every call has returned.
    void Run(int tasks, TTryTask& task);

private:
    void Work();
    void Drain();

    std::vector<std::thread> Threads;
    // A new batch is announced by a new generation; the workers spin briefly
    // for it, then sleep on it (a wake-up costs more than a try).
    std::atomic<std::uint32_t> Generation{0};
    std::atomic<int> Next{0};
    std::atomic<int> Busy{0};
    std::atomic<bool> Quit{false};
    int Tasks = 0;
    TTryTask* Task = nullptr;
};
