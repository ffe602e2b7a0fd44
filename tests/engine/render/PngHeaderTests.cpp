// What a PNG says about its size, read before any decoder sees it; a picture above the game's
// limit, or one that would take the loaded pictures over their budget, is never decoded.
#include "engine/render/PngHeader.h"
#include "engine/render/Texture.h"
#include "engine/support/Headless.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/HostileFiles.h"
#include "support/PngWriter.h"
#include "support/TestPaths.h"

using namespace Brindlemoor::Engine;
using Brindlemoor::Testing::BlankPng;
using Brindlemoor::Testing::InflatingPng;
using Brindlemoor::Testing::PngHeaderOnly;
using Brindlemoor::Testing::PngWithImageDataOf;
using Brindlemoor::Testing::PngWithRows;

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

// The image data may be no longer than deflate's worst case over the rows the header needs:
// more can only be data past the last row, which costs inflating and shows nothing.
TEST(EnginePngHeader, ImageDataIsBoundedByTheRowsItsHeaderNeeds) {
    struct Case {
        std::uint32_t W, H;
        int Depth, Colour;
        bool Interlaced;
        std::uint64_t RowBytes;
    };
    const Case cases[] = {
        {16, 16, 8, 6, false, 16 * (1 + 64)},
        {1, 1, 1, 0, false, 2},
        {4096, 4096, 1, 0, false, 4096 * (1 + 512)},
        {5, 1, 4, 3, false, 1 + 3},
        {2, 2, 16, 6, false, 2 * (1 + 16)},
        {3, 2, 8, 4, false, 2 * (1 + 6)},
        // Adam7 on 3x3: passes of 1x1, none, none, 1x1, 2x1, 1x2 and 3x1 pixels.
        {3, 3, 8, 2, true, 4 + 4 + 7 + 2 * 4 + 10},
        {1, 1, 8, 6, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " depth " + std::to_string(c.Depth) + " colour " +
                     std::to_string(c.Colour) + (c.Interlaced ? " interlaced" : ""));
        const std::uint64_t limit = PngHeader::MaxImageDataBytes(c.RowBytes);
        std::string error;
        const std::string atLimit = PngWithImageDataOf(c.W, c.H, c.Depth, c.Colour, limit, c.Interlaced);
        const auto h = PngHeader::Check(Bytes(atLimit), Texture::MaxSide, error);
        ASSERT_TRUE(h) << error;
        EXPECT_EQ(h->RowBytes(), c.RowBytes);
        EXPECT_TRUE(h->CheckImageData(Bytes(atLimit), error)) << error;
        const std::string over = PngWithImageDataOf(c.W, c.H, c.Depth, c.Colour, limit + 1, c.Interlaced);
        EXPECT_FALSE(h->CheckImageData(Bytes(over), error));
        EXPECT_NE(error.find(std::to_string(limit + 1) + " bytes of image data, more than a " + std::to_string(c.W) + "x" +
                             std::to_string(c.H) + " picture can take (" + std::to_string(limit) + ")"),
                  std::string::npos)
            << error;
    }
    // An eighth and a 64th over the rows, and a little for the wrapper and flushes: never less
    // than zlib's own bound, whatever its settings.
    EXPECT_EQ(PngHeader::MaxImageDataBytes(0), 5u + 6u + 1024u);
    EXPECT_EQ(PngHeader::MaxImageDataBytes(64000), 64000u + 8000u + 1000u + 5u + 6u + 1024u);
    // Stored blocks (5 bytes a 65,535) and what the shipped pictures are written with fit.
    const std::string stored = Brindlemoor::Testing::SolidPng(300, 200);
    std::string error;
    const auto h = PngHeader::Read(Bytes(stored), error);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->CheckImageData(Bytes(stored), error)) << error;
}

// What a decoder sees, turned into RGBA the same way whatever the format; the rows end the
// decoding, whatever follows them.
TEST(EnginePngDecode, EveryPixelFormatBecomesRgbaAndTheRowsEndTheDecoding) {
    struct Case {
        const char* Name;
        std::string Png;
        std::vector<std::uint8_t> FirstPixels;  // RGBA, from the top-left on
    };
    const std::string zeros(1 << 20, '\0');
    const Case cases[] = {
        {"grey 1 bit", PngWithRows(8, 1, 1, 0, std::string("\0\xA0", 2)), {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey 8 bit keyed", PngWithRows(2, 1, 8, 0, std::string("\0\x40\x80", 3), false, {{"tRNS", std::string("\0\x40", 2)}}),
         {64, 64, 64, 0, 128, 128, 128, 255}},
        {"palette 2 bit with alpha",
         PngWithRows(2, 1, 2, 3, std::string("\0\x10", 2), false,
                     {{"PLTE", std::string("\xFF\0\0\0\xFF\0", 6)}, {"tRNS", std::string("\x80", 1)}}),
         {255, 0, 0, 128, 0, 255, 0, 255}},
        {"rgb 16 bit", PngWithRows(1, 1, 16, 2, std::string("\0\x12\x34\x56\x78\x9a\xbc", 7)), {0x12, 0x56, 0x9a, 255}},
        {"grey and alpha", PngWithRows(1, 1, 8, 4, std::string("\0\x30\x90", 3)), {48, 48, 48, 144}},
        // 2x2 in Adam7: (0,0) in the first pass, (1,0) in the sixth, the bottom row in the last.
        {"interlaced rgb", PngWithRows(2, 2, 8, 2, std::string("\0\1\2\3\0\4\5\6\0\7\x08\x09\x0a\x0b\x0c", 15), true),
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        // A compressed text chunk that is no deflate stream at all: skipped unread.
        {"with a broken zTXt", PngWithRows(1, 1, 8, 6, std::string("\0\1\2\3\4", 5), false,
                                           {{"zTXt", std::string("k\0\0", 3) + std::string(64, '\xFF')}}),
         {1, 2, 3, 4}},
        // A megabyte of zeros after the one row.
        {"data past the last row", PngWithRows(1, 1, 8, 6, std::string("\0\1\2\3\4", 5) + zeros), {1, 2, 3, 4}},
    };
    EngineTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.Write("p.png", c.Png);
        std::string error;
        const std::shared_ptr<Texture> t = Texture::Load(dir.Path / "p.png", &error);
        ASSERT_NE(t, nullptr) << error;
        const std::span<const std::uint8_t> px = t->Pixels();
        ASSERT_GE(px.size(), c.FirstPixels.size());
        EXPECT_EQ(std::vector<std::uint8_t>(px.begin(), px.begin() + static_cast<std::ptrdiff_t>(c.FirstPixels.size())),
                  c.FirstPixels);
    }
    // Rows missing: refused, with the decoder's reason.
    dir.Write("short.png", PngWithRows(4, 4, 8, 6, std::string("\0\1\2\3\4", 5)));
    std::string error;
    EXPECT_EQ(Texture::Load(dir.Path / "short.png", &error), nullptr);
    EXPECT_NE(error.find("short.png: could not be decoded: "), std::string::npos) << error;
    // Half a gigabyte past the rows of a picture whose data is within the bound: the rows alone are
    // inflated (the whole stream would take seconds).
    dir.Write("long.png", InflatingPng(2048, 2048, 1, 0, std::uint64_t{512} << 20));
    const std::shared_ptr<Texture> t = Texture::Load(dir.Path / "long.png", &error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->Width(), 2048);
}

}  // namespace

namespace {

// The game's own pictures come out of our decoder as they come out of SDL_image's.
TEST(EnginePngDecode, TheShippedPicturesDecodeAsSdlImageDecodesThem) {
    const std::filesystem::path art = std::filesystem::path(Brindlemoor::Testing::BuiltResourcePath("")) / "Art";
    if (!std::filesystem::is_directory(art)) GTEST_SKIP() << "the art is not built";
    int compared = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(art)) {
        if (e.path().extension() != ".png") continue;
        SCOPED_TRACE(e.path().string());
        std::string error;
        const std::shared_ptr<Texture> ours = Texture::Load(e.path(), &error);
        ASSERT_NE(ours, nullptr) << error;
        SDL_Surface* loaded = IMG_Load(e.path().c_str());
        ASSERT_NE(loaded, nullptr);
        SDL_Surface* theirs = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(theirs, nullptr);
        ASSERT_EQ(theirs->w, ours->Width());
        ASSERT_EQ(theirs->h, ours->Height());
        const std::span<const std::uint8_t> px = ours->Pixels();
        bool same = theirs->pitch == theirs->w * 4 && std::memcmp(px.data(), theirs->pixels, px.size()) == 0;
        SDL_FreeSurface(theirs);
        EXPECT_TRUE(same);
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
