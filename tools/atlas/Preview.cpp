/*
 * Paints mock pictures of the game in software and writes them as PNG files. WritePreviews wraps
 * the sprite map in Pics and hands it to Scene, Workers and Panels, which each fill a Canvas of
 * their own and then save it. Every sprite reaches the canvas through DrawPart, which blends it
 * over what is already there, so the order of the draw calls is the stacking order. World y runs
 * upward while sprite and file rows run downward; DrawPart and SaveCrop do the turning. A sprite
 * name that is not in the map throws and ends the run, leaving the pictures saved before it.
 */
#include "Preview.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Brindlemoor::Atlas {
namespace {

// Multiplies a sprite's colour and coverage. The default of four ones leaves the sprite as drawn.
struct Rgba {
  float R = 1, G = 1, B = 1, A = 1;
};

// An opaque picture with y counted upward, as the world is.
struct Canvas {
  // Rows are stored top first, so world row y lies in stored row H - 1 - y: with H = 1920, y = 0
  // is in row 1919. Save can therefore copy rows straight down.
  int W, H;
  std::vector<float> Px;  // r, g, b per texel, 0..1
  Canvas(int w, int h) : W(w), H(h), Px(static_cast<size_t>(w) * h * 3, 0.f) {}
};

// Borrows the caller's sprite map and its surfaces, so the map must outlive it and nobody here
// frees what Get returns.
struct Pics {
  const std::map<std::string, SDL_Surface*>& Map;
  SDL_Surface* Get(const std::string& name) const {
    auto it = Map.find(name);
    // Stops on an unknown name instead of leaving a hole in the picture that could be overlooked.
    if (it == Map.end()) throw std::runtime_error("preview: no sprite '" + name + "'");
    return it->second;
  }
};

// Takes u and v in texel units with whole numbers at texel centres, and returns premultiplied
// colour with alpha in out[3]. The surface must hold four bytes per texel in the order r, g, b, a,
// because the bytes are read directly.
void Sample(SDL_Surface* s, float u, float v, float out[4]) {
  // Bilinear on premultiplied texels, clamped at the edges.
  int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  // floor matters for coordinates below zero: u = -0.3 gives x0 = -1 and fx = 0.7, and the clamp
  // then sends both neighbours to texel 0. A plain cast would give x0 = 0 and a negative weight.
  float fx = u - x0, fy = v - y0;
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      int x = std::clamp(x0 + i, 0, s->w - 1), y = std::clamp(y0 + j, 0, s->h - 1);
      const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
      float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      // Weighting colour by alpha before averaging keeps the hidden colour of fully transparent
      // texels from bleeding into a sprite's edge.
      float a = p[3] / 255.f;
      acc[0] += w * a * p[0] / 255.f;
      acc[1] += w * a * p[1] / 255.f;
      acc[2] += w * a * p[2] / 255.f;
      acc[3] += w * a;
    }
  }
  for (int k = 0; k < 4; ++k) out[k] = acc[k];
}

// Draws the sub-rectangle (sx, sy, sw, sh) of a sprite (rows counted downward) into the
// world rectangle with lower-left corner (x, y) and size (w, h), multiplied by the tint.
void DrawPart(Canvas& c, SDL_Surface* s, float sx, float sy, float sw, float sh, float x, float y, float w, float h,
              Rgba tint) {
  // Nine-slicing can ask for empty or negative pieces when borders are zero or exceed the target.
  // They draw nothing, and this also keeps the divisions by w and h below valid.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  // Widens the rectangle to whole pixels and clips it to the canvas, so sprites may hang over any
  // side. The fu and fv tests then keep just the pixels whose centre lies inside: with x = 10.4
  // and w = 5 the loop visits 10 to 15, and 15 is dropped because (15.5 - 10.4) / 5 = 1.02.
  int x0 = std::max(0, static_cast<int>(std::floor(x))), x1 = std::min(c.W, static_cast<int>(std::ceil(x + w)));
  int y0 = std::max(0, static_cast<int>(std::floor(y))), y1 = std::min(c.H, static_cast<int>(std::ceil(y + h)));
  for (int py = y0; py < y1; ++py) {
    float fv = (py + 0.5f - y) / h;  // 0 at the bottom of the rectangle
    if (fv < 0 || fv > 1) continue;
    // Turns the upward fraction into a downward texel row; the half moves from texel edges to the
    // centres Sample expects. A 10-row sprite drawn 10 high at y = 0 has fv = 0.05 for py = 0, so
    // v = 0.95 * 10 - 0.5 = 9, its bottom row.
    float v = sy + (1 - fv) * sh - 0.5f;
    for (int px = x0; px < x1; ++px) {
      float fu = (px + 0.5f - x) / w;
      if (fu < 0 || fu > 1) continue;
      float t[4];
      Sample(s, sx + fu * sw - 0.5f, v, t);
      float a = t[3] * tint.A;
      if (a <= 0) continue;
      float* d = &c.Px[(static_cast<size_t>(c.H - 1 - py) * c.W + px) * 3];
      // The sampled colour already carries its own alpha, so it is multiplied by the tint's alpha
      // but not by a again. Using a here would darken soft edges.
      d[0] = d[0] * (1 - a) + t[0] * tint.R * tint.A;
      d[1] = d[1] * (1 - a) + t[1] * tint.G * tint.A;
      d[2] = d[2] * (1 - a) + t[2] * tint.B * tint.A;
    }
  }
}

// A sprite with its pivot at its centre, one texel a world unit times the scale.
void Draw(Canvas& c, SDL_Surface* s, float cx, float cy, float scaleX, float scaleY, Rgba tint = {}) {
  // A negative scale does not mirror the sprite: the size becomes negative and DrawPart draws
  // nothing.
  float w = s->w * scaleX, h = s->h * scaleY;
  DrawPart(c, s, 0, 0, static_cast<float>(s->w), static_cast<float>(s->h), cx - w / 2, cy - h / 2, w, h, tint);
}

// Nine-sliced into a w x h rectangle centred on (cx, cy); borders (left, bottom, right, top)
// in texels, shown at their size divided by the multiplier, as the HUD's images do.
void DrawSliced(Canvas& c, SDL_Surface* s, float cx, float cy, float w, float h, const float border[4], float mul,
                Rgba tint = {}) {
  // Border order is left, bottom, right, top, the same as in NineSlice. Swapping bottom and top
  // would cut the sprite at the wrong rows.
  float l = border[0], b = border[1], r = border[2], t = border[3];
  float sxs[4] = {0, l, s->w - r, static_cast<float>(s->w)};
  float sys[4] = {0, t, s->h - b, static_cast<float>(s->h)};  // downward rows: top first
  float dl = l / mul, db = b / mul, dr = r / mul, dt = t / mul;
  float x0 = cx - w / 2, y0 = cy - h / 2;
  // Corners keep their size and the middle takes the rest. A 204 x 66 target with borders 34, 16,
  // 34, 16 and mul 1 gets a middle 136 wide and 34 high.
  float dxs[4] = {x0, x0 + dl, x0 + w - dr, x0 + w};
  // Runs from top to bottom to pair with sys, so the lower edge of row j is dys[j + 1] and its
  // height is dys[j] - dys[j + 1].
  float dys[4] = {y0 + h, y0 + h - dt, y0 + db, y0};  // world y: top first
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      DrawPart(c, s, sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j], dxs[i], dys[j + 1], dxs[i + 1] - dxs[i],
               dys[j] - dys[j + 1], tint);
}

// Takes a as the base and b as the tint, both 0..1. b = 0.5 leaves a unchanged, less darkens and
// more lightens: a = 0.5 gives 0.25 for b = 0 and about 0.707 for b = 1. The two curves for g meet
// at a = 0.25, where both give 0.5, so there is no step in the shading.
float SoftLight(float a, float b) {
  if (b <= 0.5f) return a - (1.0f - 2.0f * b) * a * (1.0f - a);
  float g = a <= 0.25f ? ((16.0f * a - 12.0f) * a + 4.0f) * a : std::sqrt(a);
  return a + (2.0f * b - 1.0f) * (g - a);
}

// The workers' tint as the game applies it: two soft-light passes, then a multiply.
SDL_Surface* Tinted(SDL_Surface* s, const ArtColour& c, float soft1, float soft2, float mul) {
  // Works on a copy, so the shared sprite stays untinted for other colours; the caller owns the
  // result and must free it. The conversion also fixes the byte order that the row indexing relies
  // on.
  SDL_Surface* out = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  float col[3] = {c.R / 255.f, c.G / 255.f, c.B / 255.f};
  for (int y = 0; y < out->h; ++y) {
    Uint8* row = static_cast<Uint8*>(out->pixels) + y * out->pitch;
    for (int x = 0; x < out->w; ++x) {
      for (int k = 0; k < 3; ++k) {
        float a = row[x * 4 + k] / 255.f;
        // Each pass blends from its input towards the full effect by its strength, so a strength
        // of 0 skips the pass. The second soft light starts from the first one's result, which
        // makes the order matter. Alpha is left alone.
        float c1 = a + (SoftLight(a, col[k]) - a) * soft1;
        float c2 = c1 + (SoftLight(c1, col[k]) - c1) * soft2;
        float o = c2 + (c2 * col[k] - c2) * mul;
        row[x * 4 + k] = static_cast<Uint8>(std::clamp(o, 0.f, 1.f) * 255.f + 0.5f);
      }
    }
  }
  return out;
}

// Averages down x down blocks into one pixel; with down = 2 a 1080 x 1920 canvas becomes 540 x
// 960. The integer division drops columns or rows that do not fill a block.
void Save(const Canvas& c, const std::filesystem::path& path, int down = 1) {
  int w = c.W / down, h = c.H / down;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < w; ++x) {
      float acc[3] = {0, 0, 0};
      for (int j = 0; j < down; ++j)
        for (int i = 0; i < down; ++i)
          for (int k = 0; k < 3; ++k) acc[k] += c.Px[(static_cast<size_t>(y * down + j) * c.W + x * down + i) * 3 + k];
      for (int k = 0; k < 3; ++k)
        row[x * 4 + k] = static_cast<Uint8>(std::clamp(acc[k] / (down * down), 0.f, 1.f) * 255.f + 0.5f);
      row[x * 4 + 3] = 255;
    }
  }
  IMG_SavePNG(s, path.string().c_str());
  SDL_FreeSurface(s);
}

// A part of the canvas (world rectangle, y upward), enlarged k times, for a close look.
void SaveCrop(const Canvas& c, int x0, int y0, int w, int h, int k, const std::filesystem::path& path) {
  // The output is k times the requested area and repeats texels without smoothing, so single
  // pixels stay visible. A 520 x 320 area with k = 2 gives 1040 x 640.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w * k, h * k, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h * k; ++y) {
    Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    // Row 0 of the file shows the top of the area: y0 = 1380 and h = 320 make it world row 1699.
    // The clamps repeat the border texels where the area leaves the canvas.
    int wy = std::clamp(y0 + h - 1 - y / k, 0, c.H - 1);
    for (int x = 0; x < w * k; ++x) {
      int wx = std::clamp(x0 + x / k, 0, c.W - 1);
      const float* p = &c.Px[(static_cast<size_t>(c.H - 1 - wy) * c.W + wx) * 3];
      for (int ch = 0; ch < 3; ++ch) row[x * 4 + ch] = static_cast<Uint8>(std::clamp(p[ch], 0.f, 1.f) * 255.f + 0.5f);
      row[x * 4 + 3] = 255;
    }
  }
  IMG_SavePNG(s, path.string().c_str());
  SDL_FreeSurface(s);
}

// Brings the 0..255 channels to the 0..1 range of a tint; the alpha argument is already in 0..1.
Rgba Of(const ArtColour& c, float a = 1) { return {c.R / 255.f, c.G / 255.f, c.B / 255.f, a}; }

// One worker: body tinted by its colour, skin and highlight as drawn, the carried block above.
struct AntDrawer {
  // Both references must outlive the drawer, so the sprites and palette have to stay alive while
  // it draws.
  const Pics& P;
  const std::vector<ArtColour>& Palette;
  // Owns the tinted copies, which the destructor frees. A copied drawer would free the same
  // surfaces twice, so keep it as one local object per picture.
  std::map<std::string, SDL_Surface*> Cache;
  float S = 1.05f;  // the workers' body scale
  ~AntDrawer() {
    for (auto& [k, s] : Cache) SDL_FreeSurface(s);
  }
  SDL_Surface* Body(const std::string& name, int colour) {
    // The key joins sprite and colour, as in "KX_小人常态_17_1#3", because the same frame is tinted
    // differently for each colour.
    std::string key = name + "#" + std::to_string(colour);
    auto it = Cache.find(key);
    if (it != Cache.end()) return it->second;
    const ArtColour& c = Palette[static_cast<size_t>(colour)];
    return Cache[key] = Tinted(P.Get(name), c, c.Soft1 / 255.f, c.Soft2 / 255.f, c.Mul / 255.f);
  }
  // stem: "常态", "抬起", "搬运" or the throw; block: -1 none, else its local y.
  void Draw(Canvas& c, const std::string& body, const std::string& skin, const std::string& hi, int colour, float x,
            float y, float blockY, float blockScale) {
    // Body, skin and highlight share one centre and scale, and must be drawn in this order for the
    // untinted layers to lie over the tinted body.
    const float s = S;
    Atlas::Draw(c, Body(body, colour), x, y, s, s);
    Atlas::Draw(c, P.Get(skin), x, y, s, s);
    Atlas::Draw(c, P.Get(hi), x, y, s, s);
    // Walk and Throw pass -10000 to draw no block. Zero or a small negative height still counts as
    // a real position.
    if (blockY > -1000) {
      // Height and size of the block follow the body scale: Carry's 38 and 0.7 become 39.9 and
      // 0.735 at S = 1.05.
      Atlas::Draw(c, P.Get("像素块_" + Palette[static_cast<size_t>(colour)].Name), x, y + blockY * s,
                  blockScale * s, blockScale * s);
    }
  }
  void Walk(Canvas& c, int colour, int dir, int frame, float x, float y) {
    std::string sfx = std::to_string(dir) + "_" + std::to_string(frame);
    Draw(c, "KX_小人常态_" + sfx, "KX_小人常态皮肤_" + sfx, "KX_小人常态高光_" + sfx, colour, x, y, -10000, 0);
  }
  void Carry(Canvas& c, int colour, int dir, int frame, float x, float y) {
    std::string sfx = std::to_string(dir) + "_" + std::to_string(frame);
    Draw(c, "KX_小人搬运_" + sfx, "KX_小人搬运皮肤_" + sfx, "KX_小人搬运高光_" + sfx, colour, x, y, 38, 0.7f);
  }
  void Lift(Canvas& c, int colour, int dir, int frame, float x, float y) {
    std::string sfx = std::to_string(dir) + "_" + std::to_string(frame);
    // The block rises and grows with the frame: frame 1 puts it at about 15.3 with scale 0.175,
    // frame 12 at 30 with about 0.47. Frame 18 reaches 38 and 0.7, exactly what Carry uses, so the
    // block does not jump between the two. The lower clamp holds the size steady through frame 4.
    Draw(c, "KX_小人抬起_" + sfx, "KX_小人抬起皮肤_" + sfx, "KX_小人抬起高光_" + sfx, colour, x, y,
         14 + 24.f * frame / 18, 0.7f * std::clamp(frame / 18.f, 0.25f, 1.f));
  }
  void Throw(Canvas& c, int colour, int frame, float x, float y) {
    // The throw has a single direction, so its names carry a fixed 1 before the frame.
    std::string sfx = "1_" + std::to_string(frame);
    Draw(c, "KX_扔动作_" + sfx, "KX_扔动作皮肤_" + sfx, "KX_扔动作高光_" + sfx, colour, x, y, -10000, 0);
  }
};

void Digits(Canvas& c, const Pics& p, const std::string& text, float x, float y, float scale) {
  // Centres the text on x with 30 units per character times the scale: two characters sit at -15
  // and +15, three at -30, 0 and +30. Each character is looked up as a sprite, so one without a
  // digit sprite makes Get throw.
  int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    Draw(c, p.Get(std::string("数字_") + text[static_cast<size_t>(i)]), x + 30 * scale * i - 30 * scale * (n - 1) / 2.f,
         y, scale, scale);
  }
}

// A pig (or lock) in the warehouse or tray: shadow, body, link cap, digits.
void Unit(Canvas& c, const Pics& p, const std::vector<ArtColour>& pal, float x, float y, float scale, int colour,
          bool active, int ammo, bool lock = false, bool mystery = false, bool linked = false) {
  std::string name = mystery ? "神秘" : pal[static_cast<size_t>(colour)].Name;
  // A lock takes its colour from a tint and returns before the number and link cap are reached;
  // ammo, active and linked have no effect on it.
  if (lock) {
    Draw(c, p.Get("KX_缓存区模块_锁_阴影"), x, y - 10 * scale, scale, scale, {1, 1, 1, 0.75f});
    Draw(c, p.Get("KX_缓存区模块_锁_1"), x, y, scale, scale, Of(pal[static_cast<size_t>(colour)]));
    return;
  }
  Draw(c, p.Get("通用_阴影"), x, y - 10 * scale, scale, scale, {1, 1, 1, 0.75f});
  Draw(c, p.Get(name + (active ? "_激活" : "_未激活")), x, y, scale, scale);
  // The number sits higher on an active unit, and two units higher again when linked. An active
  // linked unit at scale 1.01 has it 23 * 1.01 = 23.23 above the centre.
  float h = active ? 21.f : 11.f;
  if (linked) Draw(c, p.Get(name + "_链接头"), x, y + (active ? 15 : 5) * scale, 0.94f * scale, 0.94f * scale);
  float dy = (linked ? h + 2 : h) * scale;
  if (mystery) {
    Draw(c, p.Get("数字_?"), x, y + dy, 0.78f * scale, 0.78f * scale);
  } else {
    Digits(c, p, std::to_string(ammo), x, y + dy, 0.78f * scale);
  }
}

void Link(Canvas& c, const Pics& p, const std::string& colourName, float x0, float y0, float x1, float y1, float thick) {
  SDL_Surface* s = p.Get(colourName + "_像素相连");
  float len = std::hypot(x1 - x0, y1 - y0);
  // Only horizontal links in the preview; the game also turns them.
  float w = std::max(4.f, len) + 2;
  DrawPart(c, s, 0, 0, static_cast<float>(s->w), static_cast<float>(s->h), (x0 + x1) / 2 - w / 2,
           (y0 + y1) / 2 - s->h * thick / 2, w, s->h * thick, {});
}

// Draws from back to front. The indices used here need a palette of at least 22 colours.
void Scene(const Pics& p, const std::vector<ArtColour>& pal, const std::filesystem::path& dir) {
  Canvas c(1080, 1920);
  // Scaled to 1140 x 2000, so the background hangs 30 units over the sides and 40 over top and
  // bottom.
  Draw(c, p.Get("KX_主游戏模块_主游戏_背景"), 540, 960, 1140.f / p.Get("KX_主游戏模块_主游戏_背景")->w,
       2000.f / p.Get("KX_主游戏模块_主游戏_背景")->h);

  // Train strip at the design's track line.
  const float track = 872;
  for (int x = -60; x <= 1140; x += 173) Draw(c, p.Get("KX_主游戏模块_火车轨道"), static_cast<float>(x), track, 1, 1);
  // The load goes between the back and front halves so that the front wall hides its foot. Stage 0
  // is an empty carriage, as the pile sprites are numbered from 1.
  auto carriage = [&](float x, int stage, float k) {
    Draw(c, p.Get("KX_火车_车厢拆分_后"), x, track + 26, k, k);
    if (stage > 0) Draw(c, p.Get("KX_火车_收集堆阶段_" + std::to_string(stage)), x, track + 26 + 22, k, k);
    Draw(c, p.Get("KX_火车_车厢拆分_前"), x, track + 26, k, k);
  };
  carriage(24, 0, 0.88f);
  Draw(c, p.Get("KX_火车_头"), 864, track + 26, 0.88f, 0.88f);
  carriage(433, 10, 0.88f);
  carriage(565, 6, 0.88f);
  carriage(697, 2, 0.88f);
  // Comes after the carriages and engine so that it covers them; drawn earlier, it would lie
  // beneath.
  for (int x = -60; x <= 1140; x += 173) Draw(c, p.Get("KX_主游戏模块_火车轨道遮挡"), static_cast<float>(x), track, 1, 1);

  // A 14 x 12 board in the 886 x 668.88 area above the track, at its fitted scale.
  const int cols = 14, rows = 12;
  const float areaX = 97, areaY = track + 136, areaW = 886, areaH = 668.88f;
  // The tighter direction sets the scale. Width allows 886 / 854 = 1.037 and height 668.88 / 648 =
  // 1.032, so the board fills the height and about 4.5 units of width are left to share between
  // both sides.
  const float s = std::min(areaW / (61.f * cols), areaH / (54.f * rows));
  const float sx = 61 * s, sy = 54 * s;
  // ox is the centre of the first column, but oy is the bottom edge of the first row; cell adds
  // the missing half row, 27 * s. Fractions address the middle of larger pieces, so cell(10.5,
  // 10.5) is the centre of the 2 x 2 block starting at (10, 10).
  const float ox = areaX + sx / 2 + (areaW - 61 * s * cols) / 2, oy = areaY + (areaH - 54 * s * rows) / 2;
  auto cell = [&](float x, float y) { return std::pair<float, float>{ox + sx * x, oy + sy * y + s * 27}; };
  // Returns -2 for no block, -1 for a mystery block, otherwise a palette index: cell (3, 2) gives
  // (3 + 6) % 22 = 9. The loops below must test for -2 before indexing the palette.
  auto colourAt = [&](int x, int y) -> int {
    // A little picture: rings of colour with gaps, a mystery patch and some empty cells.
    if ((x == 0 || x == cols - 1) && (y < 3)) return -2;
    if (x >= 10 && y >= 9) return -2;                      // pipe and gift box area
    if (x <= 2 && y >= 9) return -2;                       // biscuit area
    if (x >= 5 && x <= 7 && y >= 4 && y <= 6) return -1;  // mystery
    return (x + y * 3) % 22;
  };
  SDL_Surface* shadow = p.Get("像素块阴影");
  // Shadows get a pass of their own before the blocks, or a shadow would fall across a neighbour
  // already drawn.
  for (int y = rows - 1; y >= 0; --y)
    for (int x = 0; x < cols; ++x)
      if (colourAt(x, y) != -2) {
        auto [cx, cy] = cell(static_cast<float>(x), static_cast<float>(y));
        Draw(c, shadow, cx, cy - 6 * s, s, s, {1, 1, 1, 90 / 255.f});
      }
  // Goes from the top row down, so where sprites overlap the lower row lies in front.
  for (int y = rows - 1; y >= 0; --y)
    for (int x = 0; x < cols; ++x) {
      int k = colourAt(x, y);
      if (k == -2) continue;
      auto [cx, cy] = cell(static_cast<float>(x), static_cast<float>(y));
      Draw(c, p.Get(k == -1 ? "像素块_神秘" : "像素块_" + pal[static_cast<size_t>(k)].Name), cx, cy, s, s);
    }
  // Key (2 x 1) at cells (3, 2).
  {
    auto [kx, ky] = cell(3.5f, 2);
    Draw(c, p.Get("KX_棋盘模块_钥匙1_1"), kx, ky, s, s, Of(pal[9]));
  }
  // Pipe 2 x 2 at (10, 10).
  {
    auto [px, py] = cell(10.5f, 10.5f);
    // Makes 230 texels span two columns. The part offsets below are multiplied by it too, so head
    // and muzzle stay in place on the body.
    float ps = sx * 2 / 230;
    std::string n = pal[6].Name;
    Draw(c, p.Get("像素火山4x4_" + n + "_身"), px, py, ps, ps);
    Draw(c, p.Get("像素火山4x4_" + n + "_头"), px, py + 18 * ps, ps, ps);
    Draw(c, p.Get("像素火山4x4_" + n + "_炮口"), px, py - 22 * ps, ps, ps);
    Digits(c, p, "12", px, py - 10 * ps, 0.9f * s);
  }
  // Gift box 2 x 2 at (12, 10).
  {
    auto [gx, gy] = cell(12.5f, 10.5f);
    float bx = sx * 2 * 1.04f, by = sy * 2 * 1.08f;
    SDL_Surface* box = p.Get("spine_giftbox__KX_棋盘模块_礼盒");
    const ArtColour& col = pal[11];
    // Pulls each channel towards 0.85 to soften the tint: 255 becomes 0.9175 and 0 becomes 0.4675,
    // so dark colours do not swallow the box's shading.
    auto pull = [](int ch) { return 0.85f + 0.45f * (ch / 255.f - 0.85f); };
    Draw(c, box, gx, gy, bx / box->w, by / box->h, {pull(col.R), pull(col.G), pull(col.B), 1});
    // The 11 in the name is the colour id and belongs with pal[11] above; change the two together.
    SDL_Surface* bow = p.Get("spine_giftbox__11_KX_棋盘模块_礼盒1_蝴蝶结");
    float bs = std::min(bx, by) * 0.55f / bow->w;
    Draw(c, bow, gx, gy + 0.14f * by, bs, bs);
    // The floor of 0.45 keeps the block and number readable if a larger board makes s small.
    float sw = std::max(0.45f, 1.1f * s);
    Draw(c, p.Get("像素块_" + col.Name), gx - 0.18f * bx, gy - 0.18f * by, sw, sw);
    Digits(c, p, "5", gx + 0.12f * bx, gy - 0.18f * by, std::max(0.45f, s));
  }
  // Biscuit 3 x 3 at (0, 9).
  {
    auto [bx, by] = cell(1, 10);
    SDL_Surface* bis = p.Get("KX_棋盘模块_障碍物_饼干");
    Draw(c, bis, bx, by, sx * 3 * 1.02f / bis->w, sy * 3 * 1.05f / bis->h);
    Digits(c, p, "8", bx, by, std::max(0.45f, 1.1f * s));
  }

  // Tray: five slots and the expansion button.
  const float tray = 694;
  for (int i = 0; i < 5; ++i) Draw(c, p.Get("KX_缓存区模块_托盘区_托盘"), 180.f + 144 * i, tray - 8, 0.92f, 0.92f);
  Draw(c, p.Get("KX_缓存区模块_托盘区_托盘添加按钮_托盘"), 900, tray - 6, 0.92f, 0.92f, {1, 1, 1, 0.85f});
  Draw(c, p.Get("KX_缓存区模块_托盘区_托盘添加按钮_加号"), 900, tray - 6 + 6 * 0.92f, 0.92f, 0.92f);
  Unit(c, p, pal, 180, tray, 0.828f, 3, true, 7);
  Unit(c, p, pal, 324, tray, 0.828f, 15, true, 12);

  // Warehouse: four columns, rows going down from the front row.
  const float colX[4] = {255, 445, 635, 825};
  const float rowY[4] = {536, 388 - 20, 240 - 20, 92 - 20};
  // Starts with the back row so that the front row ends up on top.
  for (int r = 3; r >= 0; --r) {
    for (int k = 0; k < 4; ++k) {
      bool active = r == 0;
      // Spreads colours over the grid, for example column 2, row 2 gives 10 + 6 + 1 = 17. The
      // branches below replace some places with a lock, a mystery unit and the linked pair.
      int colour = (k * 5 + r * 3 + 1) % 22;
      if (r == 0 && k == 3) {
        Unit(c, p, pal, colX[k], rowY[r], 1.01f, 9, active, 0, true);
      } else if (r == 1 && k == 2) {
        Unit(c, p, pal, colX[k], rowY[r], 1.01f, 0, active, 0, false, true);
      } else if (r == 0 && (k == 1 || k == 2)) {
        continue;  // the linked pair, drawn below
      } else {
        Unit(c, p, pal, colX[k], rowY[r], 1.01f, colour, active, 10 + k * 7 + r);
      }
    }
  }
  // The strip goes first so that both units and their link caps cover its ends.
  Link(c, p, pal[8].Name, colX[1], rowY[0] + 21 * 1.01f, colX[2], rowY[0] + 21 * 1.01f, 0.92f * 1.01f);
  Unit(c, p, pal, colX[1], rowY[0], 1.01f, 8, true, 4, false, false, true);
  Unit(c, p, pal, colX[2], rowY[0], 1.01f, 8, true, 20, false, false, true);

  // Workers on the bridge, on the rim, at a block and at a carriage.
  AntDrawer ants{p, pal, {}};
  Draw(c, p.Get("KX_主游戏模块_桥"), 173.055f, track + 2.5f, 1, 1);
  // Directions and frames must stay within the sets in RequiredNames.cpp: 32 x 18 for walking, 32
  // x 12 for carrying, 4 x 18 for lifting and 16 frames for throwing. Outside them the sprite name
  // does not exist and Get throws.
  ants.Walk(c, 3, 17, 1, 173, 790);
  ants.Walk(c, 9, 17, 7, 173, 850);
  ants.Carry(c, 6, 1, 4, 173, 940);
  ants.Walk(c, 12, 9, 3, 300, 1000);
  ants.Carry(c, 0, 25, 2, 500, 1000);
  {
    auto [lx, ly] = cell(4, 0);
    ants.Lift(c, 4, 1, 12, lx, ly);
  }
  ants.Throw(c, 20, 8, 565, track + 94);
  ants.Walk(c, 15, 5, 10, 80, 1250);
  ants.Walk(c, 16, 29, 15, 1010, 1300);

  Draw(c, p.Get("KX_棋盘模块_特效_星星"), 700, 1300, 1.0f, 1.0f, Of(pal[20]));
  Draw(c, p.Get("KX_缓存区模块_子弹飞行_子弹"), 540, 1150, 0.6f, 0.6f);

  // HUD: top bar and the bottom prop bar (canvas units are design units).
  const float top = 1920 - 165.12f;
  const float pillB[4] = {34, 16, 34, 16};
  DrawSliced(c, p.Get("UI_金币栏底板_full"), 152, top, 204, 66, pillB, 1);
  Draw(c, p.Get("模版_UI_金币"), 152 - 102 - 4, top + 2, 1, 1);
  Draw(c, p.Get("UI_添加角标_full"), 152 - 106 + 0.32f * 76, top + 2 - 0.32f * 76, 0.5f, 0.5f);
  Draw(c, p.Get("KX_主游戏模块_界面_加速按钮组_未激活"), 1080 - 134, top, 1, 1);
  SDL_Surface* footer = p.Get("KX_主游戏模块_背景_下");
  Draw(c, footer, 540, 57, 1080.f / footer->w, 114.f / footer->h);
  // Button centres as fractions of the screen width, so the first lies at 0.132 * 1080 = 142.56.
  const float propX[4] = {0.132f, 0.322f, 0.512f, 0.702f};
  const float propB[4] = {42, 42, 42, 42};
  for (int i = 0; i < 4; ++i) {
    float x = propX[i] * 1080;
    // The last button shows the locked state, with its own base and a lock over the icon; the
    // second shows the add badge in place of the count.
    DrawSliced(c, p.Get(i == 3 ? "UI_道具按钮_未解锁_full" : "UI_道具按钮_full"), x, 100, 186, 186, propB, 1);
    Draw(c, p.Get("通用资源_道具_内部道具" + std::to_string(i + 1)), x, 100 + 0.02f * 186, 1, 1);
    if (i == 3) Draw(c, p.Get("道具模块_游戏内道具按钮_图标_锁"), x, 100 + 0.02f * 186, 1, 1);
    Draw(c, p.Get(i == 1 ? "UI_添加角标_full" : "UI_数量角标_full"), x + 0.36f * 186, 100 - 0.34f * 186, 1, 1);
  }
  Draw(c, p.Get("UI_设置按钮_full"), 0.892f * 1080, 94, 1, 1);

  Save(c, dir / "preview_scene.png");
  SaveCrop(c, 560, 1380, 520, 320, 2, dir / "preview_zoom_board.png");
  SaveCrop(c, 0, 440, 1080, 480, 1, dir / "preview_zoom_tray.png");
  Save(c, dir / "preview_scene_half.png", 2);
}

void Workers(const Pics& p, const std::vector<ArtColour>& pal, const std::vector<int>& colours,
             const std::filesystem::path& file) {
  // Rows: walking in all 32 directions, carrying in all 32, lifting 4 x 6 frames, throwing 16,
  // one band per sample colour; then the same colours at half size.
  // Drawn at twice the game's size, so the details can be judged.
  const int n = static_cast<int>(colours.size());
  const float step = 150;
  // Sixteen columns of 150 and three rows of 190 per colour, plus a margin: three colours give
  // 2480 x 1790. The steps below repeat these numbers, so change them together.
  Canvas c(16 * 150 + 80, n * 3 * 190 + 80);
  // A canvas starts black, which would hide dark workers; light grey shows dark and light ones
  // alike.
  for (auto& v : c.Px) v = 0.78f;
  AntDrawer ants{p, pal, {}};
  ants.S = 2.1f;
  for (int i = 0; i < n; ++i) {
    const int k = colours[static_cast<size_t>(i)];
    // The bands stack downward from the top. With three colours the first rows sit at 1690, 1120
    // and 550.
    float base = c.H - 100.f - i * 3 * 190;
    // Takes the odd directions, 16 in all, with (d - 1) / 2 as the column. The modulo keeps frames
    // in 1..18 here and in 1..12 for carrying, so the names stay valid while the poses vary.
    for (int d = 1; d <= 32; d += 2) ants.Walk(c, k, d, 1 + (d % 18), 80.f + (d - 1) / 2 * step, base);
    for (int d = 1; d <= 32; d += 2) ants.Carry(c, k, d, 1 + (d % 12), 80.f + (d - 1) / 2 * step, base - 190);
    // Lifts and throws share the third row: four directions at frames 1 and 18 fill columns 0 to
    // 7, and the odd throw frames 1 to 15 fill columns 8 to 15.
    for (int d = 1; d <= 4; ++d)
      for (int f = 0; f < 2; ++f) ants.Lift(c, k, d, 1 + f * 17, 80.f + ((d - 1) * 2 + f) * step, base - 380);
    for (int f = 1; f <= 16; f += 2) ants.Throw(c, k, f, 80.f + (8 + (f - 1) / 2) * step, base - 380);
  }
  Save(c, file);
}

void Panels(const Pics& p, const std::vector<ArtColour>&, const std::filesystem::path& dir) {
  Canvas c(1080, 1920);
  for (size_t i = 0; i < c.Px.size(); i += 3) {
    c.Px[i] = 0.3f;
    c.Px[i + 1] = 0.22f;
    c.Px[i + 2] = 0.2f;
  }
  // These borders repeat the values in NineSliceSprites, in the same order, and need to change
  // with them for the preview to match.
  const float cardB[4] = {110, 110, 110, 110}, headB[4] = {110, 44, 110, 44}, innerB[4] = {70, 70, 70, 70};
  const float btnB[4] = {80, 52, 80, 52}, boxB[4] = {48, 48, 48, 48}, stripB[4] = {48, 30, 48, 30};
  // Finds how far the borders must shrink when a sprite is shown smaller than it is; the stronger
  // reduction wins. A 300 x 200 sprite shown at 150 x 160 gives 2 and 1.25, so borders are halved.
  // Enlarged sprites get 1 and keep their corners.
  auto mul = [](SDL_Surface* s, float w, float h) {
    float a = (w > 1 && w < s->w) ? s->w / w : 1, b = (h > 1 && h < s->h) ? s->h / h : 1;
    return std::max(a, b);
  };
  auto sliced = [&](const char* name, float cx, float cy, float w, float h, const float* b) {
    SDL_Surface* s = p.Get(name);
    DrawSliced(c, s, cx, cy, w, h, b, mul(s, w, h));
  };
  // The fail panel in the upper half, the pause panel in the lower half (shifted).
  float cx = 540, cy = 1440;
  // Positions are measured from the card's edges: cy + 370 is its top, and cx - 420 and cy - 370
  // its lower-left corner. The blue button therefore sits at x = 120 + 0.29 * 840 = 363.6.
  sliced("UI_模版底板_full", cx, cy, 840, 740, cardB);
  sliced("UI_模版标题栏_full", cx, cy + 370 - 6 - 64, 490, 128, headB);
  sliced("模版_UI_内框", cx, cy - 370 + 0.62f * 740, 730, 260, innerB);
  sliced("UI_模版按钮_蓝_full", cx - 420 + 0.29f * 840, cy - 370 + 0.3f * 740, 320, 114, btnB);
  sliced("UI_模版按钮_绿_full", cx - 420 + 0.71f * 840, cy - 370 + 0.3f * 740, 320, 114, btnB);
  sliced("UI_模版按钮_红_full", cx, cy - 370 + 0.12f * 740, 320, 102, btnB);
  Draw(c, p.Get("UI_模版关闭按钮_full"), cx + 420 - 18 - 52, cy + 370 - 18 - 52, 1, 1);
  // Moves the origin for the second panel, whose half height is 410, so it covers y = 150 to 970.
  // Calls below this line that use cy belong to that panel.
  cy = 560;
  sliced("UI_模版底板_full", cx, cy, 860, 820, cardB);
  sliced("UI_模版标题栏_full", cx, cy + 410 - 6 - 66, 490, 132, headB);
  sliced("模版_UI_内框", cx, cy - 410 + 0.62f * 820, 740, 286, innerB);
  const char* icons[3] = {"N5R_新设置模块_按钮内容_音乐", "N5R_新设置模块_按钮内容_音效", "N5R_新设置模块_按钮内容_震动"};
  for (int i = 0; i < 3; ++i) {
    // Places the three icons at x = 318, 540 and 762, symmetric about the centre. The second also
    // gets the forbidden sign, to show the switched-off look.
    float tx = cx - 370 + (0.2f + 0.3f * i) * 740, ty = cy - 410 + 0.62f * 820;
    sliced("UI_设置图标底板_full", tx, ty, 174, 174, boxB);
    SDL_Surface* icon = p.Get(icons[i]);
    Draw(c, icon, tx, ty + 0.02f * 174, 1, 1);
    if (i == 1) Draw(c, p.Get("N5R_新设置模块_按钮内容_禁止符号"), tx, ty, 1, 1);
  }
  sliced("N5R_新设置模块_设置_信息分栏_底", cx, cy - 410 + 0.34f * 820, 740, 102, stripB);
  Draw(c, p.Get("N5R_新设置模块_设置_图标_储存"), cx - 370 + 0.08f * 740, cy - 410 + 0.34f * 820, 1, 1);
  Draw(c, p.Get("N5R_新设置模块_设置_按钮_前往"), cx - 370 + 0.93f * 740, cy - 410 + 0.34f * 820, 1, 1);
  sliced("UI_模版按钮_蓝_full", cx - 430 + 0.29f * 860, cy - 410 + 0.14f * 820, 334, 124, btnB);
  sliced("UI_模版按钮_绿_full", cx - 430 + 0.71f * 860, cy - 410 + 0.14f * 820, 334, 124, btnB);
  Draw(c, p.Get("KX_胜利_结算语_Awesome"), cx, 1860 - 85, 1, 1);
  sliced("N5R_新设置模块_设置_信息分栏_底", cx, 1060, 820, 76, stripB);
  sliced("UI_模版按钮_红_full", cx + 410 - 84, 1060, 144, 56, btnB);
  Save(c, dir / "preview_panels.png");
}

}  // namespace

void WritePreviews(const std::filesystem::path& dir, const std::map<std::string, SDL_Surface*>& sprites,
                   const std::vector<ArtColour>& palette) {
  // Borrows the sprites for the whole run; they must be in RGBA byte order, because Sample reads
  // their pixels without converting them.
  Pics p{sprites};
  Scene(p, palette, dir);
  Workers(p, palette, {3, 4, 14}, dir / "preview_workers.png");
  // Uses palette index 21, so the palette must have at least 22 entries here as well as in Scene.
  Workers(p, palette, {15, 16, 21}, dir / "preview_workers_2.png");
  Panels(p, palette, dir);
}

}  // namespace Brindlemoor::Atlas
