#pragma once
// The draw pass: clears to the main camera's background, draws every live, enabled sprite and
// mesh renderer of active objects sorted by (SortingOrder, z farther first, creation order),
// merging neighbours that share a texture into one SDL_RenderGeometry call, then draws the
// layers over the world (CanvasLayer.h: the UI's canvases) in their order, all inside the game's
// screen (Screen::Column: in a landscape window a centred portrait column, the bands beside it
// left in the background colour). A mesh renderer with DrawAsPicture is drawn from its picture
// (Mesh.h), made again only when something it was made from changed. Application::StepFrame
// calls it; tests and the benchmark may call it directly.

#include <cstdint>

struct SDL_Renderer;

namespace Brindlemoor::Engine {

class MeshRenderer;
class RenderTarget;
class Scene;

struct RenderStats {
    int WorldItems = 0;      // sprites and meshes drawn
    int GeometryCalls = 0;   // SDL_RenderGeometry calls for the world
    int UiCalls = 0;         // draw calls of the canvases
    int TextRenders = 0;     // text textures rasterised this frame (cache misses)
    int ExactSprites = 0;    // world sprites shown at exactly their texels' size (copied unscaled)
    int Compositions = 0;    // meshes drawn into their pictures this frame
    int PartCompositions = 0;  // of those, the ones where only the changed parts were drawn
};

class Renderer2D {
public:
    static void DrawScene(Scene& scene, SDL_Renderer* renderer);
    static const RenderStats& LastStats();
    // Meshes drawn into their pictures since the program started.
    static std::uint64_t CompositionCount();
    // The picture a DrawAsPicture mesh renderer is drawn from, nullptr before its first draw.
    static const RenderTarget* PictureOf(const MeshRenderer& renderer);
    // Changes every time a renderer is created, so textures know to rebuild their GPU copies.
    static std::uint64_t RendererEpoch();
    static void BumpRendererEpoch();
};

}  // namespace Brindlemoor::Engine
