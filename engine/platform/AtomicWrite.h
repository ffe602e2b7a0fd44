#pragma once
// Writing a whole file so that its path never holds a part of it: the bytes go to a temporary
// file beside it, are flushed to the disk, and the temporary file is renamed over the path. A
// write that fails (a full disk, no permission, a folder in the way) leaves the path as it was
// and says why. A link is written through, beside the file it points to. A device or FIFO at
// the path (/dev/stdout, /dev/full) cannot be replaced: it is written straight, every write
// checked.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace Brindlemoor::Engine {

// Empty when written; otherwise the reason, without the file's name ("No space left on device").
std::string WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The file a write to `file` replaces: the path itself, or where the chain of symbolic links it
// starts leads (even to a file not there yet). nullopt when the chain does not end.
std::optional<std::filesystem::path> ThroughLinks(const std::filesystem::path& file);

// After a rename into the folder of `file`: the folder flushed too, so a crash leaves the old
// file or the new one.
void SyncFolderOf(const std::filesystem::path& file);

}  // namespace Brindlemoor::Engine
