/*
 * Opens a file once and does every check and read on that one descriptor, so replacing the path
 * meanwhile cannot change what was checked. ReadBoundedFile goes from the open to the type, the
 * declared size and then the read loop, leaving at the first step that fails.
 * ReadBoundedFileOrWarn keeps only the bytes and turns a refusal into a warning.
 */
#include "engine/platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Brindlemoor::Engine {

namespace {

// Asked only after S_ISREG has failed, on a descriptor whose links open has already followed.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Closes the descriptor on every return path of ReadBoundedFile. Copying is deleted because a
// second owner would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }

private:
    int _fd;
};

std::string TooLarge(std::string_view what, const std::string& size, std::uint64_t maxBytes) {
    return size + " bytes, above the limit of " + std::to_string(maxBytes) + " bytes for " + std::string(what) +
           "; not read";
}

}  // namespace

BoundedRead ReadBoundedFile(const std::filesystem::path& file, std::uint64_t maxBytes, std::string_view what) {
    BoundedRead r;
    auto refuse = [&](BoundedRead::Status status, std::string reason) {
        r.Result = status;
        r.Reason = std::move(reason);
        r.Error = Printable(file.string()) + ": " + r.Reason;
        return r;
    };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the
    // flag means nothing to a regular file's reads.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        // ENOTDIR means a parent in the path is not a folder, so the file cannot exist either.
        // Error stays empty, which keeps ReadBoundedFileOrWarn quiet.
        if (errno == ENOENT || errno == ENOTDIR) {
            r.Result = BoundedRead::Status::Missing;
            return r;
        }
        return refuse(BoundedRead::Status::Failed, "cannot open " + std::string(what) + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        return refuse(BoundedRead::Status::Failed, "cannot look at " + std::string(what) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return refuse(BoundedRead::Status::NotRegular,
                      std::string(KindOf(st.st_mode)) + ", not a regular file; not read as " + std::string(what));
    }
    const auto declared = static_cast<std::uint64_t>(st.st_size);
    if (declared > maxBytes) {
        return refuse(BoundedRead::Status::TooLarge, TooLarge(what, std::to_string(declared), maxBytes));
    }
    // One byte past the size is asked for, so a file that grew since fstat is caught.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(declared) + 1);
    std::size_t had = 0;
    for (;;) {
        // A full buffer does not mean the end of the file. With a limit of 10000, a file declaring
        // 0 bytes starts with a buffer of 1; once filled it grows to 1 * 2 + 4096 = 4098, then to
        // 10001 at most. Byte 10001 proves the limit was passed.
        if (had == bytes.size()) {
            if (had > maxBytes) break;
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes + 1, had * 2 + 4096)));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + had, bytes.size() - had);
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(BoundedRead::Status::Failed, "cannot read " + std::string(what) + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        had += static_cast<std::size_t>(n);
    }
    if (had > maxBytes) {
        return refuse(BoundedRead::Status::TooLarge, TooLarge(what, "more than " + std::to_string(maxBytes), maxBytes));
    }
    // Cuts off the unused tail, so the size is what was really read even if the file shrank.
    bytes.resize(had);
    r.Bytes = std::move(bytes);
    r.Result = BoundedRead::Status::Ok;
    return r;
}

std::optional<std::vector<std::uint8_t>> ReadBoundedFileOrWarn(const std::filesystem::path& file, std::uint64_t maxBytes,
                                                               std::string_view what) {
    BoundedRead r = ReadBoundedFile(file, maxBytes, what);
    if (r.Ok()) return std::move(r.Bytes);
    if (!r.Error.empty()) Warn(r.Error);
    return std::nullopt;
}

}  // namespace Brindlemoor::Engine
