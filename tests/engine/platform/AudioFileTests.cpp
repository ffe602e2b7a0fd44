#include "engine/app/Resources.h"
#include "engine/platform/Audio.h"
#include "engine/platform/WavCheck.h"
#include "engine/support/Headless.h"
#include "support/ChildRun.h"
#include "support/PngWriter.h"
#include "support/TestPaths.h"
#include "support/WavBuilder.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace Brindlemoor::Engine;
using Brindlemoor::Testing::MakeWav;
using Brindlemoor::Testing::WavRecipe;

namespace {

enum class Outcome { Plays, Refused, Either };

struct WavCase {
    const char* Name;
    WavRecipe Recipe;
    Outcome Expect;
    const char* Reason;  // part of the warning of a refused file
};

WavRecipe With(void (*edit)(WavRecipe&)) {
    WavRecipe r;
    edit(r);
    return r;
}

std::vector<WavCase> Cases() {
    return {
        {"our own format", WavRecipe{}, Outcome::Plays, ""},
        {"8-bit stereo 22050 Hz", With([](WavRecipe& r) { r.Bits = 8; r.Channels = 2; r.SampleRate = 22050; }), Outcome::Plays, ""},
        {"24-bit 48 kHz", With([](WavRecipe& r) { r.Bits = 24; r.SampleRate = 48000; r.DataBytes = 4800 * 3; }), Outcome::Plays, ""},
        {"32-bit float", With([](WavRecipe& r) { r.FormatTag = 3; r.Bits = 32; r.DataBytes = 4000; }), Outcome::Plays, ""},
        {"extensible 16-bit 6 channels", With([](WavRecipe& r) { r.Extensible = true; r.Channels = 6; r.DataBytes = 1200; }), Outcome::Plays, ""},
        {"one frame at the lowest rate", With([](WavRecipe& r) { r.SampleRate = WavMinSampleRate; r.DataBytes = 2; }), Outcome::Plays, ""},
        {"an odd chunk before the data", With([](WavRecipe& r) { r.ChunksBefore = "LIST" + Brindlemoor::Testing::Le32(3) + "abc" + '\0'; }), Outcome::Plays, ""},
        {"90 s, under the cap", With([](WavRecipe& r) { r.Bits = 8; r.SampleRate = 8000; r.DataBytes = 8000 * 90; }), Outcome::Plays, ""},
        {"RIFF size too small", With([](WavRecipe& r) { r.RiffClaim = 20; }), Outcome::Either, ""},
        {"RIFF size huge", With([](WavRecipe& r) { r.RiffClaim = 0xFFFFFFF0u; }), Outcome::Either, ""},
        {"8-bit at 1 Hz", With([](WavRecipe& r) { r.Bits = 8; r.SampleRate = 1; r.DataBytes = 24000; }), Outcome::Refused, "1 Hz"},
        {"2 MB at 100 Hz", With([](WavRecipe& r) { r.SampleRate = 100; r.DataBytes = 2000000; }), Outcome::Refused, "100 Hz"},
        {"rate above the highest", With([](WavRecipe& r) { r.SampleRate = WavMaxSampleRate + 1; }), Outcome::Refused, "192000 Hz"},
        {"rate 2^32-1", With([](WavRecipe& r) { r.SampleRate = -1; }), Outcome::Refused, "Hz"},
        {"100 s, over the cap", With([](WavRecipe& r) { r.Bits = 8; r.SampleRate = 8000; r.DataBytes = 8000 * 100; }), Outcome::Refused, "96 s"},
        {"2 MB 8-bit at the lowest rate", With([](WavRecipe& r) { r.Bits = 8; r.SampleRate = WavMinSampleRate; r.DataBytes = 2000000; }), Outcome::Refused, "96 s"},
        {"9 s of 8-channel float at 192 kHz", With([](WavRecipe& r) { r.FormatTag = 3; r.Bits = 32; r.Channels = 8; r.SampleRate = 192000; r.DataBytes = 8 * 4 * 192000 * 9; }), Outcome::Refused, "MiB of sound"},
        {"data claims 4 GiB", With([](WavRecipe& r) { r.DataClaim = 0xFFFFFFF0u; }), Outcome::Refused, "claims"},
        {"data claims one byte more", With([](WavRecipe& r) { r.DataClaim = r.DataBytes + 1; }), Outcome::Refused, "claims"},
        {"format claims 4 GiB", With([](WavRecipe& r) { r.FormatClaim = 0xFFFFFFF0u; }), Outcome::Refused, "claims"},
        {"format chunk of 8 bytes", With([](WavRecipe& r) { r.FormatClaim = 8; }), Outcome::Refused, ""},
        {"cut in the data", With([](WavRecipe& r) { r.CutTo = 1000; }), Outcome::Refused, "claims"},
        {"cut in the header", With([](WavRecipe& r) { r.CutTo = 30; }), Outcome::Refused, "claims"},
        {"cut to the RIFF tag", With([](WavRecipe& r) { r.CutTo = 4; }), Outcome::Refused, "RIFF"},
        {"no sound data", With([](WavRecipe& r) { r.DataBytes = 0; }), Outcome::Refused, "no sound data"},
        {"less than one frame", With([](WavRecipe& r) { r.Channels = 2; r.DataBytes = 3; }), Outcome::Refused, "no sound data"},
        {"ADPCM", With([](WavRecipe& r) { r.FormatTag = 2; r.Bits = 4; r.BlockAlign = 256; }), Outcome::Refused, "format 2"},
        {"MPEG layer 3", With([](WavRecipe& r) { r.FormatTag = 0x55; }), Outcome::Refused, "format 85"},
        {"12-bit PCM", With([](WavRecipe& r) { r.Bits = 12; r.BlockAlign = 2; }), Outcome::Refused, "12-bit"},
        {"64-bit float", With([](WavRecipe& r) { r.FormatTag = 3; r.Bits = 64; }), Outcome::Refused, "64-bit float"},
        {"no channels", With([](WavRecipe& r) { r.Channels = 0; r.BlockAlign = 2; }), Outcome::Refused, "0 channels"},
        {"65535 channels", With([](WavRecipe& r) { r.Channels = 65535; r.BlockAlign = 2; }), Outcome::Refused, "65535 channels"},
        {"block size lies", With([](WavRecipe& r) { r.BlockAlign = 1; }), Outcome::Refused, "block size"},
        {"block size 0", With([](WavRecipe& r) { r.BlockAlign = 0; }), Outcome::Refused, "block size"},
    };
}

class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(Audio::Open());
    }
    void TearDown() override { Audio::Close(); }
};

TEST_F(SoundFiles, EachCraftedFilePlaysOrIsRefusedOnceWithItsReason) {
    const AudioDeviceFormat device = Audio::DeviceFormat();
    for (const WavCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeWav(c.Recipe);
        const std::vector<std::uint8_t> bytes(file.begin(), file.end());
        const auto refused = RefuseWav(bytes.data(), bytes.size(), device);
        if (c.Expect == Outcome::Plays) {
            EXPECT_FALSE(refused.has_value()) << *refused;
        }
        if (c.Expect == Outcome::Refused) {
            ASSERT_TRUE(refused.has_value());
            EXPECT_NE(refused->find(c.Reason), std::string::npos) << *refused;
        }
        AudioClip clip("bgm_ingame", bytes, "Audio/bgm_ingame.wav");
        testing::internal::CaptureStderr();
        Mix_Chunk* chunk = clip.Chunk();
        const std::string first = testing::internal::GetCapturedStderr();
        if (c.Expect == Outcome::Plays) {
            ASSERT_NE(chunk, nullptr) << first;
            EXPECT_EQ(first, "");
            // What it takes decoded is what the check foresaw (the mixer rounds to whole frames).
            std::string why;
            const auto wav = ReadWavHeader(bytes.data(), bytes.size(), why);
            ASSERT_TRUE(wav.has_value()) << why;
            const double expected = static_cast<double>(DecodedBytes(*wav, device));
            EXPECT_NEAR(static_cast<double>(chunk->alen), expected, expected * 0.01 + 64);
        } else if (chunk == nullptr) {
            EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
            EXPECT_NE(first.find("Audio/bgm_ingame.wav"), std::string::npos) << first;
            if (c.Expect == Outcome::Refused) {
                EXPECT_NE(first.find(c.Reason), std::string::npos) << first;
            }
        }
        // Asked again (the music started once more, an effect played again): no second try.
        testing::internal::CaptureStderr();
        EXPECT_EQ(clip.Chunk(), chunk);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(SoundFiles, TheCapLeavesRoomForEveryShippedSound) {
    const std::filesystem::path audio = Brindlemoor::Testing::BuiltResourcePath("Audio");
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(audio)) {
        const std::string text = Brindlemoor::Testing::ReadFileBytes(entry.path().string());
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::string why;
        const auto wav = ReadWavHeader(bytes.data(), bytes.size(), why);
        ASSERT_TRUE(wav.has_value()) << entry.path() << ": " << why;
        // Twice the longest shipped sound still fits.
        EXPECT_LE(2.0 * DecodedSeconds(*wav), MaxDecodedSeconds) << entry.path();
        ++seen;
    }
    EXPECT_EQ(seen, 18);
}

// --- Decoded sound shares one budget --------------------------------------------------------------

// Within every limit of a sound file: 8 channels of 32-bit samples at 4 kHz, 95 s, 12 MB. Decoded
// for the device (resampled eleven times) it is 16.8 MB.
std::string ClipAtItsLimits() {
    WavRecipe r;
    r.Channels = WavMaxChannels;
    r.Bits = 32;
    r.SampleRate = WavMinSampleRate;
    r.DataBytes = static_cast<std::uint32_t>(WavMaxChannels * 4 * WavMinSampleRate * 95);
    return MakeWav(r);
}

// Every clip of the game at its limits, from a resource folder as the game reads them.
struct ClipsAtTheirLimits {
    EngineTest::TempDir Dir;
    std::vector<std::string> Paths;
    explicit ClipsAtTheirLimits(int count) {
        const std::string wav = ClipAtItsLimits();
        for (int i = 0; i < count; ++i) {
            const std::string name = "Audio/clip_" + std::to_string(10 + i);
            Dir.Write(name + ".wav", wav);
            Paths.push_back(name);
        }
        Resources::SetRoot(Dir.Path);
    }
    ~ClipsAtTheirLimits() { Resources::SetRoot("resources"); }
};

TEST_F(SoundFiles, DecodedSoundsShareOneBudgetAndAClipOverItStaysSilentWithOneWarning) {
    ClipsAtTheirLimits clips(5);
    const std::string bytes = ClipAtItsLimits();
    std::string why;
    const auto wav = ReadWavHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), why);
    ASSERT_TRUE(wav.has_value()) << why;
    const std::uint64_t each = DecodedBytes(*wav, Audio::DeviceFormat());
    const int fit = static_cast<int>(Audio::MaxDecodedBytes / each);
    ASSERT_GE(fit, 2);
    ASSERT_LT(fit, 5);

    std::vector<std::shared_ptr<AudioClip>> loaded;
    for (const std::string& path : clips.Paths) loaded.push_back(Resources::LoadAudioClip(path));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(clips.Paths[i]);
        ASSERT_NE(loaded[i], nullptr);
        testing::internal::CaptureStderr();
        Mix_Chunk* chunk = loaded[i]->Chunk();
        const std::string err = testing::internal::GetCapturedStderr();
        if (i < fit) {
            ASSERT_NE(chunk, nullptr) << err;
            EXPECT_EQ(err, "");
            EXPECT_NEAR(static_cast<double>(chunk->alen), static_cast<double>(each), each * 0.01);
        } else {
            EXPECT_EQ(chunk, nullptr);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_NE(err.find("warning: sound " + clips.Paths[i] + ".wav not played: decoded it would take 16.8 MB"),
                      std::string::npos) << err;
            EXPECT_NE(err.find("of their 48 MiB"), std::string::npos) << err;
        }
        EXPECT_LE(Audio::DecodedBytes(), Audio::MaxDecodedBytes);
        // Played again: no second try, no second warning.
        testing::internal::CaptureStderr();
        EXPECT_EQ(loaded[i]->Chunk(), chunk);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_GE(Audio::DecodedBytes(), static_cast<std::uint64_t>(fit) * each * 99 / 100);

    // A clip let go gives its share back; a new device starts the count again.
    loaded[0].reset();
    Resources::ClearCache();
    EXPECT_LT(Audio::DecodedBytes(), static_cast<std::uint64_t>(fit) * each * 99 / 100);
    Audio::Close();
    ASSERT_TRUE(Audio::Open());
    EXPECT_EQ(Audio::DecodedBytes(), 0u);
    EXPECT_NE(loaded[fit]->Chunk(), nullptr);
}

// Every clip of the game at its limits and each played, in a process of its own: the peak stays
// far below the half gigabyte a run may take (without the budget, eleven of them took 598 MB).
TEST(EngineAudioBudgetRun, DISABLED_PlayEighteenClipsAtTheirLimits) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(Audio::Open());
    ClipsAtTheirLimits clips(18);
    std::vector<std::shared_ptr<AudioClip>> loaded;
    int sounding = 0;
    for (const std::string& path : clips.Paths) {
        loaded.push_back(Resources::LoadAudioClip(path));
        sounding += Audio::PlayEffect(loaded.back().get(), 1.0f) >= 0 ? 1 : 0;
    }
    std::printf("played %d, %d sounding, %llu bytes decoded\n", Audio::EffectsStarted(), sounding,
                static_cast<unsigned long long>(Audio::DecodedBytes()));
    loaded.clear();
    Audio::Close();
}

TEST(EngineAudioBudget, EighteenClipsAtTheirLimitsPlayedStayFarUnderHalfAGigabyte) {
    Brindlemoor::Testing::ChildRunOptions o;
    o.Argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
              "--gtest_filter=EngineAudioBudgetRun.DISABLED_PlayEighteenClipsAtTheirLimits"};
    // The sanitizer's quarantine keeps freed memory resident; a small one lets the peak be the
    // program's own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    o.Environment = {"ASAN_OPTIONS=" + std::string(asan != nullptr ? std::string(asan) + ":" : "") + "quarantine_size_mb=8"};
    o.TimeoutSeconds = 60;
    o.KillResidentMb = 1500;
    const Brindlemoor::Testing::ChildRunResult r = Brindlemoor::Testing::RunChild(o);
    ASSERT_TRUE(r.Exited) << r.Describe();
    EXPECT_EQ(r.ExitCode, 0) << r.Describe();
    // As many as the budget holds sound; the rest stay silent.
    const std::string bytes = ClipAtItsLimits();
    std::string why;
    const auto wav = ReadWavHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), why);
    ASSERT_TRUE(wav.has_value()) << why;
    const auto fit = Audio::MaxDecodedBytes / DecodedBytes(*wav, AudioDeviceFormat{});
    EXPECT_NE(r.Out.find("played 18, " + std::to_string(fit) + " sounding"), std::string::npos) << r.Out;
    EXPECT_LE(r.PeakResidentMb(), 500.0) << r.Describe();
    std::printf("[ peak     ] eighteen clips at their limits played: %ld MB, %.1f s\n", static_cast<long>(r.PeakResidentMb()), r.Seconds);
}

// --- The device opens and every clip decodes, start after start ---------------------------------

// Each round is a fresh process, as a start of the game is: SDL's one-time set-up (its CPU
// feature table, its converters) happens in every round, while texture decoder threads start
// beside it as they do in the game. The rounds are forked from a process made for them, which
// has never touched SDL.
constexpr int Rounds = 200;

std::vector<std::string> ShippedClipPaths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(Brindlemoor::Testing::BuiltResourcePath("Audio"))) {
        if (entry.path().extension() == ".wav") paths.push_back("Audio/" + entry.path().stem().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// One start: textures decoding on threads, the device opening, every clip decoded. The exit
// status is the number of clips that failed (100 when the device did not open as asked).
int OneStart(const std::filesystem::path& pictures, const std::vector<std::string>& clips, const std::string& driver) {
    // In the game's order: the device opens, the sprite registry starts its decoders, and the
    // music is decoded while they run.
    if (!Audio::Open() || Audio::DriverName() != driver) return 100;
    std::vector<std::shared_ptr<AudioClip>> loaded;
    Resources::SetRoot(Brindlemoor::Testing::BuiltResourcePath(""));
    for (const std::string& path : clips) loaded.push_back(Resources::LoadAudioClip(path));
    Resources::SetRoot(pictures);
    std::vector<std::string> textures;
    for (char i = '0'; i < '8'; ++i) textures.push_back(std::string{'p', i});
    Resources::PrefetchTextures(textures);
    int failed = 0;
    for (const auto& clip : loaded) {
        if (clip == nullptr || clip->Chunk() == nullptr) ++failed;
    }
    Audio::Close();
    return failed;
}

// Run in its own process by the test below (never by itself).
TEST(EngineAudioStartRounds, DISABLED_Run) {
    const char* driver = std::getenv("BRINDLEMOOR_AUDIO_ROUNDS_DRIVER");
    ASSERT_NE(driver, nullptr);
    EngineTest::TempDir dir;
    // Written without SDL: this process must leave SDL's one-time set-up to the rounds.
    for (int i = 0; i < 8; ++i) {
        dir.Write("p" + std::to_string(i) + ".png",
                  Brindlemoor::Testing::EncodePng(256, 256, std::vector<std::uint8_t>(256 * 256 * 4, std::uint8_t(i * 30))));
    }
    const std::vector<std::string> clips = ShippedClipPaths();
    ASSERT_EQ(clips.size(), 18u);
    SDL_setenv("SDL_AUDIODRIVER", driver, 1);
    int failedRounds = 0;
    std::string statuses;
    // A few starts at a time: most of a start is the device's own waiting.
    constexpr int AtOnce = 6;
    for (int first = 0; first < Rounds; first += AtOnce) {
        std::vector<pid_t> pids;
        for (int round = first; round < std::min(Rounds, first + AtOnce); ++round) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) _exit(OneStart(dir.Path, clips, driver));
            pids.push_back(pid);
        }
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++failedRounds;
                statuses += " " + std::to_string(first + static_cast<int>(i)) + ":" +
                            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            }
        }
    }
    EXPECT_EQ(failedRounds, 0) << "round:failed clips" << statuses;
}

// Runs the rounds in a fresh process of this test program; true when they all passed.
void RunRounds(const std::string& driver) {
    const std::string command = "BRINDLEMOOR_AUDIO_ROUNDS_DRIVER=" + driver +
                                " /proc/" + std::to_string(getpid()) + "/exe --gtest_also_run_disabled_tests"
                                " --gtest_filter=EngineAudioStartRounds.DISABLED_Run > /dev/null 2>&1";
    // Printed in full when a round failed: run it again by hand without the redirection.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(EngineAudioStart, EveryClipDecodesInEveryOneOf200StartsOnTheDummyDriver) { RunRounds("dummy"); }

// A driver that reaches real sound hardware (or a sound server), when this machine has one.
std::string RealDriver() {
    std::string found;
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(0);
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            const std::string name = SDL_GetAudioDriver(i);
            if (name == "dummy" || name == "disk") continue;
            SDL_setenv("SDL_AUDIODRIVER", name.c_str(), 1);
            if (Audio::Open("") && Audio::DriverName() == name) _exit(10 + i);
            Audio::Close();
        }
        _exit(0);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) >= 10) {
        found = SDL_GetAudioDriver(WEXITSTATUS(status) - 10);
    }
    return found;
}

TEST(EngineAudioStart, EveryClipDecodesInEveryOneOf200StartsOnTheMachinesOwnDriver) {
    const std::string driver = RealDriver();
    if (driver.empty()) GTEST_SKIP() << "no sound hardware or server on this machine";
    RunRounds(driver);
}

}  // namespace
