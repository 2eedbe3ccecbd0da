/*
 * Checks the texts and rules around the files attached to daybook vouchers: the questions and
 * messages shown to the user, the reading of typed voucher numbers, the refusal of file names, and
 * which files the store takes in. The text tests build records by hand and compare whole Danish
 * messages, so a changed word or line break fails them. The store test works on a test book and
 * real files in a temporary folder, and looks in the book itself for the result.
 */
#include "ravnbok_gui/daybook/daybook_vouchers_rules.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_gui/daybook/daybook_voucher_store.hpp"
#include "tests/ravnbok_engine/voucher_fixtures.hpp"
#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

std::string text(std::u8string const& t) { return u8string_to_string(t); }

// The number goes through typed_voucher_number as typed text would, so an empty string gives a
// record without a voucher. The fixed "x.pdf" appears in none of the expected texts, so a message
// that used that field instead of the name would fail.
Daybook_voucher_record record(std::string const& number, int sequence, std::u8string const& name)
{
  return {typed_voucher_number(string_to_u8string(number)), sequence, fs::path(name), u8"x.pdf"};
}

TEST(Daybook_vouchers_rules, TheDeletionQuestionNamesEachFileWithItsVoucherWhenItHasOne)
{
  // The order given here is lost in the set. The expected text lists the file without a voucher
  // first, then 7, then F3.
  std::set<Daybook_voucher_record> const files{record("7", 1, u8"bon.pdf"), record("", 1, u8"scan æøå.jpg"),
                                               record("F3", 2, u8"faktura.pdf")};
  EXPECT_EQ(text(voucher_deletion_question(files)), "Bekræft fjernelse af disse kladdebilag:\n"
                                                    "scan æøå.jpg\n"
                                                    "bilag 7, bon.pdf\n"
                                                    "bilag F3, faktura.pdf\n");
}

TEST(Daybook_vouchers_rules, FilesDeletedOutsideAreNamedByTheUsersNameWithTheirVoucher)
{
  struct Case {
    std::vector<Daybook_voucher_record> gone;
    std::string told;
  };
  // A single file is told in a sentence with the voucher after the name, while several are listed
  // with the voucher before it. A file without a voucher drops that part in both forms.
  Case const cases[] = {
      {{record("4", 1, u8"kvittering.png")},
       "Bilagsfilen \"kvittering.png\" hørende til bilag 4 var slettet uden for Ravnbok.\n"
       "Den er nu også fjernet fra listen over bilagsfiler."},
      {{record("", 1, u8"scan æøå.jpg")},
       "Bilagsfilen \"scan æøå.jpg\" var slettet uden for Ravnbok.\n"
       "Den er nu også fjernet fra listen over bilagsfiler."},
      {{record("", 1, u8"scan.jpg"), record("F3", 2, u8"faktura.pdf")},
       "Disse bilagsfiler var slettet uden for Ravnbok:\n"
       "scan.jpg\n"
       "bilag F3, faktura.pdf\n"
       "De er nu også fjernet fra listen over bilagsfiler."},
  };
  for (auto const& c : cases) EXPECT_EQ(text(deleted_outside_text(c.gone)), c.told);
}

// Files an export left out are named as the user knows them, each with its
// reason, and where the others went only when there were others.
TEST(Daybook_vouchers_rules, FilesNotExportedAreNamedByTheUsersNameWithTheirReasons)
{
  fs::path const folder = "/hjem/ud";
  std::vector<Daybook_vouchers::Not_copied> const two{{record("4", 1, u8"Kvittering A.png"), "filen findes ikke"},
                                      {record("", 1, u8"scan.jpg"), "adgang nægtet"}};
  // With the flag false the folder is passed but must not be named, since no other files went
  // there.
  EXPECT_EQ(text(not_exported_text(two, false, folder)),
            "Disse bilagsfiler blev ikke eksporteret:\n\nbilag 4, Kvittering A.png:\nfilen findes ikke\n\n"
            "scan.jpg:\nadgang nægtet");
  // One file alone is named in the heading itself, and the true flag adds the paragraph with the
  // folder.
  EXPECT_EQ(text(not_exported_text({two[1]}, true, folder)),
            "Bilagsfilen \"scan.jpg\" blev ikke eksporteret:\nadgang nægtet\n\n"
            "De øvrige bilagsfiler er kopieret til folderen\n\"/hjem/ud\"");
  EXPECT_EQ(text(not_shown_text(two[0].record, "filen findes ikke")),
            "Bilagsfilen \"Kvittering A.png\" hørende til bilag 4 kunne ikke vises:\nfilen findes ikke");
}

TEST(Daybook_vouchers_rules, ATypedNumberThatDoesNotReadIsTheStoresEmptyNumber)
{
  struct Case {
    char const* typed;
    char const* number;
  };
  // A small f is read as F, so "f12" gives F12. Zero, F0, letters alone and the nine digits all
  // give the empty number instead of an error.
  constexpr Case cases[] = {{"12", "12"}, {"f12", "F12"}, {"", ""}, {"abc", ""}, {"0", ""}, {"F0", ""},
                            {"123456789", ""}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.typed);
    auto const number = typed_voucher_number(string_to_u8string(c.typed));
    EXPECT_EQ(number.to_string(), c.number);
    // An empty text and equality with a default-built number must agree, since both serve to ask
    // whether a file has a voucher.
    EXPECT_EQ(same_voucher_number(number, Transaction_or_invoice_number()), std::string(c.number).empty());
  }
  // The digits alone do not decide: 12 and F12 are different vouchers.
  EXPECT_FALSE(same_voucher_number(typed_voucher_number(u8"12"), typed_voucher_number(u8"F12")));
}

TEST(Daybook_vouchers_rules, ANameIsRefusedWhenEmptyOrHoldingAnUnsafeCharacter)
{
  // Starts with the quote that closes the refused name, so each expected message is a quote, the
  // name and this text.
  std::string const specials = "\"\ner ikke et anvendeligt filnavn\nkun disse specialtegn samt mellemrum kan anvendes:\n"
                               "!#$%&'()+,-.;=@[]_`{}";
  struct Case {
    std::u8string name;
    std::string problem;
  };
  // An empty problem means that the name is accepted. The last case shows that spaces, brackets, #
  // and Danish letters may be used.
  Case const cases[] = {
      {u8"", "Filnavnet må ikke være tomt"},
      {u8"faktura/marts", "\"faktura/marts" + specials},
      {u8"a:b", "\"a:b" + specials},
      {u8"spørgsmål?", "\"spørgsmål?" + specials},
      {u8"faktura marts (2) æøå #1", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(text(c.name));
    auto const problem = filename_problem(c.name);
    EXPECT_EQ(problem ? text(*problem) : std::string(), c.problem);
  }
  // The place is put on a line of its own with a colon; an empty place leaves the problem alone,
  // without a stray colon.
  EXPECT_EQ(text(filename_problem_text(u8"Linje 3", u8"x")), "Linje 3:\nx");
  EXPECT_EQ(text(filename_problem_text(u8"", u8"x")), "x");
}

TEST(Daybook_voucher_store, OnlyRegularFilesEnterTheStore)
{
  daybook_test::Test_book test_book;
  test_support::Temp_dir dir;
  test_support::write_file(dir / "rigtig.pdf", voucher_fixtures::pdf_bytes);
  fs::create_symlink(dir / "rigtig.pdf", dir / "henvisning.pdf");
  fs::create_directory(dir / "mappe.pdf");
  // Asserted, because without the pipe its case below would only test a missing file again.
  ASSERT_EQ(::mkfifo((dir / "rør.pdf").c_str(), 0600), 0);

  Daybook_voucher_store store(test_book.book, nullptr);
  // A folder, a pipe and a name that does not exist are refused with the same message.
  for (char const* name : {"mappe.pdf", "rør.pdf", "mangler.pdf"}) {
    SCOPED_TRACE(name);
    // A named pipe would be opened and wait for a writer for ever.
    EXPECT_THROW_MSG(store.add(Transaction_or_invoice_number(), dir / name), std::runtime_error,
                     "Filen \"" + (dir / name).string() + "\" er ikke en almindelig fil");
  }
  EXPECT_TRUE(store.list().empty());
  store.add(typed_voucher_number(u8"3"), dir / "rigtig.pdf");
  // The link leads to a regular file and is taken in as an entry of its own, though both names
  // give the same contents.
  store.add(typed_voucher_number(u8"3"), dir / "henvisning.pdf");
  EXPECT_EQ(test_book.book.cget_daybook_vouchers().get_list().size(), 2u);
}

}  // namespace
