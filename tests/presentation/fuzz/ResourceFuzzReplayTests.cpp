// Replays the seeds and kept findings of the fuzz targets over the game's own files (the sprite
// manifest, the settings file, a picture's header, a sound's header) through the targets'
// bodies, which need the engine and the presentation, so they live here rather than beside the
// core targets.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/FuzzReplay.h"
#include "fuzz/targets/KeyValueFileTarget.h"
#include "fuzz/targets/PngHeaderTarget.h"
#include "fuzz/targets/SpriteManifestTarget.h"
#include "fuzz/targets/WavHeaderTarget.h"

namespace {

using Brindlemoor::Fuzz::FuzzTarget;
using Brindlemoor::Fuzz::Replay;

const FuzzTarget Targets[] = {
    {"sprite_manifest", Brindlemoor::Fuzz::FuzzSpriteManifest},
    {"kv_file", Brindlemoor::Fuzz::FuzzKeyValueFile},
    {"png_header", Brindlemoor::Fuzz::FuzzPngHeader},
    {"wav_header", Brindlemoor::Fuzz::FuzzWavHeader},
};

class ResourceFuzzReplay : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(ResourceFuzzReplay, SeedsRunClean) { EXPECT_GT(Replay(GetParam(), "corpus"), 0u) << "every target has seeds"; }

TEST_P(ResourceFuzzReplay, KeptFindingsRunClean) { Replay(GetParam(), "regressions"); }

INSTANTIATE_TEST_SUITE_P(Targets, ResourceFuzzReplay, ::testing::ValuesIn(Targets),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
