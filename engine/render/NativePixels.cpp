#include "engine/render/NativePixels.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace Brindlemoor::Engine {

namespace {

// ARGB8888 is a native-endian word 0xAARRGGBB: bytes B, G, R, A on the little-endian machines we
// build for, so R and B swap places.
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "pixel words are swizzled for little-endian machines");

void Swizzle(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, rgba + i * 4, 4);
        out[i] = (p & 0xFF00FF00u) | ((p & 0x000000FFu) << 16) | ((p >> 16) & 0x000000FFu);
    }
}

bool IsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

}  // namespace

SDL_Texture* CreateNativeTexture(SDL_Renderer* renderer, int w, int h) {
    // The software renderer's streaming texture is its plain picture, which a lock hands out as
    // it is: the upload swizzles straight into it, with no copy in between. Elsewhere a streaming
    // texture keeps a second copy of its pixels, so those stay static.
    const int access = IsSoftware(renderer) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC;
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    if (t == nullptr) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

bool UploadRgba(SDL_Texture* texture, const std::uint8_t* rgba, int w, int h) {
    if (texture == nullptr || rgba == nullptr || w <= 0 || h <= 0) return false;
    int access = 0;
    if (SDL_QueryTexture(texture, nullptr, &access, nullptr, nullptr) == 0 && access == SDL_TEXTUREACCESS_STREAMING) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(y) * pitch);
            Swizzle(rgba + static_cast<std::size_t>(y) * w * 4, row, static_cast<std::size_t>(w));
        }
        SDL_UnlockTexture(texture);
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    thread_local std::vector<std::uint32_t> words;
    words.resize(count);
    Swizzle(rgba, words.data(), count);
    const bool ok = SDL_UpdateTexture(texture, nullptr, words.data(), w * 4) == 0;
    // A large atlas's scratch copy is not kept for the next small upload.
    if (words.capacity() > (std::size_t{1} << 20)) std::vector<std::uint32_t>().swap(words);
    return ok;
}

}  // namespace Brindlemoor::Engine
