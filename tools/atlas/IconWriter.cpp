/*
 * Turns one SVG template into square PNG icons. The size list is parsed into numbers first, then
 * each size goes separately through filling the template, rasterising, converting and saving, so
 * an icon is drawn for its size rather than shrunk from a larger one. No state is carried from one
 * size to the next.
 */
#include "IconWriter.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "ArtCatalogue.h"
#include "SvgTemplate.h"

namespace fs = std::filesystem;

namespace Brindlemoor::Atlas {

std::vector<int> ParseIconSizes(const std::string& text) {
  std::vector<int> sizes;
  std::size_t start = 0;
  // An empty text or a trailing comma still gives an empty part, which is refused, so the result
  // is never empty.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string part = text.substr(start, comma - start);
    int n = 0;
    // At most four characters keep n below 10000, so it cannot overflow before the range test.
    bool ok = !part.empty() && part.size() <= 4;
    for (char c : part) {
      if (c < '0' || c > '9') ok = false;
      else n = n * 10 + (c - '0');
    }
    if (!ok || n < 16 || n > 1024) {
      throw std::runtime_error("icon sizes are whole numbers from 16 to 1024, comma separated; got '" + text + "'");
    }
    sizes.push_back(n);
    start = comma + 1;
  }
  return sizes;
}

void WriteIconFile(const std::string& svgPath, int n, const std::string& file) {
  const std::string source = ReadTextFile(svgPath);
  struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
  };
  using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
  const std::string label = "icon " + svgPath + " at " + std::to_string(n) + "x" + std::to_string(n);
  std::string svg;
  try {
    svg = ExpandTemplate(source, {{"w", TemplateValue::Num(n)}, {"h", TemplateValue::Num(n)}});
    CheckSvgWellFormed(svg);
  } catch (const TemplateError& e) {
    throw std::runtime_error(label + ": " + e.what());
  }
  // The stream reads svg's bytes in place, so svg must stay unchanged until the close; the loader
  // leaves closing to its caller.
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  Surface raw(IMG_LoadSizedSVG_RW(rw, n, n));
  SDL_RWclose(rw);
  if (!raw) throw std::runtime_error(label + ": the SVG does not rasterise: " + IMG_GetError());
  Surface rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw std::runtime_error(label + ": " + SDL_GetError());
  // A template that ignores w and h comes out at its own size; desktops want the exact one.
  if (rgba->w != n || rgba->h != n) {
    throw std::runtime_error(label + ": drawn at " + std::to_string(rgba->w) + "x" + std::to_string(rgba->h));
  }
  const fs::path parent = fs::path(file).parent_path();
  // A bare name such as icon.png has no parent, so there is no folder to create.
  if (!parent.empty()) fs::create_directories(parent);
  if (IMG_SavePNG(rgba.get(), file.c_str()) != 0) {
    throw std::runtime_error("cannot write " + file + ": " + IMG_GetError());
  }
}

void WriteIcon(const std::string& svgPath, const std::vector<int>& sizes, const std::string& outDir,
               const std::string& name) {
  // When a later size throws, the icons already saved stay on disk.
  for (int n : sizes) {
    const fs::path dir = fs::path(outDir) / (std::to_string(n) + "x" + std::to_string(n)) / "apps";
    WriteIconFile(svgPath, n, (dir / (name + ".png")).string());
  }
}

}  // namespace Brindlemoor::Atlas
