#pragma once
// Reading a file the game did not write itself, safely: opened once, checked on the open
// descriptor to be a regular file (links followed, so a FIFO cannot hang the start and a link to
// /dev/zero cannot fill the memory), its size checked against a limit for its kind before
// anything is read, and reading stopped at that limit should the file grow meanwhile.

#include "engine/scene/Messages.h"  // for the messages of the readers that use this

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brindlemoor::Engine {

struct BoundedRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status Result = Status::Failed;
    std::vector<std::uint8_t> Bytes;
    // One line naming the file and why it was refused (the limit, when too large); empty when
    // the file was read or is not there.
    std::string Error;
    // The same without the file's name.
    std::string Reason;
    bool Ok() const { return Result == Status::Ok; }
};

// `what` names the kind of file in the message ("the settings file", "a picture").
BoundedRead ReadBoundedFile(const std::filesystem::path& file, std::uint64_t maxBytes, std::string_view what);

// The bytes, or nullopt when the file is missing or refused; a refusal is reported on stderr in
// one "warning: ..." line, a missing file is not.
std::optional<std::vector<std::uint8_t>> ReadBoundedFileOrWarn(const std::filesystem::path& file, std::uint64_t maxBytes,
                                                               std::string_view what);

}  // namespace Brindlemoor::Engine
