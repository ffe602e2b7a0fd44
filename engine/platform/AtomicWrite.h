#pragma once
// Writing a whole file so that its path never holds a part of it: the bytes go to a temporary
// file beside it, are flushed to the disk, and the temporary file is renamed over the path. A
// write that fails (a full disk, no permission, a folder in the way) leaves the path as it was
// and says why. A link is written through, beside the file it points to. A device or FIFO at
// the path (/dev/stdout, /dev/full) cannot be replaced: it is written straight, every write
// checked.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace Brindlemoor::Engine {

// Empty when written; otherwise the reason, without the file's name ("No space left on device").
std::string WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace Brindlemoor::Engine
