#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "engine/platform/KeyValueStore.h"
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/ScratchRoot.h"

namespace Brindlemoor::Fuzz {

namespace KeyValueDetail {

// The file format read independently: a header line, then "<int32> <key>" lines, blank lines
// allowed. nullopt for anything else.
inline std::optional<std::map<std::string, std::int32_t>> ReadGoodFile(const std::string& text) {
  static const std::string Header = "brindlemoor-kv 1";
  std::map<std::string, std::int32_t> values;
  if (text.size() > Engine::KeyValueStore::MaxFileBytes) return std::nullopt;
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size() || first) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // A line may end in CRLF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != Header) return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space + 1 >= line.size()) return std::nullopt;
    std::size_t digits = line[0] == '-' ? 1 : 0;
    if (digits == space) return std::nullopt;
    for (std::size_t i = digits; i < space; ++i) {
      if (line[i] < '0' || line[i] > '9') return std::nullopt;
    }
    std::int32_t v = 0;
    const auto [ptr, ec] = std::from_chars(line.data(), line.data() + space, v);
    if (ec != std::errc() || ptr != line.data() + space) return std::nullopt;
    values[line.substr(space + 1)] = v;
  }
  return values;
}

}  // namespace KeyValueDetail

// Any bytes as the settings file: the store either takes the values a good file holds and
// leaves the file as it was, or moves the file aside intact and starts empty. A good file is
// never set aside, a bad one never read, and what the store then saves reads back the same.
inline int FuzzKeyValueFile(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(AsText(data, size));
  ScratchRoot::Clear();
  const std::filesystem::path folder = ScratchRoot::Path();
  const std::filesystem::path file = folder / Engine::KeyValueStore::FileName;
  ScratchRoot::Write(Engine::KeyValueStore::FileName, bytes);
  const auto good = KeyValueDetail::ReadGoodFile(bytes);

  Engine::KeyValueStore store(folder);
  std::error_code ec;
  if (good) {
    FuzzCheck(!store.SetAsidePath().has_value(), "a good file is never set aside");
    FuzzCheck(ScratchRoot::Read(file) == bytes, "reading leaves a good file as it was");
    for (const auto& [key, value] : *good) {
      FuzzCheck(store.HasKey(key) && store.GetInt(key, value ^ 1) == value, "a good file's value is read");
    }
  } else {
    FuzzCheck(store.SetAsidePath().has_value(), "a bad file is set aside");
    FuzzCheck(!std::filesystem::exists(file, ec), "the bad file no longer sits under the store's name");
    FuzzCheck(ScratchRoot::Read(*store.SetAsidePath()) == bytes, "the set-aside file keeps every byte");
  }

  // What the store writes, it reads back: the same values, no file set aside, no temporary left.
  store.SetInt("fuzz_written", static_cast<std::int32_t>(size));
  // Every key was read above, so none may be left out: past the read limit the save is refused.
  if (store.FileBytes() > Engine::KeyValueStore::MaxFileBytes) {
    FuzzCheck(!store.Save(), "a save past the read limit is refused");
    return 0;
  }
  FuzzCheck(store.Save(), "the scratch folder takes a save");
  Engine::KeyValueStore again(folder);
  FuzzCheck(!again.SetAsidePath().has_value(), "a saved file reads back");
  FuzzCheck(again.GetInt("fuzz_written", -1) == static_cast<std::int32_t>(size), "the new value reads back");
  if (good) {
    for (const auto& [key, value] : *good) {
      FuzzCheck(again.GetInt(key, value ^ 1) == value, "the old values survive a save");
    }
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    FuzzCheck(name.find(".tmp-") == std::string::npos, "no temporary file is left");
    ++files;
  }
  FuzzCheck(files == (good ? 1 : 2), "the store's file and at most the set-aside one");
  return 0;
}

}  // namespace Brindlemoor::Fuzz
