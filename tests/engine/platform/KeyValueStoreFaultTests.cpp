// The settings store when the process or the disk lets it down.
#include "engine/platform/KeyValueStore.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Brindlemoor::Engine;

namespace {

std::string ReadAll(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr int Keys = 3000;  // about 40 KB, so a save takes several writes

void Fill(KeyValueStore& s, int v) {
    for (int k = 0; k < Keys; ++k) s.SetInt("key" + std::to_string(k), v);
}

// Every key holds the same value (a file is either the old or the new one); that value.
int ConsistentValue(const KeyValueStore& s) {
    const int v = s.GetInt("key0", -1);
    for (int k = 1; k < Keys; ++k) {
        if (s.GetInt("key" + std::to_string(k), -2) != v) return -2;
    }
    return v;
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

TEST(EngineKeyValueStoreFaults, KilledAtRandomMomentsWhileSavingOverAndOverTheFileIsAlwaysWhole) {
    EngineTest::TempDir dir;
    {
        KeyValueStore seed(dir.Path);
        Fill(seed, 1);
        ASSERT_TRUE(seed.Save());
    }
    std::mt19937 random(19);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    int last = 1;
    for (int round = 0; round < 25; ++round) {
        const int delay = delayUs(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed after " + std::to_string(delay) + " us");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(dir.Path);
            for (int v = store.GetInt("key0") + 1;; ++v) {
                Fill(store, v);
                store.Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Never neither: the store's own file is there before anything tidies up.
        ASSERT_TRUE(std::filesystem::exists(dir.Path / KeyValueStore::FileName));
        testing::internal::CaptureStderr();
        KeyValueStore after(dir.Path);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(after.SetAsidePath().has_value()) << err;
        const int v = ConsistentValue(after);
        ASSERT_GE(v, last) << "a torn file or values going back";
        last = v;
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{KeyValueStore::FileName}) << "left-overs tidied";
    }
    EXPECT_GT(last, 1) << "some saves completed";
}

TEST(EngineKeyValueStoreFaults, TwoSavesInARowLeaveOnlyTheFile) {
    EngineTest::TempDir dir;
    KeyValueStore store(dir.Path);
    Fill(store, 4);
    ASSERT_TRUE(store.Save());
    store.SetInt("key0", 5);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{KeyValueStore::FileName});
    KeyValueStore reopened(dir.Path);
    EXPECT_EQ(reopened.GetInt("key0"), 5);
    EXPECT_EQ(reopened.GetInt("key1"), 4);
}

// Saves that the folder refuses, run in a child (which can drop root's rights or take a file
// size limit without touching this process): they report false, write one stderr line in all,
// leaves the old file as it was and no temporary file, and the values stay usable. The child's
// exit status says which check failed.
enum class Fault { ReadOnlyFolder, FullDisk };

int SaveUnderFault(const std::filesystem::path& dir, Fault fault, const std::filesystem::path& errFile) {
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (errFd < 0) return 10;
    KeyValueStore store(dir);
    if (fault == Fault::ReadOnlyFolder) {
        // Root writes anywhere; as nobody the folder's mode holds.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 11;
    } else {
        // A full disk as a file size limit: the write fails (EFBIG) part way through.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8000, 8000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 12;
    }
    ::dup2(errFd, 2);
    Fill(store, 2);
    const bool saved = store.Save();
    store.SetInt("key8", 3);
    const bool savedAgain = store.Save();  // the same fault again: no second line
    std::fflush(stderr);
    if (saved || savedAgain) return 20;
    if (store.GetInt("key7") != 2 || store.GetInt("key8") != 3) return 21;  // the game goes on with the new values
    return 0;
}

class SaveFault : public ::testing::TestWithParam<Fault> {};

TEST_P(SaveFault, FailsWithOneWarningKeepingTheOldFileAndTheValues) {
    EngineTest::TempDir dir;
    const auto data = dir.Path / "data";
    {
        KeyValueStore seed(data);
        Fill(seed, 1);
        ASSERT_TRUE(seed.Save());
    }
    const std::string before = ReadAll(data / KeyValueStore::FileName);
    if (GetParam() == Fault::ReadOnlyFolder) std::filesystem::permissions(data, std::filesystem::perms(0555));
    const auto errFile = dir.Path / "err.txt";
    ::chmod(dir.Path.c_str(), 0777);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(SaveUnderFault(data, GetParam(), errFile));
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::permissions(data, std::filesystem::perms(0755));
    const std::string err = ReadAll(errFile);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("could not be saved"), std::string::npos) << err;
    EXPECT_EQ(ReadAll(data / KeyValueStore::FileName), before);
    EXPECT_EQ(FilesIn(data), std::vector<std::string>{KeyValueStore::FileName});
}

// After the fault has passed, a save works again, and a later fault is reported again.
TEST(EngineKeyValueStoreFaults, TheWarningComesBackAfterASaveHasWorked) {
    EngineTest::TempDir dir;
    KeyValueStore store(dir.Path);
    store.SetInt("a", 1);
    const auto blocker = std::filesystem::path(dir.Path) / KeyValueStore::FileName;
    // A folder under the store's name makes the rename fail, whoever runs the test.
    std::filesystem::create_directories(blocker / "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.Save());
    EXPECT_FALSE(store.Save());
    std::filesystem::remove_all(blocker);
    EXPECT_TRUE(store.Save());
    std::filesystem::remove(blocker);
    std::filesystem::create_directories(blocker / "x");
    EXPECT_FALSE(store.Save());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_EQ(store.GetInt("a"), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, ::testing::Values(Fault::ReadOnlyFolder, Fault::FullDisk),
                         [](const auto& info) {
                             return std::string(info.param == Fault::ReadOnlyFolder ? "ReadOnlyFolder" : "FullDisk");
                         });

}  // namespace
