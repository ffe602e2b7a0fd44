#pragma once
// A picture in memory (RGBA, rows top to bottom) with its GPU copy made lazily on first draw, so
// textures can be loaded before a renderer exists (tests, tools).

#include "engine/scene/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct SDL_Texture;
struct SDL_Renderer;

namespace Brindlemoor::Engine {

class Texture {
public:
    // Pixels: Width*Height RGBA bytes, row 0 at the top.
    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // PNG (or anything SDL2_image reads); nullptr when missing or unreadable.
    static std::shared_ptr<Texture> Load(const std::filesystem::path& file);
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::vector<std::uint8_t> rgba);
    // One opaque white texel, for flat-colour drawing through the same batched path.
    static std::shared_ptr<Texture> White();

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
    // Program-wide unique id (caches key on it).
    std::uint64_t Id() const { return _id; }

    // Replaces the pixels (same size or new); the GPU copy is refreshed on next use.
    void SetPixels(int width, int height, std::vector<std::uint8_t> rgba);

    // Engine use: the renderer's copy, made on first call for that renderer.
    SDL_Texture* Native(SDL_Renderer* renderer);

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
    std::uint64_t _id = 0;
    SDL_Texture* _native = nullptr;
    SDL_Renderer* _nativeOwner = nullptr;
    std::uint64_t _nativeRendererEpoch = 0;
    bool _dirty = true;
};

}  // namespace Brindlemoor::Engine
