#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/render/PngHeader.h"
#include "engine/render/Texture.h"
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/ScratchRoot.h"

namespace Brindlemoor::Fuzz {

// Any bytes as a picture file: the header check never reads past the bytes and accepts only a
// size within the format; a picture file is decoded only when its header passes the game's
// limit, then to exactly the size the header gives, and its memory is counted while it lives.
inline int FuzzPngHeader(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::string error;
  const auto header = Engine::PngHeader::Read(bytes, error);
  if (header) {
    FuzzCheck(size >= 29 && data[0] == 0x89 && data[1] == 'P', "a header is read only from a PNG signature and IHDR");
    FuzzCheck(header->Width > 0 && header->Height > 0 && header->Width <= 0x7FFFFFFFu && header->Height <= 0x7FFFFFFFu,
              "the sides are within the format");
  } else {
    FuzzCheck(!error.empty(), "a refused header says why");
  }
  std::string why;
  const auto checked = Engine::PngHeader::Check(bytes, Engine::Texture::MaxSide, why);
  FuzzCheck(!checked || (header && checked->Width <= Engine::Texture::MaxSide && checked->Height <= Engine::Texture::MaxSide),
            "the check passes only headers within the limit");
  // The chunk walk reads within the bytes whatever their lengths claim (the sanitizers see it).
  std::string dataWhy;
  const bool dataFits = checked && checked->CheckImageData(bytes, dataWhy);
  FuzzCheck(!checked || dataFits || !dataWhy.empty(), "image data refused says why");

  static const bool prepared = (Engine::Texture::PrepareLoading(), true);
  (void)prepared;
  ScratchRoot::Clear();
  ScratchRoot::Write("picture.png", AsText(data, size));
  const std::uint64_t before = Engine::Texture::LoadedBytes();
  {
    std::string loadError;
    const auto texture = Engine::Texture::Load(ScratchRoot::Path() / "picture.png", &loadError);
    if (texture) {
      FuzzCheck(checked.has_value(), "only a picture whose header passed is decoded");
      FuzzCheck(dataFits, "only a picture whose image data is within the bound is decoded");
      FuzzCheck(static_cast<std::uint32_t>(texture->Width()) == checked->Width &&
                    static_cast<std::uint32_t>(texture->Height()) == checked->Height,
                "the picture has the size its header gives");
      FuzzCheck(Engine::Texture::LoadedBytes() == before + checked->RgbaBytes(), "its memory is counted");
      FuzzCheck(texture->Pixels().size() == checked->RgbaBytes(), "its pixels are all there");
    } else {
      FuzzCheck(!loadError.empty(), "a refused picture says why");
    }
  }
  FuzzCheck(Engine::Texture::LoadedBytes() == before, "its memory is given back");
  return 0;
}

}  // namespace Brindlemoor::Fuzz
