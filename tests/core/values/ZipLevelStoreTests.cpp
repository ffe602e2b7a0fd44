/*
 * Checks ZipLevelStore end to end, against archives made by the real zip tool rather than
 * hand-written bytes. A test describes its entries, BuildZip turns them into archive bytes, and a
 * store constructed from those bytes is queried for texts, group settings and levels. Group files
 * are parsed during construction while level files are parsed on loading, so a broken group file
 * is tested on the constructor and a broken level file on the load call. The zip and zipnote
 * commands must be available wherever these tests run.
 */
#include "core/values/ZipLevelStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Core {
namespace {

using Testing::ScratchFolder;

struct FixtureEntry {
  std::string Name;     // as stored; a trailing "/" makes a folder entry
  std::string Content;  // raw bytes
  bool Stored = false;  // zip -0 instead of deflate
};

// Builds a bundle with Info-ZIP's zip, one entry at a time so the archive keeps this order.
// Duplicate names are made by renaming with zipnote: give them as "name#2" and so on.
std::string BuildZip(const std::vector<FixtureEntry>& entries) {
  ScratchFolder folder;
  std::string renames;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const FixtureEntry& e = entries[i];
    std::string fileName = e.Name;
    const std::size_t hash = e.Name.find('#');
    if (hash != std::string::npos) {
      fileName = e.Name.substr(0, hash) + ".dup" + e.Name.substr(hash + 1);
      renames += fileName + "\n" + e.Name.substr(0, hash) + "\n";
    }
    // Only a forward slash counts here. A name ending in a back-slash takes the other branch and
    // becomes an ordinary file, which the normalising test relies on.
    if (fileName.ends_with('/')) {
      folder.MakeFolder(fileName);
    } else {
      folder.WriteFile(fileName, e.Content);
    }
    // Every pass adds to the same t.zip, and -X leaves out extra file attributes.
    const std::string command =
        std::string("zip -q -X ") + (e.Stored ? "-0 " : "-9 ") + "t.zip " + ScratchFolder::Quote(fileName);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a string.
    EXPECT_EQ(folder.Run(command), 0) << command;
  }
  if (!renames.empty()) {
    // zipnote -w takes "@ old" followed by "@=new" for each renamed entry.
    std::string script;
    // Each pass uses up two lines, the old name and the new one. For "dup.json.dup2", "dup.json"
    // the line ends are at 13 and 22, so the next pass starts at 23, the end of the text. A name
    // containing a line break would upset the pairing.
    for (std::size_t at = 0; at < renames.size();) {
      const std::size_t oldEnd = renames.find('\n', at);
      const std::size_t newEnd = renames.find('\n', oldEnd + 1);
      script += "@ " + renames.substr(at, oldEnd - at) + "\n@=" + renames.substr(oldEnd + 1, newEnd - oldEnd - 1) +
                "\n@ (comment above this line)\n";
      at = newEnd + 1;
    }
    folder.WriteFile("renames.txt", script);
    EXPECT_EQ(folder.Run("zipnote -w t.zip < renames.txt"), 0);
  }
  return folder.ReadFile("t.zip");
}

std::string Repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// The name goes into the JSON unescaped, so it must not contain quotes or back-slashes. The
// repeated pixel leaves a comma before the closing bracket, so loading these levels also depends
// on the reader accepting a trailing comma.
std::string Level(const std::string& name) {
  // Padding makes the deflated entries really deflated.
  return "{\"关卡名称\": \"" + name + "\", \"托盘数量\": 4, \"像素棋盘\": {\"棋盘尺寸\": [3, 2], \"基本层\": [" +
         Repeat("{\"类型\": \"普通像素\", \"位置\": [0, 0], \"颜色\": 2},", 20) + "]}}";
}

std::string Utf16LeWithMark(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Paths are not escaped: a back-slash must arrive already doubled for JSON, which makes four in a
// C++ literal. Each item is followed by a comma, the last one too.
std::string ListOf(const std::vector<std::string>& paths) {
  std::string json = "{\"关卡文件列表\": [";
  for (const std::string& p : paths) json += "{\"文件路径\": \"" + p + "\"},";
  return json + "]}";
}

TEST(ZipLevelStore, LoadsGroupsAndLevelsFromAnInfoZipBundle) {
  const std::string zip = BuildZip({
      {"全局配置_分组1.json", "\xEF\xBB\xBF{\"初始关卡索引\": 0, \"关卡循环范围起始\": 1, \"关卡循环范围结束\": 3}", true},
      {"全局配置_分组4.json", "{\"托盘道具次数\": 3, \"随机算法\": 2}"},
      {"levels_config/", ""},
      {"levels_config/分组1.lvgroup", ListOf({"分组1/一.json", "分组1\\\\二.json", "分组1/三.json"})},
      {"levels_config/分组4.lvgroup", ListOf({"levels_config/分组4/a.json"}), true},
      {"levels_config/分组1/一.json", Level("一")},
      {"levels_config/分组1/二.json", Level("二"), true},
      {"levels_config/分组1/三.json", Level("三")},
      {"levels_config/分组4/a.json", Utf16LeWithMark("{\"LevelName\": 1, \"\\u5173\\u5361\\u540d\\u79f0\": \"A\"}")},
  });
  const ZipLevelStore store(zip);

  EXPECT_EQ(store.Group1Config.LevelFilePaths.size(), 3u);
  EXPECT_EQ(store.Group1Config.LoopStart, 1);
  // Group 4's settings and its level list come from two separate entries, and both end up in the
  // one config.
  EXPECT_EQ(store.Group4Config.TrayPropLimit, 3);
  EXPECT_EQ(store.Group4Config.RandomAlgorithm, 2);
  EXPECT_TRUE(store.Group11Config.LevelFilePaths.empty());
  EXPECT_EQ(store.GetText("levels_config/"), nullptr);

  // Group 1: one pass over the list, then positions 1 and 2 over and over.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "一"}, {2, "二"}, {3, "三"}, {4, "二"}, {5, "三"}, {6, "二"}, {0, "一"}};
  for (const auto& [number, name] : expected) {
    // Declared afresh for each level, so a path left by the previous pass cannot hide a missing
    // assignment.
    std::optional<std::string> path;
    const LevelConfigData level = store.LoadLevel(1, number, path);
    EXPECT_EQ(level.LevelName, name) << number;
    EXPECT_EQ(level.BoardCols, 3);
    EXPECT_EQ(level.NormalPixels.size(), 20u);
  }
  std::optional<std::string> path;
  store.LoadLevel(1, 2, path);
  // The path is reported as the list spells it, back-slash included, although the entry was found
  // under its forward-slash name.
  EXPECT_EQ(path, "分组1\\二.json");

  // A prefixed list path and a UTF-16 file with its mark.
  EXPECT_EQ(store.LoadLevel(4, 9, path).LevelName, "A");
  // Level 9 of a list with one file still lands on that file. The prefix written in the list is
  // kept in the reported path and not added a second time for the lookup.
  EXPECT_EQ(path, "levels_config/分组4/a.json");
  EXPECT_EQ(store.LoadByPath("分组1/三.json").LevelName, "三");
}

TEST(ZipLevelStore, StoresEntriesUnderNormalisedNames) {
  const std::string zip = BuildZip({
      {"levels_config/", ""},
      {"levels_config\\a.json", "{\"关卡名称\": \"back\"}"},
      {"empty.json", ""},
      {"empty\\", ""},
      {"dup.json", "first"},
      {"levels_config/z.json", "z"},
      {"dup.json#2", "second", true},
      {"levels_config/z.json#2", "z2"},
      {"readme.txt", std::string("\xFE\xFF\0h\0i", 6)},
  });
  const ZipLevelStore store(zip);

  EXPECT_EQ(store.GetText("levels_config/"), nullptr);
  // An empty entry yields an empty string and a missing one yields null, so the pointer is checked
  // before it is read.
  ASSERT_NE(store.GetText("empty.json"), nullptr);
  EXPECT_EQ(*store.GetText("empty.json"), "");
  // Only a stored "/" marks a folder: the back-slash one is an empty file under "empty/".
  ASSERT_NE(store.GetText("empty/"), nullptr);
  EXPECT_EQ(*store.GetText("empty/"), "");
  // GetText looks up the stored name exactly: back-slashes were turned round when the bundle was
  // read, but the argument is not converted.
  EXPECT_EQ(store.GetText("empty\\"), nullptr);

  EXPECT_EQ(store.GetText("levels_config\\a.json"), nullptr);
  // GetLevelJson, unlike GetText, does convert its argument and adds the folder prefix when it is
  // absent, so three spellings reach one entry.
  for (const char* path : {"a.json", "levels_config/a.json", "levels_config\\a.json"}) {
    ASSERT_NE(store.GetLevelJson(path), nullptr) << path;
    EXPECT_EQ(*store.GetLevelJson(path), "{\"关卡名称\": \"back\"}");
  }
  EXPECT_EQ(store.GetLevelJson(""), nullptr);
  // A differently cased prefix is not the prefix: "levels_config/Levels_config/a.json".
  EXPECT_EQ(store.GetLevelJson("Levels_config/a.json"), nullptr);

  // Of two entries with the same name, the later one wins.
  EXPECT_EQ(*store.GetText("dup.json"), "second");
  EXPECT_EQ(*store.GetText("levels_config/z.json"), "z2");
  // The fixture gives this text as big-endian UTF-16 with its mark, and passes the length 6
  // because the zero bytes would otherwise cut the literal short.
  EXPECT_EQ(*store.GetText("readme.txt"), "hi");

  // Level paths in order of first occurrence, a repeated name once.
  std::vector<std::string> paths;
  for (const std::string_view p : store.EnumerateLevelPaths()) paths.emplace_back(p);
  EXPECT_EQ(paths, (std::vector<std::string>{"a.json", "z.json"}));
  // A second walk must start from the beginning again.
  std::size_t again = 0;
  for ([[maybe_unused]] const std::string_view p : store.EnumerateLevelPaths()) ++again;
  EXPECT_EQ(again, 2u);
}

TEST(ZipLevelStore, ListsDailyChallengeFilesSorted) {
  const std::string zip = BuildZip({
      {"levels_config/每日挑战/b.json", "{}"},
      {"levels_config/每日挑战/a.json", "{}"},
      {"levels_config/每日挑战/readme.txt", "x"},
      {"levels_config/每日挑战/b.json#2", "{}"},
      {"levels_config/每日挑战/\uFF21.json", "{}"},
      {"levels_config/每日挑战/\U0001F600.json", "{}"},
      {"levels_config/其他/c.json", "{}"},
  });
  // U+1F600 is D83D DE00 in UTF-16, and D83D is below FF21. In UTF-8 it starts with F0, above the
  // EF of U+FF21, so a plain byte sort would swap the last two names.
  const ZipLevelStore store(zip);
  // Ordinal order of UTF-16 code units: the surrogate pair of U+1F600 comes before U+FF21,
  // although its UTF-8 bytes sort after.
  EXPECT_EQ(store.DailyChallengeFiles(),
            (std::vector<std::string>{"每日挑战/a.json", "每日挑战/b.json", "每日挑战/b.json",
                                      "每日挑战/\U0001F600.json", "每日挑战/\uFF21.json"}));
  // The duplicate b.json is listed twice above but only once here, and this list keeps bundle
  // order instead of sorting.
  std::vector<std::string> paths;
  for (const std::string_view p : store.EnumerateLevelPaths()) paths.emplace_back(p);
  EXPECT_EQ(paths, (std::vector<std::string>{"每日挑战/b.json", "每日挑战/a.json", "每日挑战/\uFF21.json",
                                             "每日挑战/\U0001F600.json", "其他/c.json"}));
}

// Error is named by the caller and F is deduced. An exception of another type is not caught here
// and fails the test through GoogleTest. The whole message has to match.
template <typename Error, typename F>
void ExpectError(F&& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST(ZipLevelStore, GroupsWithoutFilesHaveDefaultsAndResolveNothing) {
  const ZipLevelStore store(BuildZip({{"other.txt", "x"}}));
  for (const int group : {1, 4, 11}) {
    EXPECT_TRUE(store.GetGroupConfig(group).LevelFilePaths.empty());
    EXPECT_EQ(store.GetGroupConfig(group).LoopEnd, 100);
  }
  // Addresses are compared, so an unknown group must give the very Group1Config object and not an
  // equal copy.
  for (const int group : {7, 0, -1}) EXPECT_EQ(&store.GetGroupConfig(group), &store.Group1Config);
  EXPECT_EQ(&store.GetGroupConfig(4), &store.Group4Config);
  EXPECT_EQ(&store.GetGroupConfig(11), &store.Group11Config);

  // The old value shows that a failed load clears the path instead of leaving it alone.
  std::optional<std::string> path = "stale";
  ExpectError<MissingResourceError>([&] { store.LoadLevel(4, 3, path); },
                                    "No level file resolved for group=4, level=3");
  EXPECT_EQ(path, std::nullopt);
  // The message names the group that was asked for, 7, even though its settings fall back to those
  // of group 1.
  ExpectError<MissingResourceError>([&] { store.LoadLevel(7, -2, path); },
                                    "No level file resolved for group=7, level=-2");
}

TEST(ZipLevelStore, MissingLevelEntriesAreReported) {
  // Construction succeeds although the list names an absent file and two level entries are
  // unusable; each problem shows only when that level is loaded.
  const ZipLevelStore store(BuildZip({
      {"levels_config/分组11.lvgroup", ListOf({"分组11\\\\gone.json", ""})},
      {"levels_config/分组11/broken.json", "{\"关卡名称\": "},
      {"levels_config/分组11/array.json", "[1]"},
  }));
  std::optional<std::string> path;
  ExpectError<MissingResourceError>([&] { store.LoadLevel(11, 1, path); },
                                    "Level entry missing in bundle: 分组11\\gone.json");
  // The path is set before the entry is looked up, so the caller still learns which file was
  // missing.
  EXPECT_EQ(path, "分组11\\gone.json");
  // An empty list path resolves, to nothing in the bundle.
  ExpectError<MissingResourceError>([&] { store.LoadLevel(11, 2, path); }, "Level entry missing in bundle: ");
  EXPECT_EQ(path, "");

  ExpectError<MissingResourceError>([&] { store.LoadByPath("nope.json"); },
                                    "Level entry missing in bundle: nope.json");
  ExpectError<MissingResourceError>([&] { store.LoadByPath({}); }, "Level entry missing in bundle: ");
  // Only the type is checked for malformed JSON, while a well-formed root of the wrong kind has a
  // fixed message.
  EXPECT_THROW(store.LoadByPath("分组11/broken.json"), FormatError);
  ExpectError<FormatError>([&] { store.LoadByPath("分组11/array.json"); }, "Level JSON root is not an object.");
}

// A level read once is handed out again; every level number naming the same file gets the same
// object, the content is what LoadLevel reads, and failures stay failures.
TEST(ZipLevelStore, SharedLoadsReadEachFileOnce) {
  const ZipLevelStore store(BuildZip({
      {"levels_config/分组1.lvgroup", ListOf({"分组1/一.json", "分组1/二.json", "分组1/二.json", "分组1/broken.json"})},
      {"levels_config/分组1/一.json", Level("一")},
      {"levels_config/分组1/二.json", Level("二")},
      {"levels_config/分组1/broken.json", "{\"关卡名称\": "},
  }));
  std::optional<std::string> path;
  const auto first = store.LoadLevelShared(1, 2, path);
  EXPECT_EQ(path, "分组1/二.json");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->LevelName, "二");
  EXPECT_EQ(first->NormalPixels.size(), store.LoadLevel(1, 2, path).NormalPixels.size());
  // These compare pointers, so equal content in a second object would not pass.
  EXPECT_EQ(store.LoadLevelShared(1, 2, path), first);
  EXPECT_EQ(store.LoadLevelShared(1, 3, path), first);  // the list names the file twice
  EXPECT_NE(store.LoadLevelShared(1, 1, path), first);
  EXPECT_EQ(store.LoadLevelShared(1, 1, path)->LevelName, "一");

  EXPECT_THROW(store.LoadLevelShared(1, 4, path), FormatError);
  EXPECT_EQ(path, "分组1/broken.json");
  // Asking again must throw again: the first failure may not leave an empty or half-read level to
  // be handed out.
  EXPECT_THROW(store.LoadLevelShared(1, 4, path), FormatError);
  path = "stale";
  ExpectError<MissingResourceError>([&] { store.LoadLevelShared(4, 1, path); },
                                    "No level file resolved for group=4, level=1");
  EXPECT_EQ(path, std::nullopt);
}

TEST(ZipLevelStore, BrokenBundlesRaiseClearErrors) {
  // Both the text and the byte-span constructor are covered. The braces matter, as empty
  // parentheses would turn the line into a function declaration.
  ExpectError<InvalidDataError>([] { ZipLevelStore store(std::string_view{}); }, "zipBytes is empty");
  ExpectError<InvalidDataError>([] { ZipLevelStore store(std::span<const std::uint8_t>{}); }, "zipBytes is empty");

  const std::string zip = BuildZip({{"全局配置_分组1.json", "{}"}, {"levels_config/a.json", Level("a")}});
  // A zip end record without a comment is 22 bytes, so the last case keeps a whole record whose
  // directory is gone. Cutting one byte damages only that record.
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"garbage", "this is not a zip archive at all"},
      {"one zero byte", std::string(1, '\0')},
      {"truncated to half", zip.substr(0, zip.size() / 2)},
      {"truncated by one byte", zip.substr(0, zip.size() - 1)},
      {"end record only", zip.substr(zip.size() - 22)},
  };
  for (const auto& [label, bytes] : broken) {
    try {
      ZipLevelStore store(bytes);
      ADD_FAILURE() << label << ": no error";
    } catch (const InvalidDataError& e) {
      // The wording may differ from case to case; it only has to mention zip.
      EXPECT_NE(std::string(e.what()).find("zip"), std::string::npos) << label << ": " << e.what();
    }
  }
}

TEST(ZipLevelStore, BrokenGroupFilesFailTheConstruction) {
  EXPECT_THROW(ZipLevelStore(BuildZip({{"全局配置_分组4.json", "{\"随机算法\": }"}})), FormatError);
  // A comma after an item is accepted, as ListOf shows, but a comma with no item before it is an
  // error.
  EXPECT_THROW(ZipLevelStore(BuildZip({{"levels_config/分组11.lvgroup", "{\"关卡文件列表\": [,]}"}})), FormatError);
  // A broken file of a group the store does not read is only stored.
  EXPECT_NO_THROW(ZipLevelStore(BuildZip({{"全局配置_分组2.json", "{"}})));
}

}  // namespace
}  // namespace Brindlemoor::Core
