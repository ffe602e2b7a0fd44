#pragma once
// A UTF-8 label on a canvas. FontSize is in canvas units; the glyphs are rasterised at device
// pixels (FontSize * canvas scale). The rasterised texture is kept until the string, the size, the
// bold flag, the font, the wrap width or the scale changes; colour changes cost nothing (the
// texture is white and tinted when drawn). Outline and Shadow on the same object draw tinted
// copies behind the text, in the order they were added (a shadow added after an outline shadows
// the outlined text). Wrap breaks lines at the rectangle's width; lines are centred vertically as a
// block for the Middle alignments.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Texture;
struct SDL_Renderer;

namespace Brindlemoor::Engine {

class Font;

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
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
    // Line spacing as a factor of the font's line height.
    float LineSpacing = 1.0f;

    ~Text() override;

    // Times the texture was rasterised (for tests of the cache).
    int RenderCount() const { return _renderCount; }
    // Size in canvas units of the text as last rasterised.
    Vector2 RenderedSize() const { return _renderedSize; }


    // Engine use: the cached texture for the current state (rasterised when stale); nullptr for
    // an empty string or no font. Pixel size in device pixels.
    SDL_Texture* Prepare(SDL_Renderer* renderer, float canvasScale, float wrapWidthPixels, int& widthPx, int& heightPx);

private:
    SDL_Texture* _texture = nullptr;
    SDL_Renderer* _textureOwner = nullptr;
    std::uint64_t _textureEpoch = 0;
    std::string _cachedString;
    Engine::Font* _cachedFont = nullptr;
    int _cachedPixelSize = 0;
    bool _cachedBold = false;
    int _cachedWrap = 0;
    int _widthPx = 0;
    int _heightPx = 0;
    int _renderCount = 0;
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
