/*
 * Plays a whole game session from fuzzer bytes. The level text is parsed once here to turn away
 * bad or oversized levels, then packed as raw text into a level bundle held in memory, from which
 * the session starts it. Each frame applies one scripted operation, or a bot's tap once the script
 * is used up, then ticks the session and checks its state. The shuffle and the session get seeds
 * fixed by the code or the input, so that a finding can be replayed.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/GameSessionController.h"
#include "core/values/ArtConfigData.h"
#include "core/values/Errors.h"
#include "core/values/LevelConfigData.h"
#include "core/values/SeededRandom.h"
#include "core/values/ZipLevelStore.h"
#include "fuzz/targets/FuzzSupport.h"
#include "support/LevelBundleBuilder.h"
#include "support/Playthrough.h"

namespace Brindlemoor::Fuzz {

namespace SessionDetail {

using Core::GameSessionController;
using Core::PigState;
using Core::SessionStatus;

// Boards and warehouses beyond these are valid but too slow to explore here.
inline constexpr std::int64_t MaxCells = 4096;
inline constexpr std::size_t MaxUnits = 160;
// Frames of one input: a minute of play at the longest frame time.
inline constexpr int MaxFrames = 1200;

// What the models promise between two operations, whatever the level and the taps.
inline void CheckState(GameSessionController& s) {
  FuzzCheck(s.Coins >= 0, "coins never negative");
  const Core::OpsModel& ops = s.Ops();
  FuzzCheck(ops.AvailableSlotCount >= 5 && ops.AvailableSlotCount <= 8, "5 to 8 slots");
  const auto& slots = ops.TraySlots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    FuzzCheck(!slots[i].Reserved, "no reservation outlives an operation");
    // With 6 available slots, indexes 0 to 5 must be unlocked and the rest locked.
    FuzzCheck(slots[i].Unlocked == (static_cast<int>(i) < ops.AvailableSlotCount), "unlocked slots lead");
    if (slots[i].UnitId >= 0) {
      const Core::WarehouseUnitModel* u = ops.GetUnit(slots[i].UnitId);
      // Checks the link from slot to unit; the loop over the units checks the way back. Together
      // they rule out two units in one slot and a slot that names a unit which has left.
      FuzzCheck(u != nullptr && u->ParkedSlotIndex == static_cast<int>(i), "a slot names its unit");
    }
  }
  for (const auto& [id, u] : ops.UnitsById()) {
    FuzzCheck(u.RemainingAmmo >= 0 && (!u.IsLock || u.RemainingAmmo == 0), "ammunition");
    // A unit holds its slot from the moment it sets out for the tray, not only once it has
    // arrived.
    const bool holdsSlot = u.State == PigState::MovingToTray || u.State == PigState::InTray;
    if (holdsSlot) {
      // The range is tested first, so a bad index fails the check before it is used on the slots.
      FuzzCheck(u.ParkedSlotIndex >= 0 && u.ParkedSlotIndex < 8 &&
                    slots[static_cast<std::size_t>(u.ParkedSlotIndex)].UnitId == id,
                "a parked unit holds its slot");
    } else {
      FuzzCheck(u.ParkedSlotIndex == -1, "only parked units hold slots");
    }
    int col = 0, row = 0;
    // Must hold both ways: a unit in the warehouse has a position, and a unit in another state has
    // none. The column and row themselves are not looked at.
    FuzzCheck(ops.FindWarehousePos(id, col, row) == (u.State == PigState::InWarehouse),
              "exactly the warehouse units stand in columns");
  }
  const Core::BoardModel& board = s.Board();
  FuzzCheck(board.CountRemainingBlocks() >= 0 && board.TotalPipeRemainingHp() >= 0, "board counts");
  // Holds in one direction only: an empty board need not be won yet.
  if (s.Status() == SessionStatus::Won) {
    FuzzCheck(board.CountRemainingBlocks() == 0 && board.TotalPipeRemainingHp() == 0 &&
                  s.Hamal().ActiveWorkerCount() == 0,
              "a won level is empty");
  }
}

// Art values as a broken or hostile art file can give them (the reader validates nothing).
inline Core::ArtConfigData FuzzedArt(ByteReader& in) {
  Core::ArtConfigData art;
  float* const fields[] = {&art.AntMoveSpeed,           &art.AntSpawnIntervalSeconds,
                           &art.AntFps,                 &art.AntExitSpeedMultiplier,
                           &art.AntWinSpeedMultiplier,  &art.EnterHoleScaleUpSeconds,
                           &art.EnterHoleScaleDownSeconds, &art.CellStepX,
                           &art.CellStepY,              &art.AntBodyScale};
  const float values[] = {0.0f, -1.0f, -345.0f, 1e-30f, 1e30f, 3.0e38f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), 2.0f};
  const int changes = 1 + in.U8() % 3;
  for (int i = 0; i < changes; ++i) {
    // One byte picks both field and value: 73 gives field 3, the exit speed multiplier, and value
    // 7, minus infinity. Two rounds may hit the same field, and then the later one stands.
    const std::uint8_t b = in.U8();
    *fields[b % std::size(fields)] = values[(b / std::size(fields)) % std::size(values)];
  }
  art.ReviveDiscRemoveCount = in.SmallInt();
  const std::uint8_t lift = in.U8();
  // One byte gives the position and an entry from -128 to 127: 200 puts 72 at index 8.
  art.LiftDirectionTable[lift % 32] = static_cast<std::int32_t>(lift) - 128;
  return art;
}

// The byte modulo the number of units picks one in the container's order: with 3 units, byte 7
// picks the second. Byte 255 gives id 253, and without units the ids run from -2 to 253.
inline int PickUnitId(ByteReader& in, const GameSessionController& s) {
  const auto& units = s.Ops().UnitsById();
  const std::uint8_t b = in.U8();
  if (units.empty() || b == 0xFF) return static_cast<int>(b) - 2;  // unknown ids too
  auto it = units.begin();
  std::advance(it, b % units.size());
  return it->first;
}

}  // namespace SessionDetail

// Input: a level text, a 0 byte, then a script of taps, props and frames. The level starts in
// a session as level 1 of group 11 and runs for a bounded number of frames; when the script is
// used up the headless bot plays on.
inline int FuzzSession(const std::uint8_t* data, std::size_t size) {
  using namespace SessionDetail;
  ByteReader in(data, size);
  const std::string levelText(in.Until(0));
  try {
    const Core::LevelConfigData level = Core::LevelConfigData::FromJson(levelText);
    if (static_cast<std::int64_t>(level.BoardCols) * level.BoardRows > MaxCells ||
        level.WarehouseUnits.size() > MaxUnits) {
      return 0;
    }
  } catch (const Core::ResourceError&) {
    return 0;
  }
  // This one byte sets three things: the algorithm by its remainder, the odd art values by two
  // bits, and the shuffle seed. For 12 these are algorithm 0, changed art and seed 13.
  const std::uint8_t setup = in.U8();
  const std::string settings = "{\"随机算法\":" + std::to_string(setup % 3) + "}";
  const std::string bundle = Playthrough::BuildZip({
      {"全局配置_分组11.json", settings},
      {"levels_config/分组11.lvgroup", "{\"关卡文件列表\":[{\"文件路径\":\"f.json\"}]}"},
      {"levels_config/f.json", levelText},
  });
  const Core::ZipLevelStore store(bundle);
  // One input in four plays under odd art values.
  std::optional<Core::ArtConfigData> art;
  if ((setup & 0x0Cu) == 0x0Cu) art = FuzzedArt(in);
  // The store and the art values are declared before the session and so outlive it; the pointer
  // into art stays valid as long as art is not reassigned.
  GameSessionController session(store, art ? &*art : nullptr, Playthrough::FixedSeed);
  Playthrough::GeometryBinder binder(session);
  session.StartLevel(11, 1);
  CheckState(session);

  Playthrough::SimpleBot bot;
  Core::SeededRandom shuffleRandom = Core::SeededRandom::FromSeed(1 + setup);
  for (int frame = 0; frame < MaxFrames; ++frame) {
    float dt = Playthrough::FrameTime;
    if (in.Empty()) {
      bot.TapOnce(session);
    } else {
      const std::uint8_t op = in.U8();
      // The low four bits pick the operation, which leaves bits 0x10 and 0x20 free as independent
      // flags.
      switch (op % 16) {
        case 0: case 1: case 2: case 3: case 4: case 5:
          session.TryTapWarehouseUnit(PickUnitId(in, session), (op & 0x10u) != 0);
          break;
        case 6:
          bot.TapOnce(session);
          break;
        case 7:
          // Gives -1 to 4, so byte 0 passes a negative property type.
          session.TryUseOrToggleProp(static_cast<Core::PropType>(static_cast<int>(in.U8() % 6) - 1),
                                     (op & 0x10u) != 0);
          break;
        case 8:
          session.CancelActivePropSelection();
          break;
        case 9:
          session.ExecuteSuperPigOnBoardCoord(
              Core::GridCoord{static_cast<int>(in.U8()) - 2, static_cast<int>(in.U8()) - 2});
          break;
        case 10:
          session.TryExpandTrayByCoins();
          break;
        case 11:
          session.TryApplyRevive((op & 0x10u) != 0);
          break;
        case 12:
          // The session's own shuffle draws an unpredictable seed; a fixed one keeps replays exact.
          session.Ops().ShuffleWarehouse(&shuffleRandom);
          break;
        case 13:
          // Needs both flags, so one in four bytes of this case restarts the level and the others
          // toggle the speed.
          if ((op & 0x30u) == 0x30u) session.RestartLevel();
          else session.ToggleSpeedBoost();
          break;
        case 14:
          session.SandboxPropsUnlocked = (op & 0x10u) != 0;
          if ((op & 0x20u) != 0) session.Coins += 1000;
          break;
        case 15:
          // Longer or empty frames.
          dt = (op & 0x10u) != 0 ? 0.05f : 0.0f;
          break;
      }
    }
    session.Tick(dt);
    // Runs after the tick, so an operation and the frame that follows it are checked together.
    CheckState(session);
    // A finished session still takes the rest of the script, up to the frame limit, so operations
    // after a win or a loss are tried too.
    if (session.Status() != SessionStatus::Playing && in.Empty()) break;
  }
  return 0;
}

}  // namespace Brindlemoor::Fuzz
