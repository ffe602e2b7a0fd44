// A whole file or none: what a failed write leaves at the path is what was there before.
#include "engine/platform/AtomicWrite.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Brindlemoor::Engine::WriteFileAtomically;
namespace fs = std::filesystem;

namespace {

// The span only views the string's buffer, so the string must outlive its use; a temporary passed
// inside a call lives until that full expression ends.
std::span<const std::uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Nothing but the files the case made.
long Entries(const fs::path& folder) { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }

TEST(EngineAtomicWrite, AWriteReplacesTheWholeFileOrLeavesWhatWasThere) {
    EngineTest::TempDir dir;
    const std::string picture(100000, 'p');
    struct Case {
        const char* Name;
        fs::path File;
        const char* Says;  // empty: written
    };
    dir.Write("old.png", "old");
    dir.Write("target.png", "old");
    fs::create_symlink(dir.Path / "target.png", dir.Path / "link.png");
    fs::create_directories(dir.Path / "folder");
    // On Linux /dev/full opens normally and fails writes with ENOSPC, so that case reaches a write
    // error without filling a disk.
    const Case cases[] = {
        {"a new file", dir.Path / "new.png", ""},
        {"an old file", dir.Path / "old.png", ""},
        {"through a link", dir.Path / "link.png", ""},
        {"a folder", dir.Path / "folder", "it is a folder"},
        {"a full device", "/dev/full", "No space left on device"},
        {"no such folder", dir.Path / "none" / "x.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WriteFileAtomically(c.File, Bytes(picture)), c.Says);
        if (*c.Says == '\0') {
            EXPECT_EQ(Read(c.File), picture);
        }
    }
    // A rename onto the link's own path would turn link.png into a plain file and leave target.png
    // at "old"; these two checks rule that out.
    EXPECT_TRUE(fs::is_symlink(dir.Path / "link.png"));
    EXPECT_EQ(Read(dir.Path / "target.png"), picture);
    EXPECT_TRUE(fs::is_empty(dir.Path / "folder"));
    // new, old, target, link, folder: no temporary file left.
    EXPECT_EQ(Entries(dir.Path), 5);
}

// A disk that fills while the file is written: a file size limit stands in for it.
TEST(EngineAtomicWrite, AWriteThatRunsOutOfRoomLeavesTheOldFileAndNoTemporaryOne) {
    EngineTest::TempDir dir;
    dir.Write("shot.png", "old");
    // The size limit holds for a whole process and a lowered hard limit normally can't be raised
    // again, so a child takes it and the test runner stays unrestricted.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGXFSZ kills the process by default; once ignored, the write past the limit fails with
        // EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is in bytes: 4096 of the 100000 fit, so the failure comes partway through the
        // data.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Expectations recorded in the child would never reach the parent, so the result travels
        // as the exit status.
        const std::string why = WriteFileAtomically(dir.Path / "shot.png", Bytes(std::string(100000, 'p')));
        ::_exit(why == "File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(dir.Path / "shot.png"), "old");
    EXPECT_EQ(Entries(dir.Path), 1);
}

}  // namespace
