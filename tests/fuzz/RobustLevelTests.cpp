// Level files that the reader accepts but that make no sense to the rules still play out: the
// level starts, ticks and ends in a win, a loss or the rules' own stand-still.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace {

using Brindlemoor::Core::GameSessionController;
using Brindlemoor::Core::ZipLevelStore;
using Brindlemoor::Playthrough::PlayOutcome;

// One level as raw JSON with the outcome it must reach. A new case needs only a new entry in the
// table.
struct NonsenseLevel {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* Name;
  std::string Json;
  PlayOutcome Expected;
  // Tap every column front once before the bot plays (the bot never taps a useless colour).
  bool TapFrontsFirst = false;
};

// GoogleTest finds this overload by the argument's type and prints the short name instead of the
// bytes of the struct.
void PrintTo(const NonsenseLevel& level, std::ostream* os) { *os << level.Name; }

// A board of `cols` x 1 blocks of colour 1 and the given warehouse and extra board elements.
std::string Level(int cols, const std::string& units, const std::string& baseExtra = "",
                  const std::string& upper = "", const std::string& unitUpper = "",
                  const std::string& top = "") {
  // The pieces are pasted in without checks. `top` lands right behind the opening brace and must
  // bring its own trailing comma; `baseExtra` follows the block and must start with one. The other
  // pieces fill whole arrays, so they may be empty and need commas only between their own entries.
  std::string json = "{" + top + "\"像素棋盘\":{\"棋盘尺寸\":[" + std::to_string(cols) +
                     ",3],\"基本层\":[{\"类型\":\"普通像素\",\"位置\":[0,0],\"大小\":[" +
                     std::to_string(cols) + ",1],\"颜色\":1}" + baseExtra + "],\"上一层\":[" +
                     upper + "]},\"射手棋盘\":{\"基本层\":[" + units + "],\"上一层\":[" +
                     unitUpper + "]}}";
  return json;
}

// Writes the numbers as given, with no range check, which is how a case gets a unit with an
// ammunition of -7.
std::string Shooter(int col, int row, int ammo, int color) {
  return "{\"类型\":\"射手\",\"位置\":[" + std::to_string(col) + "," + std::to_string(row) +
         "],\"子弹数量\":" + std::to_string(ammo) + ",\"颜色\":" + std::to_string(color) + "}";
}

// Each case bends one thing about a playable level. The plain level has four blocks of colour 1
// and one unit with 4 shots of that colour, so a harmless oddity must still end in a win. In the
// full-tray case five units of colour 9, which no block has, take all five places, while the
// useful unit of colour 1 waits in the second row behind the last of them.
const NonsenseLevel Cases[] = {
    {"NothingAtAll", "{}", PlayOutcome::Won},
    {"NoUnitsForTheBlocks", Level(4, ""), PlayOutcome::Stuck},
    {"UnitsWithoutAmmunition", Level(4, Shooter(0, 0, 0, 1) + "," + Shooter(1, 0, -7, 1)),
     PlayOutcome::Stuck},
    {"ColourNoBlockHas", Level(4, Shooter(0, 0, 4, 9)), PlayOutcome::Stuck},
    {"TrayFullOfUselessColours",
     Level(4, Shooter(0, 0, 4, 9) + "," + Shooter(1, 0, 4, 9) + "," + Shooter(2, 0, 4, 9) + "," +
                  Shooter(3, 0, 4, 9) + "," + Shooter(4, 0, 4, 9) + "," + Shooter(4, 1, 4, 1),
           "", "", "", "\"托盘数量\":5,"),
     PlayOutcome::Lost, true},
    {"ColourOutsideThePalette",
     "{\"像素棋盘\":{\"棋盘尺寸\":[2,1],\"基本层\":[{\"类型\":\"普通像素\",\"大小\":[2,1],"
     "\"颜色\":99}]},\"射手棋盘\":{\"基本层\":[" + Shooter(0, 0, 2, 99) + "]}}",
     PlayOutcome::Won},
    {"KeyWithNoLock",
     Level(4, Shooter(0, 0, 4, 1), ",{\"类型\":\"钥匙\",\"位置\":[0,2],\"颜色\":3}"),
     PlayOutcome::Won},
    {"OnlyLocksInTheWarehouse",
     Level(4, "{\"类型\":\"锁\",\"位置\":[0,0],\"颜色\":2},{\"类型\":\"锁\",\"位置\":[1,0]}"),
     PlayOutcome::Lost},
    {"PipeOffTheBoard",
     Level(4, Shooter(0, 0, 8, 1),
           ",{\"类型\":\"管道\",\"位置\":[-9,40],\"宽度\":3,\"像素队列\":[{\"颜色\":1,\"血量\":4}]}"),
     PlayOutcome::Won},
    {"BlocksOffTheBoard",
     "{\"像素棋盘\":{\"棋盘尺寸\":[2,2],\"基本层\":[{\"类型\":\"普通像素\",\"位置\":[-3,5],"
     "\"大小\":[9,9],\"颜色\":1}]},\"射手棋盘\":{\"基本层\":[" + Shooter(0, 0, 9, 1) + "]}}",
     PlayOutcome::Won},
    {"LinkedGroupNamingEmptyCells",
     Level(4, Shooter(0, 0, 4, 1), "", "",
           "{\"类型\":\"相连小猪\",\"占格子\":[[7,7],[8,8],[-1,0]]}"),
     PlayOutcome::Won},
    {"LinkedGroupOfOneUnitTwice",
     Level(4, Shooter(0, 0, 4, 1), "", "",
           "{\"类型\":\"相连小猪\",\"占格子\":[[0,0],[0,0]]},{\"类型\":\"相连小猪\",\"占格子\":[[0,0]]}"),
     PlayOutcome::Won},
    {"MysteryUnitOnAnEmptyCell",
     Level(4, Shooter(0, 0, 4, 1), "", "", "{\"类型\":\"神秘小猪\",\"位置\":[5,5]}"),
     PlayOutcome::Won},
    {"TrayCountFarTooLow", Level(4, Shooter(0, 0, 4, 1), "", "", "", "\"托盘数量\":-2147483648,"),
     PlayOutcome::Won},
    {"TrayCountFarTooHigh", Level(4, Shooter(0, 0, 4, 1), "", "", "", "\"托盘数量\":2147483647,"),
     PlayOutcome::Won},
    {"GiftBoxThatNeverOpens",
     Level(4, Shooter(0, 0, 8, 1), "",
           "{\"类型\":\"礼盒\",\"位置\":[2,0],\"大小\":[2,1],\"颜色\":1,\"解锁数量\":1000}"),
     PlayOutcome::Stuck},
    {"MaskCoveringTheWholeBoard",
     Level(4, Shooter(0, 0, 4, 1), "", "{\"类型\":\"神秘遮罩\",\"位置\":[-1,-1],\"大小\":[9,9]}"),
     PlayOutcome::Stuck},
};

// Adds nothing to the base class; the table entry reaches the test through GetParam.
class NonsenseLevelPlay : public ::testing::TestWithParam<NonsenseLevel> {};

// Takes the level along the same route as a stored one: packed into a zip, opened through the
// level store and started by the session.
TEST_P(NonsenseLevelPlay, EndsInAWinALossOrAStandStill) {
  // The group file lists n.json by name, so that string and the second entry's path have to agree.
  const std::string bundle = Brindlemoor::Playthrough::BuildZip({
      {"levels_config/分组11.lvgroup", "{\"关卡文件列表\":[{\"文件路径\":\"n.json\"}]}"},
      {"levels_config/n.json", GetParam().Json},
  });
  const ZipLevelStore store(bundle);
  // The fixed seed makes a run repeatable, so the expected outcome does not hang on chance.
  GameSessionController session(store, nullptr, Brindlemoor::Playthrough::FixedSeed);
  Brindlemoor::Playthrough::GeometryBinder binder(session);
  // Asks for group 11, the number in the group file's name, and its first level, the only one the
  // list holds.
  session.StartLevel(11, 1);
  if (GetParam().TapFrontsFirst) {
    // Goes straight to the session, past the bot, which would leave useless colours in the
    // warehouse and never fill the tray.
    for (int id : session.Ops().GetFirstRowUnitIds()) session.TryTapWarehouseUnit(id, false);
  }
  // Ten minutes of play at most: a level that neither ends nor stands still fails here.
  const auto result = Brindlemoor::Playthrough::PlayCurrentLevel(session, 60 * 60 * 10, 60 * 5);
  // Compares names so that a failure shows words, not enum numbers. Making one side a std::string
  // ensures that characters are compared, not addresses.
  EXPECT_EQ(Brindlemoor::Playthrough::OutcomeName(result.Outcome),
            std::string(Brindlemoor::Playthrough::OutcomeName(GetParam().Expected)))
      << "after " << result.Ticks << " ticks and " << result.Taps << " taps";
}

// The lambda labels each instance with the level's name, so a failing level can be told from the
// test name and run alone.
INSTANTIATE_TEST_SUITE_P(Levels, NonsenseLevelPlay, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
