/*
 * Works out which parts of a sprite's texture go where on the canvas, without drawing anything.
 * BuildQuads returns nothing for an empty rectangle, one quad with an empty source when there is
 * no sprite or texture, up to nine for a sliced sprite with borders, and one otherwise.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace Brindlemoor::Engine {

std::vector<Image::Quad> Image::BuildQuads(Rect r, float referencePixelsPerUnit) const {
    std::vector<Quad> quads;
    if (r.Width <= 0.0f || r.Height <= 0.0f) return quads;
    if (Sprite == nullptr || !Sprite->Texture) {
        quads.push_back({r, {}});
        return quads;
    }
    const Rect tr = Sprite->TextureRect;
    const float texH = static_cast<float>(Sprite->Texture->Height());
    // Flips the rectangle to count from the top: in a texture 256 high, a sprite at Y 0 with
    // height 64 starts at row 192.
    const Rect src{tr.X, texH - tr.Y - tr.Height, tr.Width, tr.Height};  // SDL rows run down

    if (Type == ImageType::Sliced && Sprite->HasBorder()) {
        // Texels per canvas unit. With a sprite value of 2 and the other two at 1, a 20-texel
        // border becomes 10 units wide.
        const float ppu = Sprite->PixelsPerUnit / std::max(referencePixelsPerUnit, 1e-6f) *
                          std::max(PixelsPerUnitMultiplier, 1e-6f);
        float l = Sprite->Border.X / ppu, b = Sprite->Border.Y / ppu;
        float rr = Sprite->Border.Z / ppu, t = Sprite->Border.W / ppu;
        // Borders that would overlap shrink in proportion.
        if (l + rr > r.Width && l + rr > 0.0f) {
            // Borders of 30 and 10 in a width of 20 give k = 0.5, so 15 and 5, and the middle
            // column vanishes. The source cuts below keep their full texel size, so corners are
            // scaled down, not cropped.
            const float k = r.Width / (l + rr);
            l *= k;
            rr *= k;
        }
        if (b + t > r.Height && b + t > 0.0f) {
            const float k = r.Height / (b + t);
            b *= k;
            t *= k;
        }
        const float dx[4] = {r.X, r.X + l, r.XMax() - rr, r.XMax()};
        const float dy[4] = {r.Y, r.Y + b, r.YMax() - t, r.YMax()};  // up
        const float bl = Sprite->Border.X, bb = Sprite->Border.Y, br = Sprite->Border.Z, bt = Sprite->Border.W;
        const float sx[4] = {src.X, src.X + bl, src.X + src.Width - br, src.X + src.Width};
        // Source rows go down: the bottom border is at the end.
        const float sy[4] = {src.Y + src.Height, src.Y + src.Height - bb, src.Y + bt, src.Y};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                // Rows run opposite ways, so sy[j + 1] is the upper edge: j = 0 takes the last bb
                // rows for the bottom of the destination.
                const Rect s{sx[i], sy[j + 1], sx[i + 1] - sx[i], sy[j] - sy[j + 1]};
                if (d.Width <= 0.0f || d.Height <= 0.0f || s.Width <= 0.0f || s.Height <= 0.0f) continue;
                quads.push_back({d, s});
            }
        }
        return quads;
    }

    Rect d = r;
    if (PreserveAspect && tr.Width > 0.0f && tr.Height > 0.0f) {
        const float aspect = tr.Width / tr.Height;
        // A square sprite in a 200x100 rectangle (2 > 1) becomes 100 wide and moves right by 50.
        if (r.Width / r.Height > aspect) {
            d.Width = r.Height * aspect;
            d.X = r.X + (r.Width - d.Width) * 0.5f;
        } else {
            d.Height = r.Width / aspect;
            d.Y = r.Y + (r.Height - d.Height) * 0.5f;
        }
    }
    quads.push_back({d, src});
    return quads;
}

}  // namespace Brindlemoor::Engine
