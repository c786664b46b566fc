// Work done on a thread of its own while the caller goes on with other
// work, or at once, on the caller's thread, where no thread can start (the
// web page is built without threads, where starting one always fails).
#pragma once

#include <pthread.h>

#include <functional>

struct ParallelJob {
    std::function<void()> work;
    pthread_t thread{};
    bool running = false;  // on its thread, not yet waited for

    ParallelJob() = default;
    ParallelJob(const ParallelJob&) = delete;
    ParallelJob& operator=(const ParallelJob&) = delete;
    ~ParallelJob();  // waits for the work, so that nothing it reads goes first
};

// Starts job.work, which must not throw.
void startJob(ParallelJob& job);

// Returns once job.work has ended.
void waitForJob(ParallelJob& job);
