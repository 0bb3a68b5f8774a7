// Runs a program as a process of its own and writes what the kernel accounted for it: its user and
// system processor time in seconds, its peak resident memory in kilobytes and its wall time in
// seconds, on one line of `result`. Its output goes to `output` (to nothing when that is "-"), its
// exit status is this program's.
//
//   bench_measure <result> <output> <program> [arguments ...]
//
// A child's ru_maxrss counts the memory of the process it was started from as well (the kernel
// carries the old memory's peak over an exec), so a big benchmark process cannot start the programs
// it measures itself: this small one starts each of them, with a fresh peak.
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double Seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_measure <result> <output> <program> [arguments ...]\n");
        return 2;
    }
    const char *output = argv[2][0] == '-' && argv[2][1] == 0 ? "/dev/null" : argv[2];
    const double start = Now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
        execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    const double wall = Now() - start;
    FILE *result = std::fopen(argv[1], "w");
    if (!result) return 2;
    std::fprintf(result, "%.6f %.6f %ld %.6f\n", Seconds(usage.ru_utime), Seconds(usage.ru_stime), usage.ru_maxrss,
                 wall);
    if (std::fclose(result) != 0) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
