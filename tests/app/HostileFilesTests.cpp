// The real game, as a child process, on a resource folder and a settings folder damaged in
// ways that cost nothing on disk but would cost a careless reader its memory, its time or its
// life: FIFOs and devices where files belong, sparse files of gigabytes, pictures whose header
// claims gigapixels, a level that inflates and parses to gigabytes. Every row ends in a clear
// message or plays on, within 10 seconds and 500 MB of resident memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/values/LevelConfigData.h"
#include "core/values/LevelIndexService.h"
#include "core/values/ZipArchiveReader.h"
#include "core/values/ZipLevelStore.h"
#include "support/ChildRun.h"
#include "support/HostileBundles.h"
#include "support/HostileFiles.h"
#include "support/LevelBundleBuilder.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Testing {
namespace {

namespace fs = std::filesystem;

constexpr double RefuseWithinSeconds = 10.0;
constexpr double PeakLimitMb = 500.0;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

fs::path BuiltResources() { return fs::path(BuiltResourcePath("")).lexically_normal(); }

void Replace(const fs::path& file, const std::string& bytes) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}
std::string Read(const fs::path& file) { return ReadFileBytes(file.string()); }

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The art is built at three scales and the window picks one, so a hostile atlas is put in
// every set.
const char* const ArtSetFolders[] = {"Art/Atlases", "Art/Scale75/Atlases", "Art/Scale50/Atlases"};

std::vector<fs::path> Atlases(const fs::path& res) {
  std::vector<fs::path> found;
  for (const char* folder : ArtSetFolders) {
    if (!fs::is_directory(res / folder)) continue;
    for (const auto& e : fs::directory_iterator(res / folder)) found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// One atlas of that name in every set.
std::vector<fs::path> AtlasCopies(const fs::path& res, const std::string& name) {
  std::vector<fs::path> found;
  for (const fs::path& a : Atlases(res)) {
    if (a.filename() == name) found.push_back(a);
  }
  return found;
}

// The shipped bundle with the entry that group 11's level 1 resolves to replaced by `level`.
std::string BundleWithFirstLevel(const RawZipEntry& (*make)(const std::string& name)) {
  const std::string shipped = Read(BuiltResources() / "Levels/levels_bundle.bytes");
  const Core::ZipLevelStore store(shipped);
  const std::string path = "levels_config/" + *Core::LevelIndexService::ResolveFileNameByGlobalConfig(&store.GetGroupConfig(11), 1);
  std::vector<RawZipEntry> entries;
  Core::ZipArchiveReader archive(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(shipped.data()), shipped.size()));
  for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
    const std::string& name = archive.Entries()[i].Name;
    if (name == path) {
      entries.push_back(make(name));
      continue;
    }
    const std::vector<std::uint8_t> bytes = archive.Open(i).ReadToEnd();
    entries.push_back(TrueEntry(name, std::string(bytes.begin(), bytes.end())));
  }
  return RawZip(entries);
}

// A copy of the game's resources (hard links to the build's own files: every change removes
// the link first) and a settings folder, for one run.
struct Game {
  ScratchFolder Dir;
  fs::path Res;
  fs::path Data;
  Game() {
    Res = Dir.PathOf("resources");
    Data = Dir.PathOf("data");
    std::error_code ec;
    fs::copy(BuiltResources(), Res, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
    if (ec) fs::copy(BuiltResources(), Res, fs::copy_options::recursive);
    fs::create_directories(Data);
  }
};

enum class Ends { PlaysOn, StopsWithError, Either };
enum class Mode { Headless, Window };

struct Row {
  const char* Name;
  std::function<void(const Game&)> Break;
  Ends End = Ends::PlaysOn;
  std::vector<std::string> Says;
  // Further checks on what the run left behind or printed.
  std::function<void(const Game&, const ChildRunResult&)> Also = nullptr;
  Mode How = Mode::Headless;
  int Frames = 30;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.Name; }

ChildRunOptions GameRun(const Game& g, Mode how, int frames, std::vector<std::string> extra = {}) {
  ChildRunOptions o;
  o.Argv = {BuiltGamePath(), "--frames", std::to_string(frames), "--size", "270x480", "--seed", "3",
            "--resources", g.Res.string(), "--data-dir", g.Data.string()};
  if (how == Mode::Headless) o.Argv.push_back("--headless");
  o.Argv.insert(o.Argv.end(), extra.begin(), extra.end());
  o.WorkingDirectory = g.Dir.Path();
  // The sanitizer's quarantine keeps freed memory resident (a quarter of a gigabyte); a small one
  // keeps its checks and lets the peak be the game's own.
  const char* asan = std::getenv("ASAN_OPTIONS");
  o.Environment = {"DISPLAY", "WAYLAND_DISPLAY",
                   "ASAN_OPTIONS=" + std::string(asan != nullptr ? std::string(asan) + ":" : "") + "quarantine_size_mb=8"};
  if (how == Mode::Window) {
    o.Environment.push_back("SDL_VIDEODRIVER=dummy");
    o.Environment.push_back("SDL_AUDIODRIVER=dummy");
  } else {
    o.Environment.push_back("SDL_VIDEODRIVER");
  }
  // Well past the 10 s a row may take, so a slow row fails on its time rather than hangs.
  o.TimeoutSeconds = 30.0;
  o.KillResidentMb = 1500;
  return o;
}

// What every row shares: no crash, no sanitizer report, no hang, within the bounds.
void ExpectSound(const ChildRunResult& r) {
  ASSERT_TRUE(r.Ran) << r.Describe();
  ASSERT_FALSE(r.TimedOut) << "hung\n" << r.Describe();
  ASSERT_FALSE(r.MemoryKilled) << r.Describe();
  ASSERT_TRUE(r.Exited) << "killed by a signal\n" << r.Describe();
  EXPECT_EQ(r.Err.find("Sanitizer"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("runtime error:"), std::string::npos) << r.Err;
  EXPECT_LE(r.Seconds, RefuseWithinSeconds) << r.Describe();
  EXPECT_LE(r.PeakResidentMb(), PeakLimitMb) << r.Describe();
}

// Taps on the three front units (so workers walk out), the board and a button, so the views,
// the workers' atlases and the sounds are asked for.
const char* const FrontUnitTaps = "5, 87, 345\n8, 135, 345\n11, 182, 345\n20, 135, 240\n25, 40, 40\n";

void RunRow(const Row& row, const std::string& taps = FrontUnitTaps, std::vector<std::string> extra = {}) {
  Game g;
  row.Break(g);
  g.Dir.WriteFile("taps.txt", taps);
  extra.insert(extra.begin(), {"--input", g.Dir.PathOf("taps.txt")});
  const ChildRunResult r = RunChild(GameRun(g, row.How, row.Frames, extra));
  ExpectSound(r);
  std::cout << "[ peak     ] " << row.Name << ": " << static_cast<long>(r.PeakResidentMb()) << " MB, " << r.Seconds << " s\n";
  if (row.End == Ends::PlaysOn) {
    EXPECT_EQ(r.ExitCode, 0) << r.Describe();
  }
  if (row.End == Ends::StopsWithError) {
    EXPECT_NE(r.ExitCode, 0) << r.Describe();
  }
  for (const std::string& part : row.Says) {
    EXPECT_NE(r.Err.find(part), std::string::npos) << "expected \"" << part << "\" in:\n" << r.Err;
  }
  if (row.Also) row.Also(g, r);
}

// A table of rows as a suite of its own, each row a case named after it.
#define HOSTILE_ROWS(Suite, rows)                                                             \
  class Suite : public HostileFiles {};                                                       \
  TEST_P(Suite, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }       \
  INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(rows),                            \
                           [](const auto& info) { return std::string(info.param.Name); })

const fs::path Settings = "settings.kv";
const fs::path Bundle = "Levels/levels_bundle.bytes";
const fs::path Manifest = "Art/sprite_manifest.json";

void SetAsideAndSavedAnew(const Game& g, const ChildRunResult&) {
  EXPECT_TRUE(fs::exists(fs::symlink_status(g.Data / "settings.kv.unreadable-1")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(g.Data / Settings)));
  EXPECT_EQ(Read(g.Data / Settings).rfind("brindlemoor-kv 1\n", 0), 0u);
}

const RawZipEntry& LevelOfNumbersAtTheLimit(const std::string& name) {
  // Three MiB of "0,": within the entry limit, the most parsed memory per byte of text.
  static const RawZipEntry entry = DeflatedRepeat(name, "{\"x\": [", "0,", 3, "0]}");
  return entry;
}

const Row Rows[] = {
    {"intact", [](const Game&) {}, Ends::PlaysOn, {}},
    {"settings_fifo", [](const Game& g) { ASSERT_EQ(::mkfifo((g.Data / Settings).c_str(), 0600), 0); },
     Ends::PlaysOn, {"a FIFO, not a regular file", "moved aside"}, SetAsideAndSavedAnew},
    {"settings_link_to_dev_zero", [](const Game& g) { fs::create_symlink("/dev/zero", g.Data / Settings); },
     Ends::PlaysOn, {"a character device, not a regular file", "moved aside"}, SetAsideAndSavedAnew},
    {"settings_sparse_2_gib", [](const Game& g) { WriteSparseFile((g.Data / Settings).string(), 2 * GiB); },
     Ends::PlaysOn, {"2147483648 bytes, above the limit of 65536 bytes for the settings file", "moved aside"},
     SetAsideAndSavedAnew},
    {"settings_crlf",
     [](const Game& g) {
       g.Dir.WriteFile("data/settings.kv", "brindlemoor-kv 1\r\n2 kvr_save_ver\r\n11 kvr_group\r\n3 kvr_level\r\n1 kvr_speed2x\r\n");
     },
     Ends::PlaysOn, {},
     [](const Game& g, const ChildRunResult& r) {
       EXPECT_EQ(r.Err.find("could not be read"), std::string::npos) << r.Err;
       EXPECT_FALSE(fs::exists(g.Data / "settings.kv.unreadable-1"));
       const std::string kept = Read(g.Data / Settings);
       EXPECT_NE(kept.find("\n3 kvr_level\n"), std::string::npos) << kept;
       EXPECT_NE(kept.find("\n1 kvr_speed2x\n"), std::string::npos) << kept;
     }},
    {"bundle_sparse_3_gib", [](const Game& g) { WriteSparseFile((g.Res / Bundle).string(), 3 * GiB); },
     Ends::StopsWithError,
     {"3221225472 bytes, above the limit of " + std::to_string(Core::ZipLevelStore::MaxFileBytes) + " bytes",
      "Missing Resources/Levels/levels_bundle.bytes"}},
    {"bundle_fifo", [](const Game& g) {
       fs::remove(g.Res / Bundle);
       ASSERT_EQ(::mkfifo((g.Res / Bundle).c_str(), 0600), 0);
     },
     Ends::StopsWithError, {"a FIFO, not a regular file", "Missing Resources/Levels/levels_bundle.bytes"}},
    {"bundle_with_a_127_mib_level",
     [](const Game& g) {
       Replace(g.Res / Bundle, RawZip({DeflatedRepeat("levels_config/group11/level_001.json", "{\"x\": [", "[], ", 127, "[]]}")}));
     },
     Ends::StopsWithError, {"above the limit of " + std::to_string(Core::ZipLevelStore::MaxEntryBytes) + " bytes for one entry"},
     [](const Game& g, const ChildRunResult&) { EXPECT_LT(fs::file_size(g.Res / Bundle), 300u * 1024u); }},
    {"level_of_numbers_at_the_entry_limit",
     [](const Game& g) { Replace(g.Res / Bundle, BundleWithFirstLevel(LevelOfNumbersAtTheLimit)); }, Ends::Either, {}},
    {"manifest_sparse_2_gib", [](const Game& g) { WriteSparseFile((g.Res / Manifest).string(), 2 * GiB); },
     Ends::PlaysOn, {"2147483648 bytes, above the limit of 4194304 bytes"}},
    {"music_sparse_4_gib", [](const Game& g) { WriteSparseFile((g.Res / "Audio/bgm_ingame.wav").string(), 4 * GiB); },
     Ends::PlaysOn, {"4294967296 bytes, above the limit of 16777216 bytes for a sound"}, nullptr, Mode::Window},
    {"atlas_24000_square_1_bit", [](const Game& g) {
       for (const fs::path& a : AtlasCopies(g.Res, "atlas_ui.png")) Replace(a, PngHeaderOnly(24000, 24000));
     },
     Ends::PlaysOn, {"atlas_ui.png: PNG of 24000x24000 pixels, above the limit of 4096x4096"}},
    {"every_atlas_16384_square",
     [](const Game& g) {
       for (const fs::path& a : Atlases(g.Res)) Replace(a, PngHeaderOnly(16384, 16384, 8, 6));
     },
     Ends::PlaysOn, {},
     [](const Game& g, const ChildRunResult& r) {
       // Each refused once, when first asked for (the workers' ones only once workers walk out).
       for (const fs::path& a : Atlases(g.Res)) EXPECT_LE(Count(r.Err, fs::relative(a, g.Res).string()), 1) << r.Err;
       EXPECT_GE(Count(r.Err, "PNG of 16384x16384 pixels, above the limit of 4096x4096"), 4) << r.Err;
     }},
    // Within the size limit each, but together more than the pictures may take.
    {"every_atlas_4096_square",
     [](const Game& g) {
       const std::string png = BlankPng(4096, 4096);
       for (const fs::path& a : Atlases(g.Res)) Replace(a, png);
     },
     Ends::PlaysOn, {"would take the pictures loaded over the limit of"}},
    {"atlas_cut_to_a_third",
     [](const Game& g) {
       for (const fs::path& body : AtlasCopies(g.Res, "atlas_ant_body.png")) {
         const std::string bytes = Read(body);
         Replace(body, bytes.substr(0, bytes.size() / 3));
       }
     },
     Ends::PlaysOn, {},
     [](const Game& g, const ChildRunResult& r) {
       // Decoded once and reported once, however often its sprites are asked for.
       EXPECT_GE(Count(r.Err, "atlas_ant_body.png"), 1) << r.Err;
       for (const fs::path& body : AtlasCopies(g.Res, "atlas_ant_body.png")) {
         EXPECT_LE(Count(r.Err, fs::relative(body, g.Res).string()), 1) << r.Err;
       }
       EXPECT_LE(Count(r.Err, "\n"), 6) << r.Err;
     },
     Mode::Headless, 240},
};

// ---- Pictures that inflate, art sets missing a part, stray pictures, screenshots and window
// sizes the game cannot honour.

constexpr const char* UiAtlas = "atlas_ui.png";

const Row PictureRows[] = {
    // 8.3 MB of image data for a picture whose rows need a kilobyte: refused before decoding.
    {"atlas_16_square_inflating_to_8_gib",
     [](const Game& g) {
       const std::string png = InflatingPng(16, 16, 8, 6, 8 * GiB);
       for (const fs::path& a : AtlasCopies(g.Res, UiAtlas)) Replace(a, png);
     },
     Ends::PlaysOn, {"atlas_ui.png: ", "bytes of image data, more than a 16x16 picture can take"}},
    // Within the bound for its size, but inflating a thousand times past its rows: decoded from
    // the rows alone.
    {"atlas_4096_square_inflating_to_2_gib",
     [](const Game& g) {
       const std::string png = InflatingPng(4096, 4096, 1, 0, 2 * GiB);
       for (const fs::path& a : AtlasCopies(g.Res, UiAtlas)) Replace(a, png);
     },
     Ends::PlaysOn, {},
     [](const Game&, const ChildRunResult& r) { EXPECT_EQ(r.Err.find(UiAtlas), std::string::npos) << r.Err; }},
};

class HostileFiles : public ::testing::TestWithParam<Row> {
protected:
  void SetUp() override {
    if (!fs::exists(BuiltGamePath()) || !fs::exists(BuiltResources() / Bundle)) {
      GTEST_SKIP() << "the game or its resources are not built: " << BuiltGamePath();
    }
  }
};

TEST_P(HostileFiles, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, HostileFiles, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.Name); });

const char* const ScaledManifests[] = {"Art/Scale50/sprite_manifest.json", "Art/Scale75/sprite_manifest.json"};

// Each of these said exactly once in what the run printed.
std::function<void(const Game&, const ChildRunResult&)> SaidOnce(std::vector<std::string> parts) {
  return [parts](const Game&, const ChildRunResult& r) {
    for (const std::string& part : parts) EXPECT_EQ(Count(r.Err, part), 1) << "expected once: " << part << "\n" << r.Err;
  };
}

const Row ArtRows[] = {
    // The board's blocks are one mesh on one atlas: without one of their pictures the whole
    // board comes from the design size (the window here takes the half-size set).
    {"scaled_sets_missing_a_board_sprite",
     [](const Game& g) {
       for (const char* manifest : ScaledManifests) {
         std::string text = Read(g.Res / manifest);
         const std::size_t at = text.find("\"像素块_深红\"");
         ASSERT_NE(at, std::string::npos);
         text.erase(at, text.find('\n', at) + 1 - at);
         Replace(g.Res / manifest, text);
       }
     },
     Ends::PlaysOn, {},
     SaidOnce({"the art drawn at 0.5 (Art/Scale50/sprite_manifest.json) has no sprite '像素块_深红': it is drawn from the design size"})},
    {"manifest_missing", [](const Game& g) { fs::remove(g.Res / Manifest); }, Ends::PlaysOn, {},
     SaidOnce({"Art/sprite_manifest.json is missing: no sprite from the atlases is drawn"})},
    {"scaled_manifests_missing",
     [](const Game& g) {
       for (const char* manifest : ScaledManifests) fs::remove(g.Res / manifest);
     },
     Ends::PlaysOn, {}, SaidOnce({"Art/Scale50/sprite_manifest.json is missing: the art drawn at 0.5 is not used"})},
    {"atlas_missing_from_every_set",
     [](const Game& g) {
       for (const fs::path& a : AtlasCopies(g.Res, UiAtlas)) fs::remove(a);
     },
     Ends::PlaysOn, {},
     SaidOnce({"Art/Scale50/Atlases/atlas_ui.png is missing: the sprites a manifest puts in it are drawn from the design size",
               "Art/Atlases/atlas_ui.png is missing: the sprites a manifest puts in it are not drawn"})},
    // Four pictures of 64 MB decoded in each set's folder would take the budget over; no manifest
    // names them, so none is read.
    {"stray_pictures_in_atlas_folders",
     [](const Game& g) {
       const std::string png = BlankPng(4096, 4096);
       for (const char* folder : ArtSetFolders) {
         for (int i = 0; i < 4; ++i) Replace(g.Res / folder / ("aaa_stray_" + std::to_string(i) + ".png"), png);
       }
     },
     Ends::PlaysOn, {},
     [](const Game&, const ChildRunResult& r) {
       EXPECT_EQ(r.Err.find("stray"), std::string::npos) << r.Err;
       EXPECT_EQ(r.Err.find("over the limit"), std::string::npos) << r.Err;
       EXPECT_LE(r.PeakResidentMb(), 200.0) << r.Describe();
     }},
};

HOSTILE_ROWS(HostileArt, ArtRows);

HOSTILE_ROWS(HostilePictures, PictureRows);

// Screenshots the game cannot write and windows it will not make: one message naming the file
// or the size, a non-zero exit, and nothing at the path but what was there.
struct CommandRow {
  const char* Name;
  // Sets the scene up and gives the arguments to add.
  std::function<std::vector<std::string>(const Game&)> Args;
  int Exit;
  std::string Says;
  std::function<void(const Game&)> Also = nullptr;
  // Run as an ordinary user when the tests run as root (who writes anywhere).
  bool AsUser = false;
};

void PrintTo(const CommandRow& r, std::ostream* os) { *os << r.Name; }

const std::string OldPicture = "the picture that was there";

const CommandRow CommandRows[] = {
    {"screenshot_written_whole",
     [](const Game& g) { return std::vector<std::string>{"--screenshot", g.Dir.PathOf("shot.png")}; }, 0, "",
     [](const Game& g) {
       const std::string png = Read(g.Dir.PathOf("shot.png"));
       EXPECT_EQ(png.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
       EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
     }},
    {"screenshot_to_dev_full", [](const Game&) { return std::vector<std::string>{"--screenshot", "/dev/full"}; }, 1,
     "could not write the screenshot '/dev/full': No space left on device"},
    {"screenshot_to_a_folder",
     [](const Game& g) {
       g.Dir.MakeFolder("shots");
       return std::vector<std::string>{"--screenshot", g.Dir.PathOf("shots")};
     },
     1, "shots': it is a folder", [](const Game& g) { EXPECT_TRUE(fs::is_empty(g.Dir.PathOf("shots"))); }},
    {"screenshot_into_a_read_only_folder",
     [](const Game& g) {
       g.Dir.WriteFile("ro/shot.png", OldPicture);
       fs::permissions(g.Dir.PathOf("ro"), fs::perms(0555));
       return std::vector<std::string>{"--screenshot", g.Dir.PathOf("ro/shot.png")};
     },
     1, "ro/shot.png': Permission denied",
     [](const Game& g) {
       EXPECT_EQ(Read(g.Dir.PathOf("ro/shot.png")), OldPicture);
       EXPECT_EQ(std::distance(fs::directory_iterator(g.Dir.PathOf("ro")), fs::directory_iterator()), 1);
       fs::permissions(g.Dir.PathOf("ro"), fs::perms(0755));
     },
     true},
    {"size_16384_square", [](const Game&) { return std::vector<std::string>{"--size", "16384x16384"}; }, 2,
     "--size 16384x16384 is 268435456 pixels, above the limit of"},
};

class HostileCommands : public ::testing::TestWithParam<CommandRow> {
protected:
  void SetUp() override {
    if (!fs::exists(BuiltGamePath()) || !fs::exists(BuiltResources() / Bundle)) {
      GTEST_SKIP() << "the game or its resources are not built: " << BuiltGamePath();
    }
  }
};

TEST_P(HostileCommands, EndInOneMessageAndAFailingExitWithinTimeAndMemory) {
  const CommandRow& row = GetParam();
  Game g;
  ChildRunOptions o = GameRun(g, Mode::Headless, 10, row.Args(g));
  if (row.AsUser && ::geteuid() == 0) {
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to leave root";
    // Nobody may read the game's copy and write its settings.
    fs::permissions(g.Dir.Path(), fs::perms(0755));
    fs::permissions(g.Data, fs::perms(0777));
    o.Argv.insert(o.Argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const ChildRunResult r = RunChild(o);
  ExpectSound(r);
  std::cout << "[ peak     ] " << row.Name << ": " << static_cast<long>(r.PeakResidentMb()) << " MB, " << r.Seconds << " s\n";
  EXPECT_EQ(r.ExitCode, row.Exit) << r.Describe();
  if (!row.Says.empty()) {
    EXPECT_EQ(Count(r.Err, row.Says), 1) << "expected \"" << row.Says << "\" once in:\n" << r.Err;
    EXPECT_EQ(Count(r.Err, "\n"), 1) << r.Err;
  }
  for (const auto& e : fs::recursive_directory_iterator(g.Dir.Path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
  }
  if (row.Also) row.Also(g);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileCommands, ::testing::ValuesIn(CommandRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// Sounds are decoded only with a window (headless runs are silent), so these run on the dummy
// video and audio drivers. They wait for the sound decoding checks.
const Row SoundRows[] = {
    {"music_8_bit_at_1_hz", [](const Game& g) { Replace(g.Res / "Audio/bgm_ingame.wav", PcmWav(1, 1, 8, 24 * 1024)); },
     Ends::PlaysOn, {}, nullptr, Mode::Window},
    {"every_sound_2_mb_at_100_hz",
     [](const Game& g) {
       const std::string wav = PcmWav(100, 1, 16, 2 * 1000 * 1000);
       for (const auto& e : fs::directory_iterator(g.Res / "Audio")) Replace(e.path(), wav);
     },
     Ends::PlaysOn, {}, nullptr, Mode::Window},
};

// Levels far larger than any shipped one, as the bundle's only level.
Playthrough::LevelRecipe BigLevel(int cols, int rows, int block, int units, int columns) {
  Playthrough::LevelRecipe level;
  level.Cols = cols;
  level.Rows = rows;
  for (int y = 0; y < rows; y += block) {
    for (int x = 0; x < cols; x += block) {
      level.Blocks.push_back({x, y, std::min(block, cols - x), std::min(block, rows - y), 1 + (x / block + y / block) % 3});
    }
  }
  for (int i = 0; i < units; ++i) level.Units.push_back({i % columns, i / columns, 20, 1 + i % 3});
  return level;
}

void UseOnlyLevel(const Game& g, const Playthrough::LevelRecipe& level) {
  Replace(g.Res / Bundle, Playthrough::BuildGroup11Bundle({level}));
}

// Their text alone is past the entry limit (or, stored, the bundle file's).
const Row LevelRows[] = {
    {"units_200000_in_one_column", [](const Game& g) { UseOnlyLevel(g, BigLevel(20, 20, 1, 200000, 1)); },
     Ends::StopsWithError, {"above the limit of " + std::to_string(Core::ZipLevelStore::MaxEntryBytes) + " bytes for one entry"}},
    {"units_1000000", [](const Game& g) { UseOnlyLevel(g, BigLevel(20, 20, 1, 1000000, 8)); },
     Ends::StopsWithError, {"above the limit of", "Missing Resources/Levels/levels_bundle.bytes"}},
};

HOSTILE_ROWS(HostileLevels, LevelRows);

// Within the entry limit, but a board or a warehouse the game cannot draw at speed: refused by
// the limits on a level's board and units.
const Row LargeLevelRows[] = {
    {"board_1024_square", [](const Game& g) { UseOnlyLevel(g, BigLevel(1024, 1024, 16, 30, 3)); }, Ends::Either,
     {"board of 1024x1024 cells exceeds the limit of 2304 cells"}},
    {"units_20000", [](const Game& g) { UseOnlyLevel(g, BigLevel(20, 20, 1, 20000, 4)); }, Ends::Either,
     {"warehouse of 20000 units exceeds the limit of 500 units"}},
};

HOSTILE_ROWS(HostileLargeLevels, LargeLevelRows);

// Within the entry limit, but more elements of one kind than a frame can draw at speed (or the
// start can set up): each refused as a broken level by its own limit, naming it.
Playthrough::LevelRecipe SmallLevelWith(const std::string& kind, int count, int w, int h) {
  Playthrough::LevelRecipe level = Playthrough::FullBoardLevel(12, 8, 4);
  Playthrough::AddElements(level, kind, count, w, h);
  return level;
}

std::string OverLimit(const char* place, std::int64_t limit, const char* what) {
  return std::string(place) + " of " + std::to_string(limit + 1) + " " + what + " exceeds the limit of " +
         std::to_string(limit) + " " + what;
}

using Limits = Core::LevelConfigData;

const Row ElementLimitRows[] = {
    {"keys_over_the_limit", [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("keys", static_cast<int>(Limits::MaxKeys + 1), 1, 1)); },
     Ends::Either, {OverLimit("board", Limits::MaxKeys, "keys")}},
    {"gift_boxes_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("giftboxes", static_cast<int>(Limits::MaxGiftBoxes + 1), 1, 1)); }, Ends::Either,
     {OverLimit("board", Limits::MaxGiftBoxes, "gift boxes")}},
    {"biscuits_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("biscuits", static_cast<int>(Limits::MaxBiscuits + 1), 1, 1)); }, Ends::Either,
     {OverLimit("board", Limits::MaxBiscuits, "biscuits")}},
    {"masks_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("masks", static_cast<int>(Limits::MaxMysteryMasks + 1), 1, 1)); }, Ends::Either,
     {OverLimit("board", Limits::MaxMysteryMasks, "mystery masks")}},
    {"pipes_over_the_limit", [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("pipes", static_cast<int>(Limits::MaxPipes + 1), 1, 1)); },
     Ends::Either, {OverLimit("board", Limits::MaxPipes, "pipes")}},
    {"pipe_stages_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("pipes", 1, 1, static_cast<int>(Limits::MaxPipeStages + 1))); }, Ends::Either,
     {OverLimit("pipe", Limits::MaxPipeStages, "stages")}},
    {"block_rectangles_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("rects", static_cast<int>(Limits::MaxBlockRects + 1 - 12), 1, 1)); }, Ends::Either,
     {OverLimit("board", Limits::MaxBlockRects, "normal block rectangles")}},
    // 20 gift boxes of 16 x 16 cells: few, but together over the cells the board's sprites may cover.
    {"covered_cells_over_the_limit", [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("giftboxes", 20, 16, 16)); },
     Ends::Either, {"cover more than the limit of " + std::to_string(Limits::MaxElementCells) + " cells together"}},
    {"linked_cells_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("links", static_cast<int>(Limits::MaxLinkedCells / 2 + 1), 2, 1)); },
     Ends::Either, {"warehouse of " + std::to_string(Limits::MaxLinkedCells + 2) + " linked cells exceeds the limit of"}},
    {"linked_groups_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("links", static_cast<int>(Limits::MaxLinkedGroups + 1), 1, 1)); }, Ends::Either,
     {"warehouse of " + std::to_string(Limits::MaxLinkedGroups + 1) + " linked groups exceeds the limit of"}},
    {"mystery_units_over_the_limit",
     [](const Game& g) { UseOnlyLevel(g, SmallLevelWith("mysterypigs", static_cast<int>(Limits::MaxMysteryPigs + 1), 1, 1)); },
     Ends::Either, {OverLimit("warehouse", Limits::MaxMysteryPigs, "mystery units")}},
    // Every limit at once: it plays, workers out, within the bounds.
    {"level_at_every_limit", [](const Game& g) { UseOnlyLevel(g, Playthrough::EveryLimitLevel()); }, Ends::PlaysOn, {},
     [](const Game&, const ChildRunResult& r) { EXPECT_EQ(r.Err.find("exceeds the limit"), std::string::npos) << r.Err; },
     Mode::Headless, 60},
    // A difficulty word of 3 MB: the heads-up display looks at it every frame.
    {"difficulty_word_of_3_mb",
     [](const Game& g) {
       Playthrough::LevelRecipe level = Playthrough::FullBoardLevel(12, 8, 4);
       level.Text = "{\"难度\":\"" + std::string(3 << 20, 'h') + "\"," + Playthrough::ToLevelJson(level).substr(1);
       UseOnlyLevel(g, level);
     },
     Ends::PlaysOn, {}},
    // Entries at the entry limit: keys of 20 x 20 all through it are refused by the key limit,
    // before the board is built; the level at every limit padded with elements the reader skips
    // plays.
    {"entry_at_the_limit_of_keys",
     [](const Game& g) {
       Playthrough::LevelRecipe level = Playthrough::FullBoardLevel(12, 8, 4);
       level.Text = Playthrough::PadLevelJson(Playthrough::ToLevelJson(level), "基本层",
                                              R"({"类型":"钥匙","位置":[3,4],"大小":[20,20],"颜色":2})",
                                              Core::ZipLevelStore::MaxEntryBytes);
       UseOnlyLevel(g, level);
     },
     Ends::Either, {"keys exceeds the limit of " + std::to_string(Limits::MaxKeys) + " keys"}},
    {"entry_at_the_limit_padded_round_every_limit",
     [](const Game& g) {
       Playthrough::LevelRecipe level = Playthrough::EveryLimitLevel();
       level.Text = Playthrough::PadLevelJson(Playthrough::ToLevelJson(level), "上一层",
                                              R"({"类型":"钥匙","位置":[3,4],"大小":[20,20],"颜色":2})",
                                              Core::ZipLevelStore::MaxEntryBytes);
       UseOnlyLevel(g, level);
     },
     Ends::PlaysOn, {}},
};

HOSTILE_ROWS(HostileElementLimits, ElementLimitRows);

HOSTILE_ROWS(HostileSounds, SoundRows);

// ---- Art values the game cannot use ----
// A worker speed that is not a number, or 0, would keep every worker in its slot: the value is
// refused with one warning naming the key and the level plays on the built-in one.

// The art values with one key's value replaced by `value` (JSON text).
void SetArtValue(const Game& g, const std::string& key, const std::string& value) {
  const fs::path file = g.Res / "Config/KX_美术配置.json";
  std::string text = Read(file);
  std::string stated = "\"";
  stated += key;
  stated += "\": ";
  const std::size_t at = text.find(stated);
  ASSERT_NE(at, std::string::npos) << key;
  const std::size_t start = at + stated.size();
  text.replace(start, text.find_first_of(",\n}", start) - start, value);
  Replace(file, text);
}

void SaysOnce(const std::string& part, const ChildRunResult& r) { EXPECT_EQ(Count(r.Err, part), 1) << r.Err; }

const Row ArtValueRows[] = {
    {"art_worker_speed_not_a_number", [](const Game& g) { SetArtValue(g, "蚂蚁移动速度", "\"NaN\""); }, Ends::PlaysOn,
     {"warning: art values Config/KX_美术配置.json: 蚂蚁移动速度 is not a number above 0; the built-in 345 is used"},
     [](const Game&, const ChildRunResult& r) { SaysOnce("蚂蚁移动速度", r); }},
    {"art_worker_speed_zero_and_spawn_interval_infinite",
     [](const Game& g) {
       SetArtValue(g, "蚂蚁移动速度", "0");
       SetArtValue(g, "蚂蚁生成间隔秒", "1e39");
     },
     Ends::PlaysOn, {"蚂蚁移动速度 is not a number above 0", "蚂蚁生成间隔秒 is not a number above 0; the built-in 0.33 is used"},
     [](const Game&, const ChildRunResult& r) {
       SaysOnce("蚂蚁移动速度", r);
       SaysOnce("蚂蚁生成间隔秒", r);
     }},
};

HOSTILE_ROWS(HostileArtValues, ArtValueRows);

// --- Messages that quote files, sounds at their limits, settings the next start must read ------
// (a block of its own)

// The shipped bundle with each entry's text passed through `edit` (by entry name).
std::string ShippedBundleEdited(const std::function<std::string(const std::string& name, std::string text)>& edit) {
  const std::string shipped = Read(BuiltResources() / Bundle);
  Core::ZipArchiveReader archive(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(shipped.data()), shipped.size()));
  std::vector<RawZipEntry> entries;
  for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
    const std::vector<std::uint8_t> bytes = archive.Open(i).ReadToEnd();
    const std::string& name = archive.Entries()[i].Name;
    entries.push_back(TrueEntry(name, edit(name, std::string(bytes.begin(), bytes.end()))));
  }
  return RawZip(entries);
}

// Group 11's first level file named, in its group's list, with `path` in place of its own.
void FirstLevelListedAs(const Game& g, const std::string& path) {
  Replace(g.Res / Bundle, ShippedBundleEdited([&](const std::string& name, std::string text) {
            if (name != "levels_config/分组11.lvgroup") return text;
            const std::string own = "group11/level_001.json";
            text.replace(text.find(own), own.size(), path);
            return text;
          }));
}

// Nothing from the files reaches the terminal raw: no byte below a space, nor DEL, but line breaks.
void NoRawControlBytes(const Game&, const ChildRunResult& r) {
  const bool raw = std::any_of(r.Err.begin(), r.Err.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n') || u == 0x7F;
  });
  EXPECT_FALSE(raw) << r.Err;
  // Every line is one the game began: none starts with what a file held.
  EXPECT_EQ(r.Err.find("\nerror: fake"), std::string::npos) << r.Err;
}

constexpr std::uint64_t SettingsLimit = 65536;

// A settings file the game wrote, holding progress (group 11, level 3), padded with keys of
// another program to exactly the size the store reads.
std::string SettingsAtTheLimit() {
  std::string text = "brindlemoor-kv 1\n11 kvr_group\n3 kvr_level\n2 kvr_save_ver\n";
  for (int n = 0; text.size() + 26 <= SettingsLimit; ++n) text += "0 zz_other_" + std::to_string(100000 + n) + "\n";
  text += "0 zz_tail";
  text += std::string(SettingsLimit - text.size() - 1, 'x') + "\n";
  return text;
}

// Within every limit of a sound file: 8 channels, 32-bit, 4 kHz, 95 s (12 MB).
const std::string& WavAtItsLimits() {
  static const std::string wav = PcmWav(4000, 8, 32, 8 * 4 * 4000 * 95);
  return wav;
}

const Row QuotingAndSavingRows[] = {
    {"level_text_with_esc",
     [](const Game& g) {
       Replace(g.Res / Bundle, ShippedBundleEdited([](const std::string& name, std::string text) {
                 return name == "levels_config/group11/level_001.json" ? std::string("{\"关卡名称\": \x1b[31mred}") : text;
               }));
     },
     Ends::StopsWithError, {"GameBootstrap.Awake: Unexpected char '\\x1b' at "}, NoRawControlBytes},
    {"group_path_with_newline_cr_bel",
     [](const Game& g) { FirstLevelListedAs(g, "group11/level_001.json\\n\\rerror: fake line\\u0007"); }, Ends::StopsWithError,
     {"Level entry missing in bundle: group11/level_001.json\\n\\rerror: fake line\\x07"}, NoRawControlBytes},
    {"group_path_with_nul", [](const Game& g) { FirstLevelListedAs(g, "group11/lev\\u0000el_001.json"); }, Ends::StopsWithError,
     // Whole past the NUL.
     {"Level entry missing in bundle: group11/lev\\x00el_001.json"}, NoRawControlBytes},
    {"palette_cut_at_28_bytes",
     [](const Game& g) {
       const std::string cut = "[{\"id\": 0, \"rgb\": [255, 228,";
       ASSERT_EQ(cut.size(), 28u);
       Replace(g.Res / "Config/palette.json", cut);
     },
     Ends::StopsWithError, {"error in GameBootstrap/GameBootstrap.Awake: Config/palette.json: Unterminated array"}},
    {"art_config_cut", [](const Game& g) { Replace(g.Res / "Config/KX_美术配置.json", "{\"ant\": {\"speed\": 1,"); },
     Ends::StopsWithError, {"GameBootstrap.Awake: Config/KX_美术配置.json: Unterminated object"}},
    {"manifest_cut", [](const Game& g) { Replace(g.Res / Manifest, "{\"a\": {\"atlas\": \"atlas_ui\","); }, Ends::StopsWithError,
     {"GameBootstrap.Awake: Art/sprite_manifest.json: Unterminated object"}},
    {"scaled_manifest_cut", [](const Game& g) { Replace(g.Res / "Art/Scale50/sprite_manifest.json", "{\"a\": [1, 2"); },
     Ends::PlaysOn, {"the art drawn at 0.5 is not used: Art/Scale50/sprite_manifest.json: Expected ',' or ']' in array at 11"}},
    // Closing the window adds its size and place; the next start must still read the file.
    {"settings_at_the_size_limit", [](const Game& g) { g.Dir.WriteFile("data/settings.kv", SettingsAtTheLimit()); },
     Ends::PlaysOn, {},
     [](const Game& g, const ChildRunResult& first) {
       EXPECT_NE(first.Err.find("keys the game does not use are left out"), std::string::npos) << first.Err;
       EXPECT_LE(fs::file_size(g.Data / Settings), SettingsLimit);
       EXPECT_NE(Read(g.Data / Settings).find(" window_width\n"), std::string::npos);
       const ChildRunResult again = RunChild(GameRun(g, Mode::Headless, 10));
       ExpectSound(again);
       EXPECT_EQ(again.ExitCode, 0) << again.Describe();
       EXPECT_EQ(again.Err.find("could not be read"), std::string::npos) << again.Err;
       EXPECT_FALSE(fs::exists(fs::symlink_status(g.Data / "settings.kv.unreadable-1")));
       // Progress kept: the game started where it was.
       EXPECT_NE(Read(g.Data / Settings).find("\n3 kvr_level\n"), std::string::npos);
     },
     Mode::Window},
    // A settings file that is a link (written with CRLF, so the game saves it anew).
    {"settings_symlink",
     [](const Game& g) {
       g.Dir.WriteFile("elsewhere/brindlemoor.kv", "brindlemoor-kv 1\r\n11 kvr_group\r\n3 kvr_level\r\n2 kvr_save_ver\r\n");
       fs::create_symlink("../elsewhere/brindlemoor.kv", g.Data / Settings);
     },
     Ends::PlaysOn, {},
     [](const Game& g, const ChildRunResult&) {
       EXPECT_TRUE(fs::is_symlink(g.Data / Settings));
       const std::string kept = Read(g.Dir.PathOf("elsewhere/brindlemoor.kv"));
       EXPECT_EQ(kept.rfind("brindlemoor-kv 1\n", 0), 0u) << kept;
       EXPECT_NE(kept.find("\n3 kvr_level\n"), std::string::npos) << kept;
       for (const fs::path& folder : {g.Data, fs::path(g.Dir.PathOf("elsewhere"))}) {
         for (const auto& e : fs::directory_iterator(folder)) {
           EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
         }
       }
     }},
};

HOSTILE_ROWS(HostileQuotingAndSaving, QuotingAndSavingRows);

// Every clip at its limits, and presses that ask for eight of them (the units, a locked prop,
// the pause panel's switches, its close button), on a fixed clock so the workers get as far in
// every run: no more are decoded at once than the sound budget holds.
const Row SoundBudgetRows[] = {
    // Every clip at its limits: no more of them decoded at once than the budget holds.
    {"every_sound_at_its_limits",
     [](const Game& g) {
       for (const auto& e : fs::directory_iterator(g.Res / "Audio")) Replace(e.path(), WavAtItsLimits());
     },
     Ends::PlaysOn, {},
     [](const Game&, const ChildRunResult& r) {
       EXPECT_EQ(r.Err.find("could not be decoded"), std::string::npos) << r.Err;
       EXPECT_GE(Count(r.Err, " not played: decoded it would take 16.8 MB"), 1) << r.Err;
       // Each clip the budget turns away is said once.
       for (const auto& e : fs::directory_iterator(BuiltResources() / "Audio")) {
         EXPECT_LE(Count(r.Err, "Audio/" + e.path().filename().string() + " not played"), 1) << r.Err;
       }
     },
     Mode::Window, 300},
};

const char* const EightSoundsTaps =
    "5, 87, 345\n8, 135, 345\n11, 182, 345\n14, 87, 390\n17, 135, 390\n200, 40, 455\n210, 240, 455\n"
    "220, 190, 215\n230, 190, 215\n240, 237, 142\n250, 236, 40\n260, 236, 40\n";

class HostileSoundBudget : public HostileFiles {};

TEST_P(HostileSoundBudget, EndInAClearMessageOrPlayOnWithinTimeAndMemory) {
  RunRow(GetParam(), EightSoundsTaps, {"--fixed-dt", "0.0167"});
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileSoundBudget, ::testing::ValuesIn(SoundBudgetRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- end of the block ----------------------------------------------------------------------------

// Two games started together on one settings folder save at start-up: neither may remove the
// other's temporary file, and the file they leave is whole.
TEST_F(HostileFiles, GamesSharingASettingsFolderNeverBreakEachOthersSaves) {
  Game g;
  constexpr int Games = 6;
  for (int round = 0; round < 2; ++round) {
    std::vector<ChildRunResult> results(Games);
    std::vector<std::thread> runs;
    for (int i = 0; i < Games; ++i) {
      runs.emplace_back([&, i] { results[i] = RunChild(GameRun(g, Mode::Headless, 10)); });
    }
    for (auto& t : runs) t.join();
    for (const ChildRunResult& r : results) {
      ExpectSound(r);
      EXPECT_EQ(r.ExitCode, 0) << r.Describe();
      EXPECT_EQ(r.Err.find("could not be saved"), std::string::npos) << r.Err;
      EXPECT_EQ(r.Err.find("could not be read"), std::string::npos) << r.Err;
    }
  }
  EXPECT_EQ(Read(g.Data / Settings).rfind("brindlemoor-kv 1\n", 0), 0u);
  for (const auto& e : fs::directory_iterator(g.Data)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "left behind: " << e.path();
  }
}

// A press script's bad line, and a file name, with control bytes: quoted escaped, so nothing
// reaches the terminal raw.
TEST_F(HostileFiles, ControlBytesInThePressScriptAreQuotedEscaped) {
  Game g;
  g.Dir.WriteFile("taps.txt", "0, 10, 10\n1, 2, \x1b[31mred\x07\n");
  const std::string badName = g.Dir.PathOf("no\x1b]0;title\x07.txt");
  for (const auto& [file, says] : {std::pair<std::string, std::string>{g.Dir.PathOf("taps.txt"), "line 2: expected 'frame, x, y' (frame a whole number from 0), got '1, 2, \\x1b[31mred\\x07'"},
                                   {badName, "no\\x1b]0;title\\x07.txt"}}) {
    ChildRunOptions o = GameRun(g, Mode::Headless, 3, {"--input", file});
    const ChildRunResult r = RunChild(o);
    ExpectSound(r);
    EXPECT_EQ(r.ExitCode, 2) << r.Describe();
    EXPECT_NE(r.Err.find(says), std::string::npos) << r.Err;
    ASSERT_FALSE(r.Err.empty());
    const bool raw = std::any_of(r.Err.begin(), r.Err.end() - 1, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    EXPECT_FALSE(raw) << r.Err;
  }
}

}  // namespace
}  // namespace Brindlemoor::Testing
