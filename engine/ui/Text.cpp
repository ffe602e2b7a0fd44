/*
 * Turns a string into one SDL texture in two cached stages. Prepare first rasterises white glyphs
 * into a surface when the string, font, pixel size, weight, wrap width or alignment has changed.
 * Compose then tints and stacks one copy of that surface per layer and uploads the result, which
 * also happens alone when just the layers change or the texture is lost. Callers get the texture,
 * its size and the position of the unshifted glyphs in it.
 */
#include "engine/ui/Text.h"

#include "engine/render/NativePixels.h"
#include "engine/render/Renderer2D.h"
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace Brindlemoor::Engine {

Text::~Text() {
    // SDL frees textures together with their renderer, so a texture from another epoch must not be
    // destroyed again. The surface belongs to no renderer and is freed in either case.
    if (_texture != nullptr && _textureEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_texture);
    if (_glyphs != nullptr) SDL_FreeSurface(_glyphs);
}

SDL_Texture* Text::Prepare(SDL_Renderer* renderer, float canvasScale, float wrapWidthPixels,
                           const std::vector<TextLayer>& layers, int& widthPx, int& heightPx, int& glyphX, int& glyphY) {
    widthPx = heightPx = glyphX = glyphY = 0;
    Engine::Font* font = Font != nullptr ? Font : Font::BuiltIn();
    if (renderer == nullptr || font == nullptr || String.empty()) return nullptr;
    // Rounded to the nearest pixel and at least 1: FontSize 14 at scale 1.5 gives 21.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(FontSize) * canvasScale)));
    // SDL_ttf takes a wrap width of 0 as "break at newlines only", so a wrapping text in a very
    // narrow rectangle is held at 1 to keep it from meaning no wrap.
    const int wrap = Wrap ? std::max(1, static_cast<int>(std::floor(wrapWidthPixels))) : 0;
    int align = TTF_WRAPPED_ALIGN_LEFT;
    if (Alignment == TextAnchor::UpperCenter || Alignment == TextAnchor::MiddleCenter || Alignment == TextAnchor::LowerCenter) {
        align = TTF_WRAPPED_ALIGN_CENTER;
    } else if (Alignment == TextAnchor::UpperRight || Alignment == TextAnchor::MiddleRight || Alignment == TextAnchor::LowerRight) {
        align = TTF_WRAPPED_ALIGN_RIGHT;
    }

    const bool glyphsStale = _glyphs == nullptr || _cachedString != String || _cachedFont != font ||
                             _cachedPixelSize != pixelSize || _cachedBold != Bold || _cachedWrap != wrap ||
                             _cachedAlign != align;
    if (glyphsStale) {
        // The keys are stored before rasterising. After a failure _glyphs stays null, which by
        // itself marks the glyphs stale, so the next call tries again.
        _cachedString = String;
        _cachedFont = font;
        _cachedPixelSize = pixelSize;
        _cachedBold = Bold;
        _cachedWrap = wrap;
        _cachedAlign = align;
        ++_renderCount;
        if (_glyphs != nullptr) SDL_FreeSurface(_glyphs);
        _glyphs = nullptr;
        _glyphsChanged = true;
        TTF_Font* face = font->Face(pixelSize, Bold);
        if (face == nullptr) return nullptr;
        // The face is shared by every text of this font, size and weight, so its alignment has to
        // be set before each rendering.
        TTF_SetFontWrappedAlign(face, align);
        SDL_Surface* raw = TTF_RenderUTF8_Blended_Wrapped(face, String.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrap));
        if (raw == nullptr) return nullptr;
        _glyphs = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
        SDL_FreeSurface(raw);
        if (_glyphs == nullptr) return nullptr;
        // Divided by the scale to return to canvas units: 90 pixels at scale 1.5 are 60 units.
        _renderedSize = {static_cast<float>(_glyphs->w) / canvasScale, static_cast<float>(_glyphs->h) / canvasScale};
    }
    if (_glyphs == nullptr) return nullptr;

    const std::uint64_t epoch = Renderer2D::RendererEpoch();
    const bool textureLost = _texture == nullptr || _textureOwner != renderer || _textureEpoch != epoch;
    if (_glyphsChanged || textureLost || layers != _cachedLayers) Compose(renderer, layers);
    widthPx = _widthPx;
    heightPx = _heightPx;
    glyphX = _glyphX;
    glyphY = _glyphY;
    return _texture;
}

void Text::Compose(SDL_Renderer* renderer, const std::vector<TextLayer>& layers) {
    _cachedLayers = layers;
    _glyphsChanged = false;
    ++_compositeCount;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const TextLayer& l : layers) {
        // The margins start at 0 and grow to the largest shift on each side. Glyphs 100 wide with
        // layers at Dx -2, 0 and 2 get left = right = 2 and a width of 104, so the row offsets
        // below cannot become negative.
        left = std::max(left, -l.Dx);
        right = std::max(right, l.Dx);
        top = std::max(top, -l.Dy);
        bottom = std::max(bottom, l.Dy);
    }
    const int gw = _glyphs->w, gh = _glyphs->h;
    const int w = gw + left + right, h = gh + top + bottom;
    std::vector<float> acc(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0.0f);  // straight colour + alpha
    SDL_LockSurface(_glyphs);
    for (const TextLayer& l : layers) {
        const float lr = l.R / 255.0f, lg = l.G / 255.0f, lb = l.B / 255.0f, la = l.A / 255.0f;
        if (la <= 0.0f) continue;
        for (int y = 0; y < gh; ++y) {
            const auto* src = static_cast<const std::uint8_t*>(_glyphs->pixels) + static_cast<std::ptrdiff_t>(y) * _glyphs->pitch;
            float* dst = &acc[(static_cast<std::size_t>(y + top + l.Dy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(left + l.Dx)) * 4];
            for (int x = 0; x < gw; ++x, src += 4, dst += 4) {
                const float sa = src[3] / 255.0f * la;
                if (sa <= 0.0f) continue;
                // "Over" with straight alpha.
                const float da = dst[3] * (1.0f - sa);
                // Skipping sa <= 0 keeps oa above zero for the divisions. With sa 0.5 over an
                // alpha of 0.5, da is 0.25 and oa 0.75, so the new colour weighs two thirds.
                const float oa = sa + da;
                dst[0] = (lr * sa + dst[0] * da) / oa;
                dst[1] = (lg * sa + dst[1] * da) / oa;
                dst[2] = (lb * sa + dst[2] * da) / oa;
                dst[3] = oa;
            }
        }
    }
    SDL_UnlockSurface(_glyphs);
    std::vector<std::uint8_t> bytes(acc.size());
    for (std::size_t i = 0; i < acc.size(); ++i) bytes[i] = static_cast<std::uint8_t>(std::clamp(acc[i], 0.0f, 1.0f) * 255.0f + 0.5f);

    const std::uint64_t epoch = Renderer2D::RendererEpoch();
    // A texture of the same renderer, epoch and size is reused and just uploaded again, as for a
    // colour change.
    if (_texture != nullptr && (_textureOwner != renderer || _textureEpoch != epoch || w != _widthPx || h != _heightPx)) {
        if (_textureEpoch == epoch) SDL_DestroyTexture(_texture);
        _texture = nullptr;
    }
    if (_texture == nullptr) {
        _texture = CreateNativeTexture(renderer, w, h);
        // _texture stays null here, so the next Prepare sees it as lost and composes again.
        if (_texture == nullptr) return;
        _textureOwner = renderer;
        _textureEpoch = epoch;
    }
    UploadRgba(_texture, bytes.data(), w, h);
    _widthPx = w;
    _heightPx = h;
    _glyphX = left;
    _glyphY = top;
}

}  // namespace Brindlemoor::Engine
