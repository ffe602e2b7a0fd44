// Reading what the game did not write: only regular files within their limit, each refusal
// named in one line; the settings store on top of it, and the resources.
#include "engine/app/Resources.h"
#include "engine/platform/BoundedFile.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace Brindlemoor::Engine;

namespace {

// Binary mode and stream iterators hand back every byte as stored, line ends and white space
// included, which the exact comparison of a saved file below depends on. A file that can't be
// opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(EngineBoundedFile, OnlyARegularFileWithinTheLimitIsReadAndEachRefusalSaysWhy) {
    EngineTest::TempDir dir;
    dir.Write("small.txt", "abc");
    // The limit is inclusive: with 10 passed below, these 10 bytes are read and the 11 of the next
    // file are refused.
    dir.Write("at_limit.txt", std::string(10, 'x'));
    dir.Write("over_limit.txt", std::string(11, 'x'));
    std::filesystem::create_directories(dir.Path / "folder");
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever; a
    // reader that got this wrong would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir.Path / "fifo").c_str(), 0600), 0);
    // Links are followed and judged by their target: this one leads to a device that never ends,
    // the next to a small regular file, the last to nothing.
    std::filesystem::create_symlink("/dev/zero", dir.Path / "zero_link");
    std::filesystem::create_symlink(dir.Path / "small.txt", dir.Path / "good_link");
    std::filesystem::create_symlink(dir.Path / "gone", dir.Path / "dangling_link");
    {
        // The temporary stream creates the empty file and closes it within the statement;
        // resize_file needs a file that exists.
        std::ofstream(dir.Path / "sparse");
        // 3 << 30 is 3221225472, the figure expected in the message. It doesn't fit a 32-bit int,
        // hence the 64-bit operand. The file is only extended, never filled, so a file system with
        // holes stores next to nothing.
        std::filesystem::resize_file(dir.Path / "sparse", std::uint64_t{3} << 30);
    }
    struct Case {
        const char* File;
        BoundedRead::Status Status;
        // Part of the expected error. An empty string demands that there is no error at all, which
        // holds for a missing file as well as for one that was read.
        const char* Says;
    };
    const Case cases[] = {
        {"small.txt", BoundedRead::Status::Ok, ""},
        {"at_limit.txt", BoundedRead::Status::Ok, ""},
        {"good_link", BoundedRead::Status::Ok, ""},
        {"over_limit.txt", BoundedRead::Status::TooLarge, "over_limit.txt: 11 bytes, above the limit of 10 bytes for a thing; not read"},
        {"sparse", BoundedRead::Status::TooLarge, "3221225472 bytes, above the limit of 10 bytes"},
        {"fifo", BoundedRead::Status::NotRegular, "fifo: a FIFO, not a regular file; not read as a thing"},
        {"zero_link", BoundedRead::Status::NotRegular, "a character device, not a regular file"},
        {"folder", BoundedRead::Status::NotRegular, "a folder, not a regular file"},
        {"missing", BoundedRead::Status::Missing, ""},
        {"dangling_link", BoundedRead::Status::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const BoundedRead r = ReadBoundedFile(dir.Path / c.File, 10, "a thing");
        EXPECT_EQ(r.Result, c.Status);
        if (*c.Says == '\0') {
            EXPECT_TRUE(r.Error.empty()) << r.Error;
        } else {
            EXPECT_NE(r.Error.find(c.Says), std::string::npos) << r.Error;
            EXPECT_EQ(r.Error.find('\n'), std::string::npos);
            EXPECT_TRUE(r.Bytes.empty());
        }
    }
    // The loop checks the bytes of refused files only; this shows that a read through a link
    // delivers the target's content.
    EXPECT_EQ(ReadBoundedFile(dir.Path / "good_link", 10, "a thing").Bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST(EngineKeyValueStore, AFileWithCrlfLineEndsIsReadNotSetAside) {
    EngineTest::TempDir dir;
    // The value stands before its key. The blank line in the middle is also tolerated, and is gone
    // after the save.
    dir.Write(KeyValueStore::FileName, "brindlemoor-kv 1\r\n11 kvr_group\r\n\r\n-3 kvr_level\r\n");
    KeyValueStore store(dir.Path);
    EXPECT_FALSE(store.SetAsidePath().has_value());
    EXPECT_EQ(store.GetInt("kvr_group"), 11);
    EXPECT_EQ(store.GetInt("kvr_level"), -3);
    // Written back with plain line ends.
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(ReadAll(dir.Path / KeyValueStore::FileName), "brindlemoor-kv 1\n11 kvr_group\n-3 kvr_level\n");
}

TEST(EngineKeyValueStore, SettingsThatAreNoRegularFileOrTooLargeAreSetAsideAtOnce) {
    EngineTest::TempDir dir;
    const auto file = dir.Path / KeyValueStore::FileName;
    // The FIFO takes the settings file's own name, so the constructor itself meets it and must
    // return without waiting for a writer.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    KeyValueStore fifo(dir.Path);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fifo.SetAsidePath().has_value()) << err;
    EXPECT_NE(err.find("a FIFO, not a regular file"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;

    // The header line is 17 bytes, so the file comes to 65536 + 17 = 65553 bytes. Blank lines are
    // valid content, which leaves the size as the only ground for setting it aside.
    dir.Write(KeyValueStore::FileName, "brindlemoor-kv 1\n" + std::string(KeyValueStore::MaxFileBytes, '\n'));
    testing::internal::CaptureStderr();
    KeyValueStore large(dir.Path);
    err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(large.SetAsidePath().has_value()) << err;
    EXPECT_NE(err.find("above the limit of 65536 bytes for the settings file"), std::string::npos) << err;
    // Setting a file aside leaves the store usable: it can still save under the usual name.
    EXPECT_TRUE(large.Save());
}

// A game opening the folder removes what a save cut short left behind, but never the temporary
// file of a save another game is making right now.
TEST(EngineKeyValueStore, OpeningRemovesTheTemporaryFilesOfGoneProcessesOnly) {
    EngineTest::TempDir dir;
    const pid_t gone = ::fork();
    // _exit leaves without running exit handlers or flushing the output buffers copied from the
    // parent. The wait that follows reaps the child; until then its number would still belong to a
    // zombie process.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The parent started this test and is normally still running, so its number stands for a live
    // process that isn't this one.
    const std::string live = std::to_string(::getppid());
    const std::string dead = std::to_string(gone);
    // The names cover a live owner, a gone owner with and without a counter, and a suffix that is
    // no process number. The last is spelled as std::string because all elements of the braced
    // list must have one type.
    for (const std::string& name : {"settings.kv.tmp-" + live + "-4", "settings.kv.tmp-" + dead + "-1",
                                    "settings.kv.tmp-" + dead, std::string("settings.kv.tmp-junk")}) {
        dir.Write(name, "partial");
    }
    KeyValueStore store(dir.Path);
    EXPECT_TRUE(std::filesystem::exists(dir.Path / ("settings.kv.tmp-" + live + "-4")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path / ("settings.kv.tmp-" + dead + "-1")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path / ("settings.kv.tmp-" + dead)));
    EXPECT_FALSE(std::filesystem::exists(dir.Path / "settings.kv.tmp-junk"));
    // Its own saves neither touch the other's file nor leave one of their own.
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("a", 2);
    ASSERT_TRUE(store.Save());
    int temps = 0;
    // Each comparison adds 0 or 1. The one file left at the end is the live process's.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path)) temps += e.path().filename().string().find(".tmp-") != std::string::npos;
    EXPECT_EQ(temps, 1);
    EXPECT_EQ(KeyValueStore(dir.Path).GetInt("a"), 2);
}

// Every save names its temporary file afresh: two saves of one process never share one.
int g_saves = 0;
// NoteTemps is a plain function without a context argument, so the folder and the findings pass
// through globals.
std::vector<std::string> g_seen;
std::filesystem::path g_folder;
void NoteTemps(int step) {
    // The hook is called with a step number; counting at step 1 alone makes g_saves rise once per
    // save, while the temporary file is in the folder.
    if (step != 1) return;
    ++g_saves;
    for (const auto& e : std::filesystem::directory_iterator(g_folder)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) g_seen.push_back(name);
    }
}

TEST(EngineKeyValueStore, EachSaveHasATemporaryFileOfItsOwn) {
    EngineTest::TempDir dir;
    g_folder = dir.Path;
    KeyValueStore store(dir.Path);
    KeyValueStore::SetSaveStepHook(&NoteTemps);
    for (int i = 0; i < 3; ++i) {
        store.SetInt("a", i);
        ASSERT_TRUE(store.Save());
    }
    KeyValueStore::SetSaveStepHook(nullptr);
    ASSERT_EQ(g_saves, 3);
    // One name per save also proves that each file was gone before the next save: had they stayed,
    // the three listings would have found 1 + 2 + 3 = 6.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_NE(g_seen[0], g_seen[1]);
    EXPECT_NE(g_seen[1], g_seen[2]);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the name carries the number of the process that saves.
    EXPECT_EQ(g_seen[0].rfind("settings.kv.tmp-" + std::to_string(::getpid()) + "-", 0), 0u) << g_seen[0];
}

// A picture that is there but does not decode is tried once and reported once, however often
// it is asked for; a missing one is looked for again.
TEST(EngineResources, APictureThatFailsIsDecodedOnceAndReportedOnce) {
    EngineTest::TempDir dir;
    // The first eight bytes are a valid PNG signature, so the file is recognisable as a picture
    // and fails only in what follows.
    dir.Write("Art/broken.png", "\x89PNG\r\n\x1a\nnot really");
    Resources::SetRoot(dir.Path);
    // Prefetching comes before the capture, so the single line expected has to appear during the
    // LoadTexture calls, not from the prefetch.
    Resources::PrefetchTextures({"Art/broken"});
    testing::internal::CaptureStderr();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Resources::LoadTexture("Art/broken"), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("broken.png"), std::string::npos) << err;
    EXPECT_EQ(Resources::LoadTexture("Art/later"), nullptr);
    dir.Write("Art/later.png", "\x89PNG\r\n\x1a\n");  // appears, and is broken: reported then
    testing::internal::CaptureStderr();
    EXPECT_EQ(Resources::LoadTexture("Art/later"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("later.png"), std::string::npos);
    // The root is shared by the whole process; later tests must not be left pointing at this
    // test's temporary folder.
    Resources::SetRoot("resources");
}

TEST(EngineResources, ATextAboveItsLimitOrNoRegularFileCountsAsMissingWithOneLine) {
    EngineTest::TempDir dir;
    dir.Write("Config/big.json", std::string(Resources::MaxTextBytes + 1, ' '));
    dir.Write("Config/fine.json", "{}");
    std::filesystem::create_directories(dir.Path / "Config");
    ASSERT_EQ(::mkfifo((dir.Path / "Config/pipe.json").c_str(), 0600), 0);
    Resources::SetRoot(dir.Path);
    for (const char* path : {"Config/big", "Config/pipe"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Resources::LoadText(path).has_value()) << path;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_EQ(Resources::LoadText("Config/fine"), "{}");
    // The limit belongs to the call: the same file is accepted once one more byte is allowed, so
    // the earlier refusal wasn't remembered.
    EXPECT_EQ(Resources::LoadText("Config/big", Resources::MaxTextBytes + 1)->size(), Resources::MaxTextBytes + 1);
    Resources::SetRoot("resources");
}

}  // namespace
