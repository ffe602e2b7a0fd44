#pragma once

// The players the level checker measures levels with. Each decides only from what a person
// sees on the screen: the board (which blocks a worker can reach now), the warehouse columns
// (hidden units stay hidden), the tray and the counts. None of them reads the workers' seed.
//
// - Greedy: taps a front unit whose colour has a block a worker can reach now, the colour with
//   the most such blocks; otherwise waits. It never taps a unit that cannot work yet, so a
//   level that asks for uncovering a column leaves it stuck.
// - Planning: a tray-keeping policy (taps only what the reachable blocks still need, keeps
//   slots free for digging, digs the column that uncovers the most needed unit) whose knobs are
//   chosen per level by playing the level with seeds of its own, never the seed of the play.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ZipLevelStore.h"
#include "support/Playthrough.h"

namespace Brindlemoor::LevelCheck {

using StartFn = std::function<void(Core::GameSessionController&)>;

// A person's pace: at most one tap a quarter of a second.
inline constexpr float PersonTapInterval = 0.25f;

// Seeds the planning player simulates with; far from the tuning seeds (20261227 on) and the
// check seeds (1000000 on), so it never plays a future it is then measured on.
inline constexpr int PlannerOwnSeedBase = 5000000;

struct Tap {
  int Tick = 0;
  int UnitId = 0;
};

struct PlayRecord {
  Playthrough::PlayOutcome Outcome = Playthrough::PlayOutcome::TimedOut;
  int Ticks = 0;
  std::vector<Tap> Taps;
  bool Won() const { return Outcome == Playthrough::PlayOutcome::Won; }
};

// How much of a play is wanted. UntilSettled stops as soon as nothing can change the outcome
// any more (every block left on the board is claimed by a worker on its way and the pipes are
// empty: the workers then clear the board without another decision), so the record's outcome
// is the whole play's but its ticks and taps are those up to there.
enum class PlayLength { Whole, UntilSettled };

// A decision rule: the unit to tap now, or -1 to wait.
using Policy = std::function<int(Core::GameSessionController&)>;

// Plays the session's current level to its end with one tap chance every PersonTapInterval.
// Stuck: playing, nothing going on and the policy taps nothing for five seconds.
PlayRecord PlayPolicy(Core::GameSessionController& session, const Policy& policy,
                      PlayLength length = PlayLength::Whole);

// Replays a recorded tap sequence: the same units in the same order, each at its own tick or,
// when the tray does not take it then, as soon after as it does; then lets the level run out.
// With the play's own seed it gives the same play; with other seeds it asks whether the
// sequence wins whatever the workers do.
PlayRecord ReplayTaps(Core::GameSessionController& session, const std::vector<Tap>& taps,
                      PlayLength length = PlayLength::Whole);

// With digWhenStill the greedy player also taps the first front whose colour has blocks left
// when nothing at all goes on (a variant the report measures beside the rule itself).
int GreedyChoice(Core::GameSessionController& session, bool digWhenStill = false);

struct PlannerKnobs {
  int Reserve = 1;         // slots kept free of units that cannot work yet, while workers run
  bool DigEarly = true;    // dig for a needed unit while workers run (else only when all is quiet)
  bool TopUp = false;      // also tap units whose colour is reachable but already covered
  std::string Name() const;
};
std::vector<PlannerKnobs> AllPlannerKnobs();
int PlannerChoice(Core::GameSessionController& session, const PlannerKnobs& knobs);

// One play in a fresh session with the given worker seed.
PlayRecord PlayGreedy(const Core::ZipLevelStore& store, int seed, const StartFn& start, bool digWhenStill = false,
                      PlayLength length = PlayLength::Whole);
PlayRecord PlayPlanner(const Core::ZipLevelStore& store, int seed, const StartFn& start, const PlannerKnobs& knobs,
                       PlayLength length = PlayLength::Whole);
PlayRecord PlayRandom(const Core::ZipLevelStore& store, int seed, const StartFn& start,
                      PlayLength length = PlayLength::Whole);

// The planning player's look at a level before it plays: every set of knobs played with
// `samples` of its own seeds; the knobs that win most of them (the first such set on ties).
struct PlannerChoiceResult {
  PlannerKnobs Knobs;
  int SampleWins = 0;
  int Samples = 0;
};
PlannerChoiceResult ChoosePlannerKnobs(const Core::ZipLevelStore& store, const StartFn& start, int samples = 8);

// After how many of a winning play's taps a loss is still possible: the taps replayed with the
// play's own seed, then random play from there, `tries` times per prefix. Returns the share of
// taps (0..1) after which some try lost.
double ShareOfTapsStillLosable(const Core::ZipLevelStore& store, int seed, const StartFn& start,
                               const PlayRecord& win, int tries);

}  // namespace Brindlemoor::LevelCheck
