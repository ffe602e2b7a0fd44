/*
 * Turns the art catalogue into the files the game loads: atlas pages, stand-alone pictures and a
 * manifest that maps each atlas sprite name to its rectangle. BuildArt expands the catalogue,
 * checks names and sizes, and rasterises every sprite once at its design size; those surfaces then
 * feed both the resource folder and the contact sheet with its previews. Scaled sets are
 * rasterised again from the SVG text and go through the same packing code. Surfaces are owned by
 * vectors, while the lists of files to save hold plain pointers into them, so the owners must
 * outlive each save. Worker threads record the first error, and the calling thread throws it after
 * joining them.
 */
#include "AtlasBuilder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "ArtCatalogue.h"
#include "AtlasPacker.h"
#include "Preview.h"
#include "RequiredNames.h"

namespace fs = std::filesystem;

namespace Brindlemoor::Atlas {
namespace {

// Lets unique_ptr release surfaces through SDL, so an exception part way through a build frees
// what was already drawn.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface NewSurface(int w, int h) {
  Surface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
  // Zero in every channel is fully transparent, so texels that no sprite covers stay invisible on
  // an atlas page.
  SDL_FillRect(s.get(), nullptr, 0);
  return s;
}

// The pitch is counted in bytes and may exceed the width times four, so the step is made on a byte
// pointer before the cast. Only valid for surfaces of 32 bits a pixel.
Uint32* Row(SDL_Surface* s, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); }

// Scaled sets: the rasteriser keeps the picture's proportions and rounds its size up, so a
// scaled size rounded to whole texels may come out one texel off; the picture is then copied
// into a surface of exactly the size the manifest gives.
Surface FitExactly(Surface s, int w, int h) {
  if (s->w == w && s->h == h) return s;
  Surface exact = NewSurface(w, h);
  // With blending off the texels are copied together with their alpha; blending onto the empty
  // surface would alter half-transparent edges.
  SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
  // Takes the overlap of both sizes. A picture one texel too wide loses its last column, and one a
  // texel too narrow leaves a transparent column at the right.
  SDL_Rect from{0, 0, std::min(w, s->w), std::min(h, s->h)};
  SDL_BlitSurface(s.get(), &from, exact.get(), nullptr);
  return exact;
}

// Draws one job at its own W and H and hands back an RGBA32 surface of exactly that size. At
// design size any other result is an error; a scaled set may be off by one texel each way and is
// then fitted. Errors name the sprite, so a bad template can be found from the message.
Surface Rasterise(const SpriteJob& job, bool scaled) {
  // The stream reads job.Svg in place without copying it, so the job must stay alive until the
  // stream is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(job.Svg.data(), static_cast<int>(job.Svg.size()));
  Surface raw(IMG_LoadSizedSVG_RW(rw, job.W, job.H));
  // The loader leaves the stream open, so it is closed here, before the result is tested, and a
  // failed load does not leak it.
  SDL_RWclose(rw);
  if (!raw) {
    throw std::runtime_error("sprite '" + job.Name + "' (" + job.Source + "): the SVG does not rasterise: " + IMG_GetError());
  }
  // BlitExtruded copies whole 32-bit texels between surfaces, so sprite and page must share one
  // pixel format.
  Surface rgba(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) throw std::runtime_error("sprite '" + job.Name + "': " + SDL_GetError());
  if (scaled && std::abs(rgba->w - job.W) <= 1 && std::abs(rgba->h - job.H) <= 1) return FitExactly(std::move(rgba), job.W, job.H);
  if (rgba->w != job.W || rgba->h != job.H) {
    throw std::runtime_error("sprite '" + job.Name + "' (" + job.Source + "): rasterised at " + std::to_string(rgba->w) +
                             "x" + std::to_string(rgba->h) + " instead of " + std::to_string(job.W) + "x" +
                             std::to_string(job.H));
  }
  return rgba;
}

// Copies the sprite in at (x, y) and repeats its border texels Extrusion texels outward.
void BlitExtruded(SDL_Surface* page, SDL_Surface* sprite, int x, int y) {
  // The loops run past the sprite on every side and the clamp picks the nearest real texel: for a
  // sprite 10 wide, column -1 reads column 0 and column 10 reads column 9. Corners are filled the
  // same way. This keeps a filtered lookup at the sprite's edge from mixing in a neighbour or
  // empty space.
  for (int row = -Extrusion; row < sprite->h + Extrusion; ++row) {
    int sy = std::clamp(row, 0, sprite->h - 1);
    int py = y + row;
    // A sprite may lie close to the page's edge; the part of its border that falls outside is
    // dropped instead of written out of bounds.
    if (py < 0 || py >= page->h) continue;
    const Uint32* src = Row(sprite, sy);
    Uint32* dst = Row(page, py);
    for (int col = -Extrusion; col < sprite->w + Extrusion; ++col) {
      int px = x + col;
      if (px < 0 || px >= page->w) continue;
      dst[px] = src[std::clamp(col, 0, sprite->w - 1)];
    }
  }
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // Must be unsigned: as a signed char, a UTF-8 byte of 0x80 or more would be negative and pass
  // for a control character below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Written for the game's start-up rather than for size: unfiltered rows at the fastest deflate
// level decode in about half the time of the default encoding, for a file a tenth larger.
void SavePng(SDL_Surface* s, const fs::path& path) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (rgba == nullptr) throw std::runtime_error("cannot write " + path.string() + ": " + SDL_GetError());
  std::string raw;
  // Each row takes four bytes a texel plus one leading filter byte, so a 2x2 picture gives 2 * 9 =
  // 18 bytes.
  raw.reserve(static_cast<size_t>(rgba->h) * (static_cast<size_t>(rgba->w) * 4 + 1));
  for (int y = 0; y < rgba->h; ++y) {
    raw.push_back('\0');  // no filter
    // Rows are copied one by one because the pitch may include padding that must not reach the
    // file.
    raw.append(static_cast<const char*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
               static_cast<size_t>(rgba->w) * 4);
  }
  const int w = rgba->w, h = rgba->h;
  SDL_FreeSurface(rgba);
  // compressBound gives the worst case for this input; compress2 then sets zSize to the real
  // length and the buffer is cut to it.
  uLongf zSize = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("cannot compress " + path.string());
  }
  z.resize(zSize);
  // PNG stores its numbers with the highest byte first: 256 is written as 00 00 01 00.
  auto be32 = [](std::string& o, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) o.push_back(static_cast<char>((v >> sh) & 0xFF));
  };
  // A chunk is length, type, data and checksum. The length counts the data alone, while the
  // checksum covers type and data, so start is taken after the length has been written.
  auto chunk = [&](std::string& o, const char* type, const std::string& data) {
    be32(o, static_cast<uint32_t>(data.size()));
    const size_t start = o.size();
    o.append(type, 4);
    o += data;
    be32(o, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(o.data() + start),
                                        static_cast<uInt>(o.size() - start))));
  };
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(w));
  be32(ihdr, static_cast<uint32_t>(h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// PNG compression is most of the writing time; each file goes to its own thread.
void SaveAll(const std::vector<std::pair<SDL_Surface*, fs::path>>& files, unsigned threads) {
  // Threads draw indices from this shared counter, so each file is saved once, and a thread that
  // finishes early simply takes the next one.
  std::atomic<size_t> next{0};
  std::mutex errMutex;
  std::string firstError;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      try {
        SavePng(files[i].first, files[i].second);
      } catch (const std::exception& e) {
        // An exception that left a thread would end the process, so its message is kept for the
        // caller. The other files are still attempted, and only the first message survives.
        std::lock_guard<std::mutex> lock(errMutex);
        if (firstError.empty()) firstError = e.what();
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::max(1u, threads); ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (!firstError.empty()) throw std::runtime_error(firstError);
}

// Writes beside the target and renames over it, so a reader meets either the old text or the new
// one and not a half-written file.
void WriteFileAtomically(const fs::path& path, const std::string& text) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename, so buffered text is flushed while the
    // file still has its temporary name.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
    out << text;
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

// Returns the path of a font for the contact sheet, or an empty string when fontconfig cannot
// start or finds none; the sheet is then drawn without labels.
std::string FindLabelFont() {
  // A font with Chinese glyphs when one is installed, since most names are Chinese.
  std::string file;
  if (!FcInit()) return file;
  for (const char* pattern : {"sans-serif:lang=zh-cn", "sans-serif"}) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* path = nullptr;
    FcLangSet* langs = nullptr;
    bool good = false;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      // Fontconfig answers with the nearest font even when none has the language asked for, so the
      // first pattern's match counts only if its language set covers Chinese. The second pattern
      // takes whatever is found.
      good = std::string(pattern).find("zh") == std::string::npos ||
             (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
              FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang);
      // The path belongs to the match, so it is copied before the match is destroyed.
      if (good) file = reinterpret_cast<const char*>(path);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    if (good) break;
  }
  FcFini();
  return file;
}

// Pages of every sprite at up to 256 texels with its name under it, family by family, on a
// checkerboard so that white and transparent parts both show.
void WriteContactSheet(const std::vector<SpriteJob>& jobs, const std::vector<Surface>& pics, const fs::path& dir,
                       unsigned threads) {
  std::vector<Surface> donePages;
  std::vector<std::pair<SDL_Surface*, fs::path>> files;
  fs::create_directories(dir);
  // Only earlier sheet pages are removed. BuildArt has already put required_names.txt in this
  // folder and hands the same folder to the preview thread.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("contact_", 0) == 0) fs::remove(entry.path());
  if (TTF_Init() != 0) throw std::runtime_error(std::string("contact sheet: ") + TTF_GetError());
  std::string fontFile = FindLabelFont();
  TTF_Font* font = fontFile.empty() ? nullptr : TTF_OpenFont(fontFile.c_str(), 13);
  constexpr int PageW = 2048, MaxPageH = 2048, MaxPic = 256, LabelH = 18, Gap = 6;

  std::ofstream index(dir / "index.txt", std::ios::trunc);

  int pageNo = 0;
  Surface page;
  int x = Gap, y = Gap, rowH = 0;
  std::string lastFamily;
  // Finishes the current page: crops it, queues it under its number and lets it go. With no page
  // open it does nothing, so the first newPage call and an empty job list need no special case.
  auto flush = [&] {
    if (!page) return;
    // Crop to what was used.
    int usedH = std::min(PageW, y + rowH + Gap);
    Surface cropped = NewSurface(PageW, usedH);
    SDL_Rect r{0, 0, PageW, usedH};
    SDL_SetSurfaceBlendMode(page.get(), SDL_BLENDMODE_NONE);
    SDL_BlitSurface(page.get(), &r, cropped.get(), nullptr);
    char name[32];
    std::snprintf(name, sizeof name, "contact_%03d.png", pageNo);
    // The queued pointer stays valid after the move in the next line, because moving a unique_ptr
    // does not move the surface. donePages keeps it alive until SaveAll has run.
    files.push_back({cropped.get(), dir / name});
    donePages.push_back(std::move(cropped));
    page.reset();
  };
  auto newPage = [&] {
    flush();
    ++pageNo;
    page = NewSurface(PageW, MaxPageH);
    SDL_FillRect(page.get(), nullptr, SDL_MapRGB(page->format, 92, 84, 96));
    x = Gap;
    y = Gap;
    rowH = 0;
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    const SpriteJob& job = jobs[i];
    // Pictures are shrunk but never enlarged: 512x128 gets k = 0.5 and is shown at 256x64. A very
    // thin one, such as 1024x2, would round down to height 0, hence the minimum of 1.
    double k = std::min(1.0, static_cast<double>(MaxPic) / std::max(job.W, job.H));
    int pw = std::max(1, static_cast<int>(job.W * k)), ph = std::max(1, static_cast<int>(job.H * k));
    Surface label;
    if (font) {
      std::string text = job.Name + (job.Atlas.empty() ? "  [alone]" : "");
      label.reset(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 250, 240, 255}));
    }
    // A cell is as wide as the picture or its label, whichever is wider, so long names do not run
    // into the next cell.
    int cw = std::max(pw, label ? label->w : 0) + 4, ch = ph + LabelH + 4;
    // A family of more than 40 sprites starts on a page of its own. The count is only made when
    // the family changes, so jobs of one family are expected to stand next to each other.
    bool bigFamily = job.Family != lastFamily && std::count_if(jobs.begin(), jobs.end(), [&](const SpriteJob& j) {
                                                     return j.Family == job.Family;
                                                   }) > 40;
    if (!page || bigFamily) newPage();
    if (job.Family != lastFamily) {
      char pageFile[32];
      std::snprintf(pageFile, sizeof pageFile, "contact_%03d.png", pageNo);
      index << pageFile << ": " << job.Family << "\n";
      lastFamily = job.Family;
    }
    if (x + cw > PageW - Gap) {
      x = Gap;
      y += rowH + Gap;
      rowH = 0;
    }
    // newPage also resets x and y, so the cell moves to the top left corner. A cell is at most 256
    // + 18 + 4 = 278 high and fits an empty page.
    if (y + ch > MaxPageH - Gap) {
      newPage();
    }
    // Checkerboard under the picture.
    for (int cy = 0; cy < ph; cy += 8)
      for (int cx = 0; cx < pw; cx += 8) {
        // Squares at the right and bottom are cut to the picture: a width of 20 gives squares of
        // 8, 8 and 4.
        SDL_Rect sq{x + cx, y + cy, std::min(8, pw - cx), std::min(8, ph - cy)};
        bool dark = ((cx / 8) + (cy / 8)) % 2;
        SDL_FillRect(page.get(), &sq, dark ? SDL_MapRGB(page->format, 150, 146, 140) : SDL_MapRGB(page->format, 196, 192, 186));
      }
    SDL_Rect dst{x, y, pw, ph};
    SDL_SetSurfaceBlendMode(pics[i].get(), SDL_BLENDMODE_BLEND);
    if (k < 1.0) {
      SDL_BlitScaled(pics[i].get(), nullptr, page.get(), &dst);
    } else {
      SDL_BlitSurface(pics[i].get(), nullptr, page.get(), &dst);
    }
    if (label) {
      SDL_Rect ld{x, y + ph + 2, label->w, label->h};
      SDL_BlitSurface(label.get(), nullptr, page.get(), &ld);
    }
    x += cw + Gap;
    rowH = std::max(rowH, ch);
  }
  flush();
  if (font) TTF_CloseFont(font);
  TTF_Quit();
  SaveAll(files, threads);
}

// Every job rasterised, on the given number of threads; the first failure is thrown.
std::vector<Surface> RasteriseAll(const std::vector<SpriteJob>& jobs, unsigned threads, bool scaled) {
  std::vector<Surface> pics(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex errMutex;
  std::string firstError;
  auto work = [&] {
    for (;;) {
      size_t i = next.fetch_add(1);
      if (i >= jobs.size()) return;
      try {
        // Each thread writes only the slot of the index it drew, so pics needs no lock and keeps
        // the order of jobs, which later code relies on to pair the two.
        pics[i] = Rasterise(jobs[i], scaled);
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(errMutex);
        if (firstError.empty()) firstError = e.what();
        // Pushing the counter to the end stops the others after their current sprite, since one
        // failure already spoils the build.
        next = jobs.size();
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  if (!firstError.empty()) throw std::runtime_error(firstError);
  return pics;
}

// Packs the atlases and writes them, the stand-alone pictures and the manifest into an Art folder.
void WriteResources(const fs::path& art, const std::vector<SpriteJob>& jobs, const std::vector<Surface>& pics,
                    unsigned threads, BuildSummary& summary) {
  fs::path atlasDir = art / "Atlases", aloneDir = art / "Standalone";
  // Start clean so a renamed or moved sprite leaves nothing stale behind.
  fs::remove_all(atlasDir);
  fs::remove_all(aloneDir);
  fs::create_directories(atlasDir);
  fs::create_directories(aloneDir);

  // The map is sorted by atlas name, so pages and manifest entries follow a fixed order rather
  // than the order in which atlases first appear.
  std::map<std::string, std::vector<size_t>> byAtlas;
  std::vector<std::pair<SDL_Surface*, fs::path>> files;
  std::vector<Surface> pageSurfaces;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].Atlas.empty()) {
      files.push_back({pics[i].get(), aloneDir / (jobs[i].Name + ".png")});
      ++summary.Standalone;
    } else {
      byAtlas[jobs[i].Atlas].push_back(i);
    }
  }

  std::string manifest = "{\n";
  bool firstEntry = true;
  for (const auto& [atlasName, members] : byAtlas) {
    std::vector<PackItem> items;
    std::vector<std::string> names;
    for (size_t i : members) {
      items.push_back({jobs[i].W, jobs[i].H, 0, 0, 0});
      names.push_back(jobs[i].Name);
    }
    // PackItems fills in the page and position of each item. The loop below pairs items[k] with
    // members[k], so the items must keep their order.
    std::vector<PackPage> pages = PackItems(items, names);
    std::vector<Surface> surfaces;
    std::vector<std::string> pageNames;
    for (size_t p = 0; p < pages.size(); ++p) {
      surfaces.push_back(NewSurface(pages[p].W, pages[p].H));
      // A crowded atlas spills into further pages with a numbered name.
      pageNames.push_back(p == 0 ? atlasName : atlasName + "_" + std::to_string(p + 1));
      summary.Atlases.push_back({pageNames.back(), pages[p].W, pages[p].H, 0});
    }
    // The summary also holds the pages of atlases handled earlier. With 5 entries in total and 3
    // of them from this atlas, its first page is entry 2.
    size_t firstSummary = summary.Atlases.size() - pages.size();
    for (size_t k = 0; k < members.size(); ++k) {
      const PackItem& it = items[k];
      const SpriteJob& job = jobs[members[k]];
      BlitExtruded(surfaces[it.Page].get(), pics[members[k]].get(), it.X, it.Y);
      summary.Atlases[firstSummary + it.Page].Sprites++;
      const PackPage& pg = pages[it.Page];
      // On a page 1024 high, a sprite 100 high placed at row 10 from the top gets y = 1024 - 110 =
      // 914.
      int yUp = pg.H - (it.Y + it.H);  // the registry counts rows from the bottom
      std::vector<std::string> all = {job.Name};
      all.insert(all.end(), job.Aliases.begin(), job.Aliases.end());
      // Aliases repeat the same rectangle under another name, so they cost no atlas space. Names
      // counts them, while the page's Sprites counts the picture once.
      for (const auto& n : all) {
        manifest += firstEntry ? "" : ",\n";
        firstEntry = false;
        manifest += "  " + JsonString(n) + ": {\"atlas\": " + JsonString(pageNames[it.Page]) +
                    ", \"x\": " + std::to_string(it.X) + ", \"y\": " + std::to_string(yUp) +
                    ", \"w\": " + std::to_string(it.W) + ", \"h\": " + std::to_string(it.H) +
                    ", \"aw\": " + std::to_string(pg.W) + ", \"ah\": " + std::to_string(pg.H) + "}";
        summary.Names++;
      }
    }
    for (size_t p = 0; p < pages.size(); ++p) {
      files.push_back({surfaces[p].get(), atlasDir / (pageNames[p] + ".png")});
      // files already points at this surface, so ownership moves to a vector that lasts until
      // SaveAll returns; surfaces itself ends with this atlas.
      pageSurfaces.push_back(std::move(surfaces[p]));
    }
  }
  manifest += "\n}\n";
  // Stand-alone sprites with aliases get a copy under each name.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].Atlas.empty()) continue;
    for (const auto& a : jobs[i].Aliases) files.push_back({pics[i].get(), aloneDir / (a + ".png")});
  }
  // Biggest first, so the largest atlas does not start last.
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return a.first->w * a.first->h > b.first->w * b.first->h;
  });
  SaveAll(files, threads);
  // Written last: if a picture cannot be saved, SaveAll throws and the manifest is not replaced.
  WriteFileAtomically(art / "sprite_manifest.json", manifest);
}

}  // namespace

// Names a set by its scale in percent, so 0.5 gives Scale50. Rounding matters because 0.29 * 100
// comes out just below 29 and plain truncation would give Scale28.
std::string ScaledSetFolder(double scale) {
  return "Scale" + std::to_string(static_cast<int>(std::lround(scale * 100.0)));
}

// Runs the whole build and throws on the first failure, apart from the previews. Name and size
// checks come before any drawing or deleting, so a faulty catalogue leaves the existing resources
// as they were. Resource output and contact sheet are each skipped when their folder is empty.
BuildSummary BuildArt(const BuildOptions& opt) {
  // BRINDLEMOOR_ATLAS_TIMING=1 reports where the time goes.
  const bool timing = std::getenv("BRINDLEMOOR_ATLAS_TIMING") != nullptr;
  auto t0 = std::chrono::steady_clock::now();
  // Each call reports the time since the previous one and restarts the clock, so the figures are
  // separate stages and not running totals.
  auto lap = [&](const char* what) {
    if (!timing) return;
    auto now = std::chrono::steady_clock::now();
    std::fprintf(stderr, "  %-12s %.2f s\n", what, std::chrono::duration<double>(now - t0).count());
    t0 = now;
  };
  std::vector<ArtColour> palette = LoadPalette(ReadTextFile(opt.PalettePath));
  std::vector<SpriteJob> jobs = ExpandCatalogue(opt.ArtDir, palette);

  lap("expand");
  // Everything the game will ask for must be made, before any time goes into drawing.
  {
    std::set<std::string> made;
    std::set<std::string> inBoard;
    for (const auto& j : jobs) {
      made.insert(j.Name);
      for (const auto& a : j.Aliases) made.insert(a);
      if (j.Atlas == "atlas_board") inBoard.insert(j.Name);
    }
    std::vector<std::string> names;
    for (const auto& c : palette) names.push_back(c.Name);
    std::string missing;
    int count = 0;
    for (const auto& n : RequiredSpriteNames(names)) {
      // The count goes on for every missing name, but only the first 20 are listed: with 35
      // missing, the message says 35 and names 20.
      if (!made.count(n) && count++ < 20) missing += " " + n;
    }
    if (count > 0 && !opt.AllowMissing) {
      throw std::runtime_error(std::to_string(count) + " sprite names the game asks for have no art:" + missing);
    }
    for (const auto& n : BoardAtlasSpriteNames(names)) {
      if (made.count(n) && !inBoard.count(n)) throw std::runtime_error("sprite '" + n + "' must lie in atlas_board");
    }
  }

  // Refuse what cannot fit before rasterising.
  for (const auto& j : jobs) {
    // The repeated border needs room on both sides, so a sprite exactly as large as the atlas
    // limit is refused whenever Extrusion is above zero.
    if (j.W + 2 * Extrusion > MaxAtlasSize || j.H + 2 * Extrusion > MaxAtlasSize) {
      throw std::runtime_error("sprite '" + j.Name + "' (" + std::to_string(j.W) + "x" + std::to_string(j.H) +
                               ") is larger than an atlas of " + std::to_string(MaxAtlasSize) + "x" +
                               std::to_string(MaxAtlasSize));
    }
  }

  // hardware_concurrency may return 0 when the number is unknown, so the clamp guarantees one
  // thread; it also stops at 6. A positive option is taken as it stands.
  const unsigned threads = opt.Threads > 0 ? static_cast<unsigned>(opt.Threads)
                                           : std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
  std::vector<Surface> pics = RasteriseAll(jobs, threads, false);
  lap("rasterise");

  BuildSummary summary;
  summary.Sprites = static_cast<int>(jobs.size());
  if (!opt.ResourceRoot.empty()) {
    const fs::path art = fs::path(opt.ResourceRoot) / "Art";
    WriteResources(art, jobs, pics, threads, summary);
    lap("pack+write");
    // Sets no longer asked for go, so the game never finds a stale one.
    std::set<std::string> wanted;
    // Folders are compared by name, so the same function must name them here and when they are
    // written below.
    for (double scale : opt.Scales) wanted.insert(ScaledSetFolder(scale));
    for (const auto& entry : fs::directory_iterator(art)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_directory() && name.rfind("Scale", 0) == 0 && !wanted.count(name)) fs::remove_all(entry.path());
    }
    for (double scale : opt.Scales) {
      // Only what lies in atlases: the stand-alone pictures are drawn at their shown size by the
      // game itself and keep their design size.
      std::vector<SpriteJob> scaledJobs;
      for (const auto& j : jobs) {
        if (j.Atlas.empty()) continue;
        SpriteJob sj = j;
        // 101 texels at 0.5 make 50.5 and round to 51. The minimum of 1 keeps a tiny sprite from
        // vanishing, as 1 texel at 0.25 would round to 0.
        sj.W = std::max(1, static_cast<int>(std::lround(j.W * scale)));
        sj.H = std::max(1, static_cast<int>(std::lround(j.H * scale)));
        scaledJobs.push_back(std::move(sj));
      }
      std::vector<Surface> scaledPics = RasteriseAll(scaledJobs, threads, true);
      // A separate summary keeps the scaled pages and names out of the figures returned for the
      // design-size set.
      BuildSummary scaledSummary;
      WriteResources(art / ScaledSetFolder(scale), scaledJobs, scaledPics, threads, scaledSummary);
      summary.ScaledSets.push_back(ScaledSetFolder(scale));
      lap(ScaledSetFolder(scale).c_str());
    }
  }

  if (!opt.ContactDir.empty()) {
    // Aliases point at the same surface as the main name. The map owns nothing and depends on
    // pics, which lives until the function returns.
    std::map<std::string, SDL_Surface*> byName;
    for (size_t i = 0; i < jobs.size(); ++i) {
      byName[jobs[i].Name] = pics[i].get();
      for (const auto& a : jobs[i].Aliases) byName[a] = pics[i].get();
    }
    fs::create_directories(opt.ContactDir);
    {
      // The names the game asks for, one a line, for whoever hooks code to them.
      std::ofstream names(fs::path(opt.ContactDir) / "required_names.txt", std::ios::trunc);
      std::vector<std::string> colours;
      for (const auto& c : palette) colours.push_back(c.Name);
      for (const auto& n : RequiredSpriteNames(colours)) names << n << "\n";
    }
    // The review pictures draw alongside the sheet; a failure there is reported, never fatal.
    std::string previewError;
    double previewSecs = 0;
    std::thread preview([&] {
      auto p0 = std::chrono::steady_clock::now();
      // Caught inside the thread, since an exception leaving it would end the process.
      try {
        WritePreviews(opt.ContactDir, byName, palette);
      } catch (const std::exception& e) {
        previewError = e.what();
      }
      previewSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - p0).count();
    });
    WriteContactSheet(jobs, pics, opt.ContactDir, threads);
    lap("sheet");
    // The thread writes previewError and previewSecs without a lock, so both may be read only
    // after the join.
    preview.join();
    if (timing) std::fprintf(stderr, "  (previews   %.2f s of their own)\n", previewSecs);
    if (!previewError.empty()) std::fprintf(stderr, "brindlemoor_atlas: warning: %s\n", previewError.c_str());
  }
  lap("contact");
  return summary;
}

}  // namespace Brindlemoor::Atlas
