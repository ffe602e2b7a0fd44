#pragma once

#include <string>
#include <vector>

#include "Players.h"
#include "core/values/ZipLevelStore.h"

namespace Brindlemoor::LevelCheck {

// How a level plays for three players (see Players.h): uniformly random taps (the label's
// band), the greedy rule (it must lose hard levels often, normal ones seldom) and the planning
// player (it must win every play).
struct LevelDifficulty {
  int Group = 0;
  int Level = 0;  // level number, 1-based; also the position in the group's order
  std::string Path;
  std::string Label;
  std::string Error;
  int Plays = 0;
  int Units = 0;  // shooters in the warehouse: the taps a level takes
  int RandomWins = 0;
  int GreedyWins = 0;
  int PlannerWins = 0;
  double PlannerMeanSeconds = 0;  // game time of the planning player's plays
  std::string Knobs;              // what the planning player chose from its own seeds
  int KnobSampleWins = 0, KnobSamples = 0;
  // The planning player's winning tap sequences replayed with other seeds.
  int SequenceReplays = 0;
  int SequenceLosses = 0;
  // Share of a winning play's taps after which a loss is still possible (-1: not measured).
  double LosableShare = -1;
  double RandomRate() const { return Plays > 0 ? static_cast<double>(RandomWins) / Plays : 0.0; }
  double GreedyRate() const { return Plays > 0 ? static_cast<double>(GreedyWins) / Plays : 0.0; }
};

// The random-play win rate a label asks for, both ends inclusive.
struct Band {
  double Low = 0;
  double High = 1;
};
Band BandFor(const std::string& label);
// What the greedy player may win: normal levels at least 90 %, hard at most 70 %, super hard
// at most 40 %.
Band GreedyBandFor(const std::string& label);
// The first level of group 11 teaches and cannot be lost; it may be easier than its band.
bool IsTeachingLevel(int group, int level);
// The band widened by `sigmas` standard errors of a rate measured with `plays` plays.
Band Widened(Band band, double rate, int plays, double sigmas);
bool InBand(const LevelDifficulty& row, double sigmas = 0);
bool GreedyInBand(const LevelDifficulty& row, double sigmas = 0);

struct MeasureOptions {
  int Plays = 20;
  int FirstSeed = 0;  // 0: the tuning seeds from Playthrough::FixedSeed on
  int Threads = 1;
  bool Depth = false;  // also the share of taps after which a loss is still possible (slow)
  int OnlyGroup = 0;   // 0: every group
  int OnlyLevel = 0;   // 0: every level of the groups
  bool GreedyDigs = false;  // the greedy player digs the first column when nothing moves
};

// Plays every level of groups 1, 4 and 11 once per seed with each player, spread over threads.
std::vector<LevelDifficulty> MeasureDifficulty(const Core::ZipLevelStore& store, const MeasureOptions& options);

// Spearman's rank correlation of two equally long series (average ranks for ties); 0 when
// either series is constant or shorter than two.
double Spearman(const std::vector<double>& a, const std::vector<double>& b);

// Prints the table and the summaries; with check, also what leaves its band. Returns the
// number of problems found: levels outside their bands, levels the planning player loses with
// some seed, levels too long, groups whose loss rate does not rise with the order.
int ReportDifficulty(const std::vector<LevelDifficulty>& rows, bool check);

}  // namespace Brindlemoor::LevelCheck
