#pragma once

#include <string>
#include <vector>

#include "core/values/ZipLevelStore.h"

namespace Brindlemoor::LevelCheck {

// How hard a level is for a player who does not think ahead: the share of seeds that random
// play wins, next to the wins of the checker's own player.
struct LevelDifficulty {
  int Group = 0;
  int Level = 0;  // level number, 1-based; also the position in the group's order
  std::string Path;
  std::string Label;
  std::string Error;
  int Seeds = 0;
  int RandomWins = 0;
  int BotWins = 0;
  double MeanTicks = 0;  // of the checker's player
  int MostAttempts = 0;  // plays the checker's player needed for its hardest seed
  double RandomRate() const { return Seeds > 0 ? static_cast<double>(RandomWins) / Seeds : 0.0; }
};

// The random-play win rate a label asks for, both ends inclusive.
struct Band {
  double Low = 0;
  double High = 1;
};
Band BandFor(const std::string& label);
// The first levels of group 11 teach and may be easier than their label.
bool IsTeachingLevel(int group, int level);
bool InBand(const LevelDifficulty& row);

// Plays every level of groups 1, 4 and 11 once per seed with each player, spread over threads.
std::vector<LevelDifficulty> MeasureDifficulty(const Core::ZipLevelStore& store, int seeds, int threads);

// Spearman's rank correlation of two equally long series (average ranks for ties); 0 when
// either series is constant or shorter than two.
double Spearman(const std::vector<double>& a, const std::vector<double>& b);

// Prints the table and the summaries; with check, also what leaves its band. Returns the
// number of problems found: levels outside their band, levels the checker's player loses with
// some seed, groups whose loss rate does not rise with the order.
int ReportDifficulty(const std::vector<LevelDifficulty>& rows, bool check);

}  // namespace Brindlemoor::LevelCheck
