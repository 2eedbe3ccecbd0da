/*
 * Follows entries posted after the year was closed from the old book, through an exported file,
 * into the daybook of the next year. The tests fix how that file is named, check that the lines
 * arrive unchanged after the opening entries, and stop the work at one call after another to see
 * what the disk then holds. The export has to come before the import, which reads the file the
 * export wrote.
 */
#include "ravnbok_gui/shell/post_close_entries.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/year_end_close.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/stopped_child.hpp"
#include "tests/support/test_support.hpp"


namespace {

using namespace quorix;
namespace fs = std::filesystem;

TEST(Post_close_entries_file_name, StampAndBookNameSafeAsAFileName)
{
  struct Case {
    std::u8string book;
    std::u8string expected;
  };
  std::u8string const long_name(150, u8'x');
  // Sixty letters of two bytes each make 120 bytes, so the cut at 100 leaves fifty whole letters.
  std::u8string danish;
  for (int i = 0; i < 60; ++i) danish += u8"æ";
  // Slashes and colons are dropped while dots stay, so "../../etc" becomes "....etc", which no
  // longer names another folder. With an empty book name the blank after "fra" goes as well.
  Case const cases[] = {
      {u8"Firma 2024", u8"20250115T093000 efterposteringer fra Firma 2024"},
      {u8"Ravn A/S: 2024", u8"20250115T093000 efterposteringer fra Ravn AS 2024"},
      {u8"../../etc", u8"20250115T093000 efterposteringer fra ....etc"},
      // The name is cut at 100 bytes, never inside a character.
      {long_name, u8"20250115T093000 efterposteringer fra " + long_name.substr(0, 100)},
      {danish, u8"20250115T093000 efterposteringer fra " + danish.substr(0, 100)},
      {u8"", u8"20250115T093000 efterposteringer fra"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(u8string_to_string(c.book));
    EXPECT_EQ(post_close_entries_file_name(c.book, "20250115T093000"), c.expected);
  }
}

// Entries posted in the closed year reach the next year's daybook as they
// were: exported from the old book, imported after the opening entries.
TEST(Post_close_entries_file, ExportedAndImportedAgainTheyAreTheSameLines)
{
  test_support::Temp_dir home;
  Ravnbok_user_files user_files(home.path(), u8"Ravnbok version 2.0\n", u8"Ravnbok 2.0");
  General_settings const general;
  Temporary_settings const temporary;
  Book old_book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                book_edit_fixture::chart(), book_edit_fixture::vat_codes(), {}, {}, {}, {}, {}, {});
  auto new_book = close_book(old_book, user_files, general, temporary, u8"Ravn ApS 2025", Simple_date(2025, 12, 31));
  // A copy taken before the import, to serve as the first part of what is expected afterwards.
  auto const opening = new_book.cget_daybook();

  // The semicolon, quotation marks and Danish letters in the second text must come through the
  // file unchanged.
  std::vector<Daybook_entry> const lines = {
      {u8"90", u8"2024-12-30", u8"Husleje", u8"1100", u8"", u8"10,00", u8"", u8"b"},
      {u8"91", u8"2024-12-31", u8"Salg; \"æøå\"", u8"1000", u8"S", u8"", u8"20,00", u8"b"}};
  old_book.append_post_close_daybook_entries(lines);
  auto const file =
      home.path() / std::filesystem::path(post_close_entries_file_name(old_book.get_book_name(), "20250115T093000"));
  old_book.transfer_post_close_daybook_entries(file);
  // The export moves the lines: once they are in the file, the old book no longer holds them.
  EXPECT_FALSE(old_book.has_post_close_daybook_entries());
  new_book.import_daybook_entries(file);

  auto expected = opening;
  expected.insert(expected.end(), lines.begin(), lines.end());
  EXPECT_EQ(new_book.cget_daybook(), expected);
  // Lets go of the open book, so that the last comparison reads the daybook as it was stored and
  // not as it was held in memory.
  new_book = Book();
  EXPECT_EQ(Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2025")).cget_daybook(), expected);
}

// What the export and import handlers do, stopped at every call in turn:
// each line is always in the old book or in the whole file, and the next
// year's daybook holds them all or none of them.
TEST(Post_close_entries_file, AStoppedExportOrImportLosesNoLine)
{
  General_settings const general;
  Temporary_settings const temporary;
  std::vector<Daybook_entry> const lines = {
      {u8"90", u8"2024-12-30", u8"Husleje", u8"1100", u8"", u8"10,00", u8"", u8"b"},
      {u8"91", u8"2024-12-31", u8"Salg", u8"1000", u8"S", u8"", u8"20,00", u8"b"}};
  // Every folder tree gets its own user files object, built the same way, so the prepared tree and
  // each copy open alike.
  auto const files_of = [](fs::path const& root) {
    return Ravnbok_user_files(root, u8"Ravnbok version 2.0\n", u8"Ravnbok 2.0");
  };
  test_support::Temp_dir prepared;
  std::vector<Daybook_entry> opening;
  {
    // The block ends the life of the books and their user files before the folder is copied.
    auto files = files_of(prepared.path());
    Book old_book(files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                  book_edit_fixture::chart(), book_edit_fixture::vat_codes(), {}, {}, {}, {}, {}, {});
    opening = close_book(old_book, files, general, temporary, u8"Ravn ApS 2025", Simple_date(2025, 12, 31))
                  .cget_daybook();
    old_book.append_post_close_daybook_entries(lines);
  }
  auto all = opening;
  all.insert(all.end(), lines.begin(), lines.end());

  bool was_stopped = true;
  // Run n is stopped at call n. The first run that gets through unstopped ends the loop, and the
  // bound of 200 keeps it from going on for ever.
  for (int n = 1; was_stopped && n < 200; ++n) {
    SCOPED_TRACE(n);
    test_support::Temp_dir root;
    // Each run begins from the same prepared state, untouched by the stop before it.
    fs::copy(prepared.path(), root.path(), fs::copy_options::recursive);
    auto const file = root.path() / "efterposteringer.csv";
    was_stopped = test_support::stopped_in_child([&] {
      auto files = files_of(root.path());
      // Each book is a temporary that is gone at the end of its statement, so the old one is
      // closed before the next one is opened.
      Book(files, general, temporary, std::u8string(u8"Ravn ApS 2024")).transfer_post_close_daybook_entries(file);
      files.set_latest_post_close_entries_save_directory(root.path());
      Book(files, general, temporary, std::u8string(u8"Ravn ApS 2025")).import_daybook_entries(file);
    }, test_support::at_call(n));

    // The work was done in a child process, so the books opened here show only what had reached
    // the disk when it stopped.
    auto files = files_of(root.path());
    Book const old_book(files, general, temporary, std::u8string(u8"Ravn ApS 2024"));
    Book const new_book(files, general, temporary, std::u8string(u8"Ravn ApS 2025"));
    // No waiting lines in the old book means that they have left it, and then the file must hold
    // all of them under a valid checksum.
    bool const exported = !old_book.has_post_close_daybook_entries();
    if (exported) {
      EXPECT_EQ(read_daybook(file, 4), lines);
      EXPECT_TRUE(file_fingerprint::validate_fingerprint(file, false));
    }
    bool const imported = new_book.cget_daybook() == all;
    if (!imported) {
      // Anything between the opening entries alone and the full list would be a half import.
      EXPECT_EQ(new_book.cget_daybook(), opening);
    }
    // An import without a finished export would leave the same lines in both books. The next check
    // demands that a run which was not stopped has done all its work.
    EXPECT_TRUE(exported || !imported);
    EXPECT_TRUE(was_stopped || imported);
  }
  EXPECT_FALSE(was_stopped) << "the work never ended";
}

}  // namespace
