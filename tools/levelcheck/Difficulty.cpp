/*
 * Measures how hard levels are by playing them many times, then prints the figures and judges
 * them. MeasureDifficulty lists one row per level and sends the rows through three threaded
 * passes: choose the planner's knobs, play every seed with three players, and replay some of the
 * planner's wins with shifted seeds. Each pass needs what the one before stored; Parallel joins
 * its threads before returning, so those results can then be read without the lock. Within a pass,
 * one mutex guards the shared results. ReportDifficulty works on the finished rows, comparing
 * rates with the bands and using Spearman to see whether losses rise with level order.
 */
#include "Difficulty.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

#include "core/session/GameSessionController.h"
#include "support/Playthrough.h"

namespace Brindlemoor::LevelCheck {

namespace {

// Ten files with an initial index of 3 give 7 levels. The index is clamped to the list, so a
// non-empty list yields at least one level; the early return also keeps std::clamp from getting an
// upper bound below its lower one.
int PlayableLevelCount(const Core::GlobalGroupConfig& group) {
  const int files = static_cast<int>(group.LevelFilePaths.size());
  if (files < 1) return 0;
  return files - std::clamp(group.InitialLevelIndex, 0, files - 1);
}

// Runs job(i) for i in 0..count-1 over `threads` threads, the last index first (the later
// levels are the longer ones, so the threads stay busy to the end).
template <class F>
void Parallel(std::size_t count, int threads, F&& job) {
  // The shared counter hands out each index exactly once. It runs on past count as the threads
  // finish, so j is tested before the unsigned subtraction below, which would otherwise wrap.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      const std::size_t j = next.fetch_add(1);
      if (j >= count) return;
      job(count - 1 - j);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::max(1, threads); ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

// Winning sequences replayed per level, and the other seeds each is replayed with.
constexpr int SequencesReplayed = 4;
// With four sequences kept, a level gets at most 4 * 8 = 32 replays.
constexpr int SeedsPerSequence = 8;

}  // namespace

// A label that is neither of the two named here, the empty one included, gets the last, normal
// band.
Band BandFor(const std::string& label) {
  if (label == "困难") return {0.15, 0.55};
  if (label == "超难") return {0.03, 0.30};
  return {0.40, 0.95};
}

Band GreedyBandFor(const std::string& label) {
  if (label == "困难") return {0.0, 0.70};
  if (label == "超难") return {0.0, 0.40};
  return {0.90, 1.0};
}

bool IsTeachingLevel(int group, int level) { return group == 11 && level == 1; }

// The variance is floored at 1/plays because a measured rate of 0 or 1 would otherwise give no
// widening at all. With 20 plays, all won, the error is sqrt(0.05 / 20) = 0.05, so two sigmas turn
// 0.40..0.95 into 0.30..1.05. The ends are not clipped to 0..1.
Band Widened(Band band, double rate, int plays, double sigmas) {
  if (plays <= 0 || sigmas <= 0) return band;
  const double se = std::sqrt(std::max(rate * (1 - rate), 1.0 / plays) / plays);
  return {band.Low - sigmas * se, band.High + sigmas * se};
}

// The small tolerance keeps a rate on the very edge inside despite rounding. The teaching level is
// excused from the upper end only; too low a rate still puts it out of band.
bool InBand(const LevelDifficulty& r, double sigmas) {
  const double rate = r.RandomRate();
  const Band band = Widened(BandFor(r.Label), rate, r.Plays, sigmas);
  return rate >= band.Low - 1e-9 && (rate <= band.High + 1e-9 || IsTeachingLevel(r.Group, r.Level));
}

// No exemption for the teaching level here, since the normal band already reaches 1.0.
bool GreedyInBand(const LevelDifficulty& r, double sigmas) {
  const double rate = r.GreedyRate();
  const Band band = Widened(GreedyBandFor(r.Label), rate, r.Plays, sigmas);
  return rate >= band.Low - 1e-9 && rate <= band.High + 1e-9;
}

std::vector<LevelDifficulty> MeasureDifficulty(const Core::ZipLevelStore& store, const MeasureOptions& options) {
  // All rows are added before any thread starts; the passes hold indices and references into this
  // vector, so it must not grow later.
  std::vector<LevelDifficulty> rows;
  for (int groupId : {1, 4, 11}) {
    if (options.OnlyGroup != 0 && options.OnlyGroup != groupId) continue;
    const int count = PlayableLevelCount(store.GetGroupConfig(groupId));
    for (int level = 1; level <= count; ++level) {
      if (options.OnlyLevel != 0 && options.OnlyLevel != level) continue;
      LevelDifficulty row;
      row.Group = groupId;
      row.Level = level;
      row.Plays = options.Plays;
      rows.push_back(row);
    }
  }
  const int firstSeed = options.FirstSeed > 0 ? options.FirstSeed : Playthrough::FixedSeed;
  // The group and level are copied into the returned function, so it does not depend on the row
  // staying in place.
  auto startOf = [&](const LevelDifficulty& row) -> StartFn {
    const int g = row.Group, l = row.Level;
    return [g, l](Core::GameSessionController& s) { s.StartLevel(g, l); };
  };

  // The planning player looks at each level first, with seeds of its own.
  std::vector<PlannerKnobs> knobs(rows.size());
  std::mutex mutex;
  Parallel(rows.size(), options.Threads, [&](std::size_t r) {
    LevelDifficulty& row = rows[r];
    // An exception leaving a std::thread would end the program, so a failure becomes the row's
    // Error. Such a row gets no jobs in the next pass and so has no wins to replay.
    try {
      // This session is started but not played; it only supplies the shooter count, path and
      // label.
      Core::GameSessionController session(store, nullptr, 1);
      Playthrough::GeometryBinder binder(session);
      startOf(row)(session);
      int units = 0;
      for (const auto& [id, u] : session.Ops().UnitsById()) units += u.IsShooter() ? 1 : 0;
      const PlannerChoiceResult choice = ChoosePlannerKnobs(store, startOf(row));
      // Taken only after the knobs are chosen, so the slow work runs in parallel and just the
      // storing is serial.
      std::lock_guard<std::mutex> lock(mutex);
      row.Path = session.CurrentResolvedLevelPath();
      row.Label = session.CurrentLevelConfig()->Difficulty;
      row.Units = units;
      knobs[r] = choice.Knobs;
      row.Knobs = choice.Knobs.Name();
      row.KnobSampleWins = choice.SampleWins;
      row.KnobSamples = choice.Samples;
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mutex);
      row.Error = e.what();
    }
  });

  struct Job {
    std::size_t Row;
    int Seed;
  };
  // One job per level and seed rather than per level, so that several threads can share a long
  // level. Two levels with 20 plays make 40 jobs, and all three players meet the same seeds.
  std::vector<Job> jobs;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Error.empty())
      for (int k = 0; k < options.Plays; ++k) jobs.push_back({r, firstSeed + k});
  std::vector<long long> plannerTicks(rows.size(), 0);
  std::vector<std::vector<std::pair<int, PlayRecord>>> wins(rows.size());
  Parallel(jobs.size(), options.Threads, [&](std::size_t j) {
    const Job job = jobs[j];
    const StartFn start = startOf(rows[job.Row]);
    try {
      // Only the planning player's plays are reported beyond their outcome.
      const bool randomWon = PlayRandom(store, job.Seed, start, PlayLength::UntilSettled).Won();
      const bool greedyWon = PlayGreedy(store, job.Seed, start, options.GreedyDigs, PlayLength::UntilSettled).Won();
      PlayRecord planned = PlayPlanner(store, job.Seed, start, knobs[job.Row]);
      std::lock_guard<std::mutex> lock(mutex);
      LevelDifficulty& row = rows[job.Row];
      row.RandomWins += randomWon ? 1 : 0;
      row.GreedyWins += greedyWon ? 1 : 0;
      row.PlannerWins += planned.Won() ? 1 : 0;
      plannerTicks[job.Row] += planned.Ticks;
      // The record is moved away here, so its outcome and ticks must be read before this line.
      // Wins are kept in the order they finish, up to the limit.
      if (planned.Won() && wins[job.Row].size() < SequencesReplayed) wins[job.Row].push_back({job.Seed, std::move(planned)});
    } catch (const std::exception& e) {
      std::lock_guard<std::mutex> lock(mutex);
      rows[job.Row].Error = e.what();
    }
  });
  // Lost plays count in the mean as well. 72000 ticks over 20 plays give 3600 ticks, times
  // FrameTime.
  for (std::size_t r = 0; r < rows.size(); ++r)
    rows[r].PlannerMeanSeconds =
        options.Plays > 0 ? static_cast<double>(plannerTicks[r]) / options.Plays * Playthrough::FrameTime : 0.0;

  // Fair losses: does a winning sequence of taps still win when the workers draw differently?
  Parallel(rows.size(), options.Threads, [&](std::size_t r) {
    int replays = 0, losses = 0;
    double losable = -1;
    const StartFn start = startOf(rows[r]);
    for (const auto& [seed, play] : wins[r]) {
      // k starts at 1, so a sequence is never replayed with the very seed it won with.
      for (int k = 1; k <= SeedsPerSequence; ++k) {
        Core::GameSessionController session(store, nullptr, seed + 104729 * k);
        Playthrough::GeometryBinder binder(session);
        start(session);
        ++replays;
        losses += ReplayTaps(session, play.Taps, PlayLength::UntilSettled).Won() ? 0 : 1;
      }
    }
    // Only the first kept win is examined; without Depth or without a win the share stays -1,
    // which the table prints as a dash.
    if (options.Depth && !wins[r].empty())
      losable = ShareOfTapsStillLosable(store, wins[r].front().first, start, wins[r].front().second, 3);
    std::lock_guard<std::mutex> lock(mutex);
    rows[r].SequenceReplays = replays;
    rows[r].SequenceLosses = losses;
    rows[r].LosableShare = losable;
  });
  return rows;
}

namespace {

// Ranks start at 1, and equal values share the mean of the places they fill. For 5, 3, 5 the 3
// gets rank 1 and both fives get (1 + 2) / 2 + 1 = 2.5, i and j being 0-based places in sorted
// order.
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

// ASCII names keep the columns aligned, as printf pads by bytes.
const char* ShortLabel(const std::string& label) {
  return label == "普通" ? "normal" : label == "困难" ? "hard" : label == "超难" ? "super" : "?";
}

}  // namespace

// This is the ordinary linear correlation taken over ranks. Ranks 1, 2, 3 against 1, 3, 2 give 1 /
// sqrt(2 * 2) = 0.5. A constant series has no spread and returns early, before a division by zero.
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
  if (saa <= 0 || sbb <= 0) return 0.0;
  return sab / std::sqrt(saa * sbb);
}

int ReportDifficulty(const std::vector<LevelDifficulty>& rows, bool check) {
  constexpr double MinCorrelation = 0.5;
  constexpr int MaxUnits = 80;
  constexpr double MaxNormalMedianUnits = 30;
  int problems = 0;
  // Band, length and order problems count only with check, though their notes are printed either
  // way; a row's Error counts in both cases. One row can add several problems.
  auto problem = [&](bool counts) { problems += (check && counts) ? 1 : 0; };
  std::printf("%-5s %5s  %-24s %-6s %5s %7s %7s %7s %6s %5s %7s %7s  %s\n", "group", "level", "file", "label", "units",
              "random", "greedy", "planner", "secs", "knobs", "seqloss", "losable", "notes");
  for (const LevelDifficulty& r : rows) {
    std::string note;
    if (!r.Error.empty()) {
      note = "error: " + r.Error;
      ++problems;
    } else {
      const Band band = BandFor(r.Label);
      if (!InBand(r)) {
        note += r.RandomRate() > band.High ? " random-too-easy" : " random-too-hard";
        problem(true);
      }
      if (!GreedyInBand(r)) {
        // Only the normal band has a lower end above 0, so only levels judged by it can be too
        // hard for the greedy player.
        note += r.GreedyRate() < GreedyBandFor(r.Label).Low ? " greedy-too-hard" : " greedy-too-easy";
        problem(true);
      }
      if (r.PlannerWins < r.Plays) {
        note += " planner-loses";
        problem(true);
      }
      if (IsTeachingLevel(r.Group, r.Level) && r.RandomWins < r.Plays) {
        note += " teaching-level-lost";  // the first level must not be losable at all
        problem(true);
      }
      if (r.Units > MaxUnits) {
        note += " too-long";
        problem(true);
      }
    }
    char seq[32] = "-", losable[32] = "-";
    if (r.SequenceReplays > 0)
      std::snprintf(seq, sizeof seq, "%.0f%%", 100.0 * r.SequenceLosses / r.SequenceReplays);
    if (r.LosableShare >= 0) std::snprintf(losable, sizeof losable, "%.0f%%", 100.0 * r.LosableShare);
    std::printf("%-5d %5d  %-24s %-6s %5d %6.1f%% %6.1f%% %3d/%-3d %6.1f %5s %7s %7s %s\n", r.Group, r.Level,
                r.Path.c_str(), ShortLabel(r.Label), r.Units, r.RandomRate() * 100, r.GreedyRate() * 100, r.PlannerWins,
                r.Plays, r.PlannerMeanSeconds, r.Knobs.c_str(), seq, losable, note.c_str());
  }

  std::printf("\n%-6s %-6s %6s %7s %6s %6s %8s %7s %8s %8s %8s\n", "label", "group", "levels", "random", "min", "max",
              "in band", "greedy", "g-in", "units", "seqloss");
  for (const char* label : {"普通", "困难", "超难"}) {
    // Group 0 stands for all groups together. A row that failed before its label was read matches
    // no label and is left out.
    for (int group : {0, 1, 4, 11}) {
      int n = 0, in = 0, gin = 0, seqReplays = 0, seqLosses = 0;
      double sum = 0, gsum = 0, lo = 1, hi = 0;
      std::vector<int> units;
      for (const LevelDifficulty& r : rows) {
        if (r.Label != label || (group != 0 && r.Group != group)) continue;
        const double rate = r.RandomRate();
        ++n;
        sum += rate;
        gsum += r.GreedyRate();
        lo = std::min(lo, rate);
        hi = std::max(hi, rate);
        in += InBand(r) ? 1 : 0;
        gin += GreedyInBand(r) ? 1 : 0;
        units.push_back(r.Units);
        seqReplays += r.SequenceReplays;
        seqLosses += r.SequenceLosses;
      }
      if (n == 0) continue;
      std::sort(units.begin(), units.end());
      // An even count averages the middle two: 20, 30, 34, 50 give 32.
      const double median = units.size() % 2 ? units[units.size() / 2]
                                              : (units[units.size() / 2 - 1] + units[units.size() / 2]) / 2.0;
      const std::string g = group == 0 ? "all" : std::to_string(group);
      std::printf("%-6s %-6s %6d %6.1f%% %5.0f%% %5.0f%% %5d/%-2d %6.1f%% %5d/%-2d %8.1f %7.1f%%\n", ShortLabel(label),
                  g.c_str(), n, sum / n * 100, lo * 100, hi * 100, in, n, gsum / n * 100, gin, n, median,
                  seqReplays > 0 ? 100.0 * seqLosses / seqReplays : 0.0);
      // Tested on the combined line only, so a high median counts once, not again per group. The
      // std::string makes this compare text instead of pointers.
      if (group == 0 && label == std::string("普通") && median > MaxNormalMedianUnits) {
        std::printf("normal levels take a median of %.1f units (at most %.0f)\n", median, MaxNormalMedianUnits);
        problem(true);
      }
    }
  }

  std::printf("\n%-6s %6s %9s %12s %12s\n", "group", "levels", "spearman", "planner wins", "secs min-max");
  for (int group : {1, 4, 11}) {
    std::vector<double> position, loss;
    int plannerWins = 0, plays = 0;
    double lo = 1e9, hi = 0;
    for (const LevelDifficulty& r : rows) {
      if (r.Group != group) continue;
      position.push_back(r.Level);
      loss.push_back(1.0 - r.RandomRate());
      plannerWins += r.PlannerWins;
      plays += r.Plays;
      lo = std::min(lo, r.PlannerMeanSeconds);
      hi = std::max(hi, r.PlannerMeanSeconds);
    }
    if (position.empty()) continue;
    const double rho = Spearman(position, loss);
    std::printf("%-6d %6zu %9.2f %6d/%-6d %5.0f-%-5.0f%s\n", group, position.size(), rho, plannerWins, plays, lo, hi,
                rho < MinCorrelation ? "  loss rate does not rise with the order" : "");
    // Exactly 0.5 passes. A single level or a constant loss rate yields 0 and therefore falls
    // below the limit.
    problem(rho < MinCorrelation);
  }
  return problems;
}

}  // namespace Brindlemoor::LevelCheck
