#pragma once

#include <cstdint>
#include <string>

namespace Brindlemoor::Core {

// One colour of the palette. A fresh entry is all zero; the built-in table fills every field.
struct PaletteColorEntry {
  std::int32_t Id = 0;
  // Chinese colour word in UTF-8; part of sprite names.
  std::string Name;
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  std::uint8_t SoftLight1Alpha = 0;
  std::uint8_t SoftLight2Alpha = 0;
  std::uint8_t MultiplyAlpha = 0;
};

}  // namespace Brindlemoor::Core
