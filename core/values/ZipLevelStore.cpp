/*
 * Unpacks a level bundle held as zip bytes into decoded texts at construction, then answers
 * lookups by name from memory. ReadBundle fills the entry list and its name index first, because
 * the group settings are parsed from texts looked up there. A level request goes from group to
 * settings, from level number to path, from path to stored text, and then to the JSON parser.
 * LoadLevelShared also keeps parsed levels under a mutex, keyed by the address of the stored text,
 * so those texts must stay in place.
 */
#include "core/values/ZipLevelStore.h"

#include <algorithm>
#include <new>

#include "core/values/Errors.h"
#include "core/values/LevelIndexService.h"
#include "core/values/TextDecoder.h"
#include "core/values/ZipArchiveReader.h"

namespace Brindlemoor::Core {

namespace {

constexpr std::string_view DailyChallengePrefix = "levels_config/每日挑战/";

// Replacing single bytes cannot damage UTF-8, since every byte of a multi-byte character is 0x80
// or above and so never equals a backslash.
std::string SlashesForward(std::string_view name) {
  std::string key(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// The view borrows the string, so it must not outlive the stored entry.
std::string_view TextOrEmpty(const std::string* text) { return text != nullptr ? std::string_view(*text) : std::string_view(); }

// Ordinal order of UTF-16 code units, which differs from UTF-8 byte order only where a
// character beyond U+FFFF meets one from U+E000 to U+FFFF.
std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone decides the length, which relies on well-formed UTF-8. For E6 97 A5 the
    // length is 3 and c goes from 6 to 0x197 to 0x65E5.
    const std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += length;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here and becomes the pair D83D DE00. It therefore sorts before
      // U+FF01, while its UTF-8 lead byte F0 would sort after EF.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace

ZipLevelStore::ZipLevelStore(std::string_view zipBytes)
    : ZipLevelStore(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(zipBytes.data()),
                                                  zipBytes.size())) {}

// The bytes are needed only until the constructor returns, as each entry is kept as a decoded
// string of its own.
ZipLevelStore::ZipLevelStore(std::span<const std::uint8_t> zipBytes) {
  if (zipBytes.empty()) throw InvalidDataError("zipBytes is empty");
  try {
    ReadBundle(zipBytes);
  } catch (const std::bad_alloc&) {
    // What was taken is given back on the way out; a bundle is broken, not the program.
    throw InvalidDataError("Level bundle does not fit in memory");
  }
}

void ZipLevelStore::ReadBundle(std::span<const std::uint8_t> zipBytes) {
  {
    // The reader and every entry stream close on leaving this block, also by an exception.
    ZipArchiveReader archive(zipBytes);
    const auto& entries = archive.Entries();
    // Reading never goes past the declared sizes, so checking them bounds the memory
    // before anything is inflated.
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
      // Checked before the addition below, so one huge declared length cannot wrap the total. A
      // length equal to the limit still passes.
      if (entry.Length > MaxEntryBytes) {
        throw InvalidDataError("Level bundle entry '" + entry.Name + "' is " + std::to_string(entry.Length) +
                               " bytes, above the limit of " + std::to_string(MaxEntryBytes) + " bytes for one entry");
      }
      total += entry.Length;
    }
    if (total > MaxBundleBytes) {
      throw InvalidDataError("Level bundle holds " + std::to_string(total) + " bytes, above the limit of " +
                             std::to_string(MaxBundleBytes) + " bytes for the whole bundle");
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string& storedName = entries[i].Name;
      // Skips directory markers; an empty entry whose name does not end in a slash is still
      // stored, with an empty text.
      if (entries[i].Length == 0 && storedName.ends_with('/')) continue;

      std::string text;
      {
        ZipEntryStream stream = archive.Open(i);
        text = TextDecoder::Decode(stream.ReadToEnd());
      }
      // Names are UTF-8; malformed bytes in them become U+FFFD like in the texts.
      const std::span<const std::uint8_t> nameBytes(reinterpret_cast<const std::uint8_t*>(storedName.data()),
                                                    storedName.size());
      std::string key = SlashesForward(TextDecoder::DecodeUtf8(nameBytes));
      if (key.starts_with(DailyChallengePrefix) && key.ends_with(".json")) {
        // The list holds names without the prefix, a form GetLevelJson accepts. The copy is taken
        // here because StoreEntry is given key by move.
        _dailyChallengeFiles.push_back(key.substr(Prefix.size()));
      }
      StoreEntry(std::move(key), std::move(text));
    }
  }

  std::sort(_dailyChallengeFiles.begin(), _dailyChallengeFiles.end(),
            [](const std::string& a, const std::string& b) { return ToUtf16(a) < ToUtf16(b); });

  // A settings entry the bundle lacks is parsed as an empty text, so its absence alone raises no
  // error here.
  Group1Config = GlobalGroupConfig::Parse(TextOrEmpty(GetText("全局配置_分组1.json")),
                                          TextOrEmpty(GetText("levels_config/分组1.lvgroup")));
  Group4Config = GlobalGroupConfig::Parse(TextOrEmpty(GetText("全局配置_分组4.json")),
                                          TextOrEmpty(GetText("levels_config/分组4.lvgroup")));
  Group11Config = GlobalGroupConfig::Parse(TextOrEmpty(GetText("全局配置_分组11.json")),
                                           TextOrEmpty(GetText("levels_config/分组11.lvgroup")));
}

void ZipLevelStore::StoreEntry(std::string key, std::string text) {
  const auto found = _index.find(key);
  if (found != _index.end()) {
    // A later entry of the same name wins but keeps the name's first place.
    _textEntries[found->second].second = std::move(text);
    return;
  }
  // The size before the append is the position the new entry is about to take, so this must come
  // before emplace_back. The key is copied here and moved only afterwards.
  _index.emplace(key, _textEntries.size());
  _textEntries.emplace_back(std::move(key), std::move(text));
}

bool ZipLevelStore::IsLevelEntry(std::string_view name) {
  return name.starts_with(Prefix) && name.ends_with(".json");
}

// Matches the whole name exactly, with forward slashes and the prefix included; null when there is
// no such entry.
const std::string* ZipLevelStore::GetText(std::string_view name) const {
  const auto found = _index.find(std::string(name));
  return found == _index.end() ? nullptr : &_textEntries[found->second].second;
}

// Any group id other than 4 and 11 gets the settings of group 1, so an unknown id is not an error.
const GlobalGroupConfig& ZipLevelStore::GetGroupConfig(std::int32_t groupId) const {
  if (groupId == 4) return Group4Config;
  if (groupId == 11) return Group11Config;
  return Group1Config;
}

const std::string* ZipLevelStore::GetLevelJson(std::string_view path) const {
  if (path.empty()) return nullptr;
  std::string name = SlashesForward(path);
  // Paths with and without the prefix reach the same entry.
  if (!name.starts_with(Prefix)) name.insert(0, Prefix);
  return GetText(name);
}

const std::string& ZipLevelStore::ResolveLevelText(std::int32_t groupId, std::int32_t levelNumber,
                                                   std::optional<std::string>& resolvedPath) const {
  const GlobalGroupConfig& settings = GetGroupConfig(groupId);
  // Assigned before either throw: the caller finds it empty when no path was resolved, and holding
  // the path when the entry is missing.
  resolvedPath = LevelIndexService::ResolveFileNameByGlobalConfig(&settings, levelNumber);
  if (!resolvedPath) {
    throw MissingResourceError("No level file resolved for group=" + std::to_string(groupId) +
                               ", level=" + std::to_string(levelNumber));
  }
  const std::string* text = GetLevelJson(*resolvedPath);
  if (text == nullptr) throw MissingResourceError("Level entry missing in bundle: " + *resolvedPath);
  return *text;
}

// Parses the text again on each call and gives the caller a copy of its own; LoadLevelShared
// avoids the repeated work.
LevelConfigData ZipLevelStore::LoadLevel(std::int32_t groupId, std::int32_t levelNumber,
                                         std::optional<std::string>& resolvedPath) const {
  return LevelConfigData::FromJson(ResolveLevelText(groupId, levelNumber, resolvedPath));
}

std::shared_ptr<const LevelConfigData> ZipLevelStore::LoadLevelShared(std::int32_t groupId, std::int32_t levelNumber,
                                                                      std::optional<std::string>& resolvedPath) const {
  const std::string* text = &ResolveLevelText(groupId, levelNumber, resolvedPath);
  {
    std::lock_guard<std::mutex> lock(_parsed->Mutex);
    // Level numbers that resolve to the same entry share one parsed object, since the key is the
    // text's address rather than the number.
    auto found = _parsed->ByText.find(text);
    if (found != _parsed->ByText.end()) return found->second;
  }
  // Read outside the lock; two threads reading the same level at once keep the first.
  auto level = std::make_shared<const LevelConfigData>(LevelConfigData::FromJson(*text));
  std::lock_guard<std::mutex> lock(_parsed->Mutex);
  return _parsed->ByText.try_emplace(text, std::move(level)).first->second;
}

// Bypasses group settings and the shared levels; an empty path is reported as a missing entry,
// because GetLevelJson returns null for it.
LevelConfigData ZipLevelStore::LoadByPath(std::string_view path) const {
  const std::string* text = GetLevelJson(path);
  if (text == nullptr) throw MissingResourceError("Level entry missing in bundle: " + std::string(path));
  return LevelConfigData::FromJson(*text);
}

}  // namespace Brindlemoor::Core
