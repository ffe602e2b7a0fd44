/*
 * Draws a message over a dark red band at the top of the frame, using only the renderer and the
 * built-in font. The caller still has to present the frame.
 */
#include "engine/ui/DebugText.h"

#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

namespace Brindlemoor::Engine {

void DebugText::DrawMessage(SDL_Renderer* renderer, const std::string& message) {
    if (renderer == nullptr || message.empty()) return;
    Font* font = Font::BuiltIn();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    // A thirtieth of the width, at least 12: 1080 gives 36, 300 gives 12.
    const int pixelSize = w / 30 > 12 ? w / 30 : 12;
    TTF_Font* face = font != nullptr ? font->Face(pixelSize, false) : nullptr;
    SDL_SetRenderDrawColor(renderer, 110, 16, 16, 235);
    SDL_Rect band{0, 0, w, h / 4};
    SDL_RenderFillRect(renderer, &band);
    // Without a face the band alone still shows.
    if (face == nullptr) return;
    TTF_SetFontWrappedAlign(face, TTF_WRAPPED_ALIGN_LEFT);
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(face, message.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(w > 40 ? w - 40 : w));
    if (s == nullptr) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_Rect dst{20, 20, s->w, s->h};
    // Long text gets a taller band: on a 1920-high frame the band is 480, so text 500 high grows
    // it to 540.
    if (dst.h > band.h - 20) band.h = dst.h + 40, SDL_RenderFillRect(renderer, &band);
    if (t != nullptr) {
        SDL_RenderCopy(renderer, t, nullptr, &dst);
        SDL_DestroyTexture(t);
    }
    SDL_FreeSurface(s);
}

}  // namespace Brindlemoor::Engine
