#include "ravnbok_engine/scratch_folder.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
    EXPECT_EQ(syncs_writing_in(dir / "skrald"), 0);
    EXPECT_GT(syncs_writing_in(dir / "skraldespand"), 0);
    EXPECT_EQ(test_support::read_file(dir / "skrald" / "hel.csv"), "a;b\n");
    EXPECT_TRUE(file_fingerprint::validate_fingerprint(dir / "skrald" / "vogtet.csv", false));
  }
  EXPECT_FALSE(Scratch_folder::holds(dir / "skrald"));
  EXPECT_GT(syncs_writing_in(dir / "skrald"), 0);
}
