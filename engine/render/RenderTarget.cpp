/*
 * Redirects SDL drawing into an off-screen texture and later offers that texture for copying.
 * Begin or BeginPart saves the current target and switches to a cleared texture, the caller draws,
 * and End restores the target and decides whether the picture counts as held. On renderers without
 * the custom blend mode, End also reads the pixels back and uploads them with straight alpha.
 * Validity rests on the renderer pointer, the renderer epoch and a file-wide loss counter, all
 * compared on demand in HasContents.
 */
#include "engine/render/RenderTarget.h"

#include "engine/platform/LargePages.h"

#include "engine/render/Renderer2D.h"

#include <SDL.h>

#include <algorithm>

namespace Brindlemoor::Engine {

namespace {

// Raised on each loss; a picture is stale when the number it stored at its last whole draw
// differs, so no list of live targets is needed.
std::uint64_t g_lostGeneration = 1;

// Colour already multiplied by alpha: the window keeps (1 - alpha) of what it had and adds the
// colour, as drawing the picture's contents one by one would have left it.
SDL_BlendMode PremultipliedBlend() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// ARGB words with colour premultiplied by alpha, made straight again (rounded to nearest).
void Unpremultiply(std::uint32_t* px, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = px[i];
        const std::uint32_t a = p >> 24;
        if (a == 255) continue;
        // Nothing visible is left at zero alpha, and the division below needs a non-zero a.
        if (a == 0) {
            px[i] = 0;
            continue;
        }
        // The division rounds up: c = 64 with a = 128 gives (16320 + 127) / 128 = 128. A colour
        // above its alpha would pass 255 (c = 129, a = 128 gives 257) and spill into the
        // neighbouring channel, hence the cap.
        auto up = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a - 1) / a); };
        px[i] = (a << 24) | (up((p >> 16) & 0xff) << 16) | (up((p >> 8) & 0xff) << 8) | up(p & 0xff);
    }
}

}  // namespace

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::ContentsLost() { ++g_lostGeneration; }

bool RenderTarget::HasContents(SDL_Renderer* renderer) const {
    // The epoch is compared as well as the pointer because a new renderer can be allocated at the
    // old one's address.
    return _hasContents && renderer == _renderer && _epoch == Renderer2D::RendererEpoch() &&
           _lostGeneration == g_lostGeneration;
}

void RenderTarget::Release() {
    // Textures of a renderer that is gone went with it.
    if (_epoch == Renderer2D::RendererEpoch()) {
        if (_target != nullptr) SDL_DestroyTexture(_target);
        if (_straight != nullptr) SDL_DestroyTexture(_straight);
        if (_scratch != nullptr) SDL_DestroyTexture(_scratch);
    }
    // _shown is an alias of _target or _straight, so it is cleared here but not destroyed on its
    // own.
    _target = _straight = _shown = _scratch = nullptr;
    _scratchW = _scratchH = 0;
    _renderer = nullptr;
    _texW = _texH = _width = _height = 0;
    _hasContents = false;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint32_t>().swap(_readBack);
}

bool RenderTarget::Begin(SDL_Renderer* renderer, int width, int height) {
    if (_drawing || renderer == nullptr || width <= 0 || height <= 0) return false;
    if (renderer != _renderer || _epoch != Renderer2D::RendererEpoch()) Release();
    // Dropped before anything can fail, so after a failure past this point Shown returns nullptr
    // instead of an outdated picture.
    _hasContents = false;
    if (!SDL_RenderTargetSupported(renderer)) return false;
    if (_target == nullptr || width > _texW || height > _texH) {
        // Taken before Release zeroes the old size. Each side only grows: a 300x100 texture asked
        // for 200x150 becomes 300x150.
        const int w = std::max(width, _texW), h = std::max(height, _texH);
        Release();
        _renderer = renderer;
        _epoch = Renderer2D::RendererEpoch();
        _target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (_target == nullptr) return false;
        _texW = w, _texH = h;
        // Drawn 1:1, so the nearest texel is the one under the pixel: no filtering to blur it.
        SDL_SetTextureScaleMode(_target, SDL_ScaleModeNearest);
        // SDL reports an error here when the renderer cannot do the composed mode, and that result
        // picks the path End takes.
        _premultiplied = SDL_SetTextureBlendMode(_target, PremultipliedBlend()) == 0;
        if (_premultiplied) {
            _shown = _target;
        } else {
            _straight = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
            if (_straight == nullptr) {
                Release();
                return false;
            }
            SDL_SetTextureBlendMode(_straight, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(_straight, SDL_ScaleModeNearest);
            _shown = _straight;
        }
    }
    _previousTarget = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, _target) != 0) return false;
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    // The draw colour is renderer state shared with the caller, so it is put back after the clear.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    _width = width, _height = height;
    _drawing = true;
    _part = false;
    return true;
}

bool RenderTarget::BeginPart(SDL_Renderer* renderer, int originX, int originY, int x, int y, int w, int h) {
    if (_drawing || !HasContents(renderer) || w <= 0 || h <= 0 || originX < 0 || originY < 0 || originX > x ||
        originY > y || x + w > _width || y + h > _height) {
        return false;
    }
    // The scratch spans from the origin to the part's far corner: origin (10, 20) with part (30,
    // 25, 40, 10) needs 60x15.
    const int sw = x + w - originX, sh = y + h - originY;
    if (_scratch == nullptr || sw > _scratchW || sh > _scratchH) {
        if (_scratch != nullptr) SDL_DestroyTexture(_scratch);
        _scratchW = std::max(sw, _scratchW), _scratchH = std::max(sh, _scratchH);
        _scratch = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _scratchW, _scratchH);
        if (_scratch == nullptr) {
            _scratchW = _scratchH = 0;
            return false;
        }
        SDL_SetTextureScaleMode(_scratch, SDL_ScaleModeNearest);
        // Copied over the picture as it is: the part replaces what was there.
        SDL_SetTextureBlendMode(_scratch, SDL_BLENDMODE_NONE);
    }
    _previousTarget = SDL_GetRenderTarget(renderer);
    if (SDL_SetRenderTarget(renderer, _scratch) != 0) return false;
    Uint8 r, g, b, a;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    _part = true;
    _partX = x, _partY = y, _partW = w, _partH = h, _originX = originX, _originY = originY;
    _drawing = true;
    return true;
}

void RenderTarget::End() {
    if (!_drawing) return;
    _drawing = false;
    bool ok = true;
    if (_part) {
        _part = false;
        // With that example, the copy takes (20, 5, 40, 10) of the scratch to (30, 25, 40, 10) of
        // the picture.
        const SDL_Rect from{_partX - _originX, _partY - _originY, _partW, _partH};
        const SDL_Rect to{_partX, _partY, _partW, _partH};
        if (_premultiplied) {
            ok = SDL_SetRenderTarget(_renderer, _target) == 0 && SDL_RenderCopy(_renderer, _scratch, &from, &to) == 0;
        } else {
            _readBack.resize(static_cast<std::size_t>(_partW) * static_cast<std::size_t>(_partH));
            // Reads the scratch, which is still the current target, so this must come before the
            // previous target is restored. Only _straight is updated on this path, as that is the
            // texture shown.
            ok = SDL_RenderReadPixels(_renderer, &from, SDL_PIXELFORMAT_ARGB8888, _readBack.data(), _partW * 4) == 0;
            if (ok) {
                Unpremultiply(_readBack.data(), _readBack.size());
                ok = SDL_UpdateTexture(_straight, &to, _readBack.data(), _partW * 4) == 0;
            }
        }
        SDL_SetRenderTarget(_renderer, _previousTarget);
        _previousTarget = nullptr;
        // A part that failed leaves the picture half old: it is drawn whole next time.
        _hasContents = ok && _lostGeneration == g_lostGeneration;
        return;
    }
    if (!_premultiplied) {
        const SDL_Rect area{0, 0, _width, _height};
        ResizeInLargePages(_readBack, static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height));
        ok = SDL_RenderReadPixels(_renderer, &area, SDL_PIXELFORMAT_ARGB8888, _readBack.data(), _width * 4) == 0;
        if (ok) {
            Unpremultiply(_readBack.data(), _readBack.size());
            ok = SDL_UpdateTexture(_straight, &area, _readBack.data(), _width * 4) == 0;
        }
    }
    SDL_SetRenderTarget(_renderer, _previousTarget);
    _previousTarget = nullptr;
    _hasContents = ok;
    // A whole draw replaced every pixel of the picture, so it takes the current generation.
    _lostGeneration = g_lostGeneration;
}

}  // namespace Brindlemoor::Engine
