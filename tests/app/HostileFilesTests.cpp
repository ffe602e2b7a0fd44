// The real game, as a child process, on a resource folder and a settings folder damaged in
// ways that cost nothing on disk but would cost a careless reader its memory, its time or its
// life: FIFOs and devices where files belong, sparse files of gigabytes, pictures whose header
// claims gigapixels, a level that inflates and parses to gigabytes. Every row ends in a clear
// message or plays on, within 10 seconds and 500 MB of resident memory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

void RunRow(const Row& row) {
  Game g;
  row.Break(g);
  // Taps on the three front units (so workers walk out), the board and a button, so the views,
  // the workers' atlases and the sounds are asked for.
  g.Dir.WriteFile("taps.txt", "5, 87, 345\n8, 135, 345\n11, 182, 345\n20, 135, 240\n25, 40, 40\n");
  const ChildRunResult r = RunChild(GameRun(g, row.How, row.Frames, {"--input", g.Dir.PathOf("taps.txt")}));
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

class HostileLevels : public HostileFiles {};

TEST_P(HostileLevels, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, HostileLevels, ::testing::ValuesIn(LevelRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// Within the entry limit, but a board or a warehouse the game cannot draw at speed: refused by
// the limits on a level's board and units.
const Row LargeLevelRows[] = {
    {"board_1024_square", [](const Game& g) { UseOnlyLevel(g, BigLevel(1024, 1024, 16, 30, 3)); }, Ends::Either,
     {"board of 1024x1024 cells exceeds the limit of 2304 cells"}},
    {"units_20000", [](const Game& g) { UseOnlyLevel(g, BigLevel(20, 20, 1, 20000, 4)); }, Ends::Either,
     {"warehouse of 20000 units exceeds the limit of 500 units"}},
};

class HostileLargeLevels : public HostileFiles {};

TEST_P(HostileLargeLevels, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, HostileLargeLevels, ::testing::ValuesIn(LargeLevelRows),
                         [](const auto& info) { return std::string(info.param.Name); });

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

class HostileElementLimits : public HostileFiles {};

TEST_P(HostileElementLimits, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, HostileElementLimits, ::testing::ValuesIn(ElementLimitRows),
                         [](const auto& info) { return std::string(info.param.Name); });

class HostileSounds : public HostileFiles {};

TEST_P(HostileSounds, EndInAClearMessageOrPlayOnWithinTimeAndMemory) { RunRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, HostileSounds, ::testing::ValuesIn(SoundRows),
                         [](const auto& info) { return std::string(info.param.Name); });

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
