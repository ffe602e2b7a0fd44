/*
 * Forks a child whose three standard streams are files in a scratch folder, and execs the
 * go-between there with the report path and both limits ahead of the real command line. The parent
 * waits, reads the captured output, then fills the result from the report's pairs of key and
 * value. Ran is set last, so a failure on the way leaves it false.
 */
#include "support/ChildRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {

namespace {

// Called in the forked child only. O_CLOEXEC keeps the spare descriptor out of the executed
// program while the dup2 copy stays open, and _exit skips the exit handlers inherited from the
// test.
void Redirect(const std::string& file, int fd, int flags) {
  const int opened = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
  if (opened < 0) _exit(126);
  if (::dup2(opened, fd) < 0) _exit(126);
}

}  // namespace

std::string ChildRunResult::Describe() const {
  std::ostringstream s;
  if (!Ran) s << "did not run; ";
  if (Exited) {
    s << "exit " << ExitCode;
  } else {
    s << "signal " << Signal;
  }
  if (TimedOut) s << ", timed out";
  if (MemoryKilled) s << ", killed for memory";
  s << ", peak " << PeakResidentKb / 1024 << " MB, " << Seconds << " s\nstderr:\n" << Err.substr(0, 4000);
  return s.str();
}

ChildRunResult RunChild(const ChildRunOptions& options) {
  ChildRunResult result;
  if (options.Argv.empty()) return result;
  ScratchFolder scratch;
  const std::string report = scratch.PathOf("report");
  const std::string out = scratch.PathOf("out");
  const std::string err = scratch.PathOf("err");

  std::vector<std::string> args = {BRINDLEMOOR_CHILD_RUN, report, std::to_string(options.TimeoutSeconds),
                                   std::to_string(options.KillResidentMb * 1024)};
  args.insert(args.end(), options.Argv.begin(), options.Argv.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change before execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    Redirect(options.StdinFile.empty() ? "/dev/null" : options.StdinFile, 0, O_RDONLY);
    Redirect(out, 1, O_WRONLY | O_CREAT | O_TRUNC);
    Redirect(err, 2, O_WRONLY | O_CREAT | O_TRUNC);
    // Comes after the redirects, so a relative StdinFile is looked up from the test's own folder.
    if (!options.WorkingDirectory.empty() && ::chdir(options.WorkingDirectory.c_str()) != 0) _exit(126);
    for (const std::string& e : options.Environment) {
      // The first '=' splits: "A=b=c" sets A to "b=c", and "A=" sets A to empty where a bare "A"
      // removes it.
      const auto eq = e.find('=');
      if (eq == std::string::npos) {
        ::unsetenv(e.c_str());
      } else {
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.Out = ReadFileBytes(out);
  result.Err = ReadFileBytes(err);
  // The output is already stored by now, so a failed start still has its stderr in the result.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;

  std::istringstream in(ReadFileBytes(report));
  std::string key;
  while (in >> key) {
    if (key == "exit") {
      result.Exited = true;
      in >> result.ExitCode;
    } else if (key == "signal") {
      in >> result.Signal;
    } else if (key == "timed_out") {
      in >> result.TimedOut;
    } else if (key == "memory_killed") {
      in >> result.MemoryKilled;
    } else if (key == "peak_kb") {
      in >> result.PeakResidentKb;
    } else if (key == "seconds") {
      in >> result.Seconds;
    }
  }
  result.Ran = true;
  return result;
}

std::string BuiltGamePath() {
  return (std::filesystem::path(BuiltResourcePath("")) / ".." / "app" / "brindlemoor").lexically_normal().string();
}

}  // namespace Brindlemoor::Testing
