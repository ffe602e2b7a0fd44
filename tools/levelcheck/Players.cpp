#include "Players.h"

#include <algorithm>
#include <array>
#include <random>

namespace Brindlemoor::LevelCheck {

using Core::GameSessionController;
using Core::SessionStatus;
using Playthrough::PlayOutcome;

namespace {

constexpr int MaxTicks = 60 * 60 * 10;
constexpr int IdleTicksLimit = 60 * 5;

bool NothingGoingOn(GameSessionController& s) {
  return s.Hamal().ActiveWorkerCount() == 0 && s.Ops().CountMovingToTray() == 0 && !s.Hamal().HasAnySpawnableTrayPig();
}

int GroupSize(const Core::OpsModel& ops, const Core::WarehouseUnitModel& u) {
  if (u.LinkedGroupId < 0) return 1;
  return static_cast<int>(ops.LinkedGroups()[static_cast<std::size_t>(u.LinkedGroupId)].size());
}

// Whether the tray would take the front unit (with all of its group) now.
bool Fits(const Core::OpsModel& ops, const Core::WarehouseUnitModel& u) {
  const int free = ops.CountAvailableSlots();
  if (u.LinkedGroupId < 0) return free > 0;
  if (u.LinkedGroupId >= static_cast<int>(ops.LinkedGroups().size())) return false;
  return ops.IsLinkedGroupReady(u.LinkedGroupId, false) && free >= GroupSize(ops, u);
}

// A few colours' counts, each worked out the first time it is asked for: a decision looks at
// the colours of the front units and of those behind them only.
template <class Count>
class ColorMemo {
 public:
  explicit ColorMemo(Count count) : _count(count) {}
  int operator()(int color) {
    for (std::size_t i = 0; i < _size; ++i)
      if (_colors[i] == color) return _values[i];
    const int n = _count(color);
    if (_size < _colors.size()) {
      _colors[_size] = color;
      _values[_size] = n;
      ++_size;
    }
    return n;
  }

 private:
  Count _count;
  std::array<int, 24> _colors{};
  std::array<int, 24> _values{};
  std::size_t _size = 0;
};

// Blocks of the colour a worker could reach now: what the board shows as within reach.
auto ReachableOfColor(Core::BoardModel& board) {
  return ColorMemo([&board](int color) { return board.CountCarriableForColor(color); });
}

// Blocks of the colour still to come: on the board (reachable or not) and in the pipes.
int LeftOfColor(const Core::BoardModel& board, int color) {
  int n = board.CountBlocksOfColor(color);
  for (const auto& pipe : board.Pipes()) {
    if (!pipe->Alive) continue;
    for (std::size_t i = static_cast<std::size_t>(std::max(0, pipe->StageIndex)); i < pipe->Stages.size(); ++i)
      if (pipe->Stages[i].Color == color) n += std::max(0, pipe->Stages[i].Hp);
  }
  return n;
}

// Ammunition of the colour parked or walking to the tray.
auto AimedOfColor(const Core::OpsModel& ops) {
  return ColorMemo([&ops](int color) {
    int ammo = 0;
    for (const Core::WarehouseUnitModel* u : ops.Units())
      if (u->Color == color && (u->State == Core::PigState::InTray || u->State == Core::PigState::MovingToTray) &&
          u->IsShooter())
        ammo += std::max(0, u->RemainingAmmo);
    return ammo;
  });
}

PlayOutcome OutcomeOf(GameSessionController& s) {
  switch (s.Status()) {
    case SessionStatus::Won: return PlayOutcome::Won;
    case SessionStatus::ParkingFail: return PlayOutcome::Lost;
    case SessionStatus::Playing: break;
  }
  return PlayOutcome::TimedOut;
}

// Whether the play can only be won from here, MaxTicks aside: every block left is reserved by
// a worker walking to it (only a prop could call one back, and the players use none), the pipes
// hold nothing that could refill the board, and a tap cannot touch the board. A loss needs a
// moment with no worker out, and the win is checked first then; a stuck play too. The walks
// left take seconds, so a play settled before half the tick limit ends in a win.
bool Settled(GameSessionController& s, int ticks) {
  const Core::BoardModel& board = s.Board();
  return ticks < MaxTicks / 2 && board.CountUnreservedBlocks() == 0 && board.TotalPipeRemainingHp() == 0 &&
         s.ActiveSelectionProp() == Core::PropType::None;
}

// The shared frame loop: a tap chance (at a person's pace), then one tick.
PlayRecord Run(GameSessionController& session, const std::function<int(int tick, bool mayTap)>& choose,
               PlayLength length = PlayLength::Whole) {
  PlayRecord rec;
  int idle = 0;
  float sinceTap = PersonTapInterval;
  while (rec.Ticks < MaxTicks && session.Status() == SessionStatus::Playing) {
    sinceTap += Playthrough::FrameTime;
    bool tapped = false;
    const int id = choose(rec.Ticks, sinceTap >= PersonTapInterval - 1e-6f);
    if (id >= 0) {
      if (session.TryTapWarehouseUnit(id, false).Accepted) {
        rec.Taps.push_back({rec.Ticks, id});
        tapped = true;
        sinceTap = 0;
      }
    }
    session.Tick(Playthrough::FrameTime);
    ++rec.Ticks;
    if (session.Status() != SessionStatus::Playing) break;
    if (length == PlayLength::UntilSettled && Settled(session, rec.Ticks)) {
      rec.Outcome = PlayOutcome::Won;
      return rec;
    }
    idle = (!tapped && NothingGoingOn(session)) ? idle + 1 : 0;
    if (idle >= IdleTicksLimit) {
      rec.Outcome = PlayOutcome::Stuck;
      return rec;
    }
  }
  rec.Outcome = OutcomeOf(session);
  return rec;
}

}  // namespace

PlayRecord PlayPolicy(GameSessionController& session, const Policy& policy, PlayLength length) {
  return Run(session, [&](int, bool mayTap) { return mayTap ? policy(session) : -1; }, length);
}

PlayRecord ReplayTaps(GameSessionController& session, const std::vector<Tap>& taps, PlayLength length) {
  // The same units in the same order, each tapped at its own tick or, when the tray does not
  // take it then, as soon after as it does.
  std::size_t next = 0;
  return Run(session, [&](int tick, bool) {
    if (next < taps.size() && taps[next].Tick <= tick) {
      const int id = taps[next].UnitId;
      if (session.Ops().CanActivateUnit(id, false)) {
        ++next;
        return id;
      }
    }
    return -1;
  }, length);
}

int GreedyChoice(GameSessionController& session, bool digWhenStill) {
  const Core::OpsModel& ops = session.Ops();
  if (ops.CountAvailableSlots() == 0) return -1;
  Core::BoardModel& board = session.Board();
  auto reach = ReachableOfColor(board);
  int best = -1, bestCount = 0;
  const std::vector<int> fronts = ops.GetFirstRowUnitIds();
  for (int id : fronts) {
    const auto* u = ops.GetUnit(id);
    if (u == nullptr || !u->IsShooter() || u->IsMystery || !Fits(ops, *u)) continue;
    const int n = reach(u->Color);
    if (n > bestCount) best = id, bestCount = n;
  }
  if (best >= 0 || !digWhenStill || !NothingGoingOn(session)) return best;
  // Nothing moves at all: uncover what stands behind the first front that still has work.
  for (int id : fronts) {
    const auto* u = ops.GetUnit(id);
    if (u != nullptr && u->IsShooter() && !u->IsMystery && Fits(ops, *u) && LeftOfColor(board, u->Color) > 0)
      return id;
  }
  return -1;
}

std::string PlannerKnobs::Name() const {
  std::string name = "r";
  name += std::to_string(Reserve);
  name += DigEarly ? "d" : "q";
  if (TopUp) name += 't';
  return name;
}

std::vector<PlannerKnobs> AllPlannerKnobs() {
  std::vector<PlannerKnobs> all;
  for (bool digEarly : {true, false})
    for (int reserve : {1, 2, 0, 3})
      for (bool topUp : {false, true}) all.push_back({reserve, digEarly, topUp});
  return all;
}

int PlannerChoice(GameSessionController& session, const PlannerKnobs& knobs) {
  const Core::OpsModel& ops = session.Ops();
  const int free = ops.CountAvailableSlots();
  if (free == 0) return -1;
  Core::BoardModel& board = session.Board();
  auto reach = ReachableOfColor(board);
  auto aimed = AimedOfColor(ops);
  auto need = [&](int color) { return reach(color) - aimed(color); };
  auto reachable = [&](int color) { return reach(color) > 0; };

  struct Front {
    int Id;
    const Core::WarehouseUnitModel* Unit;
    int Need;
    int BehindNeed;  // the need of the unit that tapping this one uncovers (if it is seen)
  };
  std::vector<Front> fronts;
  for (int colKey : ops.ColumnKeys()) {
    const std::vector<int>& col = ops.GetColumn(colKey);
    if (col.empty()) continue;
    const auto* u = ops.GetUnit(col[0]);
    if (u == nullptr || !u->IsShooter() || u->IsMystery || !Fits(ops, *u)) continue;
    int behind = -1000;
    if (col.size() > 1) {
      const auto* b = ops.GetUnit(col[1]);
      if (b != nullptr && b->IsShooter() && !b->IsMystery && b->LinkedGroupId < 0) behind = need(b->Color);
    }
    fronts.push_back({col[0], u, need(u->Color), behind});
  }
  if (fronts.empty()) return -1;

  // Work that can start now: the colour that needs the most.
  const Front* best = nullptr;
  for (const Front& f : fronts)
    if (f.Need > 0 && GroupSize(ops, *f.Unit) <= free && (best == nullptr || f.Need > best->Need)) best = &f;
  if (best != nullptr) return best->Id;

  const bool quiet = NothingGoingOn(session);
  // Covered colours may still help while there is room to spare.
  if (knobs.TopUp && !quiet) {
    for (const Front& f : fronts)
      if (reachable(f.Unit->Color) && free - GroupSize(ops, *f.Unit) > knobs.Reserve) return f.Id;
  }
  if (!quiet && !knobs.DigEarly) return -1;

  // Digging parks a unit that waits; do it only with slots to spare (or when all is quiet),
  // and dig where it uncovers the most needed unit, a reachable colour before a walled one.
  const Front* dig = nullptr;
  auto digScore = [&](const Front& f) {
    return f.BehindNeed * 4 + (reachable(f.Unit->Color) ? 2 : 0) - GroupSize(ops, *f.Unit);
  };
  for (const Front& f : fronts) {
    if (LeftOfColor(board, f.Unit->Color) <= 0) continue;
    if (!quiet && (f.BehindNeed <= 0 || free - GroupSize(ops, *f.Unit) < knobs.Reserve)) continue;
    if (dig == nullptr || digScore(f) > digScore(*dig)) dig = &f;
  }
  return dig != nullptr ? dig->Id : -1;
}

namespace {

template <class F>
PlayRecord InSession(const Core::ZipLevelStore& store, int seed, const StartFn& start, F&& play) {
  GameSessionController session(store, nullptr, seed);
  Playthrough::GeometryBinder binder(session);
  start(session);
  return play(session);
}

}  // namespace

PlayRecord PlayGreedy(const Core::ZipLevelStore& store, int seed, const StartFn& start, bool digWhenStill,
                      PlayLength length) {
  return InSession(store, seed, start, [&](GameSessionController& s) {
    return PlayPolicy(s, [&](GameSessionController& g) { return GreedyChoice(g, digWhenStill); }, length);
  });
}

PlayRecord PlayPlanner(const Core::ZipLevelStore& store, int seed, const StartFn& start, const PlannerKnobs& knobs,
                       PlayLength length) {
  return InSession(store, seed, start, [&](GameSessionController& s) {
    return PlayPolicy(s, [&](GameSessionController& g) { return PlannerChoice(g, knobs); }, length);
  });
}

PlayRecord PlayRandom(const Core::ZipLevelStore& store, int seed, const StartFn& start, PlayLength length) {
  return InSession(store, seed, start, [&](GameSessionController& s) {
    std::mt19937 rng(static_cast<std::uint32_t>(seed) * 2654435761u);
    return PlayPolicy(s, [&](GameSessionController& g) {
      const std::vector<int> ids = Playthrough::RandomPlayer::AcceptedFrontUnits(g);
      if (ids.empty()) return -1;
      return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng)];
    }, length);
  });
}

PlannerChoiceResult ChoosePlannerKnobs(const Core::ZipLevelStore& store, const StartFn& start, int samples) {
  PlannerChoiceResult best;
  best.Samples = samples;
  best.SampleWins = -1;
  for (const PlannerKnobs& knobs : AllPlannerKnobs()) {
    int wins = 0;
    for (int k = 0; k < samples; ++k) {
      wins += PlayPlanner(store, PlannerOwnSeedBase + k, start, knobs, PlayLength::UntilSettled).Won() ? 1 : 0;
      if (wins + (samples - 1 - k) <= best.SampleWins) break;  // cannot beat the best any more
    }
    if (wins > best.SampleWins) best = {knobs, wins, samples};
    if (wins == samples) break;
  }
  return best;
}

double ShareOfTapsStillLosable(const Core::ZipLevelStore& store, int seed, const StartFn& start,
                               const PlayRecord& win, int tries) {
  if (win.Taps.empty()) return 0.0;
  int losable = 0;
  for (std::size_t k = 1; k <= win.Taps.size(); ++k) {
    bool lost = false;
    for (int t = 0; t < tries && !lost; ++t) {
      const PlayRecord r = InSession(store, seed, start, [&](GameSessionController& s) {
        std::mt19937 rng(static_cast<std::uint32_t>(seed + 7919 * t) * 2654435761u + static_cast<std::uint32_t>(k));
        std::size_t next = 0;
        return Run(s, [&](int tick, bool mayTap) {
          if (next < k) {
            if (win.Taps[next].Tick == tick) return win.Taps[next++].UnitId;
            return -1;
          }
          if (!mayTap) return -1;
          const std::vector<int> ids = Playthrough::RandomPlayer::AcceptedFrontUnits(s);
          if (ids.empty()) return -1;
          return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng)];
        }, PlayLength::UntilSettled);
      });
      lost = !r.Won();
    }
    losable += lost ? 1 : 0;
  }
  return static_cast<double>(losable) / static_cast<double>(win.Taps.size());
}

}  // namespace Brindlemoor::LevelCheck
