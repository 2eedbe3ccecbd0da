/*
 * Checks Vouchers, the store of posted voucher files, against a real list and folder in a
 * temporary directory. Most tests write the voucher files and a guarded list, open the store,
 * which reads and checks both, and then look at the counts, the error message or what save wrote.
 * The list has to go through write_guarded, since opening refuses a list that does not match its
 * checksum. The tests outside Posted_store need no files: they use the naming functions, the
 * records and the counter alone.
 */
#include "ravnbok_engine/vouchers.hpp"

#include <gtest/gtest.h>

#include "quorix/u8path.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace voucher_fixtures;
using test_support::read_file;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// Saved lists have these names in quotes; opening takes them either way.
constexpr std::string_view list_header = "bilagsnummer;filnavn;check\n";

// Each test gets its own fixture, with an empty voucher folder and no list until the test writes
// one.
class Posted_store : public ::testing::Test {
protected:
  Posted_store() { fs::create_directory(folder); }

  // Each call builds a new store from the disk, so a test can change files and call it again to
  // have them checked afresh.
  Vouchers open(int file_version = 3) const { return Vouchers(list, folder, file_version); }
  // What md5sum says of the salt followed by the file.
  std::string md5sum_of(std::string const& name) const
  {
    return test_support::md5sum_of_salted(folder / name);
  }

  // Must stay before list and folder, which are initialised from it in the order of declaration.
  test_support::Temp_dir dir;
  fs::path const list = dir / "bilag.csv";
  fs::path const folder = dir / "bilag";
};

TEST_F(Posted_store, OpeningTakesEachFilesFingerprintAndSavingListsThemInOrder)
{
  // Each file also holds its own name, so their checksums differ and a check saved on the wrong
  // row would show.
  for (auto name : {"bilag 0007-1 a.pdf", "bilag 0007-2 b.pdf", "bilag 0007-10 c.png", "bilag 0F12-1 x.pdf"})
    write_file(folder / name, std::string(pdf_bytes) + name);
  write_file(folder / "not listed.pdf", pdf_bytes);
  auto const b_check = md5sum_of("bilag 0007-2 b.pdf");
  // The rows are out of order, one line is blank and only the row of b has a check. An empty check
  // is accepted and filled in from the file, while a given one must match it.
  write_guarded(list, std::string(list_header) + "F12;bilag 0F12-1 x.pdf;\n7;bilag 0007-2 b.pdf;" + b_check +
                          "\n\n7;bilag 0007-10 c.png;\n7;bilag 0007-1 a.pdf;\n");

  auto const store = open();
  EXPECT_EQ(store.number_vouchers_for(number("7")), 3);
  EXPECT_EQ(store.number_vouchers_for(number("F12")), 1);
  EXPECT_EQ(store.number_vouchers_for(number("8")), 0);

  store.save();
  // By number, then by name as bytes: sequence 10 before sequence 2.
  std::string expected = "\"bilagsnummer\";\"filnavn\";\"check\"\n";
  for (std::string name : {"bilag 0007-1 a.pdf", "bilag 0007-10 c.png", "bilag 0007-2 b.pdf"})
    expected += "\"7\";\"" + name + "\";\"" + md5sum_of(name) + "\"\n";
  expected += "\"F12\";\"bilag 0F12-1 x.pdf\";\"" + md5sum_of("bilag 0F12-1 x.pdf") + "\"\n";
  EXPECT_EQ(read_file(list), expected);
  // This opening compares the files with the checks just saved. The file that is not listed is
  // neither added to the list nor removed from the folder.
  EXPECT_EQ(open().get_list().size(), 4u);
  EXPECT_TRUE(fs::exists(folder / "not listed.pdf"));
}

TEST_F(Posted_store, AVoucherFileChangedOutsideTheProgramStopsTheOpening)
{
  write_file(folder / "bilag 0007-1 a.pdf", pdf_bytes);
  write_file(folder / "bilag 0007-2 b.pdf", pdf_bytes);
  write_guarded(list, std::string(list_header) + "7;bilag 0007-1 a.pdf;\n7;bilag 0007-2 b.pdf;\n");
  // Saving fills in the two empty checks. Without this step the change below would pass unnoticed,
  // as an empty check accepts whatever the file holds.
  open().save();

  write_file(folder / "bilag 0007-2 b.pdf", std::string(pdf_bytes) + " ");
  EXPECT_THROW_MSG(open(), std::runtime_error,
                   "Fejl i bilagsliste linje 3: Konsistenscheck fejlede for filen \"bilag 0007-2 b.pdf\" hørende til "
                   "bilag 7");
}

// The files are read on several cores at once, yet judged in the list's
// order: the first fault of the list is the one told of.
TEST_F(Posted_store, OfManyFaultsTheFirstInTheListIsToldOf)
{
  std::string rows(list_header);
  for (int n = 1; n <= 40; ++n) {
    auto const name = "bilag 0007-" + std::to_string(n) + " a.pdf";
    write_file(folder / name, std::string(pdf_bytes) + name);
    rows += "7;" + name + ";" + md5sum_of(name) + "\n";
  }
  write_guarded(list, rows + "7;bilag 0007-99 a.pdf;\n");
  for (int n : {12, 30}) write_file(folder / ("bilag 0007-" + std::to_string(n) + " a.pdf"), pdf_bytes);
  EXPECT_THROW_MSG(open(), std::runtime_error,
                   "Fejl i bilagsliste linje 13: Konsistenscheck fejlede for filen \"bilag 0007-12 a.pdf\" hørende "
                   "til bilag 7");

  write_guarded(list, rows.substr(0, rows.find("7;bilag 0007-12 ")) + "7;bilag 0007-99 a.pdf;\n");
  EXPECT_THROW_MSG(open(), std::runtime_error,
                   "Fejl i bilagsliste linje 13: Fil \"bilag 0007-99 a.pdf\" hørende til bilag 7 mangler.");
}

TEST_F(Posted_store, ARowThatCannotBeUsedStopsTheOpening)
{
  // The last rows are what a crafted backup could hold: no name may lead
  // out of the folder, and every name must be one that showing and renaming
  // a posted file can take apart.
  struct Case {
    std::string row;
    std::string message;
  };
  // The path "../bilag.csv" leads to the list itself, which exists, so it is the name that is
  // refused and not a missing file. The last four names each break one part of the decorated form:
  // the space after the sequence, the dot of the extension, a sequence of at least 1, and the
  // number padded to four characters.
  Case const cases[] = {
      {"abc;bilag 0007-1 a.pdf;", "Ugyldigt bilagsnummer\"abc\"."},
      {";bilag 0007-1 a.pdf;", "Ugyldigt bilagsnummer\"\"."},
      {"7;;", "filnavn mangler"},
      {"7;bilag 0007-9 z.pdf;", "Fil \"bilag 0007-9 z.pdf\" hørende til bilag 7 mangler."},
      {"7;../bilag.csv;", "Filnavnet \"../bilag.csv\" er ikke et anvendeligt filnavn"},
      {"7;/etc/passwd;", "Filnavnet \"/etc/passwd\" er ikke et anvendeligt filnavn"},
      {"7;..;", "Filnavnet \"..\" er ikke et anvendeligt filnavn"},
      {"7;faktura.pdf;", "Filnavnet \"faktura.pdf\" er ikke et bilagsfilnavn for bilag 7"},
      {"7;bilag 0007-1_a.pdf;", "Filnavnet \"bilag 0007-1_a.pdf\" er ikke et bilagsfilnavn for bilag 7"},
      {"7;bilag 0007-1 a_pdf;", "Filnavnet \"bilag 0007-1 a_pdf\" er ikke et bilagsfilnavn for bilag 7"},
      {"7;bilag 0007-0 a.pdf;", "Filnavnet \"bilag 0007-0 a.pdf\" er ikke et bilagsfilnavn for bilag 7"},
      {"7;bilag 7-1 a.pdf;", "Filnavnet \"bilag 7-1 a.pdf\" er ikke et bilagsfilnavn for bilag 7"},
  };
  write_file(folder / "bilag 0007-1 a.pdf", pdf_bytes);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.row);
    write_guarded(list, std::string(list_header) + "7;bilag 0007-1 a.pdf;\n" + c.row + "\n");
    EXPECT_THROW_MSG(open(), std::runtime_error, "Fejl i bilagsliste linje 3: " + c.message);
  }

  // A plain write leaves the checksum from the last write_guarded in place, and it no longer fits
  // the shortened list.
  write_file(list, std::string(list_header));
  EXPECT_THROW_MSG(open(), std::runtime_error, "Konsistenscheck fejlede for filen \"" + list.string() + "\"");
  fs::remove_all(folder);
  // The list still fails its own check here, so the filesystem_error shows that the missing folder
  // is met first.
  EXPECT_THROW(open(), fs::filesystem_error);
}

TEST_F(Posted_store, OldBooksOpenEmptyAndTheFirstSaveMakesFolderAndList)
{
  // With file version 2 neither the folder nor the list has to exist, whereas version 3 throws
  // when the folder is missing.
  fs::remove(folder);
  auto const store = open(2);
  EXPECT_TRUE(store.get_list().empty());
  // True although the directory is not there yet; it is save that creates it.
  EXPECT_TRUE(store.folder_valid());
  store.save();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(read_file(list), "\"bilagsnummer\";\"filnavn\";\"check\"\n");
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(list, false));

  fs::remove_all(folder);
  // The same store is saved again with a plain file in the folder's place, so save has to look at
  // the disk each time and cannot rely on having made the folder before.
  write_file(folder, "a file where the folder belongs");
  EXPECT_THROW_MSG(store.save(), std::runtime_error,
                   "Bilagsfolder \"" + folder.string() +
                       "\" kunne ikke oprettes: der findes allerede en fil med det navn");
}

TEST_F(Posted_store, CopyingOutFollowsTheGivenOptions)
{
  write_file(folder / "bilag 0007-1 a.pdf", pdf_bytes);
  write_guarded(list, std::string(list_header) + "7;bilag 0007-1 a.pdf;\n");
  auto const store = open();
  auto const& record = *store.get_list().begin();
  write_file(dir / "ud.pdf", "old");
  // With none, an existing target is an error; it is replaced only when overwrite_existing is
  // given.
  EXPECT_THROW(store.copy(record, dir / "ud.pdf", fs::copy_options::none), File_error);
  store.copy(record, dir / "ud.pdf", fs::copy_options::overwrite_existing);
  EXPECT_EQ(read_file(dir / "ud.pdf"), pdf_bytes);
}

TEST_F(Posted_store, DecoratedNamesCountOnFromThePostedFiles)
{
  for (auto name : {"bilag 0007-1 a.pdf", "bilag 0007-2 b.pdf"}) write_file(folder / name, pdf_bytes);
  write_guarded(list, std::string(list_header) + "7;bilag 0007-1 a.pdf;\n7;bilag 0007-2 b.pdf;\n");
  auto const store = open();
  // Number 7 has two posted files, so the next sequence is 3, while number 8 has none and starts
  // at 1.
  EXPECT_EQ(store.doctored_filename(number("7"), u8path("ny.pdf")), u8path("bilag 0007-3 ny.pdf"));
  EXPECT_EQ(store.doctored_filename(number("8"), u8path("ny.pdf")), u8path("bilag 0008-1 ny.pdf"));
  Daybook_voucher_record const daybook_record{number("7"), 5, u8path("Husleje.png"), u8"uuid.png"};
  // The user's name Husleje.png goes into the decorated name; neither the 5 nor uuid.png does.
  EXPECT_EQ(store.doctored_filename(daybook_record), u8path("bilag 0007-3 Husleje.png"));
}

TEST(Vouchers, DecoratedNamesAndTheirUserPart)
{
  struct Case {
    std::string number;
    int sequence;
    std::string name;
    std::string decorated;
    std::string user_part;
  };
  // The number is padded with zeros to four characters, letters included, so F12 becomes 0F12, and
  // 12345 is kept whole. A folder in front of the name is dropped. The user part begins after the
  // space behind the sequence and ends at the last dot, so "Faktura marts" keeps its space and
  // a.b.pdf gives a.b.
  Case const cases[] = {
      {"7", 1, "Faktura.pdf", "bilag 0007-1 Faktura.pdf", "Faktura"},
      {"123", 2, "Faktura marts.pdf", "bilag 0123-2 Faktura marts.pdf", "Faktura marts"},
      {"12345", 1, "x.pdf", "bilag 12345-1 x.pdf", "x"},
      {"F12", 1, "faktura.pdf", "bilag 0F12-1 faktura.pdf", "faktura"},
      {"7", 10, "mappe/a.b.pdf", "bilag 0007-10 a.b.pdf", "a.b"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.decorated);
    auto const decorated = Vouchers::doctored_filename(number(c.number), c.sequence, u8path(c.name));
    EXPECT_EQ(decorated.string(), c.decorated);
    Voucher_record const record{number(c.number), decorated.u8string(), {}};
    EXPECT_EQ(u8string_to_string(Vouchers::nondecorated_voucher_file_name(record)), c.user_part);
  }
}

TEST(VouchersDeathTest, OnlyDecoratedNamesHaveAUserPart)
{
  // A broken precondition ends the process with code 1 instead of throwing, so these calls need
  // EXPECT_EXIT, which runs them in a child process.
  EXPECT_EXIT(Vouchers::nondecorated_voucher_file_name({number("7"), u8"faktura.pdf", {}}),
              testing::ExitedWithCode(1), "nondecorated_voucher_file_name: indgangsbetingelse");
  EXPECT_EXIT(Vouchers::nondecorated_voucher_file_name({number("7"), u8"bilag 0007-1_nodot", {}}),
              testing::ExitedWithCode(1), "space_pos != std::string::npos");
  // A default-constructed store has no valid folder, which copy requires.
  EXPECT_EXIT(Vouchers().copy({}, "ud.pdf", fs::copy_options::none), testing::ExitedWithCode(1),
              "copy: .*\nfolder_valid\\(\\)");
}

TEST(Vouchers, AUsersNameOfUpTo71BytesCanBePosted)
{
  EXPECT_EQ(Vouchers::max_undecorated_voucher_filename_bytes(), 66);
  struct Case {
    std::string name;
    bool too_long;
  };
  // The limit of 71 counts the bytes of the file name with its extension but without folders: 67
  // letters and ".pdf" make 71 and pass, 68 make 72 and do not. The last path has 77 bytes and
  // still passes, because "mappe/" is not counted.
  Case const cases[] = {
      {std::string(67, 'a') + ".pdf", false},
      {std::string(68, 'a') + ".pdf", true},
      {std::string(69, 'a') + "æ", false},  // "æ" counts two bytes: 71 in all
      {std::string(70, 'a') + "æ", true},
      {"mappe/" + std::string(67, 'a') + ".pdf", false},
  };
  for (auto const& c : cases) EXPECT_EQ(Vouchers::filename_too_long(u8path(c.name)), c.too_long) << c.name;
}

TEST(Voucher_record, OrderedByNumberThenNameAsBytesAndEqualWhateverTheCheck)
{
  Voucher_record const a{number("7"), u8"bilag 0007-10 x.pdf", "1"};
  Voucher_record const b{number("7"), u8"bilag 0007-2 x.pdf", "2"};
  Voucher_record const c{number("F1"), u8"bilag 00F1-1 x.pdf", "3"};
  EXPECT_TRUE(a < b && b < c);
  // The check takes no part in equality, so a record stays the same one when its checksum is
  // filled in.
  EXPECT_EQ(a, (Voucher_record{number("7"), u8"bilag 0007-10 x.pdf", ""}));
  Voucher_counter counter;
  counter.addone(number("7"));
  counter.addone(number("7"));
  // F7 is a number of its own and does not share the count of 7; a number that was never added
  // counts as 0.
  EXPECT_EQ(counter.vouchers_for(number("7")), 2);
  EXPECT_EQ(counter.vouchers_for(number("F7")), 0);
}

}  // namespace
