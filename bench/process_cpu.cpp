// Prints the processor time (user + system) that a running process has used so far, in
// nanoseconds, threads that have already ended included.
//
// Summing the live threads' /proc/PID/task/*/schedstat misses every thread that ended between
// two readings (the start-up's helper threads, the media framework's streaming threads), so
// the difference of two such sums can even come out negative. The process's own CPU-time
// clock keeps what its ended threads used, at the scheduler's nanosecond resolution.
//
// Usage: process_cpu PID
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/types.h>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PID\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    const long pid = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || pid <= 0) {
        std::fprintf(stderr, "not a process id: %s\n", argv[1]);
        return 2;
    }
    clockid_t clock = 0;
    if (const int error = clock_getcpuclockid(static_cast<pid_t>(pid), &clock); error != 0) {
        std::fprintf(stderr, "no CPU clock for process %ld: %s\n", pid, std::strerror(error));
        return 1;
    }
    timespec used{};
    if (clock_gettime(clock, &used) != 0) {
        std::fprintf(stderr, "cannot read the CPU clock of process %ld: %s\n", pid,
                     std::strerror(errno));
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(used.tv_sec) * 1000000000LL + used.tv_nsec);
    return 0;
}
