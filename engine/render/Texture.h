#pragma once
// A picture in memory (RGBA, rows top to bottom) with its GPU copy made lazily on first draw, so
// textures can be loaded before a renderer exists (tests, tools).
//
// A texture loaded from a file lets go of its memory copy once the renderer has its own (from
// the first frame shown on; see HoldPixelsAfterUpload): the atlases are most of the game's
// memory, and only the workers' body frames are read on the CPU.
// A texture whose pixels were asked for keeps them (reading the file again if they had gone); a
// new renderer gets its copy from the file too.

#include "engine/scene/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct SDL_Texture;
struct SDL_Renderer;
struct SDL_Surface;

namespace Brindlemoor::Engine {

class Texture {
public:
    // Pixels: Width*Height RGBA bytes, row 0 at the top.
    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Limits on a picture read from a file. The art tool packs atlases of at most 4096x4096 (the
    // largest shipped is 2048x3200); a larger one is refused from its header, before decoding.
    static constexpr std::uint32_t MaxSide = 4096;
    // The largest shipped picture file is 1.8 MB (a 2048x3200 atlas): over ten times that.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{24} << 20;
    // All pictures loaded from files at once, decoded: the shipped ones take 90 MB, and each may
    // have a second copy on the software renderer; this keeps a folder of pictures each within
    // MaxSide from taking more than about half a gigabyte.
    static constexpr std::uint64_t MaxLoadedBytes = std::uint64_t{192} << 20;
    // Decoded bytes of the pictures loaded from files that are alive now.
    static std::uint64_t LoadedBytes();

    // A PNG file; nullptr when missing, refused by the limits above or undecodable, with the
    // reason (one line, naming the file) in `error` when given. Safe to call from several
    // threads at once once PrepareLoading has run on one.
    static std::shared_ptr<Texture> Load(const std::filesystem::path& file, std::string* error = nullptr);
    static void PrepareLoading();
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // One opaque white texel, for flat-colour drawing through the same batched path.
    static std::shared_ptr<Texture> White();

    int Width() const { return _width; }
    int Height() const { return _height; }
    // Width*Height*4 bytes, or empty when the memory copy is gone and cannot be read again.
    std::span<const std::uint8_t> Pixels() const;
    // Whether the memory copy is held right now (it may have gone to the renderer).
    bool HasMemoryCopy() const { return HasPixels(); }
    // Program-wide unique id (caches key on it).
    std::uint64_t Id() const { return _id; }

    // Replaces the pixels (same size or new); the GPU copy is refreshed on next use.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // For pictures that are cheap to make again (tint bakes): the memory copy goes once the
    // renderer has one. Such a texture draws only on the renderer it was first drawn with.
    void DropPixelsAfterUpload() { _dropAfterUpload = true; }
    // Every texel opaque, as its maker knows: drawn with full colour it is copied, not blended.
    void SetOpaque(bool opaque) { _opaque = opaque; }
    bool Opaque() const { return _opaque; }

    // Engine use: the renderer's copy, made on first call for that renderer.
    SDL_Texture* Native(SDL_Renderer* renderer);

    // While held, pictures read from files keep their memory copy after upload; released, those
    // whose pixels nobody asked for let it go. The first frame both uploads atlases and resizes
    // sprites from them: without the hold an atlas would be decoded a second time in that frame.
    // Main thread.
    static void HoldPixelsAfterUpload(bool hold);

private:
    bool HasPixels() const;
    void FreePixels() const;
    // The memory copy, read from the file again if it had gone; false when there is none.
    bool ReadSourceAgain() const;
    std::span<const std::uint8_t> View() const;

    int _width = 0;
    int _height = 0;
    // Exactly one of these holds the memory copy: pixels given by the caller, or the decoded
    // surface kept as it came from the file (no copy made).
    mutable std::vector<std::uint8_t> _pixels;
    mutable SDL_Surface* _surface = nullptr;
    std::filesystem::path _source;
    bool _dropAfterUpload = false;
    bool _opaque = false;
    // Set once the pixels were asked for: kept from then on.
    mutable bool _keepPixels = false;
    std::uint64_t _id = 0;
    // Counted in LoadedBytes while this texture lives.
    std::uint64_t _loadedBytes = 0;
    SDL_Texture* _native = nullptr;
    SDL_Renderer* _nativeOwner = nullptr;
    std::uint64_t _nativeRendererEpoch = 0;
    bool _dirty = true;
    // Uploaded while the hold was on; its memory copy is waiting for the release.
    bool _held = false;
};

}  // namespace Brindlemoor::Engine
