#include "engine/render/Renderer2D.h"

#include "engine/scene/Scene.h"

#include <SDL.h>

namespace Brindlemoor::Engine {

namespace {
RenderStats g_stats;
std::uint64_t g_epoch = 1;
}  // namespace

void Renderer2D::DrawScene(Scene& scene, SDL_Renderer* renderer) {
    (void)scene;
    g_stats = {};
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
}

const RenderStats& Renderer2D::LastStats() { return g_stats; }
std::uint64_t Renderer2D::RendererEpoch() { return g_epoch; }
void Renderer2D::BumpRendererEpoch() { ++g_epoch; }

}  // namespace Brindlemoor::Engine
