/*
 * Decodes PNG files into RGBA memory under one shared byte budget and uploads that memory to an
 * SDL texture when Native first needs it or the pixels have changed. Load reserves the decoded
 * size before decoding, the texture carries that reservation, and the destructor gives it back.
 * After an upload the memory copy may be freed, because Pixels and Native both go through
 * ReadSourceAgain, which decodes the file anew. A call to Pixels, or the hold that parks textures
 * in g_held, keeps the copy in memory.
 */
#include "engine/render/Texture.h"

#include "engine/platform/BoundedFile.h"
#include "engine/platform/StartupTrace.h"
#include "engine/render/NativePixels.h"
#include "engine/render/PngDecode.h"
#include "engine/render/PngHeader.h"
#include "engine/render/Renderer2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>

namespace Brindlemoor::Engine {

namespace {

std::atomic<std::uint64_t> g_nextTextureId{1};
std::atomic<std::uint64_t> g_loadedBytes{0};
// Pictures from files uploaded while the hold is on (main thread only).
bool g_holdPixels = false;
// Plain pointers that own nothing: a texture takes itself out in its destructor, and _held tells
// whether it is in here.
std::vector<Texture*> g_held;

bool Reserve(std::uint64_t bytes) {
    std::uint64_t had = g_loadedBytes.load();
    do {
        // Compared by subtraction so that a huge request cannot wrap the sum. With 180 MiB loaded
        // of 192, 12 MiB are left, and a 2048x2048 picture (16 MiB) is refused. A failed exchange
        // puts the current total in had, so the limit is tested again for each try.
        if (bytes > Texture::MaxLoadedBytes - std::min(had, Texture::MaxLoadedBytes)) return false;
    } while (!g_loadedBytes.compare_exchange_weak(had, had + bytes));
    return true;
}

// The picture decoded as bytes R, G, B, A with rows packed tight, or nullptr with the reason.
// The file is read once within MaxFileBytes and its header checked before the decoder sees it;
// `expect`, when set, is the size the header must give (a picture read again) and is not
// counted anew against MaxLoadedBytes.
SDL_Surface* Decode(const std::filesystem::path& file, std::string& error, std::uint64_t* reserved,
                    const PngHeader* expect = nullptr) {
    BoundedRead read = ReadBoundedFile(file, Texture::MaxFileBytes, "a picture");
    if (!read.Ok()) {
        error = read.Error;
        return nullptr;
    }
    std::string why;
    const std::optional<PngHeader> header = PngHeader::Check(read.Bytes, Texture::MaxSide, why);
    if (!header || !header->CheckImageData(read.Bytes, why)) {
        error = Printable(file.string()) + ": " + why + "; not decoded";
        return nullptr;
    }
    if (expect != nullptr) {
        // The bytes of a picture read again were reserved by its first load, so reserved may be
        // null on this path and must not be touched.
        if (header->Width != expect->Width || header->Height != expect->Height) return nullptr;
    } else {
        // Reserved before decoding, not after: several threads loading at once could otherwise all
        // pass the check and together allocate past the limit.
        if (!Reserve(header->RgbaBytes())) {
            error = Printable(file.string()) + ": " + std::to_string(header->Width) + "x" + std::to_string(header->Height) +
                    " pixels would take the pictures loaded over the limit of " + std::to_string(Texture::MaxLoadedBytes) +
                    " bytes; not decoded";
            return nullptr;
        }
        *reserved = header->RgbaBytes();
    }
    // A failed decode returns its reservation, or each broken file would shrink the budget for
    // good.
    auto giveBack = [&] {
        if (expect == nullptr) {
            g_loadedBytes -= *reserved;
            *reserved = 0;
        }
    };
    SDL_Surface* rgba = DecodePngRgba(read.Bytes, *header, why);
    if (rgba == nullptr) {
        error = Printable(file.string()) + ": could not be decoded: " + Printable(why);
        giveBack();
    }
    return rgba;
}

}  // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _pixels(std::move(rgba)), _id(g_nextTextureId++) {
    // Short input is padded with transparent black and long input is cut, so the buffer matches
    // the size. Neither side may be negative: the cast would turn it into a huge count.
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

Texture::~Texture() {
    if (_held) std::erase(g_held, this);
    // A texture outliving its renderer must not touch it (SDL freed it with the renderer).
    if (_native != nullptr && _nativeRendererEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_native);
    FreePixels();
    // Held for the texture's whole life, even while the memory copy is gone or after SetPixels
    // replaced it; zero for a texture that Load did not make.
    g_loadedBytes -= _loadedBytes;
}

std::uint64_t Texture::LoadedBytes() { return g_loadedBytes.load(); }

void Texture::PrepareLoading() { IMG_Init(IMG_INIT_PNG); }

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width <= 0 || height <= 0) return nullptr;
    return std::make_shared<Texture>(width, height, std::move(rgba));
}

std::shared_ptr<Texture> Texture::Load(const std::filesystem::path& file, std::string* error) {
    std::string why;
    std::uint64_t reserved = 0;
    SDL_Surface* s = Decode(file, why, &reserved);
    if (s == nullptr) {
        if (error != nullptr) *error = why.empty() ? Printable(file.string()) + ": not read" : why;
        return nullptr;
    }
    // Made as 0x0 so that the constructor allocates no pixels; the decoded surface is then taken
    // over and freed by FreePixels.
    auto t = std::make_shared<Texture>(0, 0, std::vector<std::uint8_t>{});
    t->_loadedBytes = reserved;
    t->_width = s->w;
    t->_height = s->h;
    t->_surface = s;
    t->_source = file;
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    // One instance serves every caller, so SetPixels on it would change the colour wherever it is
    // drawn.
    static std::shared_ptr<Texture> white = FromPixels(1, 1, {255, 255, 255, 255});
    return white;
}

bool Texture::HasPixels() const { return _surface != nullptr || !_pixels.empty(); }

void Texture::FreePixels() const {
    if (_surface != nullptr) SDL_FreeSurface(_surface);
    _surface = nullptr;
    // Swapping with an empty vector releases the allocation, where clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(_pixels);
}

bool Texture::ReadSourceAgain() const {
    if (HasPixels()) return true;
    // Pixels given by a caller have no file behind them; once freed they cannot come back.
    if (_source.empty()) return false;
    // The file changed size under us: no pixels rather than a wrong picture.
    PngHeader expect;
    expect.Width = static_cast<std::uint32_t>(_width);
    expect.Height = static_cast<std::uint32_t>(_height);
    std::string ignored;
    StartupSpan span("decode again " + _source.filename().string());
    SDL_Surface* s = Decode(_source, ignored, nullptr, &expect);
    // A failure leaves this null, so the next call tries the file again.
    _surface = s;
    return s != nullptr;
}

// Reads nothing by itself, so call ReadSourceAgain first. The length counts on the surface's rows
// being packed without padding.
std::span<const std::uint8_t> Texture::View() const {
    if (_surface != nullptr) {
        return {static_cast<const std::uint8_t*>(_surface->pixels), static_cast<std::size_t>(_width) * _height * 4};
    }
    return {_pixels.data(), _pixels.size()};
}

std::span<const std::uint8_t> Texture::Pixels() const {
    // Whoever reads the pixels on the CPU will again: they stay from now on.
    _keepPixels = true;
    ReadSourceAgain();
    return View();
}

void Texture::SetPixels(int width, int height, std::vector<std::uint8_t> rgba) {
    if (width != _width || height != _height) {
        // An SDL texture has a fixed size, so a new size needs a new one; at the same size the old
        // one stays and is uploaded into again.
        if (_native != nullptr && _nativeRendererEpoch == Renderer2D::RendererEpoch()) SDL_DestroyTexture(_native);
        _native = nullptr;
    }
    FreePixels();
    // Without this, a later ReadSourceAgain could bring the file's picture back in place of the
    // new pixels.
    _source.clear();
    _width = width;
    _height = height;
    _pixels = std::move(rgba);
    _pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    _dirty = true;
}

SDL_Texture* Texture::Native(SDL_Renderer* renderer) {
    if (renderer == nullptr || _width <= 0 || _height <= 0) return nullptr;
    const std::uint64_t epoch = Renderer2D::RendererEpoch();
    if (_native != nullptr && (_nativeOwner != renderer || _nativeRendererEpoch != epoch)) {
        // Destroyed only within the same epoch; with an older epoch SDL has already freed it along
        // with its renderer.
        if (_nativeRendererEpoch == epoch) SDL_DestroyTexture(_native);
        _native = nullptr;
    }
    if (_native == nullptr) {
        if (!ReadSourceAgain()) return nullptr;
        _native = CreateNativeTexture(renderer, _width, _height);
        if (_native == nullptr) return nullptr;
        _nativeOwner = renderer;
        _nativeRendererEpoch = epoch;
        _dirty = true;
    }
    if (_dirty) {
        if (!ReadSourceAgain()) return nullptr;
        const std::span<const std::uint8_t> px = View();
        UploadRgba(_native, px.data(), _width, _height);
        _dirty = false;
        // The copy is parked, freed or kept. Under the hold a file's picture waits in g_held;
        // otherwise it is freed unless Pixels was called. A picture from FromPixels stays, since
        // nothing could restore it, unless DropPixelsAfterUpload was asked for.
        if (g_holdPixels && !_source.empty() && !_dropAfterUpload) {
            if (!_held) g_held.push_back(this);
            _held = true;
        } else if (!_keepPixels && (!_source.empty() || _dropAfterUpload)) {
            FreePixels();
        }
    }
    return _native;
}

void Texture::HoldPixelsAfterUpload(bool hold) {
    // Switching on only sets the flag; switching off goes through the textures parked by Native
    // and empties the list.
    g_holdPixels = hold;
    if (hold) return;
    for (Texture* t : g_held) {
        t->_held = false;
        // Still the copy it was uploaded from (not pixels set since), and nobody asked for it.
        if (!t->_keepPixels && !t->_source.empty() && !t->_dirty) t->FreePixels();
    }
    g_held.clear();
}

}  // namespace Brindlemoor::Engine
