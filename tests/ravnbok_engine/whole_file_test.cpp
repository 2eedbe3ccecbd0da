#include "ravnbok_engine/whole_file.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

std::vector<std::string> names_in(std::filesystem::path const& folder)
{
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string const old_bytes = "gammel;fil\n";
std::string const new_bytes(100'000, 'n');

}  // namespace

TEST(Whole_file, WritesNewFilesAndReplacesOldOnes)
{
  test_support::Temp_dir folder;
  write_whole_file(folder / "ny.csv", "a;b\n");
  EXPECT_EQ(test_support::read_file(folder / "ny.csv"), "a;b\n");
  write_whole_file(folder / "ny.csv", "");
  EXPECT_EQ(test_support::read_file(folder / "ny.csv"), "");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"ny.csv"});
}

// A name the file system just takes: the temporary name beside it once grew
// past the limit, and such a file could not be written at all.
TEST(Whole_file, ANameAsLongAsTheFileSystemTakesIsWritten)
{
  test_support::Temp_dir folder;
  std::string name;
  while (name.size() + 2 <= 251) name += "æ";
  name += ".csv";
  ASSERT_EQ(name.size(), 254u);
  write_whole_file(folder / name, "a;b\n");
  EXPECT_EQ(test_support::read_file(folder / name), "a;b\n");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{name});
}

// Every call that can fail, failing in turn: the old file stays as it was
// and no temporary file is left.
TEST(Whole_file, AFailingCallLeavesTheOldFileAndNoTemporary)
{
  test_support::Temp_dir folder;
  auto const target = folder / "indberetning.csv";
  int failures = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    test_support::write_file(target, old_bytes);
    int call = 0;
    bool failed = false;
    {
      system_calls::scoped_fault_hook hook([&](system_calls::call) { return ++call == n ? ENOSPC : 0; });
      try {
        write_whole_file(target, new_bytes);
      } catch (std::runtime_error const& e) {
        failed = true;
        EXPECT_TRUE(std::string(e.what()).ends_with("\": der er ikke mere plads på disken")) << e.what();
      }
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"indberetning.csv"});
    if (call < n) {
      // Past the last call: the folder sync may fail quietly, nothing else.
      EXPECT_FALSE(failed);
      EXPECT_EQ(test_support::read_file(target), new_bytes);
      break;
    }
    if (failed) {
      ++failures;
      EXPECT_EQ(test_support::read_file(target), old_bytes);
    } else {
      EXPECT_EQ(test_support::read_file(target), new_bytes);
    }
  }
  EXPECT_GE(failures, 5);
}

// The process stopped before each call in turn: the file is the old one or
// the new one, never a part of either.
TEST(Whole_file, AStopAtAnyCallLeavesTheOldFileOrTheNew)
{
  test_support::Temp_dir folder;
  auto const target = folder / "indberetning.csv";
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    test_support::write_file(target, old_bytes);
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int call = 0;
      system_calls::hook() = [&](system_calls::call) -> int {
        if (++call == n) ::_exit(3);
        return 0;
      };
      write_whole_file(target, new_bytes);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    auto const bytes = test_support::read_file(target);
    EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes);
    if (WEXITSTATUS(status) == 0) {
      EXPECT_EQ(bytes, new_bytes);
      break;
    }
    EXPECT_EQ(WEXITSTATUS(status), 3);
    for (auto const& name : names_in(folder.path()))
      if (name != "indberetning.csv") std::filesystem::remove(folder / name);
  }
}

// A voucher file removed from a folder that was still there was told of as
// "folderen findes ikke": every missing name was called a missing folder.
TEST(Whole_file, ReasonsInDanishNameWhatIsMissing)
{
  namespace fs = std::filesystem;
  test_support::Temp_dir folder;
  fs::create_directory(folder / "kladdebilag");
  auto const missing = folder / "mangler";
  // A plain file where a folder of the path should be, as a HOME that names
  // a file: it was "systemfejl 20 (Not a directory)".
  test_support::write_file(folder / "hjem", "x");
  std::string const a_file = "\"" + (folder / "hjem").string() + "\" er en fil, ikke en folder";
  struct Case {
    int error;
    fs::path path;
    std::string of_file;
    std::string of_new_folder;
  };
  Case const cases[] = {
      {ENOENT, folder / "kladdebilag" / "x.png", "filen findes ikke",
       "folderen \"" + (folder / "kladdebilag").string() + "\" findes ikke"},
      {ENOENT, missing / "x.png", "folderen findes ikke", "folderen \"" + missing.string() + "\" findes ikke"},
      {ENOENT, missing / "under" / "x.png", "folderen findes ikke",
       "folderen \"" + (missing / "under").string() + "\" findes ikke"},
      {EACCES, missing / "x.png", "adgang nægtet", "adgang nægtet"},
      {EROFS, folder / "x.png", "disken er skrivebeskyttet", "disken er skrivebeskyttet"},
      {EEXIST, folder / "kladdebilag", "der findes allerede en fil med det navn",
       "der findes allerede en fil med det navn"},
      {ENOTDIR, folder / "hjem" / ".ravnbok", a_file, a_file},
      {ENOTDIR, folder / "hjem" / "under" / "x.png", a_file, a_file},
      {ENOTDIR, folder / "hjem", a_file, a_file},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_error_reason(c.error, c.path), c.of_file);
    EXPECT_EQ(folder_error_reason(c.error, c.path), c.of_new_folder);
  }
  EXPECT_TRUE(file_error_reason(EBADF, folder / "x.png").starts_with("systemfejl 9 ("));
}

TEST(Whole_file, AFileGoneFromItsFolderAndAMissingFolderAreToldApart)
{
  namespace fs = std::filesystem;
  test_support::Temp_dir folder;
  auto const target = folder / "mangler" / "a.csv";
  try {
    write_whole_file(target, "a");
    ADD_FAILURE() << "written into a missing folder";
  } catch (File_error const& e) {
    EXPECT_EQ(std::string(e.what()), "Kunne ikke oprette filen \"" + target.string() + "\": folderen findes ikke");
    EXPECT_EQ(e.reason(), "folderen findes ikke");
    EXPECT_EQ(e.error(), ENOENT);
  }

  // Its staged bytes removed behind its back: the folder is there, the file
  // is not.
  Staged_file staged(folder / "b.csv");
  staged.write("b");
  fs::remove(staged.temporary());
  try {
    staged.commit();
    ADD_FAILURE() << "committed a file that is gone";
  } catch (File_error const& e) {
    EXPECT_EQ(std::string(e.what()),
              "Fejl ved skrivning af filen \"" + (folder / "b.csv").string() + "\": filen findes ikke");
    EXPECT_EQ(e.reason(), "filen findes ikke");
  }
}

// A copy that fails names the file at fault, the one read or the one made,
// and what is wrong with it, in Danish; one that succeeds copies the bytes.
TEST(Whole_file, ACopyThatFailsNamesTheFileAtFault)
{
  namespace fs = std::filesystem;
  test_support::Temp_dir folder;
  auto const source = folder / "bilag.pdf";
  write_whole_file(source, "%PDF-1 bilag");
  write_whole_file(folder / "der.pdf", "old");
  // A folder on either side, and a file standing where the target's folder
  // should: the system's "Invalid argument" and "Not a directory" blamed the
  // target or neither.
  fs::create_directory(folder / "Bilag 2024");
  struct Case {
    fs::path from;
    fs::path to;
    std::string message;
  };
  Case const cases[] = {
      {folder / "mangler.pdf", folder / "ud.pdf",
       "Filen \"" + (folder / "mangler.pdf").string() + "\" kunne ikke læses: filen findes ikke"},
      {folder / "væk" / "a.pdf", folder / "ud.pdf",
       "Filen \"" + (folder / "væk" / "a.pdf").string() + "\" kunne ikke læses: folderen findes ikke"},
      {source, folder / "der.pdf",
       "Kunne ikke oprette filen \"" + (folder / "der.pdf").string() + "\": der findes allerede en fil med det navn"},
      {source, folder / "væk" / "ud.pdf",
       "Kunne ikke oprette filen \"" + (folder / "væk" / "ud.pdf").string() + "\": folderen findes ikke"},
      {folder / "Bilag 2024", folder / "ud.pdf",
       "Filen \"" + (folder / "Bilag 2024").string() + "\" kunne ikke læses: det er en folder, ikke en fil"},
      {source, folder / "Bilag 2024",
       "Kunne ikke oprette filen \"" + (folder / "Bilag 2024").string() + "\": der findes en folder med det navn"},
      {source, folder / "der.pdf" / "ud.pdf",
       "Kunne ikke oprette filen \"" + (folder / "der.pdf" / "ud.pdf").string() + "\": \"" +
           (folder / "der.pdf").string() + "\" er en fil, ikke en folder"},
      {folder / "der.pdf" / "a.pdf", folder / "ud.pdf",
       "Filen \"" + (folder / "der.pdf" / "a.pdf").string() + "\" kunne ikke læses: \"" +
           (folder / "der.pdf").string() + "\" er en fil, ikke en folder"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      copy_file_or_throw(c.from, c.to);
      ADD_FAILURE() << "copied";
    } catch (File_error const& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"Bilag 2024", "bilag.pdf", "der.pdf"}));
  EXPECT_TRUE(fs::is_empty(folder / "Bilag 2024"));
  copy_file_or_throw(source, folder / "der.pdf", fs::copy_options::overwrite_existing);
  copy_file_or_throw(source, folder / "ud.pdf");
  EXPECT_EQ(test_support::read_file(folder / "der.pdf"), "%PDF-1 bilag");
  EXPECT_EQ(test_support::read_file(folder / "ud.pdf"), "%PDF-1 bilag");
}
