#include "parallel_job.h"

#include <sched.h>

#include <cstddef>

namespace {

void* runJob(void* job) {
    static_cast<ParallelJob*>(job)->work();
    return nullptr;
}

// Linux starts a thread on the processor of the thread that starts it and
// moves it to an idle one only when it next balances the load, which can
// be later than a job of a few milliseconds lasts: until then the two
// take turns. The job is kept off the caller's processor where it may run
// on another.
void keepOffThisProcessor(pthread_attr_t& attributes) {
#ifdef __linux__
    cpu_set_t allowed;
    const int here = sched_getcpu();
    if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    CPU_CLR(static_cast<std::size_t>(here), &allowed);
    if (CPU_COUNT(&allowed) > 0) pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
#else
    (void)attributes;
#endif
}

}  // namespace

ParallelJob::~ParallelJob() { waitForJob(*this); }

void startJob(ParallelJob& job) {
    pthread_attr_t attributes;
    job.running = pthread_attr_init(&attributes) == 0;
    if (job.running) {
        keepOffThisProcessor(attributes);
        job.running = pthread_create(&job.thread, &attributes, runJob, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!job.running) job.work();
}

void waitForJob(ParallelJob& job) {
    if (job.running) pthread_join(job.thread, nullptr);
    job.running = false;
}
