// What a PNG says about its size, read before any decoder sees it; a picture above the game's
// limit, or one that would take the loaded pictures over their budget, is never decoded.
#include "engine/render/PngHeader.h"
#include "engine/render/Texture.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <string>

#include "support/HostileFiles.h"
#include "support/PngWriter.h"

using namespace Brindlemoor::Engine;
using Brindlemoor::Testing::BlankPng;
using Brindlemoor::Testing::PngHeaderOnly;

namespace {

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(EnginePngHeader, SizesAndFormatsAreReadOrRefusedWithAReason) {
    struct Case {
        std::string Bytes;
        bool Ok;
        const char* Says;
    };
    const std::string good = PngHeaderOnly(4096, 3, 8, 6);
    std::string wrongChunk = good;
    wrongChunk[12] = 'X';
    const Case cases[] = {
        {good, true, ""},
        {PngHeaderOnly(1, 1, 1, 0), true, ""},
        {PngHeaderOnly(4097, 1, 8, 6), false, "PNG of 4097x1 pixels, above the limit of 4096x4096"},
        {PngHeaderOnly(24000, 24000), false, "PNG of 24000x24000 pixels"},
        {PngHeaderOnly(0, 5, 8, 6), false, "a size of 0x5"},
        {PngHeaderOnly(0x80000000u, 1, 8, 6), false, "a size of"},
        {PngHeaderOnly(4, 4, 16, 3), false, "unknown pixel format"},
        {PngHeaderOnly(4, 4, 8, 5), false, "unknown pixel format"},
        {good.substr(0, 28), false, "too short"},
        {"GIF89a" + std::string(40, '\0'), false, "not a PNG"},
        {wrongChunk, false, "without an IHDR header first"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto h = PngHeader::Check(Bytes(c.Bytes), Texture::MaxSide, error);
        EXPECT_EQ(h.has_value(), c.Ok) << error;
        if (!c.Ok) {
            EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        }
    }
    std::string error;
    const auto h = PngHeader::Read(Bytes(good), error);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Width, 4096u);
    EXPECT_EQ(h->Height, 3u);
    EXPECT_EQ(h->RgbaBytes(), 4096u * 3u * 4u);
}

TEST(EnginePngHeader, PicturesFromFilesAreCountedAndRefusedPastTheBudget) {
    EngineTest::TempDir dir;
    dir.Write("big.png", BlankPng(Texture::MaxSide, Texture::MaxSide));
    dir.Write("huge.png", PngHeaderOnly(16384, 16384, 8, 6));
    const std::uint64_t start = Texture::LoadedBytes();
    std::string error;
    EXPECT_EQ(Texture::Load(dir.Path / "huge.png", &error), nullptr);
    EXPECT_NE(error.find("huge.png: PNG of 16384x16384 pixels, above the limit"), std::string::npos) << error;
    EXPECT_EQ(Texture::LoadedBytes(), start);

    const std::uint64_t each = std::uint64_t{Texture::MaxSide} * Texture::MaxSide * 4;
    std::vector<std::shared_ptr<Texture>> held;
    for (std::uint64_t i = 0; i < (Texture::MaxLoadedBytes - start) / each; ++i) {
        held.push_back(Texture::Load(dir.Path / "big.png", &error));
        ASSERT_NE(held.back(), nullptr) << error;
    }
    EXPECT_EQ(Texture::LoadedBytes(), start + held.size() * each);
    error.clear();
    EXPECT_EQ(Texture::Load(dir.Path / "big.png", &error), nullptr);
    EXPECT_NE(error.find("over the limit of " + std::to_string(Texture::MaxLoadedBytes)), std::string::npos) << error;
    held.pop_back();
    EXPECT_NE(Texture::Load(dir.Path / "big.png", &error), nullptr) << "room again once one is gone";
    held.clear();
    EXPECT_EQ(Texture::LoadedBytes(), start);
}

}  // namespace
