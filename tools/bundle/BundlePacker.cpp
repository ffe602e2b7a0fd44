// Packs a folder of level texts into the zip level bundle the game reads at start-up.
//   brindlemoor_bundle <levels folder> <output .bytes file>
// Entry names are the paths below the folder with "/" separators, UTF-8, sorted bytewise;
// every entry is deflated and stamped with one fixed time, so equal input gives equal bytes.
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 2020-01-01 00:00:00 UTC; the value only has to be the same on every run.
constexpr std::time_t FixedEntryTime = 1577836800;

struct SourceFile {
  std::string EntryName;
  fs::path Path;
};

bool IsHidden(const fs::path& relative) {
  for (const fs::path& part : relative) {
    const std::string text = part.string();
    if (!text.empty() && text[0] == '.') return true;
  }
  return false;
}

std::vector<SourceFile> CollectFiles(const fs::path& root) {
  std::vector<SourceFile> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    if (IsHidden(relative)) continue;
    files.push_back(SourceFile{relative.generic_string(), entry.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.EntryName < b.EntryName; });
  return files;
}

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// libzip writes no file for an archive without entries; the store still wants a valid zip.
bool WriteEmptyArchive(const fs::path& output) {
  static const unsigned char EndOfCentralDirectory[22] = {0x50, 0x4B, 0x05, 0x06};
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(EndOfCentralDirectory), sizeof EndOfCentralDirectory);
  return static_cast<bool>(out);
}

int Fail(const std::string& message) {
  std::cerr << "brindlemoor_bundle: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brindlemoor_bundle <levels folder> <output file>\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];

  std::error_code ec;
  if (!fs::is_directory(root, ec)) return Fail("not a folder: " + root.string());
  if (output.has_parent_path()) {
    fs::create_directories(output.parent_path(), ec);
    if (ec) return Fail("cannot create " + output.parent_path().string() + ": " + ec.message());
  }

  std::vector<SourceFile> files;
  try {
    files = CollectFiles(root);
  } catch (const fs::filesystem_error& e) {
    return Fail(e.what());
  }
  if (files.empty()) {
    fs::remove(output, ec);
    return WriteEmptyArchive(output) ? 0 : Fail("cannot write " + output.string());
  }

  int error = 0;
  zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    const std::string text = zip_error_strerror(&z);
    zip_error_fini(&z);
    return Fail("cannot create " + output.string() + ": " + text);
  }

  // libzip reads the buffers at zip_close, so they must live until then.
  std::vector<std::string> contents(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ReadWhole(files[i].Path, contents[i])) {
      zip_discard(archive);
      return Fail("cannot read " + files[i].Path.string());
    }
    zip_source_t* source = zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
    const zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, files[i].EntryName.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      if (source != nullptr) zip_source_free(source);
      const std::string text = zip_strerror(archive);
      zip_discard(archive);
      return Fail("cannot add " + files[i].EntryName + ": " + text);
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive, entry, FixedEntryTime, 0) != 0) {
      const std::string text = zip_strerror(archive);
      zip_discard(archive);
      return Fail("cannot set up " + files[i].EntryName + ": " + text);
    }
  }

  if (zip_close(archive) != 0) {
    const std::string text = zip_strerror(archive);
    zip_discard(archive);
    return Fail("cannot write " + output.string() + ": " + text);
  }
  return 0;
}
