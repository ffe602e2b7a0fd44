#include "RequiredNames.h"

#include <set>

#include "core/values/GamePalette.h"

namespace Brindlemoor::Atlas {
namespace {

// Worker animation sets: name stem per layer, directions, frames.
struct WorkerSet {
  const char* Body;
  const char* Skin;
  const char* Highlight;
  int Directions;  // 0: the throw, whose names carry a fixed 1 before the frame
  int Frames;
};

constexpr WorkerSet WorkerSets[] = {
    {"KX_小人常态", "KX_小人常态皮肤", "KX_小人常态高光", 32, 18},  // walking out
    {"KX_小人抬起", "KX_小人抬起皮肤", "KX_小人抬起高光", 4, 18},   // lifting a block
    {"KX_小人搬运", "KX_小人搬运皮肤", "KX_小人搬运高光", 32, 12},  // carrying it back
    {"KX_扔动作", "KX_扔动作皮肤", "KX_扔动作高光", 0, 16},        // throwing into a carriage
};

}  // namespace

std::vector<std::string> BoardAtlasSpriteNames(const std::vector<std::string>& colourNames) {
  std::vector<std::string> out = {"像素块阴影", "像素块_神秘"};
  for (const auto& n : colourNames) out.push_back("像素块_" + n);
  return out;
}

std::vector<std::string> RequiredSpriteNames(const std::vector<std::string>& colourNames) {
  std::vector<std::string> out;
  auto add = [&](std::string s) { out.push_back(std::move(s)); };

  // Background, footer strip.
  add("KX_主游戏模块_主游戏_背景");
  add("KX_主游戏模块_背景_下");

  // Board: blocks (mesh), keys, pipes, biscuits, gift boxes, digits, effects.
  for (auto& s : BoardAtlasSpriteNames(colourNames)) add(s);
  add("KX_棋盘模块_钥匙1_1");
  for (const auto& n : colourNames) {
    add("像素火山4x4_" + n + "_身");
    add("像素火山4x4_" + n + "_头");
    add("像素火山4x4_" + n + "_炮口");
  }
  add("KX_棋盘模块_障碍物_饼干");
  add("spine_giftbox__KX_棋盘模块_礼盒");
  // Bows are named by colour id, not colour name.
  for (size_t id = 0; id < colourNames.size(); ++id) add("spine_giftbox__" + std::to_string(id) + "_KX_棋盘模块_礼盒1_蝴蝶结");
  for (char d = '0'; d <= '9'; ++d) add(std::string("数字_") + d);
  add("数字_?");
  add("KX_棋盘模块_特效_星星");
  add("KX_缓存区模块_子弹飞行_子弹");

  // Train strip.
  add("KX_主游戏模块_火车轨道");
  add("KX_主游戏模块_火车轨道遮挡");
  add("KX_主游戏模块_桥");
  add("KX_火车_车厢拆分_后");
  add("KX_火车_车厢拆分_前");
  add("KX_火车_头");
  for (int k = 1; k <= 10; ++k) add("KX_火车_收集堆阶段_" + std::to_string(k));

  // Tray and warehouse.
  add("KX_缓存区模块_托盘区_托盘");
  add("KX_缓存区模块_托盘区_托盘添加按钮_托盘");
  add("KX_缓存区模块_托盘区_托盘添加按钮_加号");
  add("KX_缓存区模块_锁_1");
  add("KX_缓存区模块_锁_阴影");
  add("KX_缓存区模块_锁激活描边");
  add("通用_阴影");
  add("通用_激活描边");
  std::vector<std::string> unitNames = colourNames;
  unitNames.push_back("神秘");  // the mystery unit uses the same name forms
  for (const auto& n : unitNames) {
    add(n + "_激活");
    add(n + "_未激活");
    add(n + "_链接头");
    add(n + "_像素相连");
  }

  // Workers: three layers of every direction and frame the worker view asks for.
  for (const auto& set : WorkerSets) {
    for (const char* stem : {set.Body, set.Skin, set.Highlight}) {
      if (set.Directions == 0) {
        for (int f = 1; f <= set.Frames; ++f) add(std::string(stem) + "_1_" + std::to_string(f));
      } else {
        for (int d = 1; d <= set.Directions; ++d)
          for (int f = 1; f <= set.Frames; ++f)
            add(std::string(stem) + "_" + std::to_string(d) + "_" + std::to_string(f));
      }
    }
  }

  // HUD: bars, prop buttons, panels.
  for (const char* s : {
           "UI_金币栏底板_full", "模版_UI_金币", "UI_添加角标_full",
           "KX_主游戏模块_界面_加速按钮组_未激活", "KX_主游戏模块_界面_加速按钮组_激活",
           "N5R_新设置模块_设置_信息分栏_底", "UI_模版按钮_红_full", "UI_模版按钮_蓝_full",
           "UI_模版按钮_绿_full", "UI_道具按钮_full", "UI_道具按钮_未解锁_full",
           "通用资源_道具_内部道具1", "通用资源_道具_内部道具2", "通用资源_道具_内部道具3",
           "通用资源_道具_内部道具4", "道具模块_游戏内道具按钮_图标_锁", "UI_数量角标_full",
           "UI_设置按钮_full", "UI_模版底板_full", "UI_模版标题栏_full", "模版_UI_内框",
           "UI_设置图标底板_full", "UI_模版关闭按钮_full", "N5R_新设置模块_按钮内容_音乐",
           "N5R_新设置模块_按钮内容_音效", "N5R_新设置模块_按钮内容_震动",
           "N5R_新设置模块_按钮内容_禁止符号", "N5R_新设置模块_设置_图标_储存",
           "N5R_新设置模块_设置_按钮_前往", "KX_胜利_结算语_Awesome"}) {
    add(s);
  }

  // One entry per name, first place kept.
  std::set<std::string> seen;
  std::vector<std::string> unique;
  for (auto& s : out)
    if (seen.insert(s).second) unique.push_back(std::move(s));
  return unique;
}

std::vector<std::string> FallbackSpriteNames() {
  return {"KX_棋盘模块_饼干3x6",       "KX_主游戏模块_进阶物_礼盒", "KX_棋盘模块_特效_爆炸粒子",
          "spine_train__绿色_火车头", "通用资源_道具_金币_等级1"};
}

std::vector<NineSlice> NineSliceSprites() {
  return {{"UI_金币栏底板_full", 34, 16, 34, 16},          {"N5R_新设置模块_设置_信息分栏_底", 48, 30, 48, 30},
          {"UI_道具按钮_full", 42, 42, 42, 42},            {"UI_道具按钮_未解锁_full", 42, 42, 42, 42},
          {"UI_模版按钮_红_full", 80, 52, 80, 52},         {"UI_模版按钮_蓝_full", 80, 52, 80, 52},
          {"UI_模版按钮_绿_full", 80, 52, 80, 52},         {"UI_模版底板_full", 110, 110, 110, 110},
          {"UI_模版标题栏_full", 110, 44, 110, 44},        {"模版_UI_内框", 70, 70, 70, 70},
          {"UI_设置图标底板_full", 48, 48, 48, 48}};
}

std::vector<std::string> PaletteColourNames() {
  std::vector<std::string> out;
  for (const auto& e : Core::GamePalette::Entries()) out.push_back(e.Name);
  return out;
}

}  // namespace Brindlemoor::Atlas
