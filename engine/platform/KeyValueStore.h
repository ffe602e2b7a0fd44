#pragma once
// 32-bit integers by key with an explicit Save().
// Where: "<folder>/settings.kv" for a folder given to Open (the --data-dir), else SDL_GetPrefPath;
// with neither usable it works in memory and warns once.
// Save is atomic: a temporary file in the same folder, written, fsync'd, renamed over the old one,
// then the folder fsync'd; a crash leaves the old file or the new one, never neither.
// Each save has a temporary file of its own ("settings.kv.tmp-<pid>-<n>"), so two games on one
// folder never remove each other's; on opening, only the temporary files of processes that are
// gone are removed.
// A file that cannot be read (not a regular file, above MaxFileBytes, not in the format) is moved
// aside (renamed to "settings.kv.unreadable-N", never overwritten), reported on stderr, and the
// store starts from the defaults. So a save never writes more than MaxFileBytes: when the values
// would take more, the keys this program has not asked for or set since the store opened are
// left out (from the last in order), with one warning; when its own keys alone take more, the
// save is refused.
// A "settings.kv" that is a symbolic link is saved through it: the temporary file is made beside
// the file the link leads to and renamed over that one, so the link stays a link.
//
// File format (UTF-8 text): first line "brindlemoor-kv 1", then one "<int> <key>" per line; a
// carriage return before a line break (a file edited on another system) is dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace Brindlemoor::Engine {

class KeyValueStore {
public:
    // The program's store (opened by the application; on first use without that, SDL_GetPrefPath).
    static KeyValueStore& Current();
    // Replaces the program's store with one in `folder` (nullopt: SDL_GetPrefPath).
    static KeyValueStore& OpenCurrent(std::optional<std::filesystem::path> folder);

    // A store over "<folder>/settings.kv"; an empty path gives a store in memory.
    explicit KeyValueStore(std::filesystem::path folder);
    static KeyValueStore InMemory();

    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    void SetInt(const std::string& key, std::int32_t value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes the file; false when it could not, with one stderr line for a run of failed saves
    // (the next success ends the run). In memory: true, no file. Values the file already holds
    // (as this store last read or wrote it, untouched since) are not written again.
    bool Save();

    bool InMemoryOnly() const { return _file.empty(); }
    const std::filesystem::path& File() const { return _file; }
    // Where the last unreadable file was moved to, if one was.
    const std::optional<std::filesystem::path>& SetAsidePath() const { return _setAside; }

    static constexpr const char* FileName = "settings.kv";
    // The game keeps twelve keys in under 200 bytes; a file beyond this is not ours. Saves stay
    // within it too, so whatever a save writes the next start reads.
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{64} << 10;
    // The bytes the file takes for the values held now, as a save writes it.
    std::uint64_t FileBytes() const;

    // Crash tests: called at each step of a save (after the temporary file opens, after every
    // written chunk of WriteChunk bytes, after its fsync, after the rename), with a running count,
    // so a test can kill the process at an exact point. nullptr (the default) calls nothing.
    using SaveStepHook = void (*)(int step);
    static void SetSaveStepHook(SaveStepHook hook);
    static constexpr std::size_t WriteChunk = 4096;

private:
    KeyValueStore() = default;
    void LoadFile();

    std::filesystem::path _file;
    std::map<std::string, std::int32_t> _values;
    // Keys asked for or set since the store opened: the program's own, never left out of a save.
    mutable std::set<std::string> _used;
    bool LeaveOutUnusedToFit(std::uint64_t& bytes);
    std::optional<std::filesystem::path> _setAside;
    bool _saveFailureReported = false;
    // What the file held when it was last read or written by this store, and the file's
    // identity, size and time then: a save of the same values over the same file is skipped
    // (each save syncs twice to the disk). A file changed since by anyone is written again.
    std::map<std::string, std::int32_t> _onDisk;
    bool _onDiskKnown = false;
    std::array<std::int64_t, 5> _fileStamp{};
    void NoteFileOnDisk();
};

}  // namespace Brindlemoor::Engine
