/*
 * Drives whole levels without a window: layout arithmetic becomes world points, the points go to a
 * session, and a player taps units between fixed ticks until the level ends or a limit is hit.
 * ConfigureDefaultGeometry gathers the points, and GeometryBinder runs it on level start, so a
 * binder has to exist before the level is started. The play loops share one frame order: choose
 * and tap, tick, check the status, then count idle frames. Board, tray and warehouse state lives
 * in the session; the players keep just counters, a tap timer and a random generator. The choosers
 * share FitsInTray, and the bot and the thinking player also share ColourHasBlocksLeft and
 * NothingGoingOn.
 */
#include "support/Playthrough.h"

#include <algorithm>

#include "core/board/BoardLayoutMath.h"

namespace Brindlemoor::Playthrough {

using Core::GameSessionController;
using Core::SessionStatus;

// Scales the screen to a world 1080 units wide and at least 1920 high, then stacks the rows from
// the bottom up. On 1080 x 2400, extra is 480, the track sits at 52 + 872 = 924 and the board area
// starts at 120 + 924 + 136 = 1180. Its room of 935.6 exceeds the 760 cap, so the board is centred
// in it with its origin at y 1267.8.
ScreenLayout ComputeScreenLayout(int widthPx, int heightPx) {
  // Single-precision throughout, in the order the shell computes it.
  ScreenLayout l;
  const float hs = static_cast<float>(std::max(1, heightPx));
  // World units per pixel. The floor of 1 on the width keeps a zero or negative size from dividing
  // by zero.
  const float k = 1080.0f / static_cast<float>(std::max(1, widthPx));
  // The safe area starts at the bottom edge and is as high as the screen, so both insets come out
  // as 0.
  const float y0 = 0.0f;
  const float safeH = hs;
  l.VisibleHeight = std::max(1920.0f, k * hs);
  const float extra = std::max(0.0f, l.VisibleHeight - 1920.0f);
  l.TopInset = std::max(0.0f, k * (hs - (y0 + safeH)));
  l.BottomInset = std::max(0.0f, k * y0);
  l.TopHudCenterFromTop = std::max(l.TopInset + 76.0f, std::max(136.0f, 0.086f * l.VisibleHeight));
  l.TrackCenterY = std::min(0.12f * extra, 52.0f) + (l.BottomInset + 872.0f);
  l.TrayCenterY = l.BottomInset + 694.0f;
  l.WarehouseFrontRowY = l.BottomInset + 536.0f;
  l.WarehouseRowStepY = 148.0f;
  const float boardBottom = std::min(0.25f * extra, 120.0f) + (l.TrackCenterY + 136.0f);
  // At least 520 units are kept for the board, even where the rows above and below leave less.
  const float room = std::max(520.0f, (l.VisibleHeight - l.TopHudCenterFromTop - 78.0f) - boardBottom);
  l.BoardHeight = std::min(room, 760.0f);
  l.BoardWidth = 886.0f;
  l.BoardOrigin = Float2{97.0f, boardBottom + (room - l.BoardHeight) * 0.5f};
  return l;
}

ScreenLayout DefaultScreenLayout() { return ComputeScreenLayout(1080, 1920); }

// Five slots make six places with a step of 144: x0 is 540 - 144 * 2.5 = 180, the slots run from
// 180 to 756 and the button's place is at 900. With seven or eight slots there are eight places,
// and the step shrinks to 960 / 8 = 120.
std::vector<Float2> TraySlotPoints(int unlockedSlots, float trayCenterY) {
  const int n = std::clamp(unlockedSlots, 0, 8);
  const int items = n < 8 ? n + 1 : n;  // the expansion button takes one place while n < 8
  const float step = std::min(144.0f, 960.0f / static_cast<float>(std::max(1, items)));
  const float x0 = 540.0f - step * static_cast<float>(items - 1) / 2.0f;
  std::vector<Float2> points(8, Float2{0.0f, 0.0f});
  for (int i = 0; i < n; ++i) points[i] = Float2{x0 + step * static_cast<float>(i), trayCenterY};
  if (n < 8) {
    // The result has eight entries whatever the count. With no slot unlocked there is no last
    // point to repeat, so all eight stay at (0, 0).
    for (int i = n; i < 8; ++i) points[i] = points[std::max(0, n - 1)];
  }
  return points;
}

namespace {
constexpr float TrainStoppedCenterX = 560.0f;
constexpr float CarriageOffsetsX[3] = {-127.0f, 5.0f, 137.0f};
constexpr float BridgeWorldX = 173.055f;
}  // namespace

// The carriages stand at x 433, 565 and 697; the interior points share these x values and lie 60
// units lower.
std::vector<Float2> CarriageDropPoints(float trackCenterY) {
  std::vector<Float2> points;
  for (float dx : CarriageOffsetsX) points.push_back(Float2{TrainStoppedCenterX + dx, trackCenterY + 94.0f});
  return points;
}

std::vector<Float2> CarriageInteriorPoints(float trackCenterY) {
  std::vector<Float2> points;
  for (float dx : CarriageOffsetsX) points.push_back(Float2{TrainStoppedCenterX + dx, trackCenterY + 34.0f});
  return points;
}

Float2 BridgeSouthPoint(float trackCenterY) { return Float2{BridgeWorldX, trackCenterY - 102.0f}; }
Float2 BridgeNorthPoint(float trackCenterY) { return Float2{BridgeWorldX, trackCenterY + 106.0f}; }

// Reads the board's size and the tray's slot count from the session, so the level must already be
// loaded. A later change to either is not picked up until this runs again.
void ConfigureDefaultGeometry(GameSessionController& session) {
  const ScreenLayout l = DefaultScreenLayout();
  const Core::BoardTransform transform = Core::BoardLayoutMath::BuildPixelBoardTransform(
      session.Board().Rows(), session.Board().Cols(), l.BoardWidth, l.BoardHeight, l.BoardWidth,
      l.BoardHeight, &session.Art());
  const std::vector<Float2> slots = TraySlotPoints(session.Ops().AvailableSlotCount, l.TrayCenterY);
  const std::vector<Float2> drops = CarriageDropPoints(l.TrackCenterY);
  const std::vector<Float2> interiors = CarriageInteriorPoints(l.TrackCenterY);
  session.ConfigureGeometry(transform, l.BoardOrigin, &slots, &drops, &interiors,
                            BridgeSouthPoint(l.TrackCenterY), BridgeNorthPoint(l.TrackCenterY));
}

// The handler captures this object, which is why the class can't be copied. Levels started before
// the binder was made do not trigger it.
GeometryBinder::GeometryBinder(GameSessionController& session)
    : _session(session), _token(session.OnLevelStarted.Add([this] { ConfigureDefaultGeometry(_session); })) {}

// Uses the session, so the session must outlive the binder; declaring the session first in the
// same scope ensures that.
GeometryBinder::~GeometryBinder() { _session.OnLevelStarted.Remove(_token); }

namespace {

// Whether the unit (a column front) could go to the tray now with all of its group.
bool FitsInTray(const Core::OpsModel& ops, const Core::WarehouseUnitModel& u) {
  const int free = ops.CountAvailableSlots();
  // A negative group id marks a unit without links, which needs one free slot.
  if (u.LinkedGroupId < 0) return free > 0;
  const auto& groups = ops.LinkedGroups();
  if (u.LinkedGroupId >= static_cast<int>(groups.size())) return false;
  // The whole group moves together, so a ready group of three with two free slots does not fit.
  return ops.IsLinkedGroupReady(u.LinkedGroupId, false) &&
         free >= static_cast<int>(groups[static_cast<std::size_t>(u.LinkedGroupId)].size());
}

// Looks past what can be reached now: active blocks first, then the current and later stages of
// living pipes. At stage index 1 of 4, the current colour and stages 2 and 3 are checked, while
// stage 0 is ignored as spent.
bool ColourHasBlocksLeft(const Core::BoardModel& board, int color) {
  for (const auto* block : board.ActiveBlocks()) {
    if (block->Color == color) return true;
  }
  for (const auto& pipe : board.Pipes()) {
    if (!pipe->Alive) continue;
    if (pipe->CurrentStageColor() == color) return true;
    for (std::size_t i = static_cast<std::size_t>(pipe->StageIndex) + 1; i < pipe->Stages.size(); ++i) {
      if (pipe->Stages[i].Color == color && pipe->Stages[i].Hp > 0) return true;
    }
  }
  return false;
}

// All three must hold: a parked unit that can still send a worker means the board may change
// without another tap.
bool NothingGoingOn(GameSessionController& session) {
  return session.Hamal().ActiveWorkerCount() == 0 && session.Ops().CountMovingToTray() == 0 &&
         !session.Hamal().HasAnySpawnableTrayPig();
}

}  // namespace

// Two passes over the front row. The first wants a colour that can be carried now; the second
// accepts a buried colour, and runs just when nothing is moving, since digging early would take up
// slots that useful units need. Mystery units are skipped in both.
int SimpleBot::ChooseUnit(GameSessionController& session) {
  const Core::OpsModel& ops = session.Ops();
  Core::BoardModel& board = session.Board();
  const std::vector<int> fronts = ops.GetFirstRowUnitIds();
  for (int id : fronts) {
    const Core::WarehouseUnitModel* u = ops.GetUnit(id);
    if (u == nullptr || !u->IsShooter() || u->IsMystery) continue;
    if (board.HasAnyCarriableForColor(u->Color) && FitsInTray(ops, *u)) return id;
  }
  if (!NothingGoingOn(session)) return -1;
  for (int id : fronts) {
    const Core::WarehouseUnitModel* u = ops.GetUnit(id);
    if (u == nullptr || !u->IsShooter() || u->IsMystery) continue;
    if (ColourHasBlocksLeft(board, u->Color) && FitsInTray(ops, *u)) return id;
  }
  return -1;
}

// Searches all units still in the warehouse, not just the fronts, and takes the first match in the
// order of UnitsById. The readiness check passes true where FitsInTray passes false.
int SimpleBot::ChooseGrabUnit(GameSessionController& session) {
  const Core::OpsModel& ops = session.Ops();
  const int free = ops.CountAvailableSlots();
  for (const auto& [id, u] : ops.UnitsById()) {
    if (u.State != Core::PigState::InWarehouse || !u.IsShooter() || u.IsMystery) continue;
    if (!session.Board().HasAnyCarriableForColor(u.Color)) continue;
    if (u.LinkedGroupId < 0) {
      if (free > 0) return id;
      continue;
    }
    if (ops.IsLinkedGroupReady(u.LinkedGroupId, true) &&
        free >= static_cast<int>(ops.LinkedGroups()[static_cast<std::size_t>(u.LinkedGroupId)].size()))
      return id;
  }
  return -1;
}

// A grab is tried after ChooseUnit has failed with the session idle, so its digging pass has
// already found nothing.
bool SimpleBot::TapOnce(GameSessionController& session) {
  int id = ChooseUnit(session);
  if (id < 0 && UseGrab && NothingGoingOn(session) && session.IsPropUnlocked(Core::PropType::Grab)) {
    id = ChooseGrabUnit(session);
    if (id >= 0) {
      // The prop has to be switched on before the tap that picks the unit. If it is refused, no
      // tap is made and neither counter moves; if accepted, the grab adds to both Grabs and Taps.
      if (!session.TryUseOrToggleProp(Core::PropType::Grab, true)) return false;
      ++Grabs;
    }
  }
  if (id < 0) return false;
  session.TryTapWarehouseUnit(id, false);
  ++Taps;
  return true;
}

// Unlike the bot, this checks neither colour nor mystery, so the player can fill the tray with
// units that have nothing to reach.
std::vector<int> RandomPlayer::AcceptedFrontUnits(GameSessionController& session) {
  const Core::OpsModel& ops = session.Ops();
  std::vector<int> ids;
  for (int id : ops.GetFirstRowUnitIds()) {
    const Core::WarehouseUnitModel* u = ops.GetUnit(id);
    if (u != nullptr && u->IsShooter() && FitsInTray(ops, *u)) ids.push_back(id);
  }
  return ids;
}

// The timer starts at the full interval, so the first call may tap. It goes on growing while the
// tray is full, so a tap can follow at once when a slot opens.
bool RandomPlayer::TapOnce(GameSessionController& session, float dt) {
  _sinceTap += dt;
  if (_sinceTap < TapInterval || session.Ops().CountAvailableSlots() == 0) return false;
  const std::vector<int> ids = AcceptedFrontUnits(session);
  if (ids.empty()) return false;
  // The empty check above is required: size() - 1 would wrap round to a huge upper bound. The
  // distribution's algorithm is left to the standard library, so one seed may pick differently on
  // another platform.
  std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
  session.TryTapWarehouseUnit(ids[pick(_rng)], false);
  _sinceTap = 0.0f;
  ++Taps;
  return true;
}

const char* OutcomeName(PlayOutcome outcome) {
  switch (outcome) {
    case PlayOutcome::Won: return "won";
    case PlayOutcome::Lost: return "lost";
    case PlayOutcome::Stuck: return "stuck";
    case PlayOutcome::TimedOut: return "timeout";
  }
  return "?";
}

// If the session is not Playing on entry, no tick is run and the outcome comes straight from its
// status.
PlayResult PlayCurrentLevel(GameSessionController& session, int maxTicks, int idleTicksLimit, bool useGrab) {
  SimpleBot bot;
  bot.UseGrab = useGrab;
  PlayResult result;
  int idleTicks = 0;
  while (result.Ticks < maxTicks && session.Status() == SessionStatus::Playing) {
    const bool tapped = bot.TapOnce(session);
    session.Tick(FrameTime);
    ++result.Ticks;
    // Leaves before the idle count, so a level that ends on this tick can't be reported as stuck.
    if (session.Status() != SessionStatus::Playing) break;
    // Counts consecutive idle frames, 300 or five seconds by default. Any tap, even a refused one,
    // sets it back to 0.
    idleTicks = (!tapped && NothingGoingOn(session)) ? idleTicks + 1 : 0;
    if (idleTicks >= idleTicksLimit) {
      // Returns here because the status is still Playing, which the switch below would turn into
      // TimedOut.
      result.Outcome = PlayOutcome::Stuck;
      result.Taps = bot.Taps;
      result.Grabs = bot.Grabs;
      return result;
    }
  }
  result.Taps = bot.Taps;
  result.Grabs = bot.Grabs;
  switch (session.Status()) {
    case SessionStatus::Won: result.Outcome = PlayOutcome::Won; break;
    case SessionStatus::ParkingFail: result.Outcome = PlayOutcome::Lost; break;
    case SessionStatus::Playing: result.Outcome = PlayOutcome::TimedOut; break;
  }
  return result;
}

namespace {

int CarriableCount(Core::BoardModel& board, int color) { return board.CountCarriableForColor(color); }

// Ammunition already parked or on its way, by colour.
int AimedAt(const Core::OpsModel& ops, int color) {
  // Sums ammunition rather than units, so that it can be set against a count of blocks.
  int ammo = 0;
  for (const Core::WarehouseUnitModel* u : ops.Units())
    if ((u->State == Core::PigState::InTray || u->State == Core::PigState::MovingToTray) && u->Color == color)
      ammo += u->RemainingAmmo;
  return ammo;
}

// One choice point of a play: how many options there were and the index taken. PlayThinking reads
// these to find where another choice is left.
struct Decision {
  int Options = 0;
  int Chosen = 0;
};

// The front units worth tapping now, best first.
std::vector<int> ThinkingOptions(GameSessionController& session) {
  const Core::OpsModel& ops = session.Ops();
  Core::BoardModel& board = session.Board();
  if (ops.CountAvailableSlots() == 0) return {};
  struct Option {
    int Id;
    int Score;
  };
  std::vector<Option> useful;
  for (int id : ops.GetFirstRowUnitIds()) {
    const Core::WarehouseUnitModel* u = ops.GetUnit(id);
    if (u == nullptr || !u->IsShooter() || u->IsMystery || !FitsInTray(ops, *u)) continue;
    if (!board.HasAnyCarriableForColor(u->Color)) continue;
    // With 12 reachable blocks and 8 shots already aimed at the colour the score is 4; with 12
    // shots it is 0 and the unit waits.
    useful.push_back({id, CarriableCount(board, u->Color) - AimedAt(ops, u->Color)});
  }
  // The sort must be stable: script entries are positions in this list, so ties have to keep
  // front-row order for a replay to mean the same taps.
  std::stable_sort(useful.begin(), useful.end(), [](const Option& a, const Option& b) { return a.Score > b.Score; });
  std::vector<int> ids;
  for (const Option& o : useful)
    if (o.Score > 0) ids.push_back(o.Id);
  // Units whose colour the tray already covers wait while anything else is going on.
  if (ids.empty() && !useful.empty() && NothingGoingOn(session)) ids.push_back(useful.front().Id);
  // Past this point nothing is moving and no front unit has a reachable block, so the loop below
  // offers units whose colour is still buried.
  if (!ids.empty() || !NothingGoingOn(session)) return ids;
  for (int id : ops.GetFirstRowUnitIds()) {
    const Core::WarehouseUnitModel* u = ops.GetUnit(id);
    if (u == nullptr || !u->IsShooter() || u->IsMystery) continue;
    if (ColourHasBlocksLeft(board, u->Color) && FitsInTray(ops, *u)) ids.push_back(id);
  }
  return ids;
}

// Follows the script for its length, then takes option 0, the best scored. `decisions` must come
// in empty, as its size is the index into the script.
PlayResult PlayScripted(GameSessionController& session, const std::vector<int>& script,
                        std::vector<Decision>& decisions) {
  constexpr int MaxTicks = 60 * 60 * 20;
  constexpr int IdleTicksLimit = 60 * 5;
  PlayResult result;
  int idleTicks = 0;
  while (result.Ticks < MaxTicks && session.Status() == SessionStatus::Playing) {
    bool tapped = false;
    const std::vector<int> options = ThinkingOptions(session);
    if (!options.empty()) {
      const std::size_t at = decisions.size();
      // The clamp keeps a scripted index inside the list if fewer options turn up than expected.
      const int chosen = at < script.size() ? std::min(script[at], static_cast<int>(options.size()) - 1) : 0;
      decisions.push_back({static_cast<int>(options.size()), chosen});
      session.TryTapWarehouseUnit(options[static_cast<std::size_t>(chosen)], false);
      ++result.Taps;
      tapped = true;
    }
    session.Tick(FrameTime);
    ++result.Ticks;
    if (session.Status() != SessionStatus::Playing) break;
    idleTicks = (!tapped && NothingGoingOn(session)) ? idleTicks + 1 : 0;
    if (idleTicks >= IdleTicksLimit) {
      result.Outcome = PlayOutcome::Stuck;
      return result;
    }
  }
  switch (session.Status()) {
    case SessionStatus::Won: result.Outcome = PlayOutcome::Won; break;
    case SessionStatus::ParkingFail: result.Outcome = PlayOutcome::Lost; break;
    case SessionStatus::Playing: result.Outcome = PlayOutcome::TimedOut; break;
  }
  return result;
}

}  // namespace

// A depth-first search over tap orders. Any play that is not won, stuck and timed-out ones
// included, leads to the next branch. A budget of 0 or less still gives one play.
ThinkingResult PlayThinking(const Core::ZipLevelStore& store, int seed,
                            const std::function<void(GameSessionController&)>& start, int budget) {
  ThinkingResult best;
  std::vector<int> script;
  for (int attempt = 0; attempt < std::max(1, budget); ++attempt) {
    GameSessionController session(store, nullptr, seed);
    // Bound before start() runs, so that the level's start event finds the handler in place.
    GeometryBinder binder(session);
    start(session);
    std::vector<Decision> decisions;
    best.Play = PlayScripted(session, script, decisions);
    best.Attempts = attempt + 1;
    if (best.Play.Outcome == PlayOutcome::Won) return best;
    // The latest decision with a choice left takes its next one; what follows starts afresh.
    int i = static_cast<int>(decisions.size()) - 1;
    while (i >= 0 && decisions[static_cast<std::size_t>(i)].Chosen + 1 >= decisions[static_cast<std::size_t>(i)].Options) --i;
    // No decision has an untried option, so the search is exhausted and the last play is returned.
    if (i < 0) return best;
    // With (options, chosen) of (2, 0), (3, 1), (1, 0), the last has no choice left, so the middle
    // one advances and the script becomes {0, 2}.
    script.resize(static_cast<std::size_t>(i) + 1);
    // Copied from the decisions, not kept from the old script, because the play may have gone on
    // past the script's end.
    for (int k = 0; k < i; ++k) script[static_cast<std::size_t>(k)] = decisions[static_cast<std::size_t>(k)].Chosen;
    script[static_cast<std::size_t>(i)] = decisions[static_cast<std::size_t>(i)].Chosen + 1;
  }
  return best;
}

PlayResult PlayRandomly(GameSessionController& session, std::uint32_t seed, int maxTicks, int idleTicksLimit) {
  RandomPlayer player(seed);
  PlayResult result;
  int idleTicks = 0;
  while (result.Ticks < maxTicks && session.Status() == SessionStatus::Playing) {
    player.TapOnce(session, FrameTime);
    session.Tick(FrameTime);
    ++result.Ticks;
    if (session.Status() != SessionStatus::Playing) break;
    // Waiting out the tap interval is not idle: while some front unit would be accepted, the count
    // stays at 0. With a full tray and nothing moving, no unit is accepted and the count runs.
    const bool idle = NothingGoingOn(session) && RandomPlayer::AcceptedFrontUnits(session).empty();
    idleTicks = idle ? idleTicks + 1 : 0;
    if (idleTicks >= idleTicksLimit) {
      result.Outcome = PlayOutcome::Stuck;
      result.Taps = player.Taps;
      return result;
    }
  }
  result.Taps = player.Taps;
  switch (session.Status()) {
    case SessionStatus::Won: result.Outcome = PlayOutcome::Won; break;
    case SessionStatus::ParkingFail: result.Outcome = PlayOutcome::Lost; break;
    case SessionStatus::Playing: result.Outcome = PlayOutcome::TimedOut; break;
  }
  return result;
}

}  // namespace Brindlemoor::Playthrough
