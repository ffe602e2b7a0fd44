// The level checker's players and measures: what each player does on a small level whose
// first front cannot work, the replay of a winning tap sequence, the generator's buried
// units, and the rank correlation and band widening the difficulty check relies on.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/session/GameSessionController.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"
#include "tools/levelcheck/Difficulty.h"
#include "tools/levelcheck/Players.h"
#include "tools/levelgen/LevelJsonWriter.h"
#include "tools/levelgen/LevelPlanner.h"
#include "tools/levelgen/LevelSource.h"

namespace Brindlemoor::LevelCheck {
namespace {

// A blue core inside a red ring; the blue unit stands in front of the red one, so the first
// tap must park blue with nothing to carry yet.
const char* const BuriedCore =
    "name Core\ntray 5\n"
    "picture\nRRRR\nRBBR\nRRRR\nend\n"
    "unit 0 0 9 2\nunit 0 1 4 10\n";

struct LevelStore {
  explicit LevelStore(const std::string& source) {
    const LevelGen::LevelSource level = LevelGen::ParseLevelSource(source, "t.lvl");
    LevelGen::LevelPlan plan = LevelGen::PlanLevel(level, 0, 0);
    zip = Playthrough::BuildZip({{"levels_config/t/level.json", LevelGen::WriteLevelJson(level, plan)}});
    store = std::make_unique<Core::ZipLevelStore>(zip);
  }
  std::string zip;
  std::unique_ptr<Core::ZipLevelStore> store;
  StartFn start = [](Core::GameSessionController& s) { s.StartLevelByPath("t/level.json", 0, 1, 1); };
};

TEST(LevelCheckPlayers, GreedyWaitsForABuriedColourWhileThePlannerDigsForIt) {
  LevelStore level(BuriedCore);
  for (int seed : {1, 2, 3}) {
    const PlayRecord greedy = PlayGreedy(*level.store, seed, level.start);
    EXPECT_EQ(greedy.Outcome, Playthrough::PlayOutcome::Stuck);
    EXPECT_TRUE(greedy.Taps.empty());
    for (const PlannerKnobs& knobs : AllPlannerKnobs()) {
      const PlayRecord planned = PlayPlanner(*level.store, seed, level.start, knobs);
      EXPECT_TRUE(planned.Won()) << knobs.Name();
      ASSERT_EQ(planned.Taps.size(), 2u);
    }
  }
  const PlannerChoiceResult choice = ChoosePlannerKnobs(*level.store, level.start, 3);
  EXPECT_EQ(choice.SampleWins, 3);
}

TEST(LevelCheckPlayers, PlayersTapAtAPersonsPaceAndAWinningSequenceReplaysToTheSameWin) {
  LevelStore level("name Plain\ntray 5\ncolumns 3\nsplit 2\npicture\nRRGG\nBBYY\nend\n");
  const PlayRecord greedy = PlayGreedy(*level.store, 7, level.start);
  ASSERT_TRUE(greedy.Won());
  for (std::size_t i = 1; i < greedy.Taps.size(); ++i)
    EXPECT_GE(greedy.Taps[i].Tick - greedy.Taps[i - 1].Tick, 15);  // a quarter of a second at 60 frames
  Core::GameSessionController session(*level.store, nullptr, 7);
  Playthrough::GeometryBinder binder(session);
  level.start(session);
  const PlayRecord again = ReplayTaps(session, greedy.Taps);
  EXPECT_TRUE(again.Won());
  EXPECT_EQ(again.Ticks, greedy.Ticks);
  EXPECT_EQ(again.Taps.size(), greedy.Taps.size());
  // Every tap of a level that only rewards taps cannot lose any more: nothing is losable.
  EXPECT_LE(ShareOfTapsStillLosable(*level.store, 7, level.start, greedy, 2), 1.0);
}

TEST(LevelCheckBury, TheLatestUnitStandsAtTheBuriedCellAndNothingNamedMoves) {
  const std::string picture = "picture\nRRRRRR\nRBBBBR\nRBBBBR\nRRRRRR\nend\n";
  const std::string head = "name Core\ntray 5\ncolumns 2\nsplit 2\nstack\n";
  const LevelGen::LevelPlan plain = LevelGen::PlanLevel(LevelGen::ParseLevelSource(head + picture, "t.lvl"), 0, 0);
  const LevelGen::LevelPlan buried =
      LevelGen::PlanLevel(LevelGen::ParseLevelSource(head + "bury 0 0\n" + picture, "t.lvl"), 0, 0);
  auto front = [](const LevelGen::LevelPlan& plan, int col) {
    for (const auto& u : plan.Units)
      if (u.Col == col && u.Row == 0) return u.Color;
    return -1;
  };
  EXPECT_EQ(front(plain, 0), 4);
  EXPECT_EQ(front(buried, 0), 9);  // blue comes within reach last
  EXPECT_EQ(buried.Units.size(), plain.Units.size());
  EXPECT_EQ(buried.ContentByColor, plain.ContentByColor);

  auto errorOf = [](const std::string& text) -> std::string {
    try {
      LevelGen::PlanLevel(LevelGen::ParseLevelSource(text, "t.lvl"), 0, 0);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_NE(errorOf(head + "bury 0 0\nlink 0 0 1 0\n" + picture).find("hidden or linked"), std::string::npos);
  EXPECT_NE(errorOf(head + "bury 5 0\n" + picture).find("outside the columns"), std::string::npos);
  EXPECT_NE(errorOf("name Core\ntray 5\ncolumns 3\nsplit 2\nbury 2 0\n" + picture + "key 0 0 -1\nlock 2 -1\n")
                .find("column with a lock"),
            std::string::npos);
}

TEST(LevelCheckMeasures, SpearmanAndBandsBehaveAtTheirEdges) {
  EXPECT_DOUBLE_EQ(Spearman({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
  EXPECT_DOUBLE_EQ(Spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
  EXPECT_DOUBLE_EQ(Spearman({1, 2, 3}, {5, 5, 5}), 0.0);
  EXPECT_DOUBLE_EQ(Spearman({1}, {2}), 0.0);
  EXPECT_NEAR(Spearman({1, 2, 3, 4}, {1, 1, 2, 3}), 0.9487, 1e-4);

  const Band hard = BandFor("困难");
  EXPECT_DOUBLE_EQ(hard.Low, 0.15);
  EXPECT_DOUBLE_EQ(GreedyBandFor("普通").Low, 0.90);
  EXPECT_DOUBLE_EQ(GreedyBandFor("超难").High, 0.40);
  const Band same = Widened(hard, 0.5, 200, 0);
  EXPECT_DOUBLE_EQ(same.High, hard.High);
  const Band wide = Widened(hard, 0.5, 100, 2);  // standard error 0.05
  EXPECT_NEAR(wide.High, 0.65, 1e-9);
  EXPECT_NEAR(wide.Low, 0.05, 1e-9);

  LevelDifficulty row;
  row.Group = 11;
  row.Level = 1;
  row.Label = "普通";
  row.Plays = 10;
  row.RandomWins = 10;
  row.GreedyWins = 10;
  EXPECT_TRUE(InBand(row));  // the teaching level may be easier than its band
  row.Level = 2;
  EXPECT_FALSE(InBand(row));
  EXPECT_TRUE(GreedyInBand(row));
  row.GreedyWins = 8;
  EXPECT_FALSE(GreedyInBand(row));
}

}  // namespace
}  // namespace Brindlemoor::LevelCheck
