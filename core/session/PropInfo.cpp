/*
 * Builds the starting prop table by value, with rows in PropType order so a type's value can index
 * its row.
 */
#include "core/session/PropInfo.h"

namespace Brindlemoor::Core {

std::array<PropInfo, 4> PropInfo::DefaultTable() {
  return {{
      {PropType::TrayExpand, "加托盘", 6, 900, 1},
      {PropType::Shuffle, "洗牌", 8, 700, 1},
      {PropType::Grab, "抓取", 14, 900, 1},
      {PropType::SuperPig, "超级猪", 18, 800, 1},
  }};
}

}  // namespace Brindlemoor::Core
