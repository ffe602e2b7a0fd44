// The workers apply their plain frames (a walk along one segment, a wait) lazily, in one go at
// their next full frame or when someone looks. Every shipped level is played twice in step, once
// that way and once with every frame run in full, under the same scripted play: taps, props, the
// speed switch, restarts, revives and a new screen every 600 frames, with several kinds of frame
// time. After every frame the two must agree on every field of every worker, the board, the
// warehouse, the trains, the session and every event raised, in order, including what a look at
// the whole state from inside each handler sees.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/board/BoardLayoutMath.h"
#include "core/session/GameSessionController.h"
#include "core/values/LevelIndexService.h"
#include "core/values/SeededRandom.h"
#include "core/values/ZipLevelStore.h"
#include "support/Playthrough.h"
#include "support/TestPaths.h"

namespace Brindlemoor::Core {
namespace {

// Frames each case plays: four screen changes, and long enough at 1/60 s for most levels to be
// won or lost and restarted at least once. Measured: all 344 cases take about 80 s of processor
// time under the sanitizers through CTest (about 0.23 s a case, 0.06 s of it starting the process).
constexpr int FramesPerCase = 3000;
constexpr int ScreenChangeFrames = 600;

// Screens the play moves through: different heights move the track, the carriages and the board.
constexpr std::array<std::pair<int, int>, 5> Screens{{{1080, 1920}, {1080, 2400}, {720, 1280}, {1440, 3120}, {1080, 2160}}};

enum class FrameTimes { Sixty, Capped, Mixed, Tiny };

const char* FrameTimesName(FrameTimes t) {
  switch (t) {
    case FrameTimes::Sixty: return "Sixty";
    case FrameTimes::Capped: return "Capped";
    case FrameTimes::Mixed: return "Mixed";
    case FrameTimes::Tiny: return "Tiny";
  }
  return "?";
}

struct LevelRef {
  int Group = 0;
  int Level = 0;
  std::string Path;
};

struct Case {
  LevelRef Ref;
  FrameTimes Times = FrameTimes::Sixty;
  int Index = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.Ref.Path << " " << FrameTimesName(c.Times); }

// The shipped bundle, read once; null when the build has not made it.
const ZipLevelStore* Store() {
  static const std::string bytes =
      Brindlemoor::Testing::ReadFileBytes(Brindlemoor::Testing::BuiltResourcePath("Levels/levels_bundle.bytes"));
  static const std::unique_ptr<const ZipLevelStore> store =
      bytes.empty() ? nullptr : std::make_unique<const ZipLevelStore>(std::string_view(bytes));
  return store.get();
}

// The smallest level number of every level file of every group, by the store's own rule. Only
// the names are resolved: every case's process lists them all, so no level is read here.
std::vector<Case> Cases() {
  std::vector<Case> out;
  const ZipLevelStore* store = Store();
  if (store == nullptr) return out;
  for (int group : {11, 4, 1}) {
    const GlobalGroupConfig& settings = store->GetGroupConfig(group);
    std::set<std::string> seen;
    for (int n = 1; n <= 1000 && seen.size() < settings.LevelFilePaths.size(); ++n) {
      const std::optional<std::string> path = LevelIndexService::ResolveFileNameByGlobalConfig(&settings, n);
      if (!path || store->GetLevelJson(*path) == nullptr || !seen.insert(*path).second) continue;
      for (FrameTimes t : {FrameTimes::Sixty, FrameTimes::Capped, FrameTimes::Mixed, FrameTimes::Tiny}) {
        out.push_back({{group, n, *path}, t, static_cast<int>(out.size())});
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reading the whole state: the same walk either folds every value into a hash (every frame) or
// writes it down with its name (the frame of a mismatch, to say where).

std::uint64_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct HashSink {
  std::uint64_t Hash = 1469598103934665603ull;
  void Enter(const char*, int) {}
  void Leave() {}
  void Put(const char*, std::uint64_t v) { Hash = (Hash ^ v) * 1099511628211ull + (v >> 29); }
  void Val(const char* n, int v) { Put(n, static_cast<std::uint32_t>(v)); }
  void Val(const char* n, bool v) { Put(n, v ? 1u : 0u); }
  void Val(const char* n, float v) { Put(n, Bits(v)); }
};

struct Row {
  std::string Name;
  std::string Value;
};

struct RecordSink {
  std::vector<std::string> Scope;
  std::vector<Row> Rows;
  // i < 0: a named part without an index.
  void Enter(const char* n, int i) { Scope.push_back(i < 0 ? std::string(n) : std::string(n) + "[" + std::to_string(i) + "]"); }
  void Leave() { Scope.pop_back(); }
  void Add(const char* n, std::string value) {
    std::string name;
    for (const std::string& s : Scope) name += s + ".";
    Rows.push_back({name + n, std::move(value)});
  }
  void Val(const char* n, int v) { Add(n, std::to_string(v)); }
  void Val(const char* n, bool v) { Add(n, v ? "true" : "false"); }
  void Val(const char* n, float v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (bits %08x)", static_cast<double>(v), std::bit_cast<std::uint32_t>(v));
    Add(n, text);
  }
};

template <typename Sink>
void VisitPoint(Sink& s, const char* n, Float2 p) {
  s.Enter(n, -1);
  s.Val("X", p.X);
  s.Val("Y", p.Y);
  s.Leave();
}

template <typename Sink>
void VisitWorkers(Sink& s, const GameSessionController& g) {
  const HamalSimulation& h = g.Hamal();
  s.Val("workers.count", h.ActiveWorkerCount());
  int i = 0;
  for (const auto& wp : h.Workers()) {
    const WorkerInstance& w = *wp;
    s.Enter("worker", i++);
    s.Val("WorkerId", w.WorkerId);
    s.Val("SourceSlotIndex", w.SourceSlotIndex);
    s.Val("SourceUnitId", w.SourceUnitId);
    s.Val("Color", w.Color);
    s.Val("TargetCoord.X", w.TargetCoord.X);
    s.Val("TargetCoord.Y", w.TargetCoord.Y);
    s.Val("Phase", static_cast<int>(w.Phase));
    VisitPoint(s, "Position", w.Position);
    VisitPoint(s, "FacingDir", w.FacingDir);
    s.Val("DirectionIndex", w.DirectionIndex);
    s.Val("LiftDirection", w.LiftDirection);
    s.Val("AnimTime", w.AnimTime);
    s.Val("PhaseElapsed", w.PhaseElapsed);
    s.Val("PhaseDuration", w.PhaseDuration);
    s.Val("Scale", w.Scale);
    s.Val("PathPoints.size", static_cast<int>(w.PathPoints.size()));
    for (std::size_t k = 0; k < w.PathPoints.size(); ++k) {
      s.Enter("PathPoints", static_cast<int>(k));
      s.Val("X", w.PathPoints[k].X);
      s.Val("Y", w.PathPoints[k].Y);
      s.Leave();
    }
    s.Val("PathSegmentIndex", w.PathSegmentIndex);
    s.Val("PathSegmentProgress", w.PathSegmentProgress);
    VisitPoint(s, "EnterStartPos", w.EnterStartPos);
    VisitPoint(s, "EnterEndPos", w.EnterEndPos);
    VisitPoint(s, "CarriedWorldPos", w.CarriedWorldPos);
    s.Val("ThrowProgress", w.ThrowProgress);
    s.Val("PeakJumpOffsetY", w.PeakJumpOffsetY);
    s.Val("TargetTrainIndex", w.TargetTrainIndex);
    s.Val("TargetCarriageIndex", w.TargetCarriageIndex);
    s.Leave();
  }
}

template <typename Sink>
void VisitBoard(Sink& s, const BoardModel& b) {
  s.Val("board.Cols", b.Cols());
  s.Val("board.Rows", b.Rows());
  s.Val("board.InitialBlockCount", b.InitialBlockCount());
  s.Val("board.TopologyVersion", b.TopologyVersion());
  s.Val("board.IsDirty", b.IsDirty);
  s.Val("board.RemainingBlocks", b.CountRemainingBlocks());
  s.Val("board.UnreservedBlocks", b.CountUnreservedBlocks());
  s.Val("board.PipeRemainingHp", b.TotalPipeRemainingHp());
  s.Val("board.CompletedPercent", b.WholeLevelCompletedPercent());
  int i = 0;
  for (const BlockModel* k : b.ActiveBlocks()) {
    s.Enter("block", i++);
    s.Val("X", k->X);
    s.Val("Y", k->Y);
    s.Val("Color", k->Color);
    s.Val("State", static_cast<int>(k->State));
    s.Val("ReviveInvincible", k->ReviveInvincible);
    s.Leave();
  }
  i = 0;
  for (const MysteryMaskModel* m : b.MysteryMasks()) {
    s.Enter("mystery", i++);
    s.Val("Id", m->Id);
    s.Val("Alive", m->Alive);
    s.Leave();
  }
  i = 0;
  for (const auto* list : {&b.GiftBoxMasks(), &b.BiscuitMasks()}) {
    for (const UnlockMaskModel* m : *list) {
      s.Enter("unlockMask", i++);
      s.Val("Id", m->Id);
      s.Val("RemainingCount", m->RemainingCount);
      s.Val("Alive", m->Alive);
      s.Leave();
    }
  }
  i = 0;
  for (const KeyPixelModel* k : b.Keys()) {
    s.Enter("key", i++);
    s.Val("Id", k->Id);
    s.Val("Freed", k->Freed);
    s.Leave();
  }
  i = 0;
  for (const PipeModel* p : b.Pipes()) {
    s.Enter("pipe", i++);
    s.Val("Id", p->Id);
    s.Val("StageIndex", p->StageIndex);
    s.Val("StageRemaining", p->StageRemaining);
    s.Val("Alive", p->Alive);
    s.Val("RemovedColors", static_cast<int>(p->RemovedColors.size()));
    s.Leave();
  }
}

template <typename Sink>
void VisitWarehouse(Sink& s, const OpsModel& o) {
  s.Val("ops.AvailableSlotCount", o.AvailableSlotCount);
  s.Val("ops.TrayExpandCountUsed", o.TrayExpandCountUsed);
  s.Val("ops.MaxInitialRow", o.MaxInitialRow);
  for (const WarehouseUnitModel* u : o.Units()) {
    s.Enter("unit", u->Id);
    s.Val("IsLock", u->IsLock);
    s.Val("Color", u->Color);
    s.Val("InitialCol", u->InitialCol);
    s.Val("InitialRow", u->InitialRow);
    s.Val("RemainingAmmo", u->RemainingAmmo);
    s.Val("IsMystery", u->IsMystery);
    s.Val("LinkedGroupId", u->LinkedGroupId);
    s.Val("State", static_cast<int>(u->State));
    s.Val("ParkedSlotIndex", u->ParkedSlotIndex);
    s.Val("MoveToTrayElapsed", u->MoveToTrayElapsed);
    s.Val("MoveToTrayDuration", u->MoveToTrayDuration);
    s.Leave();
  }
  for (int key : o.ColumnKeys()) {
    s.Enter("column", key);
    const std::vector<int>& column = o.GetColumn(key);
    s.Val("size", static_cast<int>(column.size()));
    for (int id : column) s.Val("unit", id);
    s.Leave();
  }
  int i = 0;
  for (const std::vector<int>& group : o.LinkedGroups()) {
    s.Enter("linkedGroup", i++);
    s.Val("size", static_cast<int>(group.size()));
    for (int id : group) s.Val("unit", id);
    s.Leave();
  }
  for (const ParkingSlot& slot : o.TraySlots()) {
    s.Enter("slot", slot.SlotIndex);
    s.Val("Unlocked", slot.Unlocked);
    s.Val("Reserved", slot.Reserved);
    s.Val("UnitId", slot.UnitId);
    s.Leave();
  }
}

template <typename Sink>
void VisitTrains(Sink& s, const TrainController& t) {
  s.Val("trains.CurrentTrainIndex", t.CurrentTrainIndex());
  s.Val("trains.CurrentCarriageIndex", t.CurrentCarriageIndex());
  s.Val("trains.AllCompleted", t.AllCompleted());
  for (const auto& train : t.Trains()) {
    if (!train) continue;
    s.Enter("train", train->TrainIndex);
    s.Val("TotalCapacity", train->TotalCapacity);
    s.Val("TotalLoaded", train->TotalLoaded);
    s.Val("Departed", train->Departed);
    for (std::size_t c = 0; c < train->Carriages.size(); ++c) {
      s.Enter("carriage", static_cast<int>(c));
      s.Val("Capacity", train->Carriages[c].Capacity);
      s.Val("Loaded", train->Carriages[c].Loaded);
      s.Leave();
    }
    s.Leave();
  }
}

template <typename Sink>
void VisitSession(Sink& s, const GameSessionController& g) {
  s.Val("session.Status", static_cast<int>(g.Status()));
  s.Val("session.Coins", g.Coins);
  s.Val("session.ActiveSelectionProp", static_cast<int>(g.ActiveSelectionProp()));
  for (const PropInfo& p : g.Props) s.Val("session.PropCount", p.Count);
  s.Val("session.CurrentLevelNumber", g.CurrentLevelNumber());
  s.Val("hamal.ManualSpeedMultiplier", g.Hamal().ManualSpeedMultiplier);
  s.Val("hamal.EffectiveSpeedMultiplier", g.Hamal().EffectiveSpeedMultiplier());
  s.Val("hamal.PostExitSpeedBoostApplied", g.Hamal().PostExitSpeedBoostApplied());
  for (const auto& [color, count] : g.Hamal().CountUncarriedAmmoRefundByColor()) {
    s.Enter("uncarried", color);
    s.Val("count", count);
    s.Leave();
  }
  VisitBoard(s, g.Board());
  VisitWarehouse(s, g.Ops());
  VisitTrains(s, g.Trains());
}

// Everything but the workers is read without making the workers catch up; the workers are read
// only when the script looks at them.
template <typename Sink>
void VisitAll(Sink& s, const GameSessionController& g, bool workers) {
  VisitSession(s, g);
  if (workers) VisitWorkers(s, g);
}

std::uint64_t HashOf(const GameSessionController& g, bool workers) {
  HashSink s;
  VisitAll(s, g, workers);
  return s.Hash;
}

std::vector<Row> RowsOf(const GameSessionController& g, bool workers) {
  RecordSink s;
  VisitAll(s, g, workers);
  return std::move(s.Rows);
}

// The first row where two records differ, as "name: lazy X, every frame Y", with the worker's id
// when it is a worker's field.
std::string FirstDifference(const std::vector<Row>& lazy, const std::vector<Row>& full) {
  const std::size_t n = std::min(lazy.size(), full.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (lazy[i].Name != full[i].Name || lazy[i].Value != full[i].Value) {
      std::string which;
      const std::size_t dot = lazy[i].Name.find("].");
      if (lazy[i].Name.rfind("worker[", 0) == 0 && dot != std::string::npos) {
        const std::string idRow = lazy[i].Name.substr(0, dot + 2) + "WorkerId";
        for (const Row& r : lazy) {
          if (r.Name == idRow) which = " (worker id " + r.Value + ")";
        }
      }
      return lazy[i].Name + which + ": lazy " + lazy[i].Value + ", every frame " +
             (full[i].Name == lazy[i].Name ? full[i].Value : full[i].Name + " " + full[i].Value);
    }
  }
  if (lazy.size() != full.size()) {
    return "record length: lazy " + std::to_string(lazy.size()) + ", every frame " + std::to_string(full.size());
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// One session with its event log

struct EventRecord {
  std::string Text;
  // The hash of the whole state as a look from inside the handler saw it; 0 without a look.
  std::uint64_t Look = 0;
  std::vector<Row> LookRows;  // written down in the frame being explained
};

class Player {
 public:
  Player(const ZipLevelStore& store, int seed, bool everyFrame) : Session(store, nullptr, seed) {
    GameSessionController& g = Session;
    g.Hamal().StepEveryFrame = everyFrame;
    g.SandboxPropsUnlocked = true;
    g.Coins = 1000000;
    HamalSimulation& h = g.Hamal();
    auto worker = [](const char* what, const WorkerInstance& w) {
      return std::string(what) + " worker " + std::to_string(w.WorkerId) + " at " + w.TargetCoord.ToString();
    };
    h.OnWorkerSpawned = [this, worker](const WorkerInstance& w) { Note(worker("spawned", w)); };
    Chain(h.OnWorkerPickedPixel, [this, worker](const WorkerInstance& w) { Note(worker("picked", w)); });
    Chain(h.OnWorkerEnteredTrain, [this, worker](const WorkerInstance& w) { Note(worker("entered", w)); });
    h.OnPostExitSpeedBoostApplied = [this] { Note("speed boost"); };
    TrainController& t = g.Trains();
    Chain(t.OnCarriageProgressChanged, [this](int train, int carriage, int stage) {
      Note("carriage " + std::to_string(train) + "/" + std::to_string(carriage) + " stage " + std::to_string(stage));
    });
    Chain(t.OnTrainDepartedAndNextPromoted, [this](int next) { Note("train departed, next " + std::to_string(next)); });
    BoardModel& b = g.Board();
    Chain(b.OnMysteryMaskRevealed, [this](const MysteryMaskModel& m) { Note("mystery mask " + std::to_string(m.Id)); });
    Chain(b.OnUnlockMaskUnlocked, [this](const UnlockMaskModel& m) { Note("unlock mask " + std::to_string(m.Id)); });
    Chain(b.OnPipeReplenished, [this](const PipeEmissionEvent& e) {
      Note("pipe " + std::to_string(e.PipeId) + " refills " + e.TargetCoord.ToString() + " colour " +
           std::to_string(e.Color));
    });
    OpsModel& o = g.Ops();
    Chain(o.OnMysteryPigRevealed, [this](WarehouseUnitModel& u) { Note("unit revealed " + std::to_string(u.Id)); });
    Chain(o.OnLockUnlocked, [this](int id) { Note("lock opened " + std::to_string(id)); });
    Chain(o.OnTrayCompacted, [this](const std::array<int, 8>& map) {
      std::string text = "tray compacted";
      for (int j : map) text += " " + std::to_string(j);
      Note(text);
    });
    g.OnToast.Add([this](const std::string& text) { Note("toast " + text); });
    g.OnPlaySfx.Add([this](const std::string& key) { Note("sfx " + key); });
    g.OnKeyMatchedLock.Add([this](const KeyLockMatchRequest& r, int lock) {
      Note("key " + std::to_string(r.KeyId) + " opens lock " + std::to_string(lock));
    });
    g.OnSuperPigClearedCells.Add([this](const std::vector<GridCoord>& cells, int color) {
      Note("super pig cells " + std::to_string(cells.size()) + " colour " + std::to_string(color));
    });
    g.OnSuperPigClearedUnits.Add([this](const std::vector<int>& ids) { Note("super pig units " + std::to_string(ids.size())); });
    g.OnReviveExecuted.Add([this](const std::vector<ReviveEntry>& e) { Note("revive " + std::to_string(e.size())); });
    g.OnUnitShook.Add([this](int id) { Note("shook " + std::to_string(id)); });
    g.OnLevelStarted.Add([this] {
      // As the views do when they bind to a level: the current screen's geometry.
      HandOverGeometry();
      Note("level started");
    });
    g.OnLevelWon.Add([this] { Note("won"); });
    g.OnLevelFailed.Add([this] { Note("failed"); });
  }

  // The screen the game is shown on and the geometry it gives the workers, as the view binding
  // hands it over.
  void HandOverGeometry() {
    GameSessionController& g = Session;
    const auto [w, h] = Screens[static_cast<std::size_t>(ScreenIndex) % Screens.size()];
    const Playthrough::ScreenLayout l = Playthrough::ComputeScreenLayout(w, h);
    const BoardTransform transform = BoardLayoutMath::BuildPixelBoardTransform(
        g.Board().Rows(), g.Board().Cols(), l.BoardWidth, l.BoardHeight, l.BoardWidth, l.BoardHeight, &g.Art());
    const std::vector<Float2> slots = Playthrough::TraySlotPoints(g.Ops().AvailableSlotCount, l.TrayCenterY);
    const std::vector<Float2> drops = Playthrough::CarriageDropPoints(l.TrackCenterY);
    const std::vector<Float2> interiors = Playthrough::CarriageInteriorPoints(l.TrackCenterY);
    g.ConfigureGeometry(transform, l.BoardOrigin, &slots, &drops, &interiors, Playthrough::BridgeSouthPoint(l.TrackCenterY),
                        Playthrough::BridgeNorthPoint(l.TrackCenterY));
    _handedOverSlots = g.Ops().AvailableSlotCount;
  }

  // A slot bought since: its point handed over before the tick, as the game does.
  void HandOverSlotsIfTrayChanged() {
    if (Session.CurrentLevelConfig() != nullptr && Session.Ops().AvailableSlotCount != _handedOverSlots) HandOverGeometry();
  }

  GameSessionController Session;
  int ScreenIndex = 0;
  // Whether handlers look at the whole state, and whether the look is written down.
  bool LookInHandlers = true;
  bool Explain = false;
  std::vector<EventRecord> Events;

 private:
  template <typename Fn, typename Mine>
  static void Chain(Fn& slot, Mine mine) {
    Fn previous = slot;
    slot = [previous, mine](auto&&... args) {
      mine(args...);
      if (previous) previous(args...);
    };
  }

  void Note(std::string text) {
    EventRecord e{std::move(text), 0, {}};
    if (LookInHandlers) {
      e.Look = HashOf(Session, true);
      if (Explain) e.LookRows = RowsOf(Session, true);
    }
    Events.push_back(std::move(e));
  }

  int _handedOverSlots = -1;
};

// ---------------------------------------------------------------------------------------------
// The script: what the player does, decided from the lazy run's state and the case's own
// generator, and done the same way to both runs.

struct Action {
  enum Kind { Tap, SuperPigOnCell, UseProp, CancelProp, Shuffle, Speed, ExpandByCoins, Revive, Restart };
  Kind What;
  int A = 0;
  int B = 0;
};

void Do(Player& p, const Action& a) {
  GameSessionController& g = p.Session;
  switch (a.What) {
    case Action::Tap: g.TryTapWarehouseUnit(a.A, a.B != 0); break;
    case Action::SuperPigOnCell: g.ExecuteSuperPigOnBoardCoord(GridCoord(a.A, a.B)); break;
    case Action::UseProp: g.TryUseOrToggleProp(static_cast<PropType>(a.A), true); break;
    case Action::CancelProp: g.CancelActivePropSelection(); break;
    case Action::Shuffle: {
      // The session's shuffle draws from an unpredictable generator; both runs share a seed here.
      SeededRandom rng(static_cast<std::uint64_t>(a.A));
      g.Ops().ShuffleWarehouse(&rng);
      break;
    }
    case Action::Speed: g.ToggleSpeedBoost(); break;
    case Action::ExpandByCoins: g.TryExpandTrayByCoins(); break;
    case Action::Revive: g.TryApplyRevive(true); break;
    case Action::Restart: g.RestartLevel(); break;
  }
}

class Script {
 public:
  Script(const Case& c) : _rng(0x5eedull * 1000003ull + static_cast<std::uint64_t>(c.Index)), _times(c.Times) {
    _restartAt = 300 + _rng.Next(FramesPerCase - 600);
  }

  // Decided from the lazy run; the reference is asked the same questions, so that any cache they
  // fill is filled alike.
  std::vector<Action> Decide(GameSessionController& g, GameSessionController& reference, int frame) {
    std::vector<Action> out;
    if (g.Status() != SessionStatus::Playing) {
      if (++_endedFor == 20) {
        out.push_back({g.Status() == SessionStatus::ParkingFail && _rng.Next(2) == 0 ? Action::Revive : Action::Restart});
        _endedFor = 0;
      }
      return out;
    }
    _endedFor = 0;
    if (frame == _restartAt) out.push_back({Action::Restart});
    const PropType selection = g.ActiveSelectionProp();
    if (selection == PropType::None) {
      _selectedFor = 0;
    } else if (++_selectedFor > 45) {
      out.push_back({Action::CancelProp});
    }
    if (frame % 6 == 0) {
      const int id = Playthrough::SimpleBot::ChooseUnit(g);
      Playthrough::SimpleBot::ChooseUnit(reference);
      if (id >= 0) out.push_back({Action::Tap, id, _rng.Next(4) == 0 ? 1 : 0});
    }
    const int units = static_cast<int>(g.Ops().Units().size());
    if (units > 0 && _rng.Next(90) == 0) out.push_back({Action::Tap, 1 + _rng.Next(units), _rng.Next(2)});
    if (_rng.Next(400) == 0) {
      // Tray, grab or super pig; the super pig then takes a board cell or the next tapped unit.
      static constexpr std::array<PropType, 3> Props{PropType::TrayExpand, PropType::Grab, PropType::SuperPig};
      out.push_back({Action::UseProp, static_cast<int>(Props[static_cast<std::size_t>(_rng.Next(3))])});
    }
    if (selection == PropType::SuperPig && _rng.Next(20) == 0 && !g.Board().ActiveBlocks().empty()) {
      const auto& blocks = g.Board().ActiveBlocks();
      const BlockModel* b = blocks[static_cast<std::size_t>(_rng.Next(static_cast<int>(blocks.size())))];
      out.push_back({Action::SuperPigOnCell, b->X, b->Y});
    }
    if (_rng.Next(700) == 0) out.push_back({Action::Shuffle, 1 + _rng.Next(1 << 30)});
    if (_rng.Next(250) == 0) out.push_back({Action::Speed});
    if (_rng.Next(1500) == 0) out.push_back({Action::ExpandByCoins});
    return out;
  }

  float FrameTime() {
    switch (_times) {
      case FrameTimes::Sixty: return 1.0f / 60.0f;
      case FrameTimes::Capped: return 0.05f;
      case FrameTimes::Mixed: {
        // Runs of one frame time, and single frames that jitter around 1/60 s.
        static constexpr std::array<float, 7> Times{1.0f / 60.0f, 1.0f / 30.0f, 0.05f, 1.0f / 144.0f,
                                                    1.0f / 120.0f, 0.0173f, 1.0f / 75.0f};
        if (_runLeft <= 0) {
          _runLeft = 1 + _rng.Next(90);
          _runTime = _rng.Next(5) == 0 ? -1.0f : Times[static_cast<std::size_t>(_rng.Next(7))];
        }
        --_runLeft;
        if (_runTime < 0.0f) return 1.0f / 60.0f + static_cast<float>(_rng.Next(-500, 500)) * 1.0e-6f;
        return _runTime;
      }
      case FrameTimes::Tiny: {
        // Runs of tiny frames, with runs at 1/60 s between them so that the level moves on.
        static constexpr std::array<float, 4> Times{1.0e-4f, 1.0f / 8192.0f, 3.0e-5f, 1.0e-6f};
        if (_runLeft <= 0) {
          const bool tiny = _rng.Next(2) == 0;
          _runLeft = 10 + _rng.Next(110);
          _runTime = tiny ? Times[static_cast<std::size_t>(_rng.Next(4))] : 1.0f / 60.0f;
        }
        --_runLeft;
        return _runTime;
      }
    }
    return 1.0f / 60.0f;
  }

  // How the frames of a window are looked at: after every frame, every 23rd, or not at all until
  // the window ends; and whether handlers look. Unlooked frames leave the plain frames to pile up.
  struct Looks {
    bool AfterFrame = true;
    bool InHandlers = true;
  };
  Looks LooksFor(int frame) {
    if (frame >= _windowEnd) {
      _windowStart = frame;
      _windowEnd = frame + 10 + _rng.Next(140);
      _windowMode = _rng.Next(5);
    }
    const bool last = frame + 1 == _windowEnd;
    switch (_windowMode) {
      case 0: return {true, true};
      case 1: return {true, false};
      case 2: return {last || (frame - _windowStart) % 23 == 22, true};
      case 3: return {last, false};
      default: return {last, true};
    }
  }

 private:
  SeededRandom _rng;
  FrameTimes _times;
  int _restartAt = 0;
  int _endedFor = 0;
  int _selectedFor = 0;
  int _runLeft = 0;
  float _runTime = 0.0f;
  int _windowStart = 0;
  int _windowEnd = 0;
  int _windowMode = 0;
};

// ---------------------------------------------------------------------------------------------
// The differential run

struct Mismatch {
  int Frame = -1;
  std::string What;
};

std::string DescribeEvents(const std::vector<EventRecord>& events) {
  std::string text;
  for (const EventRecord& e : events) text += "\n    " + e.Text;
  return text.empty() ? " (none)" : text;
}

// Plays the case in both runs; explainFrame >= 0 writes that frame down to say what differs.
Mismatch PlayBoth(const ZipLevelStore& store, const Case& c, int explainFrame) {
  Player lazy(store, Playthrough::FixedSeed, false);
  Player full(store, Playthrough::FixedSeed, true);
  Script script(c);
  for (Player* p : {&lazy, &full}) p->Session.StartLevel(c.Ref.Group, c.Ref.Level);

  for (int frame = 0; frame < FramesPerCase; ++frame) {
    const std::vector<Action> actions = script.Decide(lazy.Session, full.Session, frame);
    const float dt = script.FrameTime();
    const Script::Looks looks = script.LooksFor(frame);
    const bool newScreen = frame > 0 && frame % ScreenChangeFrames == 0;
    for (Player* p : {&lazy, &full}) {
      p->Events.clear();
      p->LookInHandlers = looks.InHandlers;
      p->Explain = frame == explainFrame;
      for (const Action& a : actions) Do(*p, a);
      if (newScreen) {
        ++p->ScreenIndex;
        p->HandOverGeometry();
      }
      p->HandOverSlotsIfTrayChanged();
      p->Session.Tick(dt);
    }

    char dtText[48];
    std::snprintf(dtText, sizeof dtText, " (dt %.9g)", static_cast<double>(dt));
    const std::string at = dtText;
    const std::size_t n = std::min(lazy.Events.size(), full.Events.size());
    for (std::size_t i = 0; i < n; ++i) {
      const EventRecord& l = lazy.Events[i];
      const EventRecord& f = full.Events[i];
      if (l.Text != f.Text) {
        return {frame, "event " + std::to_string(i) + at + ": lazy \"" + l.Text + "\", every frame \"" + f.Text +
                           "\"; lazy events:" + DescribeEvents(lazy.Events) +
                           "\n  every-frame events:" + DescribeEvents(full.Events)};
      }
      if (l.Look != f.Look) {
        std::string what = "a look from inside the handler of event " + std::to_string(i) + " \"" + l.Text + "\"" + at;
        if (frame == explainFrame) what += ": " + FirstDifference(l.LookRows, f.LookRows);
        return {frame, what};
      }
    }
    if (lazy.Events.size() != full.Events.size()) {
      return {frame, "event count" + at + ": lazy " + std::to_string(lazy.Events.size()) + ", every frame " +
                         std::to_string(full.Events.size()) + "; lazy events:" + DescribeEvents(lazy.Events) +
                         "\n  every-frame events:" + DescribeEvents(full.Events)};
    }
    if (HashOf(lazy.Session, looks.AfterFrame) != HashOf(full.Session, looks.AfterFrame)) {
      std::string what = "state after the frame" + at;
      if (frame == explainFrame) {
        what += ": " + FirstDifference(RowsOf(lazy.Session, looks.AfterFrame), RowsOf(full.Session, looks.AfterFrame));
      }
      return {frame, what};
    }
  }
  return {};
}

class SkippedFrames : public ::testing::TestWithParam<Case> {};

TEST_P(SkippedFrames, MatchLevelPlayedEveryFrame) {
  const Case& c = GetParam();
  const Mismatch first = PlayBoth(*Store(), c, -1);
  if (first.Frame < 0) return;
  // Played again from the start, the same way, writing that frame down.
  const Mismatch explained = PlayBoth(*Store(), c, first.Frame);
  FAIL() << c.Ref.Path << " (group " << c.Ref.Group << " level " << c.Ref.Level << "), frame times "
         << FrameTimesName(c.Times) << ", frame " << first.Frame << ": "
         << (explained.Frame == first.Frame ? explained.What : first.What + " (not seen again when replayed)");
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return "G" + std::to_string(info.param.Ref.Group) + "_L" + std::to_string(info.param.Ref.Level) + "_" +
         FrameTimesName(info.param.Times);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, SkippedFrames, ::testing::ValuesIn(Cases()), CaseName);

TEST(SkippedFramesLevels, EveryShippedLevelIsPlayed) {
  // Every file of the three groups' level lists, with each kind of frame time.
  ASSERT_NE(Store(), nullptr) << "the level bundle has not been built";
  std::size_t files = 0;
  for (int group : {11, 4, 1}) files += Store()->GetGroupConfig(group).LevelFilePaths.size();
  EXPECT_GT(files, 0u);
  EXPECT_EQ(Cases().size(), files * 4);
}

}  // namespace
}  // namespace Brindlemoor::Core
