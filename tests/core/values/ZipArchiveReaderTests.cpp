/*
 * Builds real zip archives, mostly with the command-line tools in a scratch folder, and reads them
 * back through ZipArchiveReader from memory. Construction parses the directory and rejects bytes
 * that are no complete archive. Entry data is checked later, when a stream is opened and read, so
 * damage inside one entry leaves the listing and an intact neighbour usable.
 */
#include "core/values/ZipArchiveReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/values/Errors.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::Core {
namespace {

using Testing::ScratchFolder;

// The span owns nothing, so the string must outlive every use of it. That is why the callers hold
// the archive in a named variable.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Each call opens a new stream, so a repeated read starts from the beginning. Errors pass through
// to the caller, which the damage test relies on.
std::string ReadEntry(ZipArchiveReader& reader, std::size_t index) {
  ZipEntryStream stream = reader.Open(index);
  const std::vector<std::uint8_t> bytes = stream.ReadToEnd();
  return std::string(bytes.begin(), bytes.end());
}

// Long and repetitive, so that zip really deflates it.
std::string Compressible() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "{\"颜色\": 3, \"位置\": [1, 2]},\n";
  return text;
}

// Written by Info-ZIP: one stored entry, one deflated, a folder entry, a Chinese name.
std::string MixedArchive(const ScratchFolder& folder) {
  folder.WriteFile("stored.txt", "plain");
  folder.WriteFile("levels_config/分组1/big.json", Compressible());
  // The first command stores without compression; the second appends to the same file with the
  // default deflate. Without -r, naming the folder adds just its own entry, so the order is file,
  // folder, big file. ASSERT_EQ cannot be used here because it needs a function returning void.
  EXPECT_EQ(folder.Run("zip -q -0 t.zip stored.txt && zip -q t.zip levels_config/ levels_config/分组1/big.json"), 0);
  return folder.ReadFile("t.zip");
}

TEST(ZipArchiveReader, ListsEntriesInArchiveOrderWithLengthsAndContent) {
  ScratchFolder folder;
  const std::string zip = MixedArchive(folder);
  ZipArchiveReader reader(AsBytes(zip));

  const auto& entries = reader.Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Name, "stored.txt");
  EXPECT_EQ(entries[0].Length, 5u);
  EXPECT_EQ(entries[1].Name, "levels_config/");
  EXPECT_EQ(entries[1].Length, 0u);
  EXPECT_EQ(entries[2].Name, "levels_config/分组1/big.json");
  EXPECT_EQ(entries[2].Length, Compressible().size());

  EXPECT_EQ(ReadEntry(reader, 0), "plain");
  EXPECT_EQ(ReadEntry(reader, 1), "");
  EXPECT_EQ(ReadEntry(reader, 2), Compressible());
  // Entries can be read again, in any order.
  EXPECT_EQ(ReadEntry(reader, 0), "plain");
}

TEST(ZipArchiveReader, KeepsStoredNamesUnchanged) {
  ScratchFolder folder;
  folder.WriteFile("levels_config\\a.json", "{}");
  folder.WriteFile("one.json", "1");
  folder.WriteFile("two.json", "2");
  // Single quotes keep the shell from touching the backslash. In the zipnote input printf removes
  // one more level, so four backslashes in the source become one in the name.
  ASSERT_EQ(folder.Run("zip -q t.zip 'levels_config\\a.json' one.json two.json"), 0);
  // zipnote renames the second entry onto the first: a duplicate name.
  ASSERT_EQ(folder.Run("printf '@ levels_config\\\\a.json\\n@ (comment above this line)\\n"
                       "@ one.json\\n@ (comment above this line)\\n@ two.json\\n@=one.json\\n"
                       "@ (comment above this line)\\n@ (zip file comment below this line)\\n'"
                       " | zipnote -w t.zip"),
            0);
  const std::string zip = folder.ReadFile("t.zip");
  ZipArchiveReader reader(AsBytes(zip));
  ASSERT_EQ(reader.Entries().size(), 3u);
  EXPECT_EQ(reader.Entries()[0].Name, "levels_config\\a.json");
  EXPECT_EQ(reader.Entries()[1].Name, "one.json");
  EXPECT_EQ(reader.Entries()[2].Name, "one.json");
  // Both entries are now called one.json, so only the index tells them apart.
  EXPECT_EQ(ReadEntry(reader, 1), "1");
  EXPECT_EQ(ReadEntry(reader, 2), "2");
}

TEST(ZipArchiveReader, ReadsAnArchiveWithoutEntries) {
  // An end of central directory record is 22 bytes without a comment: the signature and 18 more,
  // here zeros, which means no entries and an empty directory.
  const std::string empty("PK\x05\x06" + std::string(18, '\0'));
  ZipArchiveReader reader(AsBytes(empty));
  EXPECT_TRUE(reader.Entries().empty());
}

TEST(ZipArchiveReader, RejectsBytesThatAreNoArchive) {
  ScratchFolder folder;
  const std::string zip = MixedArchive(folder);
  // The last case takes the final 22 bytes, the whole end record of an archive without a comment.
  // Its directory offset then points outside the data.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte", "x"},
      {"text", "{\"关卡文件列表\": []}"},
      {"local header signature only", "PK\x03\x04"},
      {"first half of a zip", zip.substr(0, zip.size() / 2)},
      {"zip without its last byte", zip.substr(0, zip.size() - 1)},
      {"end record alone, pointing nowhere", zip.substr(zip.size() - 22)},
  };
  for (const auto& [label, bytes] : cases) {
    EXPECT_THROW(ZipArchiveReader reader(AsBytes(bytes)), InvalidDataError) << label;
  }
}

TEST(ZipArchiveReader, DamagedEntryDataFailsOnRead) {
  ScratchFolder folder;
  std::string zip = MixedArchive(folder);
  // Scribble over the middle of the big entry's deflated data, which runs from the end of
  // its local header (30 bytes, name, extra field) to the central directory.
  const std::size_t bigLocal = zip.rfind(std::string("PK\x03\x04", 4));
  ASSERT_NE(bigLocal, std::string::npos);
  // Zip fields are little-endian, so the bytes 1E 00 give 30. Going through unsigned char stops a
  // byte of 0x80 or more from being sign-extended.
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(zip[at + 1])) << 8;
  };
  // Offsets 26 and 28 of a local header hold the lengths of the name and the extra field.
  const std::size_t dataStart = bigLocal + 30 + u16(bigLocal + 26) + u16(bigLocal + 28);
  const std::size_t central = zip.find(std::string("PK\x01\x02", 4), dataStart);
  ASSERT_NE(central, std::string::npos);
  // Keeps the eight overwritten bytes inside the data. With data from 100 to 180 the middle is
  // 140, and bytes 136 to 143 change.
  ASSERT_LT(dataStart + 8, central);
  const std::size_t middle = (dataStart + central) / 2;
  for (std::size_t i = middle - 4; i < middle + 4; ++i) zip[i] = static_cast<char>(0xA5);

  // The directory is untouched, so construction must still succeed and list all three entries.
  ZipArchiveReader reader(AsBytes(zip));
  ASSERT_EQ(reader.Entries().size(), 3u);
  EXPECT_EQ(ReadEntry(reader, 0), "plain");
  EXPECT_THROW(ReadEntry(reader, 2), InvalidDataError);
}

}  // namespace
}  // namespace Brindlemoor::Core
