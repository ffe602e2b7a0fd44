// Where the game finds its resources: an explicit folder only, else the build tree beside the
// executable, else the installed data folder; a miss names every folder tried.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/ResourceRoot.h"
#include "support/ScratchFolder.h"

namespace Brindlemoor::App {
namespace {

namespace fs = std::filesystem;
using Testing::ScratchFolder;

// Relative to the executable's folder: from prefix/bin it leads to prefix/share/brindlemoor.
const fs::path Installed = "../share/brindlemoor";

// GoogleTest builds a new fixture for each test, so roots made in one test are not there in the
// next.
class ResourceRootTest : public ::testing::Test {
 protected:
  fs::path At(const std::string& rel) const { return fs::path(dir.Path()) / rel; }
  // A folder that counts as a resource root.
  void MakeRoot(const std::string& rel) const { dir.WriteFile(rel + "/" + ResourceMarker, "zip"); }

  ScratchFolder dir;
};

// The cases fix the search order, seen from prefix/bin: resources inside it, then ../resources,
// then the installed path.
TEST_F(ResourceRootTest, PicksTheFirstPlaceThatHoldsTheResources) {
  struct Case {
    const char* Name;
    std::vector<std::string> Roots;  // folders made into resource roots
    std::string Expected;
  };
  // The executable sits in <dir>/prefix/bin as installed, or <dir>/build/app in a build.
  const Case cases[] = {
      {"installed", {"prefix/share/brindlemoor"}, "prefix/share/brindlemoor"},
      {"copy beside the executable wins", {"prefix/bin/resources", "prefix/share/brindlemoor"}, "prefix/bin/resources"},
      {"build tree", {"prefix/resources", "prefix/share/brindlemoor"}, "prefix/resources"},
  };
  for (const Case& c : cases) {
    // Each case needs its own folder. In a shared one the prefix/bin/resources of the second case
    // would still be there and win the third, which expects prefix/resources.
    ScratchFolder fresh;
    for (const std::string& r : c.Roots) fresh.WriteFile(r + "/" + ResourceMarker, "zip");
    // nullopt means that no folder was given, which is what starts the search.
    const ResourceRootResult r = FindResourceRoot(std::nullopt, fs::path(fresh.Path()) / "prefix/bin", Installed);
    ASSERT_TRUE(r.Ok()) << c.Name << ": " << r.Error;
    // The result comes back normalised, without the ".." of the places searched, so the expected
    // path is normalised as well.
    EXPECT_EQ(r.Root, (fs::path(fresh.Path()) / c.Expected).lexically_normal()) << c.Name;
  }
}

TEST_F(ResourceRootTest, AFolderWithoutTheLevelsBundleIsNoRoot) {
  // An empty share/brindlemoor (a half-removed install) must not stop the search there.
  dir.MakeFolder("prefix/bin/resources/Levels");
  MakeRoot("prefix/share/brindlemoor");
  const ResourceRootResult r = FindResourceRoot(std::nullopt, At("prefix/bin"), Installed);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Root, At("prefix/share/brindlemoor").lexically_normal());
}

// The installed root is valid in both halves. It must lose to the given folder, and it must not
// step in when that folder does not exist.
TEST_F(ResourceRootTest, AGivenFolderIsTheOnlyOneTried) {
  MakeRoot("prefix/share/brindlemoor");
  MakeRoot("mine");
  const ResourceRootResult found = FindResourceRoot(At("mine").string(), At("prefix/bin"), Installed);
  ASSERT_TRUE(found.Ok()) << found.Error;
  EXPECT_EQ(found.Root, At("mine").lexically_normal());

  const ResourceRootResult missed = FindResourceRoot(At("typo").string(), At("prefix/bin"), Installed);
  EXPECT_FALSE(missed.Ok());
  EXPECT_TRUE(missed.Root.empty());
  // One entry in Looked proves that the search list was not walked after the miss.
  ASSERT_EQ(missed.Looked.size(), 1u);
  EXPECT_NE(missed.Error.find(At("typo").lexically_normal().string()), std::string::npos) << missed.Error;
  EXPECT_EQ(missed.Error.find("share"), std::string::npos) << "the installed copy was not tried: " << missed.Error;
}

// A given folder only has to exist, while a searched one must hold the marker file. Falling back
// to the installed copy here would hide the broken folder the user asked for.
TEST_F(ResourceRootTest, AGivenFolderWithoutTheBundleIsTakenSoStartUpCanSayWhatIsMissing) {
  MakeRoot("prefix/share/brindlemoor");
  dir.MakeFolder("broken/Art");
  const ResourceRootResult r = FindResourceRoot(At("broken").string(), At("prefix/bin"), Installed);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_EQ(r.Root, At("broken").lexically_normal());
}

TEST_F(ResourceRootTest, ARelativeGivenFolderIsTakenFromTheWorkingFolder) {
  MakeRoot("mine");
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process. It is put back before the first ASSERT, which
  // would leave the test early and carry the change into later tests.
  fs::current_path(dir.Path());
  const ResourceRootResult r = FindResourceRoot(std::string("mine"), At("prefix/bin"), Installed);
  fs::current_path(before);
  ASSERT_TRUE(r.Ok()) << r.Error;
  EXPECT_TRUE(r.Root.is_absolute()) << r.Root;
  // equivalent compares the folders on disk, not their spelling, so a symbolic link on the way to
  // the scratch folder makes no difference.
  EXPECT_TRUE(fs::equivalent(r.Root, At("mine")));
}

// Nothing is created in the scratch folder, so all three places miss.
TEST_F(ResourceRootTest, TheErrorNamesEveryPlaceTriedOnOneLine) {
  const ResourceRootResult r = FindResourceRoot(std::nullopt, At("prefix/bin"), Installed);
  ASSERT_FALSE(r.Ok());
  ASSERT_EQ(r.Looked.size(), 3u);
  for (const char* place : {"prefix/bin/resources", "prefix/resources", "prefix/share/brindlemoor"}) {
    EXPECT_NE(r.Error.find(At(place).lexically_normal().string()), std::string::npos) << place << ": " << r.Error;
  }
  EXPECT_NE(r.Error.find("--resources"), std::string::npos) << r.Error;
  EXPECT_NE(r.Error.find(ResourceMarker), std::string::npos) << r.Error;
  EXPECT_EQ(r.Error.find('\n'), std::string::npos) << r.Error;
}

TEST_F(ResourceRootTest, WithoutTheExecutablesFolderItAsksForTheOption) {
  // An empty path stands for an unknown executable folder. The places searched are relative to it,
  // so none is tried and Looked stays empty.
  const ResourceRootResult r = FindResourceRoot(std::nullopt, fs::path(), Installed);
  EXPECT_FALSE(r.Ok());
  EXPECT_TRUE(r.Looked.empty());
  EXPECT_NE(r.Error.find("--resources"), std::string::npos) << r.Error;
}

}  // namespace
}  // namespace Brindlemoor::App
