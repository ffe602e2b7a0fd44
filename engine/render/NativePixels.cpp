#include "engine/render/NativePixels.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace Brindlemoor::Engine {

SDL_Texture* CreateNativeTexture(SDL_Renderer* renderer, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t == nullptr) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

bool UploadRgba(SDL_Texture* texture, const std::uint8_t* rgba, int w, int h) {
    if (texture == nullptr || rgba == nullptr || w <= 0 || h <= 0) return false;
    // ARGB8888 is a native-endian word 0xAARRGGBB: bytes B, G, R, A on the little-endian
    // machines we build for, so R and B swap places.
    static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "pixel words are swizzled for little-endian machines");
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    thread_local std::vector<std::uint32_t> words;
    words.resize(count);
    std::memcpy(words.data(), rgba, count * 4);
    for (std::uint32_t& p : words) p = (p & 0xFF00FF00u) | ((p & 0x000000FFu) << 16) | ((p >> 16) & 0x000000FFu);
    const bool ok = SDL_UpdateTexture(texture, nullptr, words.data(), w * 4) == 0;
    // A large atlas's scratch copy is not kept for the next small upload.
    if (words.capacity() > (std::size_t{1} << 20)) std::vector<std::uint32_t>().swap(words);
    return ok;
}

}  // namespace Brindlemoor::Engine
