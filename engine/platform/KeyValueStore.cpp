#include "engine/platform/KeyValueStore.h"

#include "engine/platform/AtomicWrite.h"
#include "engine/platform/BoundedFile.h"
#include "engine/platform/StartupTrace.h"
#include "engine/scene/Messages.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Brindlemoor::Engine {

namespace {

constexpr const char* Header = "brindlemoor-kv 1";

KeyValueStore::SaveStepHook g_hook = nullptr;
// Restarts at 0 in each Save. When the data fits in one write, the hook sees 1 after the open, 2
// after the write, 3 after sync and close, and 4 after the rename.
int g_step = 0;
void Step() {
    if (g_hook != nullptr) g_hook(++g_step);
}

std::unique_ptr<KeyValueStore>& CurrentSlot() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}

bool ValidKey(const std::string& key) {
    // The explicit length 3 keeps the NUL in the set, which would otherwise end the string. A line
    // break inside a key would split its entry in two when saved.
    return !key.empty() && key.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// nullopt when the text is not a store file we wrote.
std::optional<std::map<std::string, std::int32_t>> ParseStore(const std::string& text) {
    std::map<std::string, std::int32_t> values;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != Header) return std::nullopt;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto space = line.find(' ');
        if (space == std::string::npos || space == 0 || space + 1 >= line.size()) return std::nullopt;
        std::int32_t v = 0;
        const char* first = line.data();
        const char* last = line.data() + space;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last) return std::nullopt;
        values[line.substr(space + 1)] = v;
    }
    if (!in.eof()) return std::nullopt;
    return values;
}

// "settings.kv.tmp-<pid>[-<n>]": the pid of the process whose save it is, or 0.
pid_t TempOwner(const std::string& name, const std::string& prefix) {
    long pid = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(first, last, pid);
    if (ec != std::errc() || pid <= 0 || (ptr != last && *ptr != '-')) return 0;
    return static_cast<pid_t>(pid);
}

// Whether a save of that process may still be under way: the process is there (or is one we
// may not signal, which is there too).
bool MayBeSaving(pid_t pid) { return pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM); }

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    std::error_code ec;
    const std::string tempPrefix = file.filename().string() + ".tmp-";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(tempPrefix, 0) != 0 || MayBeSaving(TempOwner(name, tempPrefix))) continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from what was really written; a
    // call interrupted by a signal is simply repeated.
    while (done < data.size()) {
        const std::size_t chunk = std::min(data.size() - done, KeyValueStore::WriteChunk);
        const ssize_t n = ::write(fd, data.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
        Step();
    }
    return true;
}

}  // namespace

KeyValueStore& KeyValueStore::Current() {
    auto& slot = CurrentSlot();
    if (!slot) return OpenCurrent(std::nullopt);
    return *slot;
}

namespace {

// The file's text for these values, as every save writes it.
std::string Serialized(const std::map<std::string, std::int32_t>& values) {
    std::string data = std::string(Header) + "\n";
    for (const auto& [key, value] : values) data += std::to_string(value) + " " + key + "\n";
    return data;
}

// The bytes of one "<value> <key>" line.
std::uint64_t LineBytes(const std::string& key, std::int32_t value) {
    return std::to_string(value).size() + 1 + key.size() + 1;
}

}  // namespace

KeyValueStore& KeyValueStore::OpenCurrent(std::optional<std::filesystem::path> folder) {
    std::filesystem::path dir;
    if (folder) {
        dir = *folder;
    } else if (char* pref = SDL_GetPrefPath("Brindlemoor", "Brindlemoor")) {
        dir = pref;
        SDL_free(pref);
    }
    // The new store is built, and its file loaded, before the old one is destroyed. References to
    // the old store must not be used afterwards.
    CurrentSlot() = std::make_unique<KeyValueStore>(dir);
    return *CurrentSlot();
}

void KeyValueStore::SetSaveStepHook(SaveStepHook hook) { g_hook = hook; }

KeyValueStore KeyValueStore::InMemory() { return KeyValueStore(std::filesystem::path()); }

KeyValueStore::KeyValueStore(std::filesystem::path folder) {
    if (folder.empty()) {
        Warn("no folder for the settings; they are kept in memory only");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        Warn("settings folder " + folder.string() + " is not usable; settings are kept in memory only");
        return;
    }
    _file = folder / FileName;
    LoadFile();
}

void KeyValueStore::LoadFile() {
    // Temporary files of a save that was cut short; the real file is intact, so they can go. A
    // game running on the same folder may be writing its own right now: that one stays. Saves
    // through a link make theirs beside the file it leads to.
    RemoveStaleTemporaries(_file);
    if (const auto target = ThroughLinks(_file); target && *target != _file) RemoveStaleTemporaries(*target);
    // Opened once and checked on the descriptor: a FIFO would hang the start, a link to a device
    // would read for ever.
    const BoundedRead read = ReadBoundedFile(_file, MaxFileBytes, "the settings file");
    if (read.Result == BoundedRead::Status::Missing) return;
    std::string why = "not in the settings format";
    if (read.Ok()) {
        if (auto parsed = ParseStore(std::string(read.Bytes.begin(), read.Bytes.end()))) {
            _values = std::move(*parsed);
            // Only a file exactly as a save would write it counts as saved (not one with CRLF
            // ends or blank lines, which the next save writes plainly).
            const std::string written = Serialized(_values);
            if (read.Bytes.size() == written.size() && std::equal(written.begin(), written.end(), read.Bytes.begin())) {
                NoteFileOnDisk();
            }
            return;
        }
    } else {
        why = read.Reason;
    }
    // Keep the unreadable file for the player (or us) to look at; start from the defaults.
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path aside = _file;
        aside += ".unreadable-" + std::to_string(n);
        // link() refuses an existing name, so nothing is ever overwritten. It links a symbolic
        // link itself, not what it points to.
        if (::link(_file.c_str(), aside.c_str()) == 0) {
            ::unlink(_file.c_str());
            _setAside = aside;
            Warn("settings file " + _file.string() + " could not be read (" + why + "); moved aside to " + aside.string() +
                 ", starting from defaults");
            return;
        }
        if (errno != EEXIST) break;
    }
    Warn("settings file " + _file.string() + " could not be read (" + why + ") nor moved aside; it is left alone and not saved over");
    _file.clear();
}

std::int32_t KeyValueStore::GetInt(const std::string& key, std::int32_t defaultValue) const {
    _used.insert(key);
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second;
}

void KeyValueStore::SetInt(const std::string& key, std::int32_t value) {
    if (!ValidKey(key)) {
        Warn("settings key with a line break or empty is refused");
        return;
    }
    _used.insert(key);
    _values[key] = value;
}

bool KeyValueStore::HasKey(const std::string& key) const {
    _used.insert(key);
    return _values.count(key) != 0;
}
void KeyValueStore::DeleteKey(const std::string& key) { _values.erase(key); }
void KeyValueStore::DeleteAll() { _values.clear(); }

namespace {

// Device, inode, size and modification time (seconds, nanoseconds); nullopt when not there.
std::optional<std::array<std::int64_t, 5>> FileStamp(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return std::array<std::int64_t, 5>{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino),
                                       static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                       static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace

std::uint64_t KeyValueStore::FileBytes() const {
    std::uint64_t bytes = std::char_traits<char>::length(Header) + 1;
    for (const auto& [key, value] : _values) bytes += LineBytes(key, value);
    return bytes;
}

bool KeyValueStore::LeaveOutUnusedToFit(std::uint64_t& bytes) {
    std::uint64_t unused = 0;
    for (const auto& [key, value] : _values) unused += _used.count(key) != 0 ? 0 : LineBytes(key, value);
    if (bytes - unused > MaxFileBytes) return false;  // the program's own keys alone do not fit
    int left = 0;
    for (auto it = _values.end(); bytes > MaxFileBytes && it != _values.begin();) {
        --it;
        if (_used.count(it->first) != 0) continue;
        bytes -= LineBytes(it->first, it->second);
        it = _values.erase(it);
        ++left;
    }
    if (left > 0) {
        Warn("settings file " + _file.string() + " would pass its limit of " + std::to_string(MaxFileBytes) + " bytes: " +
             std::to_string(left) + " keys the game does not use are left out");
    }
    return true;
}

void KeyValueStore::NoteFileOnDisk() {
    const auto stamp = FileStamp(_file);
    _onDiskKnown = stamp.has_value();
    if (!stamp) return;
    _fileStamp = *stamp;
    _onDisk = _values;
}

bool KeyValueStore::Save() {
    if (_file.empty()) return true;
    if (_onDiskKnown && _values == _onDisk && FileStamp(_file) == _fileStamp) return true;
    StartupSpan span("settings save");
    // Never more than the next start reads.
    std::uint64_t bytes = FileBytes();
    if (bytes > MaxFileBytes && !LeaveOutUnusedToFit(bytes)) {
        if (!_saveFailureReported) {
            WriteMessage("error: settings not saved to " + _file.string() + ": they would take " + std::to_string(bytes) +
                         " bytes, above the limit of " + std::to_string(MaxFileBytes) + " bytes for the settings file");
            _saveFailureReported = true;
        }
        return false;
    }
    const std::string data = Serialized(_values);

    // A link is saved through: the file it leads to is the one replaced, from beside it.
    const std::optional<std::filesystem::path> target = ThroughLinks(_file);
    // A name of this save's own: the process and a count of its saves.
    static std::uint64_t saves = 0;
    std::filesystem::path temp = target.value_or(_file);
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++saves);
    g_step = 0;
    const int fd = target ? ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644) : -1;
    if (!target) errno = ELOOP;
    bool ok = fd >= 0;
    if (ok) {
        Step();
        ok = WriteAll(fd, data) && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        if (ok) Step();
    }
    if (ok) ok = ::rename(temp.c_str(), target->c_str()) == 0;
    if (ok) {
        Step();
        SyncFolderOf(*target);
        _saveFailureReported = false;
        NoteFileOnDisk();
        return true;
    }
    const int err = errno;
    ::unlink(temp.c_str());
    // Once per run of failures: a full or read-only folder would otherwise repeat it at every save.
    if (!_saveFailureReported) {
        WriteMessage("error: settings could not be saved to " + _file.string() + ": " + std::strerror(err));
        _saveFailureReported = true;
    }
    return false;
}

}  // namespace Brindlemoor::Engine
