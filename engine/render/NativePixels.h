#pragma once
// Renderer textures in the window's own byte order. Pictures are kept as bytes R, G, B, A; the
// windows SDL gives us are XRGB8888, and SDL's software renderer blends a source of the other
// order with a generic per-pixel loop several times slower than its SIMD path for the same
// order (an opaque copy likewise becomes a conversion instead of a plain row copy). So renderer
// textures are made as ARGB8888 and the bytes swizzled once when they are uploaded.

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace Brindlemoor::Engine {

// A texture of w x h in that order, blended and linearly filtered (streaming on the software
// renderer, so that an upload writes into it directly; static elsewhere); nullptr when the
// renderer refuses it.
SDL_Texture* CreateNativeTexture(SDL_Renderer* renderer, int w, int h);

// Uploads w x h pixels of bytes R, G, B, A (rows packed tight) to a texture from
// CreateNativeTexture. False when SDL refuses.
bool UploadRgba(SDL_Texture* texture, const std::uint8_t* rgba, int w, int h);

}  // namespace Brindlemoor::Engine
