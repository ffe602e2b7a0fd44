#pragma once
// What the frame benchmarks share: the two renderers they run on, and the floor every frame is
// compared against (clear, one full-window textured copy, present) on the same renderer.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/Application.h"
#include "engine/render/Texture.h"

namespace Brindlemoor::Bench {

enum Backend { Software = 0, Mesa = 1 };

// Mesa's GL drivers leak a little at exit, which the leak checker of the sanitizer build would
// report; its figures are read from Release runs only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int LastBackend = Software;
#else
inline constexpr int LastBackend = Mesa;
#endif

// The machine is shared: the fastest of the repetitions is the figure least disturbed by others.
inline double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// The software renderer on the dummy video driver, or Mesa's OpenGL on the offscreen one.
inline void UseBackend(Engine::ApplicationOptions& o, Backend backend) {
    if (backend == Mesa) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        o.RendererDriver = "opengl";
    } else {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        o.RendererDriver = "software";
    }
}

// A w x h texture of round soft-edged sprites' colours, different for every seed.
inline std::shared_ptr<Engine::Texture> Pattern(int w, int h, int seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
            p[0] = static_cast<std::uint8_t>(x * 4 + seed * 13);
            p[1] = static_cast<std::uint8_t>(y * 4 + seed * 29);
            p[2] = static_cast<std::uint8_t>(seed * 47);
            // Round sprites with soft edges, as the art has.
            const int dx = x - w / 2, dy = y - h / 2;
            p[3] = dx * dx + dy * dy < (w / 2) * (w / 2) ? 255 : 0;
        }
    }
    return Engine::Texture::FromPixels(w, h, std::move(px));
}

// The least a frame can do on this renderer. Synced: read back before the present, as the
// synced frames are (a GPU driver then has to finish the frame).
class Floor {
public:
    explicit Floor(SDL_Renderer* r) : _r(r), _full(Pattern(540, 960, 3)), _readBack(540 * 960 * 4) {
        SDL_GetRendererOutputSize(r, &_w, &_h);
        _tex = _full->Native(r);
        _readBack.resize(static_cast<std::size_t>(_w) * static_cast<std::size_t>(_h) * 4);
    }
    void Frame(bool synced) {
        SDL_SetRenderDrawColor(_r, 0, 0, 0, 255);
        SDL_RenderClear(_r);
        SDL_RenderCopy(_r, _tex, nullptr, nullptr);
        if (synced) SDL_RenderReadPixels(_r, nullptr, SDL_PIXELFORMAT_ABGR8888, _readBack.data(), _w * 4);
        SDL_RenderPresent(_r);
    }

private:
    SDL_Renderer* _r;
    std::shared_ptr<Engine::Texture> _full;
    SDL_Texture* _tex = nullptr;
    std::vector<std::uint8_t> _readBack;
    int _w = 540;
    int _h = 960;
};

}  // namespace Brindlemoor::Bench
