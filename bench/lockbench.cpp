// Times what one launcher at a time costs a run, for bench/run: the launcher's mutex taken (its
// access list made, the mutex created, waited on without blocking) and released, as each run does
// once, many times over in one process. Prints the milliseconds of one take and release.
//   lockbench.exe
#include "LauncherLock.h"

#include <cstdio>
#include <windows.h>

namespace {

constexpr int takes = 1000;

LONGLONG Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

} // namespace

int main() {
    const LONGLONG start = Ticks();
    for (int i = 0; i < takes; ++i) {
        const LauncherLock lock;
        if (lock.Outcome() != LockStep::Owned) {
            std::fprintf(stderr, "lockbench: the mutex was not had (another launcher runs?), error %lu\n",
                         static_cast<unsigned long>(lock.Error()));
            return 1;
        }
    }
    const LONGLONG ticks = Ticks() - start;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const double milliseconds = static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency.QuadPart);
    std::printf("%.4f ms (the launcher's mutex taken and released, mean of %d)\n", milliseconds / takes,
                takes);
    return 0;
}
