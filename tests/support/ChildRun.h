#pragma once
// Runs a program (the real game, a tool) as a child process under a time limit and a memory
// ceiling, and tells how it ended, what it printed and its peak resident memory. The child is
// started through a small go-between (childrun/ChildRunMain.cpp), so the peak is the program's
// own and not the test process's.

#include <string>
#include <vector>

namespace Brindlemoor::Testing {

struct ChildRunOptions {
  // The program and its arguments; the program by path (no search of PATH).
  std::vector<std::string> Argv;
  // Empty: the test's own.
  std::string WorkingDirectory;
  // "NAME=value" sets, a bare "NAME" removes; the rest of the test's environment is passed on.
  std::vector<std::string> Environment;
  // The program's standard input; empty: /dev/null.
  std::string StdinFile;
  double TimeoutSeconds = 60.0;
  // Killed once its resident memory passes this, so a runaway child never takes the machine.
  long KillResidentMb = 2048;
};

struct ChildRunResult {
  bool Ran = false;  // the go-between started and reported
  bool Exited = false;
  int ExitCode = -1;
  int Signal = 0;
  bool TimedOut = false;
  bool MemoryKilled = false;
  long PeakResidentKb = 0;
  double Seconds = 0.0;
  std::string Out;
  std::string Err;

  double PeakResidentMb() const { return static_cast<double>(PeakResidentKb) / 1024.0; }
  // Exit, limits, peak, time and the start of stderr, for a failure message.
  std::string Describe() const;
};

ChildRunResult RunChild(const ChildRunOptions& options);

// The game built beside the resources of this build (<build>/app/brindlemoor).
std::string BuiltGamePath();

}  // namespace Brindlemoor::Testing
