#include "engine/render/Texture.h"

#include "engine/render/Renderer2D.h"

#include <SDL.h>
#include <SDL_image.h>

namespace Brindlemoor::Engine {

namespace {
std::uint64_t g_nextTextureId = 1;
}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _pixels(std::move(rgba)), _id(g_nextTextureId++) {
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

Texture::~Texture() {
    // A texture outliving its renderer must not touch it (SDL freed it with the renderer).
    if (_native != nullptr && _nativeRendererEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_native);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_shared<Texture>(width, height, std::move(rgba));
}

std::shared_ptr<Texture> Texture::Load(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (loaded == nullptr) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R,G,B,A
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return nullptr;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + rgba->w * 4, pixels.begin() + static_cast<std::ptrdiff_t>(y) * rgba->w * 4);
    }
    SDL_UnlockSurface(rgba);
    auto t = std::make_shared<Texture>(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    static std::shared_ptr<Texture> white = FromPixels(1, 1, {255, 255, 255, 255});
    return white;
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width != _width || height != _height) {
        if (_native != nullptr && _nativeRendererEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_native);
        _native = nullptr;
    }
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    _dirty = true;
}

SDL_Texture* Texture::Native(SDL_Renderer* renderer) {
    if (renderer == nullptr || _width <= 0 || _height <= 0) return nullptr;
    const std::uint64_t epoch = Renderer2D::RendererEpoch();
    if (_native != nullptr && (_nativeOwner != renderer || _nativeRendererEpoch != epoch)) {
        if (_nativeRendererEpoch == epoch) SDL_DestroyTexture(_native);
        _native = nullptr;
    }
    if (_native == nullptr) {
        _native = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, _width, _height);
        if (_native == nullptr) return nullptr;
        SDL_SetTextureBlendMode(_native, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(_native, SDL_ScaleModeLinear);
        _nativeOwner = renderer;
        _nativeRendererEpoch = epoch;
        _dirty = true;
    }
    if (_dirty) {
        SDL_UpdateTexture(_native, nullptr, _pixels.data(), _width * 4);
        _dirty = false;
    }
    return _native;
}

}  // namespace Brindlemoor::Engine
