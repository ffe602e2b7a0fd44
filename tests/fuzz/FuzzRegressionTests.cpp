// Replays the fuzz seeds and every kept finding through the fuzz targets' own bodies, so the
// ordinary suite (with its sanitizers) guards each fixed fault.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/FuzzReplay.h"
#include "fuzz/targets/BoardTarget.h"
#include "fuzz/targets/GroupConfigTarget.h"
#include "fuzz/targets/LevelConfigTarget.h"
#include "fuzz/targets/MiniJsonTarget.h"
#include "fuzz/targets/PaletteArtTarget.h"
#include "fuzz/targets/SessionTarget.h"
#include "fuzz/targets/ZipStoreTarget.h"

namespace {

using Brindlemoor::Fuzz::FuzzTarget;
using Brindlemoor::Fuzz::Replay;

const FuzzTarget Targets[] = {
    {"mini_json", Brindlemoor::Fuzz::FuzzMiniJson},
    {"level_config", Brindlemoor::Fuzz::FuzzLevelConfig},
    {"palette_art", Brindlemoor::Fuzz::FuzzPaletteArt},
    {"group_config", Brindlemoor::Fuzz::FuzzGroupConfig},
    {"zip_store", Brindlemoor::Fuzz::FuzzZipStore},
    {"board", Brindlemoor::Fuzz::FuzzBoard},
    {"session", Brindlemoor::Fuzz::FuzzSession},
};

class FuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, SeedsRunClean) {
  EXPECT_GT(Replay(GetParam(), "corpus"), 0u) << "every target has seeds";
}

TEST_P(FuzzReplay, KeptFindingsRunClean) { Replay(GetParam(), "regressions"); }

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
