#include "engine/ui/Text.h"

#include "engine/render/Renderer2D.h"
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>

namespace Brindlemoor::Engine {

Text::~Text() {
    if (_texture != nullptr && _textureEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_texture);
}

SDL_Texture* Text::Prepare(SDL_Renderer* renderer, float canvasScale, float wrapWidthPixels, int& widthPx, int& heightPx) {
    widthPx = 0;
    heightPx = 0;
    Engine::Font* font = Font != nullptr ? Font : Font::BuiltIn();
    if (renderer == nullptr || font == nullptr || String.empty()) return nullptr;
    const int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(FontSize) * canvasScale)));
    const int wrap = Wrap ? std::max(1, static_cast<int>(std::floor(wrapWidthPixels))) : 0;
    const std::uint64_t epoch = Renderer2D::RendererEpoch();
    const bool stale = _texture == nullptr || _textureOwner != renderer || _textureEpoch != epoch ||
                       _cachedString != String || _cachedFont != font || _cachedPixelSize != pixelSize ||
                       _cachedBold != Bold || _cachedWrap != wrap;
    if (!stale) {
        widthPx = _widthPx;
        heightPx = _heightPx;
        return _texture;
    }
    if (_texture != nullptr && _textureEpoch == epoch) SDL_DestroyTexture(_texture);
    _texture = nullptr;
    _cachedString = String;
    _cachedFont = font;
    _cachedPixelSize = pixelSize;
    _cachedBold = Bold;
    _cachedWrap = wrap;
    _textureOwner = renderer;
    _textureEpoch = epoch;
    _widthPx = _heightPx = 0;
    ++_renderCount;

    TTF_Font* face = font->Face(pixelSize, Bold);
    if (face == nullptr) return nullptr;
    int align = TTF_WRAPPED_ALIGN_LEFT;
    if (Alignment == TextAnchor::UpperCenter || Alignment == TextAnchor::MiddleCenter || Alignment == TextAnchor::LowerCenter) {
        align = TTF_WRAPPED_ALIGN_CENTER;
    } else if (Alignment == TextAnchor::UpperRight || Alignment == TextAnchor::MiddleRight || Alignment == TextAnchor::LowerRight) {
        align = TTF_WRAPPED_ALIGN_RIGHT;
    }
    TTF_SetFontWrappedAlign(face, align);
    // White glyphs: the colour is applied when drawing, so a colour change re-renders nothing.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(face, String.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrap));
    if (surface == nullptr) return nullptr;
    _texture = SDL_CreateTextureFromSurface(renderer, surface);
    _widthPx = surface->w;
    _heightPx = surface->h;
    SDL_FreeSurface(surface);
    if (_texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
    _renderedSize = {static_cast<float>(_widthPx) / canvasScale, static_cast<float>(_heightPx) / canvasScale};
    widthPx = _widthPx;
    heightPx = _heightPx;
    return _texture;
}

}  // namespace Brindlemoor::Engine
