/*
 * Times the stages between the level bundle on disk and a usable level: opening the whole store,
 * loading single levels from an open one, and decoding text. File reading and text building stay
 * outside the timed loops. The two bundle benchmarks skip with an error when the bundle gives no
 * bytes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/values/TextDecoder.h"
#include "core/values/ZipLevelStore.h"

namespace {

using Brindlemoor::Core::TextDecoder;
using Brindlemoor::Core::ZipLevelStore;

// A file that can't be opened yields an empty string, which callers check for.
std::string BuiltBundle() {
  std::ifstream in(std::string(BRINDLEMOOR_RESOURCE_DIR) + "/Levels/levels_bundle.bytes", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Start-up cost: open the built bundle, inflate and decode every entry, parse the groups.
void BM_OpenBuiltBundle(benchmark::State& state) {
  const std::string bytes = BuiltBundle();
  if (bytes.empty()) {
    state.SkipWithError("levels bundle not built");
    return;
  }
  for (auto _ : state) {
    ZipLevelStore store(bytes);
    benchmark::DoNotOptimize(store.Group1Config.LevelFilePaths.size());
  }
  // Counts the bundle's size as stored in the file, not the inflated text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenBuiltBundle);

// Level start cost: resolve the number and parse the level file afresh.
void BM_LoadLevel(benchmark::State& state) {
  const std::string bytes = BuiltBundle();
  if (bytes.empty()) {
    state.SkipWithError("levels bundle not built");
    return;
  }
  const ZipLevelStore store(bytes);
  int level = 1;
  for (auto _ : state) {
    std::optional<std::string> path;
    // Each iteration asks for the next number, 1, 2, 3 and so on, so the time is an average over
    // different levels.
    benchmark::DoNotOptimize(store.LoadLevel(1, level++, path).NormalPixels.size());
  }
}
BENCHMARK(BM_LoadLevel);

// Text decoding of a large Chinese-heavy UTF-8 entry.
void BM_DecodeUtf8(benchmark::State& state) {
  // Whole lines are added until the text reaches 1 MiB (1,048,576 bytes), so it never ends inside
  // a multi-byte character.
  std::string text;
  while (text.size() < 1 << 20) text += "{\"类型\": \"普通像素\", \"位置\": [12, 7], \"颜色\": 3},\n";
  for (auto _ : state) benchmark::DoNotOptimize(TextDecoder::Decode(text).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeUtf8);

}  // namespace
