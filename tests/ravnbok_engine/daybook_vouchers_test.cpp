/*
 * Exercises a store that keeps copies of voucher files in a folder and names them in a quoted CSV
 * list. Most tests write source files, hand them to add(), and then compare the records in memory
 * with the list file and the folder on disk. Opening a second store on the same paths shows what
 * the first one saved. New stores are opened at file version 0 or 2, where no list exists yet. The
 * default version 3 reads the list, checks its fingerprint and compares its rows with the folder,
 * so lists made by hand need a fingerprint that fits.
 */
#include "ravnbok_engine/daybook_vouchers.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "quorix/composer.hpp"
#include "quorix/u8path.hpp"
#include "ravnbok_engine/whole_file.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using namespace voucher_fixtures;
using test_support::read_file;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// Shows all four fields. Records read back from disk are compared by this text because == on
// records looks at the stored file name alone.
std::string text_of(Daybook_voucher_record const& record)
{
  std::ostringstream out;
  out << record;
  return out.str();
}

// Must match the bytes the store writes, with every field quoted. The lists written by hand
// further down leave the quotes out, and reading takes both forms.
constexpr std::string_view list_header = "\"bilagsnummer\";\"sekvens\";\"oprindeligt filnavn\";\"lagringsfilnavm\"\n";

// Each test has a directory of its own with only "in" made beforehand. The list and the voucher
// folder stay absent until a store saves or the test makes them.
class Daybook_store : public ::testing::Test {
protected:
  Daybook_store() { fs::create_directory(dir / "in"); }

  // The same name twice writes over the earlier source file. The export test does so with "a.pdf"
  // and still finds both contents, since add() has taken its copy by then.
  fs::path source(std::string const& name, std::string_view bytes) const
  {
    auto const path = dir / "in" / name;
    write_file(path, bytes);
    return path;
  }
  // Every call constructs a new store on the same two paths, so several can be alive at once, and
  // a later one sees only what an earlier one has saved.
  Daybook_vouchers open(int file_version = 3) const { return Daybook_vouchers(list, folder, file_version); }
  std::vector<std::string> folder_entries() const
  {
    std::vector<std::string> names;
    // directory_iterator throws for a folder that is not there, so a missing folder is reported as
    // an empty one. A test that needs to tell them apart has to ask the file system itself.
    if (fs::exists(folder))
      for (auto const& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration comes in no specified order, and the result is compared with fixed
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Has to stay the first member: members are initialised in order of declaration, and list and
  // folder are built from it.
  test_support::Temp_dir dir;
  fs::path const list = dir / "kladdebilag.csv";
  fs::path const folder = dir / "kladdebilag";
};

TEST_F(Daybook_store, AddStoresACopyUnderAFreshNameWithTheExtensionOfItsType)
{
  auto store = open(0);
  auto const result = store.add(number("7"), source("Faktura.PDF", pdf_bytes));
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(result.stem, u8"Faktura");
  ASSERT_EQ(store.get_list().size(), 1u);
  // A copy of the record, so the later adds to the set have no bearing on it.
  auto const first = *store.get_list().begin();
  EXPECT_EQ(first.transaction_number, number("7"));
  EXPECT_EQ(first.sequence, 1);
  EXPECT_EQ(first.original_filename, u8path("Faktura.pdf"));
  auto const storage = u8string_to_string(first.storage_filename);
  // The stored name cannot be known beforehand, so its form is checked: groups of 8-4-4-4-12
  // lowercase hex digits and the extension of the type. The user's name is no part of it.
  EXPECT_TRUE(
      std::regex_match(storage, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.pdf")))
      << storage;
  EXPECT_EQ(read_file(folder / storage), pdf_bytes);
  EXPECT_EQ(text_of(first), "(dvr 7, 1, \"Faktura.pdf\", \"" + storage + "\")");
  // Records can be written to a stream and to a composer, and both must give the same text.
  EXPECT_EQ((composer() << first).to_string(), text_of(first));
  // No save() comes before this: add() has written the list by itself.
  EXPECT_EQ(read_file(list), std::string(list_header) + "\"7\";\"1\";\"Faktura.pdf\";\"" + storage + "\"\n");
  EXPECT_TRUE(file_fingerprint::validate_fingerprint(list, false));

  // The content, not the name, gives the extension.
  store.add(number("7"), source("scan.JPEG", jpeg_bytes));
  store.add(number("F3"), source("kvittering", pdf_bytes));
  store.add(number("7"), source("scan.pdf", png_bytes));
  // Iteration follows number, user name and then sequence. Each number counts its own sequences,
  // so F3 starts at 1 although 7 already has two files. "scan.pdf" with png bytes becomes
  // "scan.png", which sorts after "scan.jpg".
  std::vector<std::string> seen;
  for (auto const& record : store.get_list())
    seen.push_back(record.transaction_number.to_string() + " " + std::to_string(record.sequence) + " " +
                   record.original_filename.string());
  EXPECT_EQ(seen, (std::vector<std::string>{"7 1 Faktura.pdf", "7 2 scan.jpg", "7 3 scan.png", "F3 1 kvittering.pdf"}));
  EXPECT_EQ(folder_entries().size(), 4u);

  auto const reopened = open();
  ASSERT_EQ(reopened.get_list().size(), 4u);
  // Compared as text, since == would pass even if the number, sequence or user name had been read
  // back wrong.
  EXPECT_TRUE(std::equal(reopened.get_list().begin(), reopened.get_list().end(), store.get_list().begin(),
                         [](auto const& a, auto const& b) { return text_of(a) == text_of(b); }));
}

TEST_F(Daybook_store, UserNamesAreCleanedAndCutToWholeCharactersWithin66Bytes)
{
  struct Case {
    std::string stem;
    std::string stored_stem;
    // Tells of the cut only. "Faktura: 12?" loses two characters in the cleaning and still reports
    // false.
    bool truncated;
  };
  // With 64 bytes given, the ending decides each case. "æ" is two bytes in UTF-8, so 64 + 2 = 66
  // just fits, while "aæ" makes 67 and the whole "æ" goes, leaving 65 bytes. The extension is not
  // counted.
  std::string const a64(64, 'a');
  Case const cases[] = {
      {a64 + "aa", a64 + "aa", false},
      {a64 + "aaa", a64 + "aa", true},
      {a64 + "æ", a64 + "æ", false},
      {a64 + "aæ", a64 + "a", true},  // "æ" would take bytes 66 and 67
      {a64 + "aaaaaa", a64 + "aa", true},
      {"Faktura: 12?", "Faktura 12", false},
      {"kvit\xE6ring", "kvit\xEF\xBF\xBDring", false},  // not UTF-8: the stray byte becomes U+FFFD
  };
  auto store = open(0);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.stem);
    auto const result = store.add(number("1"), source(c.stem + ".pdf", pdf_bytes));
    EXPECT_EQ(result.truncated, c.truncated);
    EXPECT_EQ(u8string_to_string(result.stem), c.stored_stem);
    // The set finds records by number, user name and sequence, so the stored name can be left
    // empty in the key. The highest sequence is the file just added, as every case uses number 1.
    EXPECT_EQ(store.get_list().count({number("1"), store.highest_sequence_number_for(number("1")),
                                      u8path(c.stored_stem + ".pdf"), {}}),
              1u);
  }
}

TEST_F(Daybook_store, AFileOfAnotherTypeIsRefusedAndNothingChanges)
{
  auto store = open(0);
  store.add(number("7"), source("a.pdf", pdf_bytes));
  auto const list_before = read_file(list);
  // The name says pdf and the content is plain text. The content decides, and the refusal has to
  // come before a record, a stored file or a new list is left behind.
  auto const text = source("notat.pdf", "bare tekst");
  EXPECT_THROW_MSG(store.add(number("7"), text), std::runtime_error,
                   "Filen " + text.string() + " er ikke af typen pdf, tiff, jpg, png eller webp");
  EXPECT_EQ(store.get_list().size(), 1u);
  EXPECT_EQ(folder_entries().size(), 1u);
  EXPECT_EQ(read_file(list), list_before);
}

TEST_F(Daybook_store, AChangedNumberTakesTheNextSequenceThereAndKeepsTheFile)
{
  auto store = open(0);
  store.add(number("7"), source("a.pdf", pdf_bytes));
  // Number 9 gets sequences 1, 2 and 3, and the removal below takes out 2. The moved voucher must
  // then get 4, one above the highest: neither the free 2 nor 3, which counting the two left would
  // give and which is in use.
  for (auto name : {"b.pdf", "c.pdf", "d.pdf"}) store.add(number("9"), source(name, pdf_bytes));
  store.remove(*std::next(store.get_list().begin(), 2));  // 9, sequence 2
  // A copy, because its stored name is read after the change, when the old element is no longer in
  // the set.
  auto const moving = *store.get_list().begin();

  auto const moved = store.change_transaction_number(moving, number("9"));
  EXPECT_EQ(moved.transaction_number, number("9"));
  EXPECT_EQ(moved.sequence, 4);
  EXPECT_EQ(moved.storage_filename, moving.storage_filename);
  EXPECT_EQ(store.number_vouchers_for_transaction(number("7")), 0);
  EXPECT_EQ(store.number_vouchers_for_transaction(number("9")), 3);
  EXPECT_TRUE(fs::exists(folder / moving.storage_filename));
  // The change is in the list file without a call to save(). The stored file keeps its name, so
  // only the row differs.
  EXPECT_NE(read_file(list).find("\"9\";\"4\";\"a.pdf\""), std::string::npos);
}

TEST_F(Daybook_store, ARenamedFileKeepsTheExtensionOfItsType)
{
  struct Case {
    std::string_view content;
    std::string new_name;
    std::string stored;
  };
  // A new name is treated like the name of an added file: folders before it and characters not
  // allowed are dropped, and the stem is cut to 66 bytes. The extension follows the stored
  // content, so ".txt" gives way to ".pdf" and a missing one is supplied.
  Case const cases[] = {
      {png_bytes, "Husleje marts", "Husleje marts.png"},
      {pdf_bytes, "Husleje.txt", "Husleje.pdf"},
      {pdf_bytes, "Husleje", "Husleje.pdf"},
      {pdf_bytes, "../andet/Husleje?", "Husleje.pdf"},
      {pdf_bytes, std::string(70, 'b'), std::string(66, 'b') + ".pdf"},
  };
  auto store = open(0);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.new_name);
    // Leaves the record added next as the only one, so begin() is sure to be it. On the first pass
    // this also clears a store that holds nothing.
    store.clear();
    store.add(number("7"), source("Faktura.pdf", c.content));
    auto const before = *store.get_list().begin();
    auto const renamed = store.change_original_filename(before, u8path(c.new_name));
    EXPECT_EQ(renamed.original_filename.string(), c.stored);
    EXPECT_EQ(renamed.sequence, before.sequence);
    EXPECT_EQ(renamed.storage_filename, before.storage_filename);
    ASSERT_EQ(store.get_list().size(), 1u);
    // The temporary store lives until the end of the full expression, so the iterator into its
    // list is still valid when the name is read.
    EXPECT_EQ(open().get_list().begin()->original_filename.string(), c.stored);
  }
}

TEST_F(Daybook_store, RemoveAndClearDeleteTheFilesAndSaveTheList)
{
  auto store = open(0);
  for (auto name : {"a.pdf", "b.pdf", "c.pdf"}) store.add(number("7"), source(name, pdf_bytes));
  // Copied because the record is used after remove() has taken it out of the set.
  auto const gone = *store.get_list().begin();
  store.remove(gone);
  EXPECT_FALSE(fs::exists(folder / gone.storage_filename));
  EXPECT_EQ(open().get_list().size(), 2u);

  store.clear();
  EXPECT_TRUE(store.empty());
  EXPECT_TRUE(folder_entries().empty());
  EXPECT_EQ(read_file(list), list_header);
}

// Deleting a record whose file had been deleted outside the program showed
// "Ups... Intern fejl!" and asked the user to write to support about it.
TEST_F(Daybook_store, AFileDeletedOutsideTheProgramIsToldToTheCallerAndItsRecordGoes)
{
  // Set up before the store is opened, so that a notice shown by any of the calls below would be
  // caught.
  User_notices notices;
  auto store = open(0);
  for (auto name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}) store.add(number("7"), source(name, pdf_bytes));
  // Copies, as the removals below shrink the set while the cases still refer to these records.
  auto const records = std::vector(store.get_list().begin(), store.get_list().end());
  // Only records[1], "b.pdf", keeps its file, so it alone can be answered with "removed".
  for (auto const& record : {records[0], records[2], records[3]}) fs::remove(folder / record.storage_filename);

  using Removal = Daybook_vouchers::Removal;
  struct Case {
    std::function<Removal()> remove;
    Removal told;
  };
  // The removals are wrapped in functions so that they run in the loop, in this order, and not
  // while the table is built.
  Case const cases[] = {
      {[&] { return store.remove(records[0]); }, Removal::already_gone},
      {[&] { return store.remove(records[1]); }, Removal::removed},
      {[&] { return store.remove_no_save(records[2]); }, Removal::already_gone},
  };
  for (auto const& c : cases) EXPECT_EQ(c.remove(), c.told);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{});
  EXPECT_EQ(store.get_list(), std::set<Daybook_voucher_record>{records[3]});
  // The last removal went through remove_no_save(), so the list is saved before the file is
  // compared. "d.pdf" keeps sequence 4: the records left are not numbered anew.
  store.save();
  EXPECT_EQ(read_file(list), std::string(list_header) + "\"7\";\"4\";\"d.pdf\";\"" +
                                 u8string_to_string(records[3].storage_filename) + "\"\n");

  // Clearing tells which files were gone; the list is emptied all the same.
  EXPECT_EQ(store.clear(), std::vector<Daybook_voucher_record>{records[3]});
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(read_file(list), list_header);
  // The caller tells the user, once the change is made: the store says nothing.
  EXPECT_TRUE(notices.shown().empty());
  EXPECT_TRUE(notices.errors().empty());
}

TEST_F(Daybook_store, OldBooksOpenEmptyWithoutAFolderAndTheFirstSaveMakesBoth)
{
  auto const store = open(2);
  EXPECT_TRUE(store.empty());
  // Already true here, before the first save has made the folder. The store in the last test,
  // constructed without any path, answers false.
  EXPECT_TRUE(store.folder_valid());
  store.save();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(read_file(list), list_header);
  EXPECT_TRUE(open().empty());

  fs::remove_all(folder);
  // A plain file under the folder's name cannot be used as the folder, and save() has to say so in
  // a message the user can read.
  write_file(folder, "a file where the folder belongs");
  EXPECT_THROW_MSG(store.save(), std::runtime_error,
                   "Kladdebilagsfolder \"" + folder.string() +
                       "\" kunne ikke oprettes: der findes allerede en fil med det navn");
}

TEST_F(Daybook_store, ARowThatCannotBeUsedStopsTheOpeningAndDeletesNothing)
{
  // Rows of a list that a restored backup may have crafted among them: no
  // name may lead out of the folder.
  struct Case {
    std::string rows;
    std::string message;
  };
  Case const cases[] = {
      {"12;1;a.pdf;gone.pdf\n", "linje 2: Fil \"gone.pdf\" hørende til bilag 12 mangler"},
      {"\n7;1;;kept.pdf\n", "linje 3: oprindeligt filnavn mangler"},
      {"7;1;a.pdf;\n", "linje 2: lagringsfilnavn mangler"},
      {"7;x;a.pdf;kept.pdf\n", "linje 2: ugyldigt sekvensnummer \"x\""},
      {"7;99999999999;a.pdf;kept.pdf\n", "linje 2: ugyldigt sekvensnummer \"99999999999\""},
      {"7;1;../../ud.pdf;kept.pdf\n", "linje 2: Oprindeligt filnavn \"../../ud.pdf\" er ikke et anvendeligt filnavn"},
      {"7;1;..;kept.pdf\n", "linje 2: Oprindeligt filnavn \"..\" er ikke et anvendeligt filnavn"},
      {"7;1;a.pdf;../kladdebilag.csv\n",
       "linje 2: Lagringsfilnavn \"../kladdebilag.csv\" er ikke et anvendeligt filnavn"},
      {"7;1;a.pdf;.\n", "linje 2: Lagringsfilnavn \".\" er ikke et anvendeligt filnavn"},
  };
  fs::create_directory(folder);
  // "kept.pdf" is there so that the rows naming it fail for their own reason and not for a missing
  // file. "stray.pdf" has no row and would be deleted by an opening that succeeds, so finding it
  // afterwards shows that nothing is deleted when a row is refused.
  write_file(folder / "kept.pdf", pdf_bytes);
  write_file(folder / "stray.pdf", pdf_bytes);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.rows);
    // Written with a fingerprint that fits, or the opening would stop at the consistency check and
    // never reach the row.
    write_guarded(list, "bilagsnummer;sekvens;oprindeligt filnavn;lagringsfilnavm\n" + c.rows);
    EXPECT_THROW_MSG(open(), std::runtime_error, "Fejl i kladdebilagsliste " + c.message);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"kept.pdf", "stray.pdf"}));
  }

  // This row is usable, but the list is written without a new fingerprint, so the check of the
  // whole file refuses it.
  write_file(list, "bilagsnummer;sekvens;oprindeligt filnavn;lagringsfilnavm\n7;1;a.pdf;kept.pdf\n");
  EXPECT_THROW_MSG(open(), std::runtime_error, "Konsistenscheck fejlede for filen \"" + list.string() + "\"");
  fs::remove_all(folder);
  // At version 3 a folder that is gone is an error, where the version 2 store in the test above
  // opened empty.
  EXPECT_THROW(open(), fs::filesystem_error);
}

// A file missing for a line without a number and a stray file were shown as
// "Ups... Intern fejl!", the first of a run only: neither is the program's
// fault, and the second opening's findings went untold.
TEST_F(Daybook_store, MissingFilesWithoutNumberAndStrayFilesAreToldInOneNoticeAndTheOpeningGoesOn)
{
  User_notices notices;
  fs::create_directory(folder);
  write_file(folder / "kept.pdf", pdf_bytes);
  write_file(folder / "stray.txt", "lagt her af systemet");
  // The row without a number is dropped with a notice and the opening goes on. A missing file in a
  // row with a number stops it, as bilag 12 does in the test above.
  write_guarded(list,
                "bilagsnummer;sekvens;oprindeligt filnavn;lagringsfilnavm\n;1;a.pdf;gone.pdf\n7;1;b.pdf;kept.pdf\n");

  auto const store = open();
  ASSERT_EQ(store.get_list().size(), 1u);
  EXPECT_EQ(store.get_list().begin()->storage_filename, u8"kept.pdf");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"kept.pdf"});
  // Ends after "bilag " because the row has no number to put there.
  std::string const missing = "I kladdebilagsfiler mangler filen \"gone.pdf\"\nhørende til bilag ";
  auto const stray = [](std::string const& name) {
    return "Konsistenscheck for kladdebilag fejlede:\n\"forældreløs\" bilagsfil: \"" + name + "\"\nFilen slettes";
  };
  EXPECT_EQ(notices.shown(), std::vector<std::string>{missing + "\n\n" + stray("stray.txt")});

  // Each opening tells what it finds, one notice for all of it.
  store.save();
  write_file(folder / "stray.txt", "igen");
  write_file(folder / "z.pdf", pdf_bytes);
  EXPECT_EQ(open().get_list().size(), 1u);
  ASSERT_EQ(notices.shown().size(), 2u);
  // The save wrote a list without the row for "gone.pdf", so this opening finds stray files only.
  // "z.pdf" goes although its type is one the store accepts: what counts is that no record names
  // it.
  EXPECT_EQ(notices.shown().at(1), stray("stray.txt") + "\n\n" + stray("z.pdf"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"kept.pdf"});

  // A folder as it should be is opened without a word.
  EXPECT_EQ(open().get_list().size(), 1u);
  EXPECT_EQ(notices.shown().size(), 2u);
  EXPECT_TRUE(notices.errors().empty());
}

// A folder in the voucher folder made every opening of the book fail with
// "filesystem error: cannot remove: Directory not empty": the store deleted
// every name it had no record of. It makes files only, so a folder, and
// what it holds, is someone else's: kept, logged, and the store opens. A
// stray file beside it is still the store's to delete.
TEST_F(Daybook_store, AFolderAmongTheFilesIsKeptWithWhatItHolds)
{
  User_notices notices;
  // Nested and not empty, so a plain remove would fail on it and a recursive one would lose
  // "brev.pdf".
  fs::create_directories(folder / "mine" / "inde i");
  write_file(folder / "mine" / "inde i" / "brev.pdf", pdf_bytes);
  write_file(folder / "kept.pdf", pdf_bytes);
  write_file(folder / "stray.txt", "lagt her af systemet");
  write_guarded(list, "bilagsnummer;sekvens;oprindeligt filnavn;lagringsfilnavm\n7;1;b.pdf;kept.pdf\n");
  // Has to be in place before open(), which is when the line about the kept folder is logged.
  test_support::Log_capture log;

  auto const store = open();
  ASSERT_EQ(store.get_list().size(), 1u);
  EXPECT_EQ(folder_entries(), (std::vector<std::string>{"kept.pdf", "mine"}));
  EXPECT_EQ(read_file(folder / "mine" / "inde i" / "brev.pdf"), pdf_bytes);
  EXPECT_EQ(notices.shown(), std::vector<std::string>{"Konsistenscheck for kladdebilag fejlede:\n\"forældreløs\" "
                                                      "bilagsfil: \"stray.txt\"\nFilen slettes"});
  EXPECT_TRUE(log.contains("] kept \"" + (folder / "mine").string() + "\", a folder among the daybook's voucher "
                           "files[$]"));
  // And again at the next opening, told nothing.
  EXPECT_EQ(open().get_list().size(), 1u);
  EXPECT_EQ(notices.shown().size(), 1u);
  EXPECT_TRUE(fs::is_directory(folder / "mine" / "inde i"));
}

// A file that cannot be copied keeps none of the others out; it is named
// with why.
TEST_F(Daybook_store, ExportKeepsEveryFileAndTakesFreeNames)
{
  auto store = open(0);
  // The opening "%PDF-1" is enough to be taken for a pdf, and the word after it tells the copies
  // apart once they are exported.
  store.add(number("7"), source("a.pdf", "%PDF-1 first"));
  store.add(number("8"), source("a.pdf", "%PDF-1 second"));
  store.add(number("9"), source("væk.pdf", "%PDF-1 gone"));
  auto const target = dir / "ud";
  fs::create_directory(target);
  write_file(target / "a.pdf", "already there");
  auto const gone = std::find_if(store.get_list().begin(), store.get_list().end(),
                                 [](auto const& record) { return record.original_filename == "væk.pdf"; });
  ASSERT_NE(gone, store.get_list().end());
  fs::remove(store.stored_file(*gone));

  auto const left_out = store.copy_all_noclobber(target);
  ASSERT_EQ(left_out.size(), 1u);
  EXPECT_EQ(left_out[0].record, *gone);
  EXPECT_EQ(left_out[0].reason,
            "Filen \"" + store.stored_file(*gone).string() + "\" kunne ikke læses: filen findes ikke");
  // "a.pdf" is taken in the target, so the first voucher becomes "a(1).pdf" and the second,
  // finding that taken too, "a(2).pdf". The file already there is not touched.
  EXPECT_EQ(read_file(target / "a.pdf"), "already there");
  EXPECT_EQ(read_file(target / "a(1).pdf"), "%PDF-1 first");
  EXPECT_EQ(read_file(target / "a(2).pdf"), "%PDF-1 second");
  EXPECT_FALSE(fs::exists(target / "væk.pdf"));

  // copy() writes to the exact name it is given. Where the export above picks a free name, this
  // refuses a taken one and does not write over it.
  EXPECT_THROW_MSG(store.copy(*store.get_list().begin(), target / "a.pdf"), File_error,
                   "Kunne ikke oprette filen \"" + (target / "a.pdf").string() +
                       "\": der findes allerede en fil med det navn");
  store.copy(*store.get_list().begin(), target / "vist.pdf");
  EXPECT_EQ(read_file(target / "vist.pdf"), "%PDF-1 first");
}

// "Vis fil" of a file deleted outside the program said "filesystem error:
// cannot copy file: No such file or directory" after its Danish first line.
TEST_F(Daybook_store, ShowingAFileDeletedOutsideTheProgramSaysInDanishWhichFileIsMissing)
{
  auto store = open(0);
  store.add(number("7"), source("a.pdf", "%PDF-1 first"));
  auto const& record = *store.get_list().begin();
  auto const stored = folder / record.storage_filename;
  fs::remove(stored);
  EXPECT_THROW_MSG(store.copy(record, dir / "vist.pdf"), File_error,
                   "Filen \"" + stored.string() + "\" kunne ikke læses: filen findes ikke");
  // The failed copy must not leave an empty or partial file under the target name.
  EXPECT_FALSE(fs::exists(dir / "vist.pdf"));
}

TEST_F(Daybook_store, FreeNamesAreNumberedBeforeTheExtension)
{
  for (auto name : {"Faktura.pdf", "Faktura(1).pdf", "Faktura 2024.01.pdf", "README"}) write_file(dir / name, "x");
  // fs::exists() follows links and answers false for this one, so a check built on it alone would
  // call the name free.
  fs::create_symlink(dir / "nowhere", dir / "link.pdf");
  struct Case {
    std::string name;
    std::string free;
  };
  // "Faktura(1).pdf" is taken as well, so the count goes on to 2. Only the last dot starts the
  // extension, which keeps "2024.01" whole, and a name without one gets the number at its end.
  Case const cases[] = {
      {"Faktura.pdf", "Faktura(2).pdf"},
      {"Faktura 2024.01.pdf", "Faktura 2024.01(1).pdf"},
      {"README", "README(1)"},
      {"link.pdf", "link(1).pdf"},  // a link leading nowhere is taken all the same
      {"ny.pdf", "ny.pdf"},
  };
  for (auto const& c : cases) EXPECT_EQ(filename_noclobber(dir / c.name), dir / c.free) << c.name;
}

TEST_F(Daybook_store, AnotherStoresFilesAreNumberedAfterThisStoresOwn)
{
  test_support::Temp_dir other_dir;
  Daybook_vouchers other(other_dir / "kladdebilag.csv", other_dir / "kladdebilag", 0);
  other.add(number("7"), source("b.pdf", pdf_bytes));
  other.add(number("7"), source("c.pdf", pdf_bytes));
  // An empty number is a number of its own here, with its own sequences.
  other.add(number(""), source("d.pdf", pdf_bytes));
  auto store = open(0);
  store.add(number("7"), source("a.pdf", pdf_bytes));

  auto const result = store.add(other);
  EXPECT_FALSE(result.truncated);
  EXPECT_TRUE(result.stem.empty());
  std::vector<std::string> seen;
  for (auto const& record : store.get_list()) {
    seen.push_back(record.transaction_number.to_string() + " " + std::to_string(record.sequence) + " " +
                   record.original_filename.string());
    EXPECT_TRUE(fs::exists(folder / record.storage_filename));
  }
  // This store's "a.pdf" keeps 7/1, and the other's 7/1 and 7/2 become 7/2 and 7/3. "d.pdf" stays
  // at 1, as this store had nothing without a number.
  EXPECT_EQ(seen, (std::vector<std::string>{" 1 d.pdf", "7 1 a.pdf", "7 2 b.pdf", "7 3 c.pdf"}));
  // The other store keeps its records: its files are copied, not moved.
  EXPECT_EQ(other.get_list().size(), 3u);
  EXPECT_EQ(open().get_list().size(), 4u);
}

TEST(Daybook_voucher_record, OrderedByNumberThenUserNameThenSequenceAndEqualByStoredFile)
{
  // Each record must sort strictly before the next. "a.pdf" with sequence 2 comes before "b.pdf"
  // with sequence 1, as the name outranks the sequence. 10 follows 7, which comparing as text
  // would turn round, and F1 comes after the plain numbers.
  std::vector<Daybook_voucher_record> const ordered = {
      {number(""), 1, u8path("z.pdf"), u8"1"},  {number("7"), 2, u8path("a.pdf"), u8"2"},
      {number("7"), 1, u8path("b.pdf"), u8"3"}, {number("7"), 2, u8path("b.pdf"), u8"4"},
      {number("10"), 1, u8path("a.pdf"), u8"5"}, {number("F1"), 1, u8path("a.pdf"), u8"6"},
  };
  EXPECT_TRUE(std::is_sorted(ordered.begin(), ordered.end()));
  // is_sorted() also passes neighbours that compare equal. This asks for a true a < b in every
  // pair, since a set would drop one of two equal records.
  EXPECT_TRUE(std::adjacent_find(ordered.begin(), ordered.end(), [](auto const& a, auto const& b) {
                return !(a < b);
              }) == ordered.end());
  // Everything but the stored name differs, and the records are equal; in the next line only the
  // stored name differs, and they are not. So == and < do not agree, and a set lookup and a
  // comparison of sets ask different questions.
  EXPECT_EQ(ordered[1], (Daybook_voucher_record{number("9"), 5, u8path("q.png"), u8"2"}));
  EXPECT_NE(ordered[1], (Daybook_voucher_record{number("7"), 2, u8path("a.pdf"), u8"9"}));
}

TEST(Daybook_vouchersDeathTest, AStoreWithoutFolderRefusesFileOperations)
{
  Daybook_vouchers store;
  EXPECT_FALSE(store.folder_valid());
  // The statement runs in a child process that must exit with code 1 and print the failed
  // condition, so the store in this process is unchanged for the next line.
  EXPECT_EXIT(store.add(number("1"), "x.pdf"), testing::ExitedWithCode(1), "add: .*\nfolder_valid\\(\\)");
  EXPECT_EXIT(store.remove_no_save({}), testing::ExitedWithCode(1), "remove_no_save: .*\nfolder_valid\\(\\)");
  EXPECT_EXIT(store.copy_all_noclobber("ud"), testing::ExitedWithCode(1), "copy_all_noclobber: .*\nfolder_valid\\(\\)");
  test_support::Temp_dir dir;
  Daybook_vouchers with_folder(dir / "k.csv", dir / "k", 0);
  // A store cannot be added to itself: the two voucher folders must differ.
  EXPECT_EXIT(with_folder.add(with_folder), testing::ExitedWithCode(1), "voucher_folder != other.voucher_folder");
}

}  // namespace
