/*
 * Measures how hard each level is by playing it with many seeds, then prints the figures and
 * counts the problems. MeasureDifficulty makes one row per level and one job per row and seed;
 * worker threads take jobs from a shared counter and add their results to the rows under a mutex.
 * ReportDifficulty takes the finished rows, tests them with InBand, and uses Spearman to see
 * whether losses rise with the level order. The group ids 1, 4 and 11 are written out in both
 * functions and must stay the same.
 */
#include "Difficulty.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "core/session/GameSessionController.h"
#include "support/Playthrough.h"

namespace Brindlemoor::LevelCheck {

namespace {

// Counts the files from the initial index on: 10 files with index 3 give 7 levels. The early
// return matters, because with no files the upper limit of the clamp would be -1, below its lower
// one.
int PlayableLevelCount(const Core::GlobalGroupConfig& group) {
  const int files = static_cast<int>(group.LevelFilePaths.size());
  if (files < 1) return 0;
  return files - std::clamp(group.InitialLevelIndex, 0, files - 1);
}

// Row is an index into the result rows and Seed an offset added to the fixed base seed, not a seed
// by itself.
struct Job {
  std::size_t Row = 0;
  int Seed = 0;
};

}  // namespace

// Limits are fractions of random plays won. Any label other than the two tested, an empty one
// included, gets the widest band.
Band BandFor(const std::string& label) {
  if (label == "困难") return {0.15, 0.55};
  if (label == "超难") return {0.03, 0.30};
  return {0.40, 0.95};
}

bool IsTeachingLevel(int group, int level) { return group == 11 && level <= 5; }

bool InBand(const LevelDifficulty& r) {
  const Band band = BandFor(r.Label);
  const double rate = r.RandomRate();
  // The small margin keeps a rate that equals a limit from failing through rounding. Teaching
  // levels are excused from the upper limit only; they can still be too hard.
  return rate >= band.Low - 1e-9 && (rate <= band.High + 1e-9 || IsTeachingLevel(r.Group, r.Level));
}

std::vector<LevelDifficulty> MeasureDifficulty(const Core::ZipLevelStore& store, int seeds, int threads) {
  std::vector<LevelDifficulty> rows;
  for (int groupId : {1, 4, 11}) {
    const int count = PlayableLevelCount(store.GetGroupConfig(groupId));
    for (int level = 1; level <= count; ++level) {
      LevelDifficulty row;
      row.Group = groupId;
      row.Level = level;
      row.Seeds = seeds;
      rows.push_back(row);
    }
  }
  std::vector<Job> jobs;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int k = 0; k < seeds; ++k) jobs.push_back({r, k});
  // The longest levels are the later ones; starting from the back keeps the threads busy to the end.
  std::reverse(jobs.begin(), jobs.end());

  std::vector<long long> botTicks(rows.size(), 0);
  std::mutex mutex;
  // fetch_add hands each job index to exactly one thread, so the job list needs no lock.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      const std::size_t j = next.fetch_add(1);
      if (j >= jobs.size()) return;
      // Several jobs can share a row. Group and Level are read here without the lock because no
      // worker writes them, and rows must not grow while such references exist.
      LevelDifficulty& row = rows[jobs[j].Row];
      const int seed = Playthrough::FixedSeed + jobs[j].Seed;
      // Results are gathered in locals so that the slow plays run outside the lock.
      bool randomWon = false;
      bool botWon = false;
      int ticks = 0;
      int attempts = 0;
      std::string path, label, error;
      try {
        {
          Core::GameSessionController session(store, nullptr, seed);
          Playthrough::GeometryBinder binder(session);
          session.StartLevel(row.Group, row.Level);
          path = session.CurrentResolvedLevelPath();
          label = session.CurrentLevelConfig()->Difficulty;
          // The unsigned cast makes the product wrap by definition. The random player's seed
          // depends only on the job, so a run can be repeated whatever the number of threads.
          randomWon = Playthrough::PlayRandomly(session, static_cast<std::uint32_t>(seed) * 2654435761u).Outcome ==
                      Playthrough::PlayOutcome::Won;
        }
        const auto thinking = Playthrough::PlayThinking(
            store, seed, [&](Core::GameSessionController& s) { s.StartLevel(row.Group, row.Level); });
        botWon = thinking.Play.Outcome == Playthrough::PlayOutcome::Won;
        ticks = thinking.Play.Ticks;
        attempts = thinking.Attempts;
      } catch (const std::exception& e) {
        error = e.what();
      }
      std::lock_guard<std::mutex> lock(mutex);
      // Empty values are skipped so that a failed job does not wipe what another seed stored.
      if (!path.empty()) row.Path = path;
      if (!label.empty()) row.Label = label;
      if (!error.empty()) row.Error = error;
      row.RandomWins += randomWon ? 1 : 0;
      row.BotWins += botWon ? 1 : 0;
      botTicks[jobs[j].Row] += ticks;
      row.MostAttempts = std::max(row.MostAttempts, attempts);
    }
  };
  const int n = std::max(1, threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < n; ++t) pool.emplace_back(work);
  // After the joins no worker is left, so the sums can be read without the lock.
  for (auto& t : pool) t.join();
  for (std::size_t r = 0; r < rows.size(); ++r)
    rows[r].MeanTicks = seeds > 0 ? static_cast<double>(botTicks[r]) / seeds : 0.0;
  return rows;
}

namespace {

// Ranks start at 1 and equal values share the mean of their places. For {10, 20, 20, 30} the tie
// has i = 1 and j = 2, so both get (1 + 2) / 2 + 1 = 2.5, and the result is {1, 2.5, 2.5, 4}.
std::vector<double> Ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> ranks(v.size());
  for (std::size_t i = 0; i < order.size();) {
    std::size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    const double rank = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
    for (std::size_t k = i; k <= j; ++k) ranks[order[k]] = rank;
    i = j + 1;
  }
  return ranks;
}

}  // namespace

// The ordinary correlation taken on ranks, from -1 to 1. {1, 2, 3} against {5, 9, 7} has the ranks
// 1 2 3 and 1 3 2, so sab = 1, saa = sbb = 2 and the result is 0.5.
double Spearman(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size() || a.size() < 2) return 0.0;
  const std::vector<double> ra = Ranks(a), rb = Ranks(b);
  const double n = static_cast<double>(a.size());
  const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
  const double mb = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < ra.size(); ++i) {
    sab += (ra[i] - ma) * (rb[i] - mb);
    saa += (ra[i] - ma) * (ra[i] - ma);
    sbb += (rb[i] - mb) * (rb[i] - mb);
  }
  // If all values on one side are equal there is no order to compare; 0 is returned to avoid
  // dividing by zero.
  if (saa <= 0 || sbb <= 0) return 0.0;
  return sab / std::sqrt(saa * sbb);
}

// Returns the number of problems. Rows with an error count every time; bands, bot losses and
// correlation count only with check set, and are otherwise just noted in the output.
int ReportDifficulty(const std::vector<LevelDifficulty>& rows, bool check) {
  constexpr double MinCorrelation = 0.5;
  int problems = 0;
  std::printf("%-5s %5s  %-28s %-6s %7s %-9s %7s %6s %5s\n", "group", "level", "file", "label", "random", "band", "bot",
              "ticks", "plays");
  for (const LevelDifficulty& r : rows) {
    const Band band = BandFor(r.Label);
    const double rate = r.RandomRate();
    std::string note;
    if (!r.Error.empty()) {
      note = "  error: " + r.Error;
      ++problems;
    } else {
      if (!InBand(r)) {
        note += rate > band.High ? "  too easy" : "  too hard";
        if (check) ++problems;
      }
      if (r.BotWins < r.Seeds) {
        note += "  bot loses";
        if (check) ++problems;
      }
    }
    char bandText[32];
    std::snprintf(bandText, sizeof bandText, "%.0f-%.0f%%", band.Low * 100, band.High * 100);
    char botText[32];
    std::snprintf(botText, sizeof botText, "%d/%d", r.BotWins, r.Seeds);
    std::printf("%-5d %5d  %-28s %-6s %6.0f%% %-9s %7s %6.0f %5d%s\n", r.Group, r.Level, r.Path.c_str(),
                r.Label == "普通" ? "normal" : r.Label == "困难" ? "hard" : r.Label == "超难" ? "super" : "?",
                rate * 100, bandText, botText, r.MeanTicks, r.MostAttempts, note.c_str());
  }

  std::printf("\n%-6s %-6s %6s %6s %6s %6s %9s\n", "label", "group", "levels", "mean", "min", "max", "in band");
  for (const char* label : {"普通", "困难", "超难"}) {
    // Group 0 stands for all groups together. lo and hi start at the opposite ends of the range,
    // so the first rate replaces both.
    for (int group : {0, 1, 4, 11}) {
      int n = 0, in = 0;
      double sum = 0, lo = 1, hi = 0;
      for (const LevelDifficulty& r : rows) {
        if (r.Label != label || (group != 0 && r.Group != group)) continue;
        const double rate = r.RandomRate();
        ++n;
        sum += rate;
        lo = std::min(lo, rate);
        hi = std::max(hi, rate);
        if (InBand(r)) ++in;
      }
      if (n == 0) continue;
      const std::string l = label == std::string("普通") ? "normal" : label == std::string("困难") ? "hard" : "super";
      const std::string g = group == 0 ? "all" : std::to_string(group);
      std::printf("%-6s %-6s %6d %5.0f%% %5.0f%% %5.0f%% %6d/%d\n", l.c_str(), g.c_str(), n, sum / n * 100, lo * 100,
                  hi * 100, in, n);
    }
  }

  std::printf("\n%-6s %6s %9s %9s\n", "group", "levels", "spearman", "bot wins");
  for (int group : {1, 4, 11}) {
    std::vector<double> position, loss;
    int botWins = 0, plays = 0;
    for (const LevelDifficulty& r : rows) {
      if (r.Group != group) continue;
      position.push_back(r.Level);
      // Uses losses, not wins, so a group that gets harder level by level has a positive
      // correlation.
      loss.push_back(1.0 - r.RandomRate());
      botWins += r.BotWins;
      plays += r.Seeds;
    }
    if (position.empty()) continue;
    const double rho = Spearman(position, loss);
    std::printf("%-6d %6zu %9.2f %5d/%d%s\n", group, position.size(), rho, botWins, plays,
                rho < MinCorrelation ? "  loss rate does not rise with the order" : "");
    if (check && rho < MinCorrelation) ++problems;
  }
  return problems;
}

}  // namespace Brindlemoor::LevelCheck
