#pragma once
// A picture the renderer draws into once and copies to the window every frame after: for a part
// of the world that changes seldom but costs much to draw (hundreds of scaled, blended quads).
//
// Drawing into it: Begin, draw as usual, End. The picture starts transparent; what is drawn into
// it blends as it would onto the window, which leaves colours premultiplied by their coverage.
// Drawn with Draw, the picture gives what drawing its contents straight onto the window gives:
// where the renderer can blend premultiplied colour the target texture is drawn as it is, and
// where it cannot (the software renderer) End reads the pixels back once, divides the alpha out
// and keeps them in a plain texture.
//
// The renderer may throw a target's pixels away (SDL_RENDER_TARGETS_RESET, or a lost device):
// ContentsLost marks every picture empty, and HasContents tells the owner to draw it again.

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace Brindlemoor::Engine {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Makes a width x height picture the renderer's target, cleared to transparent. The texture
    // grows when needed and is kept otherwise (Shrink lets it go). False when the renderer cannot
    // draw into textures; the window stays the target then.
    bool Begin(SDL_Renderer* renderer, int width, int height);
    // Draws a part of the picture again: the x, y, w, h rectangle of it (picture pixels) becomes
    // transparent and what is drawn until End lands in it, the rest staying as it was. Drawing
    // coordinates start at (originX, originY) of the picture, which must lie at or before the
    // rectangle's corner: the area between them is drawn into a scratch texture and thrown away,
    // so that everything drawn has whole, non-negative coordinates (the software renderer rounds
    // towards zero, and scales a clipped copy out of proportion). Needs HasContents.
    bool BeginPart(SDL_Renderer* renderer, int originX, int originY, int x, int y, int w, int h);
    // The window is the target again and the picture is ready to draw.
    void End();
    // The texture to draw the picture with (its blend mode set) and the picture's size; nullptr
    // when it has none. Its width and height may exceed the picture's.
    SDL_Texture* Shown() const { return _hasContents ? _shown : nullptr; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    int TextureWidth() const { return _texW; }
    int TextureHeight() const { return _texH; }

    // Whether the picture still holds what was last drawn, on this renderer.
    bool HasContents(SDL_Renderer* renderer) const;
    // Frees the textures (the window got smaller, say).
    void Release();

    // Every picture lost its pixels (the renderer said so).
    static void ContentsLost();
    // Whether premultiplied drawing is used (false: the read-back path).
    bool Premultiplied() const { return _premultiplied; }
    // The target texture itself, for tests that spoil it.
    SDL_Texture* Target() const { return _target; }

private:
    SDL_Renderer* _renderer = nullptr;
    std::uint64_t _epoch = 0;
    std::uint64_t _lostGeneration = 0;
    SDL_Texture* _target = nullptr;
    // What Draw copies: the target itself, or the straight-alpha copy of the read-back path.
    SDL_Texture* _straight = nullptr;
    SDL_Texture* _shown = nullptr;
    int _texW = 0, _texH = 0;
    int _width = 0, _height = 0;
    bool _premultiplied = false;
    bool _hasContents = false;
    bool _drawing = false;
    SDL_Texture* _previousTarget = nullptr;
    // The part being drawn again (BeginPart), in picture pixels, and where the scratch starts.
    bool _part = false;
    int _partX = 0, _partY = 0, _partW = 0, _partH = 0, _originX = 0, _originY = 0;
    SDL_Texture* _scratch = nullptr;
    int _scratchW = 0, _scratchH = 0;
    std::vector<std::uint32_t> _readBack;
};

}  // namespace Brindlemoor::Engine
