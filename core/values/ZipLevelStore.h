#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/values/GlobalGroupConfig.h"
#include "core/values/LevelConfigData.h"

namespace Brindlemoor::Core {

// Every text of the level bundle (a zip archive), decoded once and kept for the life of the
// program, with the settings and level lists of groups 1, 4 and 11 parsed up front.
// Read-only after construction, but for the cache of levels already read.
class ZipLevelStore {
 private:
  // Entry name (back-slashes turned into "/") and text, in order of the name's first
  // occurrence; _index finds an entry by exact name.
  std::vector<std::pair<std::string, std::string>> _textEntries;
  std::unordered_map<std::string, std::size_t> _index;
  std::vector<std::string> _dailyChallengeFiles;

 public:
  GlobalGroupConfig Group1Config;
  GlobalGroupConfig Group4Config;
  GlobalGroupConfig Group11Config;

  // Limits on what a bundle may hold, far above the shipped one and sized by what parsing
  // costs: JSON takes up to about 27 times its text once parsed (measured: a list of one-digit
  // numbers), so an entry at the limit parses within about 110 MB.
  // One entry: the largest shipped level is 21 KB of text (about 90 bytes a block).
  static constexpr std::uint64_t MaxEntryBytes = std::uint64_t{4} << 20;
  // Every entry inflated, all kept as text for the program's life: the shipped bundle inflates
  // to 1.1 MB.
  static constexpr std::uint64_t MaxBundleBytes = std::uint64_t{64} << 20;
  // The bundle file itself (the shipped one is 85 KB), checked before it is read.
  static constexpr std::uint64_t MaxFileBytes = std::uint64_t{16} << 20;

  // Throws InvalidDataError for empty bytes ("zipBytes is empty"), for bytes that are not a
  // readable zip, for an entry that does not decompress to exactly its declared size and
  // checksum, for an entry or a bundle above the limits and for a bundle that does not fit
  // in memory; FormatError for a group file that is not valid JSON.
  explicit ZipLevelStore(std::span<const std::uint8_t> zipBytes);
  explicit ZipLevelStore(std::string_view zipBytes);

  // Level files of the daily-challenge folder ("每日挑战/..."), sorted; nothing loads them.
  const std::vector<std::string>& DailyChallengeFiles() const { return _dailyChallengeFiles; }

  // The entry's text, or null when no entry has exactly that name.
  const std::string* GetText(std::string_view name) const;
  // Group 4 and 11 have their own settings; every other id uses group 1's.
  const GlobalGroupConfig& GetGroupConfig(std::int32_t groupId) const;
  // Text of a level file named relative to "levels_config/" (the prefix may be given too);
  // null for an empty path or a missing entry.
  const std::string* GetLevelJson(std::string_view path) const;

  // The level with this number in the group. resolvedPath is set (none when nothing
  // resolves) before anything can fail. Throws MissingResourceError when no file resolves
  // or the file is not in the bundle, FormatError for a broken level file.
  LevelConfigData LoadLevel(std::int32_t groupId, std::int32_t levelNumber,
                            std::optional<std::string>& resolvedPath) const;
  // The same level, read once and then handed out again: a level is started many times (each
  // restart, each play of the level checker). Same errors; a broken file is read again at
  // each call. Safe to call from several threads.
  std::shared_ptr<const LevelConfigData> LoadLevelShared(std::int32_t groupId, std::int32_t levelNumber,
                                                         std::optional<std::string>& resolvedPath) const;
  LevelConfigData LoadByPath(std::string_view path) const;

 private:
  // The level file's text for LoadLevel and LoadLevelShared, with their errors.
  const std::string& ResolveLevelText(std::int32_t groupId, std::int32_t levelNumber,
                                      std::optional<std::string>& resolvedPath) const;

 public:
  using Entry = std::pair<std::string, std::string>;

  // Forward-only walk over the stored names that yields each level path.
  class LevelPathSequence {
   public:
    class Iterator {
     public:
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      Iterator(const Entry* at, const Entry* end) : _at(at), _end(end) { SkipOthers(); }
      std::string_view operator*() const { return std::string_view(_at->first).substr(Prefix.size()); }
      Iterator& operator++() {
        ++_at;
        SkipOthers();
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const Iterator& other) const { return _at == other._at; }

     private:
      void SkipOthers() {
        while (_at != _end && !IsLevelEntry(_at->first)) ++_at;
      }
      const Entry* _at = nullptr;
      const Entry* _end = nullptr;
    };

    LevelPathSequence(const Entry* first, const Entry* last) : _first(first), _last(last) {}
    Iterator begin() const { return Iterator(_first, _last); }
    Iterator end() const { return Iterator(_last, _last); }

   private:
    const Entry* _first;
    const Entry* _last;
  };

  // Lazily, every "levels_config/...json" entry without its "levels_config/" prefix, in
  // bundle order; each traversal starts from the first entry.
  LevelPathSequence EnumerateLevelPaths() const {
    return LevelPathSequence(_textEntries.data(), _textEntries.data() + _textEntries.size());
  }

 private:
  static constexpr std::string_view Prefix = "levels_config/";
  static bool IsLevelEntry(std::string_view name);
  void ReadBundle(std::span<const std::uint8_t> zipBytes);
  void StoreEntry(std::string key, std::string text);

  // Levels already read, by entry text (the texts never change or move). Shared by copies of
  // the store, which hold the same texts.
  struct ParsedLevels {
    std::mutex Mutex;
    std::unordered_map<const std::string*, std::shared_ptr<const LevelConfigData>> ByText;
  };
  std::shared_ptr<ParsedLevels> _parsed = std::make_shared<ParsedLevels>();
};

}  // namespace Brindlemoor::Core
