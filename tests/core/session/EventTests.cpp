/*
 * Pins down how Event behaves when listeners come and go. Add returns a token that removes just
 * that one registration, and Raise runs the listeners in the order they were added. The later
 * tests change the list or raise again from inside a running listener, where a removal counts at
 * once but an addition waits for the next raise.
 */
#include "core/session/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Brindlemoor::Core {
namespace {

TEST(EventTests, ListenersRunInOrderOfAddingAndCanBeRemoved) {
  Event<int, const std::string&> ev;
  std::vector<std::string> calls;
  auto note = [&](char listener, int n, const std::string& s) {
    std::string call(1, listener);
    call += std::to_string(n);
    call += s;
    calls.push_back(call);
  };
  EventToken a = ev.Add([&](int n, const std::string& s) { note('a', n, s); });
  ev.Add([&](int n, const std::string& s) { note('b', n, s); });
  ev.Raise(1, "x");
  EXPECT_TRUE(ev.Remove(a));
  EXPECT_FALSE(ev.Remove(a));
  // Zero is the token Add returns for an empty handler, so it matches no listener.
  EXPECT_FALSE(ev.Remove(0));
  ev.Raise(2, "y");
  EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "b2y"}));
  EXPECT_EQ(ev.Count(), 1u);
}

TEST(EventTests, RaisingWithoutListenersAndEmptyHandlersDoNothing) {
  Event<> ev;
  ev.Raise();
  EXPECT_EQ(ev.Add(Event<>::Handler{}), 0u);
  EXPECT_EQ(ev.Count(), 0u);
}

TEST(EventTests, SameHandlerTwiceRunsTwiceAndTokensAreDistinct) {
  Event<> ev;
  int n = 0;
  auto h = [&] { ++n; };
  EventToken t1 = ev.Add(h);
  EventToken t2 = ev.Add(h);
  EXPECT_NE(t1, t2);
  ev.Raise();
  EXPECT_EQ(n, 2);
  // Drops one of the two registrations, so the next raise adds one: 2 + 1 = 3.
  ev.Remove(t1);
  ev.Raise();
  EXPECT_EQ(n, 3);
}

TEST(EventTests, ListenerRemovingItselfAndAnotherDuringRaise) {
  Event<> ev;
  std::vector<char> calls;
  // Declared before the listeners because the first lambda captures them by reference and reads tc
  // only during the raise, after it is assigned.
  EventToken ta = 0, tc = 0;
  ta = ev.Add([&] {
    calls.push_back('a');
    ev.Remove(ta);  // itself
    ev.Remove(tc);  // a later one: not called in this raise either
  });
  ev.Add([&] { calls.push_back('b'); });
  tc = ev.Add([&] { calls.push_back('c'); });
  ev.Raise();
  ev.Raise();
  EXPECT_EQ(calls, (std::vector<char>{'a', 'b', 'b'}));
  EXPECT_EQ(ev.Count(), 1u);
}

TEST(EventTests, ListenerAddedDuringRaiseRunsFromTheNextRaise) {
  Event<> ev;
  std::vector<char> calls;
  bool added = false;
  ev.Add([&] {
    calls.push_back('a');
    if (!added) {
      added = true;
      // Enough listeners to force the list to grow while this one runs.
      for (int i = 0; i < 64; ++i) ev.Add([&] { calls.push_back('n'); });
    }
  });
  ev.Raise();
  EXPECT_EQ(calls, (std::vector<char>{'a'}));
  calls.clear();
  ev.Raise();
  // The first listener plus the 64 it added during the previous raise.
  EXPECT_EQ(calls.size(), 65u);
}

TEST(EventTests, NestedRaiseAndRemoveAllDuringRaise) {
  Event<int> ev;
  std::vector<int> calls;
  ev.Add([&](int depth) {
    calls.push_back(depth);
    // Only depth 0 raises again, which ends the recursion after one level.
    if (depth == 0) ev.Raise(1);
  });
  ev.Add([&](int depth) {
    calls.push_back(10 + depth);
    if (depth == 1) ev.RemoveAll();
  });
  ev.Raise(0);
  // The inner raise removed every listener, so the outer one stops after its first listener.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 11}));
  EXPECT_EQ(ev.Count(), 0u);
  ev.Raise(0);
  EXPECT_EQ(calls.size(), 3u);
}

}  // namespace
}  // namespace Brindlemoor::Core
