#pragma once

// How the benchmarks take their time.

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <functional>

namespace Bench {

// CPU time of this thread (user and system, page faults included): the machine is shared, and
// wall time would count the other processes' turns as ours.
inline double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The best of `runs` runs of `work`, each after `prepare` (untimed). Every run starts with the
// freed heap handed back to the system (malloc_trim, untimed), so a small load cannot profit
// from memory a previous run left mapped while a large one pays for fresh pages: both sizes,
// and the reference, pay for the memory they fill alike.
inline double bestSeconds(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        prepare();
        malloc_trim(0);
        const double t0 = threadSeconds();
        work();
        best = std::min(best, threadSeconds() - t0);
    }
    return best;
}

} // namespace Bench
