#include "ravnbok_engine/scratch_folder.hpp"

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "ravnbok_engine/file_commit.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

// The syncs that writing a whole file and a guarded one in the folder makes.
int syncs_writing_in(fs::path const& folder)
{
  int syncs = 0;
  system_calls::scoped_fault_hook hook([&syncs](system_calls::call c) {
    if (c == system_calls::call::fsync) ++syncs;
    return 0;
  });
  write_whole_file(folder / "hel.csv", "a;b\n");
  fingerprint_protected_ofile out(folder / "vogtet.csv", std::ios::binary | std::ios::trunc);
  out << "a;b\n";
  out.commit();
  return syncs;
}

}  // namespace

// Only the throw-away books go unsynced: a folder beside a scratch folder
// whose name begins alike, or one above it, is synced as ever, and so is the
// scratch folder itself once its object is gone.
TEST(Scratch_folder, OnlyWhatLiesBelowItWhileItLivesGoesUnsynced)
{
  test_support::Temp_dir dir;
  for (auto const* name : {"skrald", "skraldespand"}) fs::create_directory(dir / name);
  EXPECT_GT(syncs_writing_in(dir / "skrald"), 0);
  {
    Scratch_folder const scratch(dir / "skrald");
    EXPECT_TRUE(Scratch_folder::holds(dir / "skrald"));
    EXPECT_TRUE(Scratch_folder::holds(dir / "skrald" / "bog" / "posteringer.csv"));
    EXPECT_FALSE(Scratch_folder::holds(dir / "skraldespand"));
    EXPECT_FALSE(Scratch_folder::holds(dir.path()));
    // Told by where a path leads, however it is spelt.
    EXPECT_TRUE(Scratch_folder::holds(dir / "skraldespand" / ".." / "skrald" / "x.csv"));
    EXPECT_TRUE(Scratch_folder::holds(fs::path(dir.path().native() + "//skrald/./x.csv")));
    EXPECT_FALSE(Scratch_folder::holds(dir / "skrald" / ".." / "skraldespand" / "x.csv"));
    EXPECT_EQ(syncs_writing_in(dir / "skrald"), 0);
    EXPECT_GT(syncs_writing_in(dir / "skraldespand"), 0);
    EXPECT_EQ(test_support::read_file(dir / "skrald" / "hel.csv"), "a;b\n");
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(dir / "skrald" / "vogtet.csv", false));
  }
  EXPECT_FALSE(Scratch_folder::holds(dir / "skrald"));
  EXPECT_GT(syncs_writing_in(dir / "skrald"), 0);
}

// A change in a throw-away book keeps no old copies and writes no record;
// what it leaves is what a change anywhere else leaves.
TEST(Scratch_folder, AChangeInItKeepsNothingAndLeavesTheSameFiles)
{
  test_support::Temp_dir dir;
  Scratch_folder const scratch(dir.path());
  test_support::write_file(dir / "ny.csv", "gammel\n");
  test_support::write_file(dir / "væk.csv", "væk\n");
  fs::create_directory(dir / "bog");
  test_support::write_file(dir / "bog" / "gammel.csv", "gammel\n");

  File_commit change(File_commit::record_beside(dir / "ny.csv"));
  auto const staged_file = File_commit::staging_name(dir / "ny.csv");
  test_support::write_file(staged_file, "ny\n");
  change.replace(dir / "ny.csv", staged_file);
  auto const staged_folder = File_commit::staging_name(dir / "bog");
  fs::create_directory(staged_folder);
  test_support::write_file(staged_folder / "ny.csv", "ny\n");
  change.replace(dir / "bog", staged_folder);
  change.remove(dir / "væk.csv");

  int links = 0;
  int writes = 0;
  {
    system_calls::scoped_fault_hook hook([&](system_calls::call c) {
      if (c == system_calls::call::link) ++links;
      if (c == system_calls::call::write) ++writes;
      return 0;
    });
    change.commit();
  }
  EXPECT_EQ(links, 0);
  EXPECT_EQ(writes, 0);
  std::set<std::string> names;
  for (auto const& entry : fs::recursive_directory_iterator(dir.path()))
    names.insert(fs::relative(entry.path(), dir.path()).string());
  EXPECT_EQ(names, (std::set<std::string>{"bog", "bog/ny.csv", "ny.csv"}));
  EXPECT_EQ(test_support::read_file(dir / "ny.csv"), "ny\n");
  EXPECT_EQ(test_support::read_file(dir / "bog" / "ny.csv"), "ny\n");
}
