#pragma once

// Headless play of whole levels: the world geometry a 1080x1920 portrait screen gives, handed to
// the session at every level start, a fixed frame time and a simple deterministic bot.
// Shared by the tests, the level checker and the benchmark; it uses no test framework.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/session/Event.h"
#include "core/session/GameSessionController.h"
#include "core/values/Float2.h"
#include "core/values/ZipLevelStore.h"

namespace Brindlemoor::Playthrough {

using Core::Float2;

// Frame time of every headless tick (the game caps real frames at 0.05 s).
inline constexpr float FrameTime = 1.0f / 60.0f;
// Seed of the workers' generator in headless play.
inline constexpr int FixedSeed = 20261227;

// Rows and board rectangle of the screen layout, in world units (y up from the screen bottom).
struct ScreenLayout {
  float VisibleHeight = 0;
  float TopInset = 0;
  float BottomInset = 0;
  float TopHudCenterFromTop = 0;
  float TrackCenterY = 0;
  float TrayCenterY = 0;
  float WarehouseFrontRowY = 0;
  float WarehouseRowStepY = 0;
  Float2 BoardOrigin{};
  float BoardWidth = 0;
  float BoardHeight = 0;
};

// Layout of a screen of widthPx x heightPx pixels whose safe area is the whole screen.
ScreenLayout ComputeScreenLayout(int widthPx, int heightPx);
// The 1080x1920 screen: track 872, tray 694, board 886 x 668.88 from (97, 1008).
ScreenLayout DefaultScreenLayout();

// The eight slot points of a freshly laid-out tray with `unlockedSlots` slots: the unlocked ones
// centred on x 540 (with room for the expansion button while fewer than 8), the locked ones
// repeating the last unlocked point.
std::vector<Float2> TraySlotPoints(int unlockedSlots, float trayCenterY);
// Points above and inside the three carriages of the standing train, and the bridge's ends.
std::vector<Float2> CarriageDropPoints(float trackCenterY);
std::vector<Float2> CarriageInteriorPoints(float trackCenterY);
Float2 BridgeSouthPoint(float trackCenterY);
Float2 BridgeNorthPoint(float trackCenterY);

// Hands the default screen's geometry for the session's current board and tray to the workers,
// as the view binding does.
void ConfigureDefaultGeometry(Core::GameSessionController& session);

// Calls ConfigureDefaultGeometry on every OnLevelStarted of the session while it lives.
class GeometryBinder {
 public:
  explicit GeometryBinder(Core::GameSessionController& session);
  ~GeometryBinder();
  GeometryBinder(const GeometryBinder&) = delete;
  GeometryBinder& operator=(const GeometryBinder&) = delete;

 private:
  Core::GameSessionController& _session;
  Core::EventToken _token;
};

// Taps the front unit of the lowest column whose colour a worker can carry now and whose linked
// group fits in the tray. When nothing at all is going on (no worker out, nothing walking, no
// parked unit able to send), it taps the first front unit that fits and whose colour still has
// blocks anywhere, so that blocks hidden behind other colours are not waited for in vain.
//
// With UseGrab, when nothing at all is going on and no front unit will do, it uses the Grab
// prop (while unlocked and a charge is held or can be bought) on the first unit anywhere in the
// warehouse whose colour can be carried and whose group fits, such as one behind a lock whose key
// is still buried.
class SimpleBot {
 public:
  // The unit the bot would tap now, or -1.
  static int ChooseUnit(Core::GameSessionController& session);
  // The warehouse unit a grab would take now, or -1.
  static int ChooseGrabUnit(Core::GameSessionController& session);
  // Taps that unit (grabbing it if need be); true when a tap was made (accepted or not).
  bool TapOnce(Core::GameSessionController& session);
  bool UseGrab = false;
  int Taps = 0;
  int Grabs = 0;
};

// A player who does not think ahead: whenever a slot is free and a quarter of a second of game
// time has passed since its last tap, it taps one of the front units the tray would take now,
// chosen uniformly at random. No props, no revive.
class RandomPlayer {
 public:
  static constexpr float TapInterval = 0.25f;
  explicit RandomPlayer(std::uint32_t seed) : _rng(seed) {}
  // The front units the tray would take now (linked groups by any ready member).
  static std::vector<int> AcceptedFrontUnits(Core::GameSessionController& session);
  // Called once per frame before the tick; true when it tapped.
  bool TapOnce(Core::GameSessionController& session, float dt);
  int Taps = 0;

 private:
  std::mt19937 _rng;
  float _sinceTap = TapInterval;
};

enum class PlayOutcome { Won, Lost, Stuck, TimedOut };
const char* OutcomeName(PlayOutcome outcome);

struct PlayResult {
  PlayOutcome Outcome = PlayOutcome::TimedOut;
  int Ticks = 0;
  int Taps = 0;
  int Grabs = 0;
};

// Plays the session's current level with the bot to its end: a tap chance, then one Tick of
// FrameTime, per frame. Stuck: Playing but nothing has happened for `idleTicksLimit` frames.
PlayResult PlayCurrentLevel(Core::GameSessionController& session, int maxTicks = 60 * 60 * 20,
                            int idleTicksLimit = 60 * 5, bool useGrab = false);

// The checker's thinking player. It taps only units whose colour a worker can carry now, the
// one with the most reachable blocks beyond what the tray already aims at first, and digs with
// a front unit only when nothing else moves. When a play is lost it searches over its tap
// orders: it replays the level from the start (same seed, so the workers do the same) with
// another choice at the latest decision that has one left, up to `budget` plays.
// `start` starts the level in a fresh session; the result is the first won play, or the last.
struct ThinkingResult {
  PlayResult Play;
  int Attempts = 0;
};
ThinkingResult PlayThinking(const Core::ZipLevelStore& store, int seed,
                            const std::function<void(Core::GameSessionController&)>& start, int budget = 200);

// Plays the session's current level with a RandomPlayer seeded with `seed`. Stuck: Playing,
// nothing going on and nothing the player could tap for `idleTicksLimit` frames (a tray that
// cannot move with the warehouse empty, which the loss rule does not call lost).
PlayResult PlayRandomly(Core::GameSessionController& session, std::uint32_t seed, int maxTicks = 60 * 60 * 20,
                        int idleTicksLimit = 60 * 5);

}  // namespace Brindlemoor::Playthrough
