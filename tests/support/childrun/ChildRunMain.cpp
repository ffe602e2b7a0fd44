// Runs a program as its child under a time limit and a resident-memory ceiling and writes what
// became of it to a report file:
//
//   brindlemoor_child_run REPORT TIMEOUT_SECONDS KILL_RSS_KB PROGRAM [ARGS...]
//
// The report holds "exit N" or "signal N", then "timed_out 0|1", "memory_killed 0|1",
// "peak_kb N" (wait4's ru_maxrss) and "seconds S". Why a process of its own between the test and
// the program: a forked child keeps its parent's high-water mark across exec, so a test process
// of some hundred megabytes would be reported for every child; this small one forks the program
// from a small image. The program runs in a process group of its own, killed whole at a limit.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The child's resident size in KiB from /proc, or 0 when it cannot be read (gone already).
long ResidentKb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 0;
  long size = 0;
  long resident = 0;
  const int got = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  if (got != 2) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s REPORT TIMEOUT_SECONDS KILL_RSS_KB PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const char* report = argv[1];
  const double timeout = std::atof(argv[2]);
  const long killKb = std::atol(argv[3]);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    setpgid(0, 0);
    execv(argv[4], argv + 4);
    std::fprintf(stderr, "cannot run %s: %s\n", argv[4], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);
  const double start = Now();
  bool timedOut = false;
  bool memoryKilled = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
    if (!timedOut && !memoryKilled) {
      if (Now() - start > timeout) {
        timedOut = true;
      } else if (killKb > 0 && ResidentKb(pid) > killKb) {
        memoryKilled = true;
      }
      if (timedOut || memoryKilled) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
      }
    }
    const timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  const double seconds = Now() - start;
  // Whatever the program left running in its group goes with it.
  kill(-pid, SIGKILL);
  std::FILE* out = std::fopen(report, "w");
  if (out == nullptr) {
    std::perror(report);
    return 2;
  }
  if (WIFEXITED(status)) {
    std::fprintf(out, "exit %d\n", WEXITSTATUS(status));
  } else {
    std::fprintf(out, "signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  std::fprintf(out, "timed_out %d\nmemory_killed %d\npeak_kb %ld\nseconds %.3f\n", timedOut ? 1 : 0,
               memoryKilled ? 1 : 0, usage.ru_maxrss, seconds);
  return std::fclose(out) == 0 ? 0 : 2;
}
