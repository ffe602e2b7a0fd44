// Turns the level sources (pixel pictures with element and unit lines) into the level
// files, group settings and level lists that the level bundle packs.
//
//   brindlemoor_levelgen SOURCE_DIR OUT_DIR [--check] [--strict] [--quiet]
//
// SOURCE_DIR holds one folder per group ("group1", "group4", "group11"), each with a
// "group.txt" and its levels as "*.lvl", listed in file-name order. Without --check the
// files under OUT_DIR are written (and stale level files of a group removed); with --check
// nothing is written and the run fails when a file differs from what the sources give.
// --strict also fails when the checker's planning player cannot win a level with every seed.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "LevelJsonWriter.h"
#include "LevelPlanner.h"
#include "LevelSource.h"

namespace fs = std::filesystem;
using namespace Brindlemoor::LevelGen;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Output {
  std::map<fs::path, std::string> Files;
  std::vector<fs::path> LevelDirs;
};

struct Options {
  bool Check = false;
  bool Strict = false;
  bool Quiet = false;
};

int Generate(const fs::path& sourceDir, const fs::path& outDir, const Options& options) {
  Output output;
  int trayFailures = 0;
  std::vector<fs::path> groupDirs;
  for (const auto& entry : fs::directory_iterator(sourceDir))
    if (entry.is_directory() && fs::exists(entry.path() / "group.txt")) groupDirs.push_back(entry.path());
  std::sort(groupDirs.begin(), groupDirs.end());
  if (groupDirs.empty()) throw std::runtime_error("no group folders under " + sourceDir.string());

  for (const auto& dir : groupDirs) {
    GroupSource group = ParseGroupSource(ReadText(dir / "group.txt"), (dir / "group.txt").string());
    std::vector<fs::path> levelFiles;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file() && entry.path().extension() == ".lvl") levelFiles.push_back(entry.path());
    std::sort(levelFiles.begin(), levelFiles.end());

    std::string folder = dir.filename().string();
    std::vector<std::string> listPaths;
    std::map<std::string, std::string> names;
    for (const auto& file : levelFiles) {
      LevelSource level = ParseLevelSource(ReadText(file), file.string());
      if (names.count(level.Name))
        throw std::runtime_error(file.string() + ": name '" + level.Name + "' also used by " + names[level.Name]);
      names[level.Name] = file.filename().string();
      LevelPlan plan = PlanLevel(level, group.RandomAlgorithm);
      std::string rel = folder + "/" + file.stem().string() + ".json";
      listPaths.push_back(rel);
      output.Files[outDir / "levels_config" / rel] = WriteLevelJson(level, plan);
      if (!plan.TrayPlayWon) {
        ++trayFailures;
        std::cerr << file.string() << ": the planning player " << plan.TrayPlayReport << "\n";
      }
      if (!options.Quiet) {
        int units = 0;
        for (const auto& u : plan.Units) units += u.IsLock ? 0 : 1;
        std::cout << rel << "  " << level.Name << "  " << level.Cols << "x" << level.Rows << "  "
                  << plan.ContentByColor.size() << " colours  " << units << " units  " << plan.Waves
                  << " waves" << (plan.TrayPlayWon ? "" : "  TRAY JAM") << "\n";
      }
    }
    if (listPaths.empty()) throw std::runtime_error(dir.string() + ": no levels");
    int n = static_cast<int>(listPaths.size());
    if (group.LoopEnd > n || group.LoopStart >= group.LoopEnd || group.InitialIndex >= n)
      throw std::runtime_error(dir.string() + ": start index and loop range must fit the " +
                               std::to_string(n) + " levels");
    std::string id = std::to_string(group.GroupId);
    output.Files[outDir / ("全局配置_分组" + id + ".json")] = WriteGroupSettingsJson(group);
    output.Files[outDir / "levels_config" / ("分组" + id + ".lvgroup")] = WriteLevelListJson(listPaths);
    output.LevelDirs.push_back(outDir / "levels_config" / folder);
  }

  int differences = 0;
  // Level files in a group folder that the sources no longer give.
  std::vector<fs::path> stale;
  for (const auto& dir : output.LevelDirs) {
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".json" && !output.Files.count(entry.path())) stale.push_back(entry.path());
  }
  if (options.Check) {
    for (const auto& [path, text] : output.Files) {
      std::string existing;
      try {
        existing = ReadText(path);
      } catch (const std::exception&) {
        existing = "\x01missing";
      }
      if (existing != text) {
        std::cerr << "out of date: " << path.string() << "\n";
        ++differences;
      }
    }
    for (const auto& path : stale) {
      std::cerr << "stale: " << path.string() << "\n";
      ++differences;
    }
  } else {
    for (const auto& [path, text] : output.Files) {
      fs::create_directories(path.parent_path());
      std::ofstream out(path, std::ios::binary);
      out << text;
      if (!out) throw std::runtime_error("cannot write " + path.string());
    }
    for (const auto& path : stale) fs::remove(path);
  }
  if (differences) std::cerr << differences << " files differ; run the levelgen tool without --check\n";
  if (options.Strict && trayFailures) std::cerr << trayFailures << " levels are lost by the planning player\n";
  return (differences || (options.Strict && trayFailures)) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--check") options.Check = true;
    else if (arg == "--strict") options.Strict = true;
    else if (arg == "--quiet") options.Quiet = true;
    else positional.push_back(arg);
  }
  if (positional.size() != 2) {
    std::cerr << "usage: brindlemoor_levelgen SOURCE_DIR OUT_DIR [--check] [--strict] [--quiet]\n";
    return 2;
  }
  try {
    return Generate(positional[0], positional[1], options);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
}
