// The level bundle against hostile archives: entries that inflate far beyond their size or
// lie about it, and bundles too big to hold. Each must be refused with a clear error and with
// little memory, which the heavy cases show in a child process with its memory measured and,
// outside AddressSanitizer, its address space capped.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "core/values/ZipLevelStore.h"
#include "support/HostileBundles.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRINDLEMOOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRINDLEMOOR_ASAN 1
#endif
#endif

namespace Brindlemoor::Core {
namespace {

using Testing::DeflatedRepeat;
using Testing::RawZip;
using Testing::RawZipEntry;
using Testing::TrueEntry;

constexpr std::uint64_t MiB = 1 << 20;

#ifdef BRINDLEMOOR_ASAN
// The sanitizer reserves terabytes of shadow memory up front, so an address-space cap means
// nothing there; the memory actually touched is still measured.
constexpr bool CapsAddressSpace = false;
#else
constexpr bool CapsAddressSpace = true;
#endif

// A field of /proc/self/status in KiB (VmRSS, VmHWM, VmSize).
long StatusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

struct Outcome {
  enum Kind { Built, InvalidData, OtherResourceError, OutOfMemory, OtherException, Crashed };
  Kind What = Crashed;
  std::string Message;
  long PeakMiB = -1;  // resident memory the store added at its peak
};

const char* KindName(Outcome::Kind kind) {
  static const char* const Names[] = {"built", "InvalidDataError", "other resource error", "std::bad_alloc",
                                      "other exception", "crashed"};
  return Names[kind];
}

// Builds the store from the bundle in a child process, with at most `addressBudget` more
// bytes of address space than the child starts with (where that can be capped).
Outcome BuildInChild(const std::string& bundle, std::uint64_t addressBudget) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    if (CapsAddressSpace) {
      const rlim_t cap = static_cast<rlim_t>(StatusKiB("VmSize")) * 1024 + addressBudget;
      const rlimit limit{cap, cap};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    }
    const long startKiB = StatusKiB("VmRSS");
    Outcome::Kind kind = Outcome::Built;
    std::string message;
    try {
      ZipLevelStore store(bundle);
    } catch (const InvalidDataError& error) {
      kind = Outcome::InvalidData;
      message = error.what();
    } catch (const ResourceError& error) {
      kind = Outcome::OtherResourceError;
      message = error.what();
    } catch (const std::bad_alloc&) {
      kind = Outcome::OutOfMemory;
    } catch (...) {
      kind = Outcome::OtherException;
    }
    const long peakKiB = StatusKiB("VmHWM") - startKiB;
    const std::string report = std::to_string(kind) + "\n" + std::to_string(peakKiB / 1024) + "\n" + message;
    const ssize_t written = write(pipeEnds[1], report.data(), report.size());
    _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 4);
  }
  close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome outcome;
  if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return outcome;
  const std::size_t first = report.find('\n'), second = report.find('\n', first + 1);
  outcome.What = static_cast<Outcome::Kind>(std::stoi(report.substr(0, first)));
  outcome.PeakMiB = std::stol(report.substr(first + 1, second - first - 1));
  outcome.Message = report.substr(second + 1);
  return outcome;
}

std::string Limit(std::uint64_t bytes) { return std::to_string(bytes); }

struct HostileCase {
  const char* Name;
  std::function<std::string()> Bundle;
  std::vector<std::string> MessageParts;
  long PeakMiB;  // the most resident memory the refusal may cost
};

TEST(ZipBundleLimits, HostileBundlesAreRefusedCheaply) {
  const HostileCase cases[] = {
      {"a 2 MB bundle with an entry of 2 GiB",
       [] { return RawZip({DeflatedRepeat("levels_config/group1/huge.json", "", " ", 2048)}); },
       {"'levels_config/group1/huge.json'", "2147483648 bytes", "limit of " + Limit(ZipLevelStore::MaxEntryBytes) + " bytes for one entry"},
       32},
      {"an entry that says 100 bytes and inflates to 2 GiB, its checksum wrong",
       [] {
         RawZipEntry liar = DeflatedRepeat("levels_config/group1/level_001.json", "{", " ", 2048, "}");
         liar.Length = 100;
         liar.Crc ^= 1;
         return RawZip({TrueEntry("readme.txt", "fine"), liar});
       },
       {"'levels_config/group1/level_001.json'", "past its declared size of 100 bytes"},
       32},
      {"entries of 3 MiB, each within the entry limit, more of them than the bundle takes",
       [] {
         std::vector<RawZipEntry> entries;
         for (std::uint64_t i = 0; i <= ZipLevelStore::MaxBundleBytes / (3 * MiB); ++i)
           entries.push_back(DeflatedRepeat("levels_config/group1/level_" + std::to_string(i) + ".json", "{", " ", 3, "}"));
         return RawZip(entries);
       },
       {std::to_string((ZipLevelStore::MaxBundleBytes / (3 * MiB) + 1) * (3 * MiB + 2)) + " bytes",
        "limit of " + Limit(ZipLevelStore::MaxBundleBytes) + " bytes for the whole bundle"},
       32},
      {"group settings that inflate to a 200 MiB JSON array",
       [] { return RawZip({DeflatedRepeat("全局配置_分组1.json", "[", "0,", 200, "0]")}); },
       {"'全局配置_分组1.json'", "for one entry"},
       32},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Outcome outcome = BuildInChild(c.Bundle(), 512 * MiB);
    EXPECT_EQ(outcome.What, Outcome::InvalidData) << KindName(outcome.What) << ": " << outcome.Message;
    for (const std::string& part : c.MessageParts)
      EXPECT_NE(outcome.Message.find(part), std::string::npos) << "'" << part << "' not in: " << outcome.Message;
    EXPECT_GE(outcome.PeakMiB, 0);
    EXPECT_LE(outcome.PeakMiB, c.PeakMiB);
    std::cout << "[ peak     ] " << c.Name << ": " << outcome.PeakMiB << " MiB\n";
  }
}

TEST(ZipBundleLimits, AnEntryNearTheLimitIsReadWithMemoryToMatch) {
  // 3 MiB of text, just within the entry limit: held once as read and once as text, nothing more.
  static_assert(3 * MiB + 2 <= ZipLevelStore::MaxEntryBytes);
  const std::string bundle = RawZip({DeflatedRepeat("levels_config/group1/level_001.json", "{", " ", 3, "}"),
                                     TrueEntry("levels_config/分组1.lvgroup", "{\"关卡文件列表\": []}")});
  const Outcome outcome = BuildInChild(bundle, 400 * MiB);
  EXPECT_EQ(outcome.What, Outcome::Built) << KindName(outcome.What) << ": " << outcome.Message;
  // The sanitizer keeps freed blocks resident in its quarantine for a while.
  EXPECT_LE(outcome.PeakMiB, CapsAddressSpace ? 16 : 40);
  std::cout << "[ peak     ] a 3 MiB entry: " << outcome.PeakMiB << " MiB\n";
}

TEST(ZipBundleLimits, RunningOutOfMemoryIsAnInvalidBundleNotACrash) {
  if (!CapsAddressSpace) GTEST_SKIP() << "address space cannot be capped under AddressSanitizer";
  // Within the entry limit, but its JSON tree of a million and a half numbers needs more than
  // the 24 MiB the cap leaves: the store must refuse the bundle, not let std::bad_alloc escape.
  const std::string bundle = RawZip({DeflatedRepeat("全局配置_分组1.json", "[", "0,", 3, "0]")});
  const Outcome outcome = BuildInChild(bundle, 24 * MiB);
  EXPECT_EQ(outcome.What, Outcome::InvalidData) << KindName(outcome.What) << ": " << outcome.Message;
  EXPECT_NE(outcome.Message.find("does not fit in memory"), std::string::npos) << outcome.Message;
}

Outcome::Kind KindOf(const std::string& bundle, std::string& message) {
  try {
    ZipLevelStore store(bundle);
  } catch (const InvalidDataError& error) {
    message = error.what();
    return Outcome::InvalidData;
  } catch (const ResourceError& error) {
    message = error.what();
    return Outcome::OtherResourceError;
  }
  return Outcome::Built;
}

TEST(ZipBundleLimits, EntriesThatDisagreeWithTheirHeadersAreRefusedByName) {
  const std::string name = "levels_config/group1/level_001.json";
  const std::string text = "{\"关卡名称\": \"x\", \"像素棋盘\": {\"棋盘尺寸\": [2, 2]}}";
  auto with = [&](std::function<void(RawZipEntry&)> change, bool deflated) {
    RawZipEntry entry = TrueEntry(name, text, deflated);
    change(entry);
    return RawZip({TrueEntry("readme.txt", "fine"), entry});
  };
  struct Case {
    const char* What;
    std::function<void(RawZipEntry&)> Change;
    const char* Message;
  };
  const Case cases[] = {
      {"the true headers", [](RawZipEntry&) {}, nullptr},
      {"a wrong checksum", [](RawZipEntry& e) { e.Crc ^= 0x80; }, "CRC"},
      {"a declared size one short", [](RawZipEntry& e) { --e.Length; }, "past its declared size"},
      {"a declared size one long", [](RawZipEntry& e) { ++e.Length; }, "ends before its declared size"},
      // Exactly at the limit passes the limit and is then caught lying; one more is over it.
      {"a declared size at the entry limit", [](RawZipEntry& e) { e.Length = ZipLevelStore::MaxEntryBytes; }, "ends before its declared size"},
      {"a declared size above the entry limit", [](RawZipEntry& e) { e.Length = ZipLevelStore::MaxEntryBytes + 1; }, "for one entry"},
  };
  for (const bool deflated : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (deflated ? ", deflated" : ", stored"));
      std::string message;
      const Outcome::Kind kind = KindOf(with(c.Change, deflated), message);
      if (c.Message == nullptr) {
        EXPECT_EQ(kind, Outcome::Built) << message;
        continue;
      }
      EXPECT_EQ(kind, Outcome::InvalidData) << message;
      EXPECT_NE(message.find("'" + name + "'"), std::string::npos) << message;
      // libzip itself notices a stored entry whose sizes disagree.
      const bool named = message.find(c.Message) != std::string::npos ||
                         (!deflated && message.find("inconsistent") != std::string::npos);
      EXPECT_TRUE(named) << message;
    }
}

TEST(ZipBundleLimits, TheBundleLimitCountsEveryEntry) {
  // Entries that claim the entry limit each add up to exactly the bundle limit.
  static_assert(ZipLevelStore::MaxBundleBytes % ZipLevelStore::MaxEntryBytes == 0);
  std::vector<RawZipEntry> entries;
  for (std::uint64_t i = 0; i < ZipLevelStore::MaxBundleBytes / ZipLevelStore::MaxEntryBytes; ++i) {
    entries.push_back(TrueEntry("levels_config/level_" + std::to_string(i) + ".json", "{}"));
    entries.back().Length = ZipLevelStore::MaxEntryBytes;
  }
  std::string message;
  EXPECT_EQ(KindOf(RawZip(entries), message), Outcome::InvalidData);
  EXPECT_NE(message.find("ends before its declared size"), std::string::npos) << message;

  entries.push_back(TrueEntry("levels_config/one_more.json", "x"));
  EXPECT_EQ(KindOf(RawZip(entries), message), Outcome::InvalidData);
  EXPECT_NE(message.find("for the whole bundle"), std::string::npos) << message;
}

}  // namespace
}  // namespace Brindlemoor::Core
