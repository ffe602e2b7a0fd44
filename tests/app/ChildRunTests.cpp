// The child-run helper the hostile-file tests stand on: it reports how a child ended, stops one
// that runs too long or grows too large, and measures the child's own peak, not the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ChildRun.h"

namespace Brindlemoor::Testing {
namespace {

ChildRunResult Shell(const std::string& script, double timeout = 20.0, long killMb = 2048) {
  ChildRunOptions o;
  o.Argv = {"/bin/sh", "-c", script};
  o.TimeoutSeconds = timeout;
  o.KillResidentMb = killMb;
  o.Environment = {"CHILD_RUN_PROBE=seen"};
  return RunChild(o);
}

TEST(ChildRun, ReportsExitOutputAndEnvironment) {
  const ChildRunResult r = Shell("echo \"$CHILD_RUN_PROBE\"; echo oops >&2; exit 3");
  ASSERT_TRUE(r.Ran) << r.Describe();
  EXPECT_TRUE(r.Exited);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Out, "seen\n");
  EXPECT_EQ(r.Err, "oops\n");
  EXPECT_FALSE(r.TimedOut);
  // A shell's peak, not the test process's own (which the sanitizers make large).
  EXPECT_GT(r.PeakResidentKb, 0);
  EXPECT_LT(r.PeakResidentMb(), 20.0) << r.Describe();
}

TEST(ChildRun, StopsAChildAtTheTimeLimitWithItsChildren) {
  const ChildRunResult r = Shell("sleep 30 & sleep 30; exit 0", 0.3);
  ASSERT_TRUE(r.Ran);
  EXPECT_TRUE(r.TimedOut);
  EXPECT_FALSE(r.Exited);
  EXPECT_EQ(r.Signal, 9);
  EXPECT_LT(r.Seconds, 5.0);
}

TEST(ChildRun, StopsAChildThatGrowsPastTheCeilingAndMeasuresItsPeak) {
  // Doubles a shell string until killed: some tens of megabytes at most.
  const ChildRunResult r = Shell("a=x; while :; do a=\"$a$a\"; done", 20.0, 40);
  ASSERT_TRUE(r.Ran);
  EXPECT_TRUE(r.MemoryKilled) << r.Describe();
  // The kernel's high-water mark lags the resident count /proc shows (its counters are batched),
  // so a child stopped just past the ceiling can report a peak a little under it. A shell alone
  // is a few megabytes; most of the ceiling shows the growth was measured.
  EXPECT_GT(r.PeakResidentMb(), 0.9 * 40.0) << r.Describe();
}

}  // namespace
}  // namespace Brindlemoor::Testing
