/*
 * Times reading a level's JSON at two depths: the bare parse into a document, and the full
 * conversion into a level config. Both inputs come from one generator that differs only in board
 * side, 200 for the parse and 48 for the conversion. Each text is built on first use and kept, and
 * the benchmarks fetch it before their loops, so building it is not timed.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "core/values/LevelConfigData.h"
#include "core/values/MiniJson.h"

namespace {

using Brindlemoor::Core::LevelConfigData;
using Brindlemoor::Core::MiniJson;

// A level far larger than any shipped one: one element per cell of a side x side board, with
// masks, pipes and a full warehouse, written as the level editor writes them.
std::string LargeLevelText(int side) {
  std::string t = "{\n  \"关卡名称\": \"基准关卡\",\n  \"难度\": \"困难\",\n  \"托盘数量\": 6,\n";
  t += "  \"像素棋盘\": {\n    \"棋盘尺寸\": [" + std::to_string(side) + ", " + std::to_string(side) + "],\n";
  t += "    \"基本层\": [\n";
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The colour stays in 0 to 21 and changes from cell to cell: x 3, y 2 gives 27 % 22 = 5.
      t += "      {\"类型\": \"普通像素\", \"位置\": [" + std::to_string(x) + ", " + std::to_string(y) +
           "], \"大小\": [1, 1], \"颜色\": " + std::to_string((x * 7 + y * 3) % 22) + ", \"血量\": 1},\n";
    }
  }
  // Every cell element above ends in a comma, so this last one, without a comma, keeps the array
  // valid JSON. The 0.5e1 makes the parser read a fraction with an exponent.
  t += "      {\"类型\": \"管道\", \"位置\": [0, 0], \"宽度\": 2, \"像素队列\": [{\"颜色\": 1, \"血量\": 12}, {\"颜色\": 4, \"血量\": 0.5e1}]}\n";
  t += "    ],\n    \"上一层\": [\n";
  for (int i = 0; i < side; ++i) {
    t += "      {\"类型\": \"神秘遮罩\", \"位置\": [" + std::to_string(i) + ", 0], \"大小\": [1, 2]},\n";
  }
  t += "      {\"类型\": \"礼盒\", \"位置\": [3, 3], \"大小\": [2, 2], \"颜色\": 5, \"解锁数量\": 8}\n    ]\n  },\n";
  t += "  \"射手棋盘\": {\n    \"基本层\": [\n";
  for (int i = 0; i < 400; ++i) {
    // Five to a row: i = 7 lands at column 2, row 1, and i = 399 at row 79, leaving row 80 free
    // for the lock.
    t += "      {\"类型\": \"射手\", \"位置\": [" + std::to_string(i % 5) + ", " + std::to_string(i / 5) +
         "], \"子弹数量\": 20, \"颜色\": " + std::to_string(i % 22) + "},\n";
  }
  t += "      {\"类型\": \"锁\", \"位置\": [0, 80], \"颜色\": 3}\n    ],\n";
  t += "    \"上一层\": [{\"类型\": \"相连小猪\", \"占格子\": [[0, 0], [1, 0]]}, {\"类型\": \"神秘小猪\", \"位置\": [2, 2]}]\n  }\n}\n";
  return t;
}

const std::string& Text() {
  static const std::string text = LargeLevelText(200);
  return text;
}

// The largest board a level may have (a larger one is refused before its elements are read).
const std::string& AllowedText() {
  static const std::string text = LargeLevelText(48);
  return text;
}

void BM_MiniJsonParseLargeLevel(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    auto root = MiniJson::Parse(text);
    // Keeps the otherwise unused result from being optimised away.
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_MiniJsonParseLargeLevel)->Unit(benchmark::kMillisecond);

void BM_LevelConfigFromJsonLargeLevel(benchmark::State& state) {
  const std::string& text = AllowedText();
  for (auto _ : state) {
    auto level = LevelConfigData::FromJson(text);
    benchmark::DoNotOptimize(level);
  }
  // Iterations times text length lets the library report bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LevelConfigFromJsonLargeLevel)->Unit(benchmark::kMillisecond);

}  // namespace
