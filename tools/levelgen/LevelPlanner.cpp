/*
 * Turns a parsed level into a checked plan: the source is validated, simulated boards are cleared
 * to prove that everything can come off, and the shooters are settled before a trial game is
 * played with them. The list of removals from ClearInWaves serves as the clock for the unit
 * generator: its indexes say when a unit's first block comes within reach and when a key comes
 * free. The order of the steps matters, because generation relies on every key having such a time.
 * A contradiction in the source throws, whereas a lost trial game is recorded in the plan.
 */
#include "LevelPlanner.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <set>
#include <stdexcept>

#include "LevelJsonWriter.h"
#include "PlanBoard.h"
#include "core/session/GameSessionController.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"
#include "Players.h"

namespace Brindlemoor::LevelGen {

namespace {

constexpr int kColorCount = 22;
// Stands for "not freed yet". Zero cannot serve, because a key that is free on the untouched board
// gets the time 0.
constexpr size_t kNever = std::numeric_limits<size_t>::max();

[[noreturn]] void Fail(const LevelSource& level, const std::string& what) {
  throw std::runtime_error(level.FileName + ": " + what);
}

// Sizes below 1 are refused first, so an empty rectangle does not pass. The far edge is exclusive:
// on a board 10 wide, X 8 with width 2 fits (8 + 2 = 10) and X 9 with width 2 does not.
bool Inside(const LevelSource& level, const Rect& r) {
  return r.Width >= 1 && r.Height >= 1 && r.X >= 0 && r.Y >= 0 && r.X + r.Width <= level.Cols &&
         r.Y + r.Height <= level.Rows;
}

void CheckColor(const LevelSource& level, int color, const std::string& what, bool allowNone) {
  if ((allowNone && color == -1) || (color >= 0 && color < kColorCount)) return;
  Fail(level, what + " has colour " + std::to_string(color) + " outside the palette");
}

void Validate(const LevelSource& level) {
  if (level.TraySlots < 5 || level.TraySlots > 8) Fail(level, "tray must have 5 to 8 slots");
  if (level.Difficulty != "普通" && level.Difficulty != "困难" && level.Difficulty != "超难")
    Fail(level, "difficulty must be 普通, 困难 or 超难");
  for (int c : level.Pixels)
    if (c != -1) CheckColor(level, c, "a block", false);
  for (const auto& m : level.MysteryMasks)
    if (!Inside(level, m)) Fail(level, "a mystery mask lies off the board");
  for (const auto& g : level.GiftBoxes) {
    if (!Inside(level, g.Area)) Fail(level, "a gift box lies off the board");
    CheckColor(level, g.Color, "a gift box", false);
  }
  // Biscuits have no colour of their own (the parser stores -1), so the area is all there is to
  // test.
  for (const auto& b : level.Biscuits)
    if (!Inside(level, b.Area)) Fail(level, "a biscuit lies off the board");
  for (const auto& k : level.Keys) {
    if (!Inside(level, k.Area)) Fail(level, "a key lies off the board");
    CheckColor(level, k.Color, "a key", true);
  }
  for (const auto& p : level.Pipes) {
    if (!Inside(level, {p.X, p.Y, p.Width, p.Width})) Fail(level, "a pipe lies off the board");
    // The area test above must come first, because PixelAt indexes the pixels without a bounds
    // check.
    for (int y = p.Y; y < p.Y + p.Width; ++y)
      for (int x = p.X; x < p.X + p.Width; ++x)
        if (level.PixelAt(x, y) >= 0) Fail(level, "a pipe stands on blocks");
    if (p.Stages.empty()) Fail(level, "a pipe without stages");
    for (const auto& s : p.Stages) {
      CheckColor(level, s.Color, "a pipe stage", false);
      if (s.Hp < 1) Fail(level, "a pipe stage must hold at least one block");
    }
  }
  for (const auto& l : level.Locks) CheckColor(level, l.Color, "a lock", true);
  // Split is a divisor in GenerateUnits, and with no columns there would be nowhere to deal the
  // units. A level that lists its units never gets there, so its values are not tested.
  if (level.Units.empty() && (level.UnitColumns < 1 || level.Split < 1))
    Fail(level, "columns and split must be at least 1");
}

struct Clearing {
  std::vector<int> Events;  // colour of every removal, in order
  // Number of removals made by the time each key came free, or kNever while it is still held.
  std::vector<size_t> KeyFreeAt;
  int Waves = 0;
};

Clearing ClearInWaves(const LevelSource& level) {
  PlanBoard sim(level);
  Clearing result;
  result.KeyFreeAt.assign(sim.KeyCount(), kNever);
  // Records the first moment each key is seen free. A key freed by the third removal gets 3, so a
  // unit whose FirstEvent is 3 or more starts after it, and one with 2 does not.
  auto markKeys = [&] {
    for (size_t k = 0; k < sim.KeyCount(); ++k)
      if (result.KeyFreeAt[k] == kNever && sim.IsKeyFree(k)) result.KeyFreeAt[k] = result.Events.size();
  };
  markKeys();
  while (!sim.Cleared()) {
    // The list is taken once per wave, so a block uncovered by a removal in this wave waits for
    // the next one.
    auto cells = sim.CarriableCells();
    if (cells.empty()) {
      Fail(level, "the board cannot be cleared: " + std::to_string(sim.RemainingBlocks()) +
                      " blocks and " + std::to_string(sim.RemainingPipeContent()) +
                      " pipe blocks stay out of reach");
    }
    for (const auto& cell : cells) {
      result.Events.push_back(sim.Remove(cell));
      // Asked after each removal rather than once per wave, so that key times are exact to the
      // event and can be compared with FirstEvent.
      markKeys();
    }
    ++result.Waves;
  }
  // An empty board does not by itself show that each key was seen free, and GenerateUnits must not
  // meet kNever as a time.
  for (size_t k = 0; k < result.KeyFreeAt.size(); ++k)
    if (result.KeyFreeAt[k] == kNever) Fail(level, "key " + std::to_string(k) + " is never freed");
  return result;
}

// A pipe's later stage only empties while blocks of its colour are left to remove. A player
// who clears those colours first must not strand it: clear again, taking blocks of colours
// waiting in later stages whenever any is reachable.
void CheckLaterStagesCannotStrand(const LevelSource& level) {
  PlanBoard sim(level);
  while (!sim.Cleared()) {
    auto cells = sim.CarriableCells();
    if (cells.empty()) {
      Fail(level, "a later pipe stage can be stranded: " + std::to_string(sim.RemainingPipeContent()) +
                      " pipe blocks stay when its colour is cleared first");
    }
    auto waiting = sim.LaterPipeStageColors();
    std::vector<Core::GridCoord> first;
    for (const auto& cell : cells)
      if (std::find(waiting.begin(), waiting.end(), sim.ColorAt(cell)) != waiting.end()) first.push_back(cell);
    // When no waiting colour is within reach the whole wave is taken instead, so each round
    // removes something and the loop ends either with a cleared board or with the failure above.
    for (const auto& cell : first.empty() ? cells : first) sim.Remove(cell);
  }
}

// True when every key comes free while blocks of the given colours stay on the board: units
// of those colours may then wait behind the locks whatever order the others clear in.
bool KeysFreeWithout(const LevelSource& level, const std::set<int>& kept) {
  // A fresh board per call, so each trial set of colours is judged from the full picture.
  PlanBoard sim(level);
  for (;;) {
    bool allFree = true;
    for (size_t k = 0; k < sim.KeyCount(); ++k) allFree = allFree && sim.IsKeyFree(k);
    if (allFree) return true;
    std::vector<Core::GridCoord> cells;
    for (const auto& cell : sim.CarriableCells())
      if (!kept.count(sim.ColorAt(cell))) cells.push_back(cell);
    // Whatever is still reachable has a kept colour, so nothing more can be uncovered and some key
    // stays held.
    if (cells.empty()) return false;
    for (const auto& cell : cells) {
      // A pipe refill may put a kept colour back; that block simply stays.
      if (!kept.count(sim.ColorAt(cell))) sim.Remove(cell);
    }
  }
}

struct PlannedUnit {
  UnitPlan Plan;
  // Index in Clearing::Events of the first block in this unit's share of its colour.
  size_t FirstEvent = 0;
  size_t Order = 0;  // place in the queue
};

// Works in phases: share out each colour's blocks, queue the units by time, scramble the queue,
// deal it over the columns with the locks, then restack and bury if asked. Columns and rows of the
// shooters are just positions in the nested vectors until the last loop writes them into the
// plans.
std::vector<UnitPlan> GenerateUnits(const LevelSource& level, const Clearing& clearing) {
  std::map<int, std::vector<size_t>> eventsByColor;
  for (size_t i = 0; i < clearing.Events.size(); ++i) eventsByColor[clearing.Events[i]].push_back(i);

  std::vector<PlannedUnit> units;
  for (const auto& [color, events] : eventsByColor) {
    int total = static_cast<int>(events.size());
    // Rounded up so that no unit exceeds Split, with the remainder spread over the first units.
    // For 23 blocks and Split 10, (23 + 9) / 10 gives 3 units; base is 7 and extra 2, so they hold
    // 8, 8 and 7.
    int count = (total + level.Split - 1) / level.Split;
    int base = total / count, extra = total % count;
    size_t at = 0;
    for (int k = 0; k < count; ++k) {
      int ammo = base + (k < extra ? 1 : 0);
      // With shares of 8, 8 and 7 the units start at the colour's removals 0, 8 and 16.
      units.push_back({{false, 0, 0, color, ammo}, events[at]});
      at += static_cast<size_t>(ammo);
    }
  }
  std::stable_sort(units.begin(), units.end(),
                   [](const PlannedUnit& a, const PlannedUnit& b) { return a.FirstEvent < b.FirstEvent; });
  if (level.Scramble > 0) {
    // Same source, same draw: a small hash of the level name and the place.
    std::uint32_t h = 2166136261u;
    for (unsigned char ch : level.Name) h = (h ^ ch) * 16777619u;
    std::vector<std::pair<long, size_t>> keys;
    for (size_t i = 0; i < units.size(); ++i) {
      std::uint32_t x = h ^ static_cast<std::uint32_t>(i * 2654435761u);
      x ^= x >> 15;
      x *= 2246822519u;
      x ^= x >> 13;
      // The sort key is the place plus a draw from 0 to Scramble. With Scramble 2, unit 0 drawing
      // 2 and unit 1 drawing 0 get the keys 2 and 1 and swap. A unit that overtakes unit i had a
      // place of at most i + Scramble, so no unit falls back further than that. Equal keys keep
      // the queue order through the second member of the pair.
      keys.push_back({static_cast<long>(i) + static_cast<long>(x % static_cast<std::uint32_t>(level.Scramble + 1)), i});
    }
    std::stable_sort(keys.begin(), keys.end());
    std::vector<PlannedUnit> scrambled;
    for (const auto& k : keys) scrambled.push_back(units[k.second]);
    units = scrambled;
  }
  // Numbered after the scramble, so stacking and burying follow the scrambled queue, while
  // FirstEvent still tells the real time of the blocks.
  for (size_t i = 0; i < units.size(); ++i) units[i].Order = i;

  if (level.Locks.size() != level.Keys.size())
    Fail(level, "every lock needs its own key (the n-th lock opens with the n-th key)");
  // The column of a lock is used as an index into cols further down.
  for (const auto& l : level.Locks)
    if (l.Col < 0 || l.Col >= level.UnitColumns) Fail(level, "a lock stands outside the columns");

  // Colours that may wait behind the locks: the latest to come within reach first, each
  // kept only when the keys still come free without it.
  std::set<int> behindLocks;
  if (!level.Locks.empty()) {
    std::map<int, size_t> firstSeen;
    for (size_t i = 0; i < clearing.Events.size(); ++i) firstSeen.try_emplace(clearing.Events[i], i);
    std::vector<std::pair<size_t, int>> byLateness;
    for (const auto& [color, at] : firstSeen) byLateness.push_back({at, color});
    // Reverse iterators give a descending sort: a colour first seen at event 40 is tried before
    // one first seen at event 5.
    std::sort(byLateness.rbegin(), byLateness.rend());
    for (const auto& [at, color] : byLateness) {
      std::set<int> trial = behindLocks;
      trial.insert(color);
      // The new colour is tested together with those already accepted, since two colours that each
      // leave the keys free may hold one back between them.
      if (KeysFreeWithout(level, trial)) behindLocks = trial;
    }
    if (behindLocks.empty()) Fail(level, "every colour is needed to free the keys: no unit can wait behind a lock");
  }

  int columns = level.UnitColumns;
  // Deal the units over the columns, shortest column first; behind a lock only units of the
  // colours found above.
  std::vector<std::vector<PlannedUnit>> cols(static_cast<size_t>(columns));
  // Shooters per column without the locks, because a lock's Row counts the shooters in front of it
  // while the size of a column includes locks.
  std::vector<int> shooters(static_cast<size_t>(columns), 0);
  std::vector<bool> lockPlaced(level.Locks.size(), false);
  // Puts a lock into its column once enough shooters stand before it: Row 2 places it right after
  // the second one, Row 0 at the very front. The Order of 0 it gets is never read, as stacking and
  // burying skip columns with a lock.
  auto placeLocks = [&](int col) {
    for (size_t l = 0; l < level.Locks.size(); ++l) {
      const auto& lock = level.Locks[l];
      if (!lockPlaced[l] && lock.Col == col && lock.Row <= shooters[static_cast<size_t>(col)]) {
        cols[static_cast<size_t>(col)].push_back({{true, col, 0, lock.Color, 0}, 0});
        lockPlaced[l] = true;
      }
    }
  };
  for (int c = 0; c < columns; ++c) placeLocks(c);
  for (const auto& u : units) {
    int best = -1;
    // The first pass also refuses a place behind a lock whose key comes free later than the unit's
    // first block: a unit with FirstEvent 12 is kept from a key freed at 20. If no column is left,
    // the second pass drops this timing rule but still demands a colour from behindLocks.
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
      for (int c = 0; c < columns; ++c) {
        bool allowed = true;
        for (size_t l = 0; l < level.Locks.size(); ++l) {
          const auto& lock = level.Locks[l];
          if (lock.Col == c && shooters[static_cast<size_t>(c)] >= lock.Row &&
              (!behindLocks.count(u.Plan.Color) || (pass == 0 && u.FirstEvent < clearing.KeyFreeAt[l])))
            allowed = false;
        }
        if (!allowed) continue;
        // The strict comparison gives a tie to the leftmost column.
        if (best < 0 || cols[static_cast<size_t>(c)].size() < cols[static_cast<size_t>(best)].size()) best = c;
      }
    }
    if (best < 0) Fail(level, "every column stands behind a lock");
    cols[static_cast<size_t>(best)].push_back(u);
    ++shooters[static_cast<size_t>(best)];
    // Must follow each unit at once, so that a lock now due stands before the next unit dealt to
    // this column.
    placeLocks(best);
  }
  // A column may have received fewer shooters than the lock's Row asks for. The lock then closes
  // the column, since CheckUnits expects as many locks as keys.
  for (size_t l = 0; l < level.Locks.size(); ++l)
    if (!lockPlaced[l]) {
      int c = level.Locks[l].Col;
      cols[static_cast<size_t>(c)].push_back({{true, c, 0, level.Locks[l].Color, 0}, 0});
    }

  if (level.Stack) {
    // Columns without locks keep their lengths (so the cells that hidden and linked units name
    // still hold shooters) but take the queue in runs: the first column the earliest units,
    // the last the latest, so most fronts stand on colours not yet within reach.
    std::vector<size_t> free;
    std::vector<PlannedUnit> queue;
    for (int c = 0; c < columns; ++c) {
      const auto& col = cols[static_cast<size_t>(c)];
      if (std::any_of(col.begin(), col.end(), [](const PlannedUnit& u) { return u.Plan.IsLock; })) continue;
      free.push_back(static_cast<size_t>(c));
      queue.insert(queue.end(), col.begin(), col.end());
    }
    std::stable_sort(queue.begin(), queue.end(),
                     [](const PlannedUnit& a, const PlannedUnit& b) { return a.Order < b.Order; });
    // The queue holds exactly the units of the free columns, so one running index fills each slot
    // once. Two columns of 3 units get the places 0, 1, 2 and 3, 4, 5 when no other column takes
    // part.
    size_t at = 0;
    for (size_t c : free)
      for (auto& slot : cols[c]) slot = queue[at++];
  }

  if (!level.Buried.empty()) {
    // Hidden and linked units are named by their cells: nothing may shift under them.
    auto namedFrom = [&](int c, size_t r) {
      // Inserting or erasing at row r shifts what stands at r and behind it, so names in front of
      // r do not matter.
      for (const auto& m : level.MysteryUnits)
        if (m.Col == c && static_cast<size_t>(m.Row) >= r) return true;
      for (const auto& g : level.LinkedGroups)
        for (const auto& m : g)
          if (m.Col == c && static_cast<size_t>(m.Row) >= r) return true;
      return false;
    };
    auto hasLock = [&](int c) {
      const auto& col = cols[static_cast<size_t>(c)];
      return std::any_of(col.begin(), col.end(), [](const PlannedUnit& u) { return u.Plan.IsLock; });
    };
    // Units are remembered by Order because their rows change with each move; without this the
    // next round could pick the same unit again.
    std::set<size_t> buriedOrders;
    for (size_t b = 0; b < level.Buried.size(); ++b) {
      const Cell& cell = level.Buried[b];
      if (cell.Col < 0 || cell.Col >= columns || cell.Row < 0) Fail(level, "a buried unit stands outside the columns");
      if (hasLock(cell.Col)) Fail(level, "a buried unit stands in a column with a lock");
      if (namedFrom(cell.Col, static_cast<size_t>(cell.Row)))
        Fail(level, "a buried unit would move a hidden or linked unit");
      // The b-th latest unit of the queue among the columns without locks.
      size_t fromCol = 0, fromRow = 0, latest = 0;
      bool found = false;
      for (int c = 0; c < columns; ++c) {
        if (hasLock(c)) continue;
        const auto& col = cols[static_cast<size_t>(c)];
        for (size_t r = 0; r < col.size(); ++r) {
          if (buriedOrders.count(col[r].Order) || namedFrom(c, r)) continue;
          if (!found || col[r].Order > latest) found = true, latest = col[r].Order, fromCol = static_cast<size_t>(c), fromRow = r;
        }
      }
      if (!found) Fail(level, "no unit to bury");
      PlannedUnit u = cols[fromCol][fromRow];
      buriedOrders.insert(u.Order);
      // Taken out before it is put in, so that within one column the wanted row is counted without
      // the unit and it ends up at that row. A row past the end means the last place.
      cols[fromCol].erase(cols[fromCol].begin() + static_cast<long>(fromRow));
      auto& to = cols[static_cast<size_t>(cell.Col)];
      to.insert(to.begin() + static_cast<long>(std::min(static_cast<size_t>(cell.Row), to.size())), u);
    }
  }

  // File order: row by row, so the ids follow the queue.
  std::vector<UnitPlan> result;
  size_t depth = 0;
  for (const auto& col : cols) depth = std::max(depth, col.size());
  for (size_t r = 0; r < depth; ++r)
    for (int c = 0; c < columns; ++c)
      if (r < cols[static_cast<size_t>(c)].size()) {
        // Changed in a copy, now that nothing moves any more; the locks get their final row here
        // too.
        UnitPlan s = cols[static_cast<size_t>(c)][r].Plan;
        s.Col = c;
        s.Row = static_cast<int>(r);
        result.push_back(s);
      }
  return result;
}

// The result points into the given vector, so it holds as long as that vector is not changed; null
// means an empty cell.
const UnitPlan* UnitAt(const std::vector<UnitPlan>& units, const Cell& cell) {
  for (const auto& u : units)
    if (u.Col == cell.Col && u.Row == cell.Row) return &u;
  return nullptr;
}

// Runs on generated and listed units alike, so both meet the same rules before the trial game.
void CheckUnits(const LevelSource& level, const std::vector<UnitPlan>& units,
                const std::map<int, int>& content) {
  std::map<int, int> ammo;
  std::set<std::pair<int, int>> cells;
  for (const auto& u : units) {
    if (!cells.insert({u.Col, u.Row}).second) Fail(level, "two units share a warehouse cell");
    if (u.IsLock) {
      CheckColor(level, u.Color, "a lock", true);
      continue;
    }
    CheckColor(level, u.Color, "a unit", false);
    if (u.Ammo < 1) Fail(level, "a unit without ammunition");
    ammo[u.Color] += u.Ammo;
  }
  // Compared colour by colour, so a surplus in one colour cannot hide a shortage in another: 20
  // blocks of colour 4 need units of colour 4 that add up to exactly 20.
  if (ammo != content) Fail(level, "the units' ammunition does not match the blocks and pipe content");
  size_t locks = static_cast<size_t>(std::count_if(units.begin(), units.end(), [](const UnitPlan& u) { return u.IsLock; }));
  if (locks != level.Keys.size()) Fail(level, "the number of locks and keys differ");

  // Shared by all groups, so a cell named twice within one group is refused as well.
  std::set<std::pair<int, int>> used;
  for (const auto& m : level.MysteryUnits) {
    const UnitPlan* u = UnitAt(units, m);
    if (!u || u->IsLock) Fail(level, "a mystery unit cell holds no shooter");
  }
  for (const auto& group : level.LinkedGroups) {
    if (group.size() < 2) Fail(level, "a linked group needs two units");
    for (const auto& cell : group) {
      const UnitPlan* u = UnitAt(units, cell);
      if (!u || u->IsLock) Fail(level, "a linked group cell holds no shooter");
      if (!used.insert({cell.Col, cell.Row}).second) Fail(level, "a unit is in two linked groups");
    }
  }
}

// The level played in the game's own session by the checker's planning player, once per seed.
struct TrayPlay {
  bool Won = false;
  std::string Report;
};

// Writes the level as JSON, packs it and starts it by path, so the trial goes through the same
// text that WriteLevelJson yields. The first lost seed ends the trial and is named in the report;
// with no seeds to play the result counts as won.
TrayPlay PlayWithTray(const LevelSource& level, const std::vector<UnitPlan>& units, int algorithm, int seeds) {
  LevelPlan plan;
  plan.Units = units;
  // Used both for the zip entry, with "levels_config/" in front, and for the start call without
  // it; the two must agree.
  const std::string path = "plan/level.json";
  const std::string zip = Playthrough::BuildZip({{"levels_config/" + path, WriteLevelJson(level, plan)}});
  const Core::ZipLevelStore store(zip);
  const LevelCheck::StartFn start = [&](Core::GameSessionController& s) { s.StartLevelByPath(path, algorithm, 1, 1); };
  // The planning player picks its way of playing from seeds of its own, then plays the real ones.
  const LevelCheck::PlannerKnobs knobs = LevelCheck::ChoosePlannerKnobs(store, start).Knobs;
  for (int k = 0; k < seeds; ++k) {
    const LevelCheck::PlayRecord play = LevelCheck::PlayPlanner(store, Playthrough::FixedSeed + k, start, knobs);
    if (!play.Won()) {
      return {false, std::string(Playthrough::OutcomeName(play.Outcome)) + " with seed " + std::to_string(k) +
                         " playing " + knobs.Name()};
    }
  }
  return {true, ""};
}

}  // namespace

LevelPlan PlanLevel(const LevelSource& level, int algorithm, int seeds) {
  Validate(level);
  Clearing clearing = ClearInWaves(level);
  CheckLaterStagesCannotStrand(level);
  LevelPlan plan;
  plan.Waves = clearing.Waves;
  for (int c : clearing.Events) ++plan.ContentByColor[c];

  // The clearing must account for exactly the blocks and the pipe content.
  std::map<int, int> expected;
  for (int c : level.Pixels)
    if (c >= 0) ++expected[c];
  for (const auto& p : level.Pipes)
    for (const auto& s : p.Stages) expected[s.Color] += s.Hp;
  if (expected != plan.ContentByColor) Fail(level, "clearing miscounted the blocks and pipe content");

  if (level.Units.empty()) {
    plan.Units = GenerateUnits(level, clearing);
  } else {
    plan.Units = level.Units;
    // Here the lock's Row is its warehouse cell, which must not be shared with a listed unit. For
    // generated units the same field counts the shooters in front.
    for (const auto& l : level.Locks) plan.Units.push_back({true, l.Col, l.Row, l.Color, 0});
  }
  CheckUnits(level, plan.Units, plan.ContentByColor);
  TrayPlay play = PlayWithTray(level, plan.Units, algorithm, seeds);
  plan.TrayPlayWon = play.Won;
  plan.TrayPlayReport = play.Report;
  return plan;
}

}  // namespace Brindlemoor::LevelGen
