// Runs a program as its child and prints the child's peak resident memory, as wait4 reports it:
//
//   brindlemoor_bench_peak PROGRAM [ARGS...]   ->  the program's output, then "peak_kb N"
//
// The exit status is the program's. Why a process of its own: a process started by posix_spawn
// (or fork) keeps its parent's high-water mark across exec, so a large benchmark process would
// report its own size for every child; this small one forks the program from a small image.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 2;
  }
  if (pid == 0) {
    execv(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 2;
    }
  }
  std::printf("peak_kb %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
