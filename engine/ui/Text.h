#pragma once
// A UTF-8 label on a canvas. FontSize is in canvas units; the glyphs are rasterised at device
// pixels (FontSize * canvas scale). The rasterised texture is kept until the string, the size, the
// bold flag, the font, the wrap width or the scale changes. Outline and Shadow on the same object
// add tinted copies behind the text, in the order they were added (a shadow added after an
// outline shadows the outlined text); a change of colour or effect composes the cached glyphs
// again without rasterising them. Wrap breaks lines at the rectangle's width (the text's own
// alignment lines them up); the block is centred vertically for the Middle alignments. Text that
// does not fit is not clipped.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;
struct SDL_Renderer;
struct SDL_Surface;

namespace Brindlemoor::Engine {

class Font;

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// One tinted copy of the glyphs in a text's composite, offset in device pixels (y down).
struct TextLayer {
    int Dx = 0;
    int Dy = 0;
    std::uint8_t R = 255, G = 255, B = 255, A = 255;
    friend bool operator==(const TextLayer&, const TextLayer&) = default;
};

class Text : public Component {
public:
    std::string String;
    Engine::Font* Font = nullptr;  // nullptr: Font::BuiltIn()
    int FontSize = 14;
    bool Bold = false;
    Engine::Color Color{0.196f, 0.196f, 0.196f, 1.0f};
    TextAnchor Alignment = TextAnchor::UpperLeft;
    bool Wrap = true;
    bool RaycastTarget = true;

    ~Text() override;

    // Times the glyphs were rasterised (string, size, bold, font or wrap width changed).
    int RenderCount() const { return _renderCount; }
    // Times the layers (colour, outline, shadow) were composed into the texture again.
    int CompositeCount() const { return _compositeCount; }
    // Size in canvas units of the glyphs as last rasterised.
    Vector2 RenderedSize() const { return _renderedSize; }

    // Engine use: the cached texture holding every layer (back to front, the text itself last),
    // remade only when the glyphs or the layers change; drawn untinted, in one copy, because
    // tinted copies are the slow path of the software renderer. nullptr for an empty string or
    // no font. glyphX/Y: where the unshifted glyphs' top-left lies in the texture.
    SDL_Texture* Prepare(SDL_Renderer* renderer, float canvasScale, float wrapWidthPixels,
                         const std::vector<TextLayer>& layers, int& widthPx, int& heightPx, int& glyphX, int& glyphY);

private:
    void Compose(SDL_Renderer* renderer, const std::vector<TextLayer>& layers);

    SDL_Surface* _glyphs = nullptr;  // white glyphs, RGBA bytes
    SDL_Texture* _texture = nullptr;
    SDL_Renderer* _textureOwner = nullptr;
    std::uint64_t _textureEpoch = 0;
    std::string _cachedString;
    Engine::Font* _cachedFont = nullptr;
    int _cachedPixelSize = 0;
    bool _cachedBold = false;
    int _cachedWrap = 0;
    int _cachedAlign = -1;
    std::vector<TextLayer> _cachedLayers;
    bool _glyphsChanged = true;
    int _widthPx = 0;
    int _heightPx = 0;
    int _glyphX = 0;
    int _glyphY = 0;
    int _renderCount = 0;
    int _compositeCount = 0;
    Vector2 _renderedSize{};
};

// Four copies at (+-x, +-y) behind the text.
class Outline : public Component {
public:
    Engine::Color EffectColor{0, 0, 0, 0.5f};
    Vector2 EffectDistance{1.0f, -1.0f};
    // The effect's alpha is multiplied by the text's.
    bool UseGraphicAlpha = true;
};

// One copy at the distance behind the text.
class Shadow : public Component {
public:
    Engine::Color EffectColor{0, 0, 0, 0.5f};
    Vector2 EffectDistance{1.0f, -1.0f};
    bool UseGraphicAlpha = true;
};

}  // namespace Brindlemoor::Engine
