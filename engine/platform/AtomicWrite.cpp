/*
 * Replaces a file's contents and reports failure as text, where an empty string means success.
 * WriteFileAtomically first resolves links, then picks a route by what stands at the target: a
 * folder is refused, another non-regular file goes to WriteStraight, and a regular or absent one
 * goes through a temporary file and a rename. Both routes share WriteAll, and the first error met
 * is the one returned.
 */
#include "engine/platform/AtomicWrite.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Brindlemoor::Engine {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Every byte written, or the reason.
std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write has stored nothing, so it is retried from the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Reason(errno);
        if (n == 0) return "nothing could be written";
        // A write may take fewer bytes than asked: if 4 of 10 go out, the next pass starts at byte
        // 4 with 6 left.
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::string WriteStraight(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // A FIFO without a reader is refused at once rather than waited on.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Reason(errno);
    const int flags = ::fcntl(fd, F_GETFL);
    // Blocking again, so a full pipe makes the write wait instead of failing with EAGAIN.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string why = WriteAll(fd, bytes);
    if (::close(fd) != 0 && why.empty()) why = Reason(errno);
    return why;
}

}  // namespace

std::optional<std::filesystem::path> ThroughLinks(const std::filesystem::path& file) {
    // As many links as the system itself follows in one path.
    constexpr int MaxLinks = 40;
    std::filesystem::path at = file;
    // Follows up to 40 links; the 41st pass only checks that the last one led to something else.
    for (int hops = 0; hops <= MaxLinks; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) return std::nullopt;
        // A relative link counts from its own folder: /a/b pointing to c gives /a/c.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return std::nullopt;
}

void SyncFolderOf(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

std::string WriteFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // Through a link, so the link stays and the file it names is the one replaced.
    const std::optional<std::filesystem::path> through = ThroughLinks(file);
    if (!through) return Reason(ELOOP);
    const std::filesystem::path& target = *through;
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "it is a folder";
        if (!S_ISREG(st.st_mode)) return WriteStraight(target, bytes);
    }
    // Same folder as the target, because rename cannot cross file systems.
    std::filesystem::path temp = target;
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return Reason(errno);
    std::string why = WriteAll(fd, bytes);
    // Flushed before the rename, or a crash could leave the new name on incomplete data.
    if (why.empty() && ::fsync(fd) != 0) why = Reason(errno);
    if (::close(fd) != 0 && why.empty()) why = Reason(errno);
    if (why.empty() && ::rename(temp.c_str(), target.c_str()) != 0) why = Reason(errno);
    if (!why.empty()) {
        ::unlink(temp.c_str());
        return why;
    }
    SyncFolderOf(target);
    return {};
}

}  // namespace Brindlemoor::Engine
