#include "engine/platform/KeyValueStore.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <set>
#include <unistd.h>

using namespace Brindlemoor::Engine;

namespace {

// Binary mode keeps the bytes as they are, which the byte-for-byte comparison of set-aside files
// relies on.
std::string ReadAll(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(EngineKeyValueStore, ValuesSurviveSaveAndReopenOnlyWhenSaved) {
    EngineTest::TempDir dir;
    {
        KeyValueStore store(dir.Path);
        EXPECT_EQ(store.GetInt("kvr_level", 1), 1);
        store.SetInt("kvr_level", 37);
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        store.SetInt("with space ü", -5);
        EXPECT_TRUE(store.Save());
        // Set after the save and then dropped with the store: going out of scope does not write
        // it.
        store.SetInt("unsaved", 9);
    }
    KeyValueStore again(dir.Path);
    EXPECT_EQ(again.GetInt("kvr_level", 1), 37);
    EXPECT_EQ(again.GetInt("min"), INT_MIN);
    EXPECT_EQ(again.GetInt("max"), INT_MAX);
    EXPECT_EQ(again.GetInt("with space ü"), -5);
    EXPECT_FALSE(again.HasKey("unsaved"));
    again.DeleteKey("min");
    EXPECT_FALSE(again.HasKey("min"));
    EXPECT_EQ(again.GetInt("min", 4), 4);
}

TEST(EngineKeyValueStore, AKeyWithALineBreakIsRefusedSoItCannotCorruptTheFile) {
    EngineTest::TempDir dir;
    KeyValueStore store(dir.Path);
    testing::internal::CaptureStderr();
    // The file holds one entry per line, so a line break in a key would split the entry in two.
    // The refusal leaves the store usable, and the next key is stored and saved as usual.
    store.SetInt("a\nb", 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.HasKey("a\nb"));
    store.SetInt("ok", 2);
    ASSERT_TRUE(store.Save());
    KeyValueStore again(dir.Path);
    EXPECT_FALSE(again.SetAsidePath().has_value());
    EXPECT_EQ(again.GetInt("ok"), 2);
}

TEST(EngineKeyValueStore, AnUnreadableFileIsSetAsideUnderANewNameNeverOverwritten) {
    EngineTest::TempDir dir;
    const auto file = dir.Path / KeyValueStore::FileName;
    // Among these are a missing header, text where the number belongs, a value too big for an int
    // (the limit is 2147483647) and a header ending in 2 instead of 1.
    const std::string cases[] = {"garbage", "brindlemoor-kv 1\nnot-a-number key\n", "brindlemoor-kv 1\n99999999999 big\n",
                                 "brindlemoor-kv 2\n1 k\n", ""};
    int n = 0;
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        ++n;
        dir.Write(KeyValueStore::FileName, content);
        testing::internal::CaptureStderr();
        KeyValueStore store(dir.Path);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store.SetAsidePath().has_value());
        // Names from earlier rounds are already taken, so the number goes up with n, and no file
        // that was set aside is replaced.
        EXPECT_EQ(store.SetAsidePath()->filename().string(), "settings.kv.unreadable-" + std::to_string(n));
        EXPECT_EQ(ReadAll(*store.SetAsidePath()), content);  // kept byte for byte
        EXPECT_NE(err.find("could not be read"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(store.GetInt("k", 7), 7);  // defaults
    }
    // Every earlier set-aside file is still there.
    for (int i = 1; i <= n; ++i) EXPECT_TRUE(std::filesystem::exists(dir.Path / ("settings.kv.unreadable-" + std::to_string(i))));
}

TEST(EngineKeyValueStore, WithoutAFolderItWorksInMemoryAfterOneWarning) {
    testing::internal::CaptureStderr();
    KeyValueStore store = KeyValueStore::InMemory();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("memory"), std::string::npos);
    EXPECT_TRUE(store.InMemoryOnly());
    store.SetInt("a", 3);
    // Save answers true even though there is no folder to write to, so callers need no special
    // case.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.GetInt("a"), 3);
}

// A settings file of exactly `bytes` bytes: the header, then "0 pad_NNNNN" lines of foreign keys,
// the last key stretched to make the size (the final line break left off when `finalBreak` is
// false, as an editor may).
std::string FileOf(std::uint64_t bytes, bool finalBreak = true) {
    std::string text = "brindlemoor-kv 1\n";
    for (int n = 0;; ++n) {
        std::string line = "0 pad_" + std::to_string(100000 + n) + "\n";
        if (text.size() + 2 * line.size() > bytes) {
            line = "0 pad_last";
            line += std::string(bytes - text.size() - line.size() - (finalBreak ? 1 : 0), 'x');
            if (finalBreak) line += "\n";
            return text + line;
        }
        text += line;
    }
}

// Whatever a save writes, the next start reads: the file never passes the read limit, the
// keys the game uses are never the ones left out.
TEST(EngineKeyValueStore, ASaveStaysWithinTheReadLimitLeavingOutOnlyKeysTheGameDoesNotUse) {
    constexpr std::uint64_t Limit = KeyValueStore::MaxFileBytes;
    struct Case {
        const char* Name;
        std::string File;
        std::function<void(KeyValueStore&)> Play;
        bool Saved;
        bool LeavesOut;
    };
    const auto game = [](KeyValueStore& s) {
        // Progress and the window, as the game keeps them; it reads one foreign key.
        s.GetInt("pad_100003");
        s.SetInt("kvr_save_ver", 2);
        s.SetInt("kvr_group", 11);
        s.SetInt("kvr_level", 37);
        for (const char* k : {"window_x", "window_y", "window_width", "window_height", "window_fullscreen"}) s.SetInt(k, 1080);
    };
    const Case cases[] = {
        {"at the limit, the game adds its keys", FileOf(Limit), game, true, true},
        {"at the limit without a final line break", FileOf(Limit, false), [](KeyValueStore&) {}, true, true},
        {"a byte under the limit, a value grows a digit", FileOf(Limit - 1),
         [](KeyValueStore& s) { s.SetInt("pad_100000", 10); s.SetInt("pad_100001", 10); }, true, true},
        {"well under the limit", FileOf(Limit / 2), game, true, false},
        {"the game's own keys past the limit", "brindlemoor-kv 1\n1 kept\n",
         [](KeyValueStore& s) {
             for (int i = 0; i < 7000; ++i) s.SetInt("own_" + std::to_string(i), i);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EngineTest::TempDir dir;
        dir.Write(KeyValueStore::FileName, c.File);
        testing::internal::CaptureStderr();
        std::map<std::string, std::int32_t> wanted;
        bool saved = false;
        {
            KeyValueStore store(dir.Path);
            ASSERT_FALSE(store.SetAsidePath().has_value());
            c.Play(store);
            saved = store.Save();
            for (const char* k : {"kvr_level", "window_fullscreen", "pad_100000", "pad_100003", "kept"}) {
                if (store.HasKey(k)) wanted[k] = store.GetInt(k);
            }
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, c.Saved) << err;
        EXPECT_LE(std::filesystem::file_size(dir.Path / KeyValueStore::FileName), Limit);
        if (!c.Saved) {
            EXPECT_EQ(ReadAll(dir.Path / KeyValueStore::FileName), c.File);
            EXPECT_NE(err.find("above the limit of 65536 bytes"), std::string::npos) << err;
            continue;
        }
        EXPECT_EQ(err.find("keys the game does not use are left out") != std::string::npos, c.LeavesOut) << err;
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // Read back whole at the next start, the game's keys and the one it read among them.
        testing::internal::CaptureStderr();
        KeyValueStore again(dir.Path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(again.SetAsidePath().has_value());
        for (const auto& [key, value] : wanted) EXPECT_EQ(again.GetInt(key, -1), value) << key;
        // Only what had to go went: a few lines' worth.
        EXPECT_GE(again.FileBytes() + (c.LeavesOut ? 200 : 0), std::min<std::uint64_t>(c.File.size(), Limit)) << again.FileBytes();
    }
}

// A settings file that is a link (to a shared folder, a dotfiles repository) stays a link: the
// file it leads to is what a save replaces, atomically, from a temporary file beside it.
TEST(EngineKeyValueStore, ASettingsFileThatIsALinkIsSavedThroughIt) {
    struct Case {
        const char* Name;
        // Made in the settings folder, "elsewhere" beside it.
        std::function<void(const std::filesystem::path& data, const std::filesystem::path& elsewhere)> Make;
        const char* Target;  // below the scratch folder
    };
    const Case cases[] = {
        {"an absolute link",
         [](const auto& data, const auto& elsewhere) { std::filesystem::create_symlink(elsewhere / "real.kv", data / "settings.kv"); },
         "elsewhere/real.kv"},
        {"a relative link",
         [](const auto& data, const auto&) { std::filesystem::create_symlink("../elsewhere/real.kv", data / "settings.kv"); },
         "elsewhere/real.kv"},
        {"a chain of two links",
         [](const auto& data, const auto& elsewhere) {
             std::filesystem::create_symlink("middle.kv", elsewhere / "first.kv");
             std::filesystem::create_symlink("real.kv", elsewhere / "middle.kv");
             std::filesystem::create_symlink(elsewhere / "first.kv", data / "settings.kv");
         },
         "elsewhere/real.kv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EngineTest::TempDir dir;
        const auto data = dir.Path / "data";
        const auto elsewhere = dir.Path / "elsewhere";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(elsewhere);
        dir.Write(c.Target, "brindlemoor-kv 1\n4 kvr_level\n");
        c.Make(data, elsewhere);
        {
            KeyValueStore store(data);
            EXPECT_EQ(store.GetInt("kvr_level"), 4);
            store.SetInt("kvr_level", 5);
            ASSERT_TRUE(store.Save());
        }
        EXPECT_TRUE(std::filesystem::is_symlink(data / "settings.kv"));
        EXPECT_EQ(ReadAll(dir.Path / c.Target), "brindlemoor-kv 1\n5 kvr_level\n");
        EXPECT_EQ(KeyValueStore(data).GetInt("kvr_level"), 5);
        // Nothing left beside the link or the file.
        for (const auto& folder : {data, elsewhere}) {
            for (const auto& e : std::filesystem::directory_iterator(folder)) {
                EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
            }
        }
    }
    // A link to a file not there yet: the save makes it there.
    EngineTest::TempDir dir;
    std::filesystem::create_symlink(dir.Path / "later.kv", dir.Path / "settings.kv");
    {
        KeyValueStore store(dir.Path);
        store.SetInt("kvr_group", 4);
        ASSERT_TRUE(store.Save());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path / "settings.kv"));
    EXPECT_EQ(ReadAll(dir.Path / "later.kv"), "brindlemoor-kv 1\n4 kvr_group\n");
}

// A save cut short at any point leaves the old file or the new one: a child process saves new
// values and is killed at an exact step of the save (after the open, after each chunk, after the
// fsync, after the rename), then the parent reads what is on disk.
int g_killAtStep = 0;
// SIGKILL cannot be caught, so the process stops right at this step with no destructor or clean-up
// run. The step stays 0 in the parent, and only the child installs the hook.
void KillAt(int step) {
    if (step == g_killAtStep) ::raise(SIGKILL);
}

// A save of what the file already holds writes nothing (each save syncs to the disk twice); a
// change, a file removed or rewritten by someone else, is written again.
int g_writes = 0;
void CountWrites(int step) { g_writes += step == 1 ? 1 : 0; }

TEST(EngineKeyValueStore, ASaveOfWhatTheFileHoldsIsSkippedUntilTheFileOrAValueChanges) {
    EngineTest::TempDir dir;
    KeyValueStore::SetSaveStepHook(&CountWrites);
    g_writes = 0;
    {
        KeyValueStore store(dir.Path);
        store.SetInt("a", 1);
        ASSERT_TRUE(store.Save());
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(g_writes, 1) << "the same values again";
        store.SetInt("a", 2);
        store.SetInt("a", 1);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(g_writes, 1) << "changed and changed back";
        store.SetInt("a", 3);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(g_writes, 2);
        std::filesystem::remove(store.File());
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(g_writes, 3) << "the file was removed";
        EXPECT_EQ(KeyValueStore(dir.Path).GetInt("a"), 3);
        // Another game on the folder wrote its own values.
        KeyValueStore other(dir.Path);
        other.SetInt("a", 4);
        ASSERT_TRUE(other.Save());
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(g_writes, 5) << "the file was written by another store";
        EXPECT_EQ(KeyValueStore(dir.Path).GetInt("a"), 3);
    }
    {
        // Read from the file: saving it unchanged writes nothing.
        KeyValueStore reopened(dir.Path);
        ASSERT_TRUE(reopened.Save());
        EXPECT_EQ(g_writes, 5);
    }
    KeyValueStore::SetSaveStepHook(nullptr);
}

TEST(EngineKeyValueStore, ASaveKilledAtAnyStepLeavesTheOldOrTheNewFileNeverNeither) {
    EngineTest::TempDir dir;
    constexpr int Keys = 3000;  // about 40 KB: ten chunks
    auto fill = [](KeyValueStore& s, int v) {
        for (int k = 0; k < Keys; ++k) s.SetInt("key" + std::to_string(k), v);
    };
    {
        KeyValueStore seed(dir.Path);
        fill(seed, 1);
        ASSERT_TRUE(seed.Save());
    }
    std::set<int> outcomes;
    // An open, ten chunks, an fsync and a rename make about 13 steps, so the highest numbers are
    // never reached and those saves complete. If a save grows to more steps, this limit has to
    // grow too.
    for (int step = 1; step <= 16; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child works on its own copy of memory, so the hook and the step number set here do
        // not reach the parent. It leaves through _exit, which skips the test's destructors and
        // exit handlers.
        if (child == 0) {
            KeyValueStore store(dir.Path);
            // One above what the disk holds, with the same value for every key, so a file mixing
            // old and new entries would show two different values.
            fill(store, store.GetInt("key0") + 1);
            g_killAtStep = step;
            KeyValueStore::SetSaveStepHook(&KillAt);
            store.Save();
            ::_exit(0);  // the save had fewer steps than this
        }
        // The child must be gone before the store is reopened, or the check could read a save
        // still under way.
        int status = 0;
        ::waitpid(child, &status, 0);
        testing::internal::CaptureStderr();
        KeyValueStore after(dir.Path);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(after.SetAsidePath().has_value()) << err;
        const int v = after.GetInt("key0", -1);
        ASSERT_GE(v, 1);
        for (int k = 0; k < Keys; ++k) ASSERT_EQ(after.GetInt("key" + std::to_string(k), -1), v) << "a torn file";
        // Records 0 for a killed child and 1 for one whose save ran to the end.
        outcomes.insert(WIFSIGNALED(status) ? 0 : 1);
    }
    // Both kinds happened: killed mid-save and completed.
    EXPECT_EQ(outcomes.size(), 2u);
    // No temporary file is left lying around after a reopen.
    KeyValueStore last(dir.Path);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

}  // namespace
