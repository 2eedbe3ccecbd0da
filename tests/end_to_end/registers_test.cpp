// The journal and register views through the real program, on a book whose
// postings were made through the engine before the program starts: the
// daybook view that makes them through the program is another family's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const book_title = "Ravnbok - Ravn ApS 2024 - ";

// The voucher of each row of a printed journal: the rows are the lines with
// a date, the voucher the word before it, if any.
std::vector<std::string> vouchers_of_rows(std::string const& text)
{
  static std::regex const row(R"(^\s*(\S*)\s+\d{4}-\d{2}-\d{2}\s)");
  std::vector<std::string> vouchers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_search(line, found, row)) vouchers.push_back(found[1].str());
  }
  return vouchers;
}

fs::path installed(std::string const& name) { return fs::path(RAVNBOK_PROGRAM).parent_path() / name; }

// In the user folder of the home, printing into the output folder: a book of 2024 on the installed chart,
// with vouchers 1, 2, 3 and 5 posted and a file on voucher 1 and two on 3.
void prepare_book(fs::path const& home, fs::path const& output)
{
  using namespace quorix;
  Temp_dir files;
  fs::create_directory(home / ".ravnbok");
  Ravnbok_user_files user_files(home / ".ravnbok", u8"Ravnbok version 1.0\n", u8"Ravnbok 1.0");
  // Printouts go to the output folder: the chooser opens there.
  user_files.set_latest_pdf_print_directory(output);
  General_settings const general;
  Temporary_settings temporary;
  temporary.allow_late_entries = true;
  Book book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
            Layout(installed("kontoplaner/Mindre virksomhed med moms.csv")), Vat_codes(installed("momskoder.csv")), {},
            {}, {}, {}, {}, {});
  for (auto const& [voucher, name] : {std::pair{"1", "kvittering.pdf"}, {"3", "faktura.pdf"}, {"3", "følgeseddel.pdf"}}) {
    auto const file = files.path() / fs::path(as_u8string_view(std::string_view(name)));
    write_file(file, std::string("%PDF-1.4\n% ") + name + "\n");
    book.add_daybook_voucher(Transaction_or_invoice_number(voucher), file);
  }
  bool posted = false;
  std::set<Daybook_voucher_record> moved;
  book.commit_daybook_and_vouchers(
      {{u8"1", u8"2024-01-10", u8"Kontantsalg", u8"1110", u8"", u8"", u8"500,00", u8"5310"},
       {u8"2", u8"2024-01-12", u8"Kontorartikler", u8"1530", u8"", u8"80,00", u8"", u8"5310"},
       {u8"3", u8"2024-02-01", u8"Salg", u8"1110", u8"", u8"", u8"1.200,00", u8"5310"},
       {u8"5", u8"2024-02-03", u8"Porto", u8"1530", u8"", u8"20,00", u8"", u8"5310"}},
      posted, moved);
  ASSERT_TRUE(posted);
  ASSERT_EQ(moved.size(), 3u);
}

class Registers : public ::testing::Test {
protected:
  void SetUp() override { prepare_book(home.path(), output.path()); }

  // The program started in the output folder, where a file chooser without
  // a start folder opens: an empty folder offers no name to complete.
  Ravnbok_session start()
  {
    struct In_output {
      fs::path const before = fs::current_path();
      explicit In_output(fs::path const& folder) { fs::current_path(folder); }
      ~In_output() { fs::current_path(before); }
    } const in_output(output.path());
    return Ravnbok_session({.arguments = {}, .shared_home = home.path()});
  }

  // The program on the book, its postings shown on the master data.
  std::string open_book(Ravnbok_session& session)
  {
    auto const main_window = session.wait_until_ready();
    EXPECT_FALSE(main_window.empty());
    session.press_keys(main_window, {"Return"});
    session.dismiss("Sikkerhedskopiering anbefales");
    EXPECT_TRUE(session.wait_for_window(book_title + "Kassekladde")) << session.visible_windows();
    return main_window;
  }

  // Types the text into the focused field of the window, after the key:
  // "ctrl+a" types over what the field holds, "End" after it.
  static void type(Ravnbok_session& session, std::string const& window, std::string const& key, std::string const& text)
  {
    session.press_keys(window, {key});
    EXPECT_EQ(run_program_for_test({"/usr/bin/xdotool", "type", "--delay", "50", text}).status, 0);
  }

  // The shown view printed to a PDF file in the home, read back by pdftotext.
  std::string print_to_pdf(Ravnbok_session& session, std::string const& main_window, std::string const& name)
  {
    auto const file = output / name;
    session.press_keys(main_window, {"ctrl+p"});
    auto const dialogue = session.wait_for_window("Ravnbok - udskrift");
    EXPECT_TRUE(dialogue) << session.visible_windows();
    if (!dialogue) return {};
    session.press_keys(*dialogue, {"Return"});
    auto const chooser = session.wait_for_window("Vælg destinationsfil");
    EXPECT_TRUE(chooser) << session.visible_windows();
    if (!chooser) return {};
    // The chooser's name field holds the folder it opened in.
    type(session, *chooser, "End", name);
    session.press_keys(*chooser, {"Return"});
    for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(50ms);
    // The writer finishes the file when the printer goes.
    std::this_thread::sleep_for(500ms);
    return run_program_for_test({"/usr/bin/pdftotext", "-layout", "-enc", "UTF-8", file.string(), "-"}).output;
  }

  void quit(Ravnbok_session& session, std::string const& main_window)
  {
    session.press_keys(main_window, {"alt+f", "l"});
    EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  }

  fs::path book_folder() const { return home / ".ravnbok" / "1"; }

  Temp_dir home;
  Temp_dir output;
};

TEST_F(Registers, TheJournalIsShownWithSignedAmountsAndPrintedWithItsColumns)
{
  auto session = start();
  auto const main_window = open_book(session);
  session.press_keys(main_window, {"ctrl+5"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Posteringsjournal - posteringsorden")) << session.visible_windows();
  session.screenshot("journal");
  auto const text = print_to_pdf(session, main_window, "journal.pdf");
  for (auto const* expected : {"Posteringsjournal - posteringsorden", "bilagsnr", "dato", "tekst", "konto", "kontonavn",
                               "til", "(debet)", "fra", "(kredit)", "filer", "post", "bogført", "Kontantsalg",
                               "Kontorartikler", "1.200,00", "Bilagsfil 'bilag 0003"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  session.press_keys(main_window, {"F12"});
  session.screenshot("signed");
  auto const signed_text = print_to_pdf(session, main_window, "fortegn.pdf");
  EXPECT_NE(signed_text.find("beløb"), std::string::npos) << signed_text;
  EXPECT_NE(signed_text.find("-1.200,00"), std::string::npos) << signed_text;

  // Voucher order from the drop-down: the same twelve entries, the
  // vouchers ascending.
  session.press_keys(main_window, {"Tab", "space"});
  std::this_thread::sleep_for(500ms);
  session.press_keys(main_window, {"Up", "Return"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Posteringsjournal - bilagsorden")) << session.visible_windows();
  auto const by_voucher = print_to_pdf(session, main_window, "bilagsorden.pdf");
  EXPECT_EQ(vouchers_of_rows(text).size(), 12u) << text;
  EXPECT_EQ(vouchers_of_rows(by_voucher), (std::vector<std::string>{"", "1", "1", "1", "2", "2", "3", "3", "3", "3",
                                                                    "5", "5"}))
      << by_voucher;
  quit(session, main_window);
}

TEST_F(Registers, AVoucherFileIsShownThroughTheDesktopAndRenamed)
{
  // The desktop's opener is a stand-in that writes down what it was given:
  // the file's bytes first, so that its name tells they are there.
  Temp_dir bin;
  auto const opened = bin / "opened.txt";
  write_file(bin / "xdg-open", "#!/bin/sh\ncat \"$1\" >> '" + (bin / "content.txt").string() +
                                   "'\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  Scoped_env const path("PATH", bin.path().string() + ":" + std::getenv("PATH"));

  auto session = start();
  auto const main_window = open_book(session);
  session.press_keys(main_window, {"ctrl+9"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Bilagsfiler")) << session.visible_windows();
  session.press_keys(main_window, {"Down", "F4"});
  for (int i = 0; i < 400 && !fs::exists(opened); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(opened)) << session.log();
  auto const shown = read_file(opened);
  EXPECT_NE(shown.find("/bilag 0003-1 faktura.pdf\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(book_folder().string()), std::string::npos) << "the book's own file went out: " << shown;
  EXPECT_EQ(read_file(bin / "content.txt"), "%PDF-1.4\n% faktura.pdf\n");

  // Renamed through the right-click menu's second entry.
  session.press_keys(main_window, {"Menu"});
  std::this_thread::sleep_for(500ms);
  session.screenshot("menu");
  // The menu opens on its first entry.
  session.press_keys(main_window, {"Down", "Return"});
  auto const dialogue = session.wait_for_window("Omdøb bilag");
  ASSERT_TRUE(dialogue) << session.visible_windows();
  type(session, *dialogue, "ctrl+a", "Husleje marts");
  session.screenshot("rename");
  session.press_keys(*dialogue, {"Return"});
  auto const renamed = book_folder() / "bilag" / "bilag 0003-1 Husleje marts.pdf";
  for (int i = 0; i < 400 && !fs::exists(renamed); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(book_folder() / "bilag" / "bilag 0003-1 faktura.pdf"));
  session.screenshot("renamed");
  quit(session, main_window);

  // The store names the file with the fingerprint of its bytes, under a
  // valid checksum, and the book opens again.
  auto const list = read_file(book_folder() / "bilag.csv");
  EXPECT_NE(list.find("\"3\";\"bilag 0003-1 Husleje marts.pdf\";\"" +
                      quorix::file_fingerprint::get_fingerprint(renamed) + "\""),
            std::string::npos)
      << list;
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(book_folder() / "bilag.csv", false));
  quorix::Ravnbok_user_files user_files(home / ".ravnbok", u8"Ravnbok version 1.0\n", u8"Ravnbok 1.0");
  quorix::Book const book(user_files, quorix::General_settings(), quorix::Temporary_settings(),
                          std::u8string(u8"Ravn ApS 2024"));
  EXPECT_EQ(book.cget_journal().get_all_entries().back().text,
            u8"Omdøbt bilagsfil 'bilag 0003-1 faktura.pdf'->'bilag 0003-1 Husleje marts.pdf'");
}

TEST_F(Registers, APostedDaybookLineOpensTheJournalOnItsVoucher)
{
  auto session = start();
  auto const main_window = open_book(session);
  session.press_keys(main_window, {"ctrl+0"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Bogførte kladdeposter")) << session.visible_windows();
  session.screenshot("posted-lines");
  session.press_keys(main_window, {"Down", "Down", "Menu"});
  std::this_thread::sleep_for(500ms);
  session.press_keys(main_window, {"Return"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Posteringsjournal - bilagsorden")) << session.visible_windows();
  session.screenshot("journal-on-voucher-3");
  auto const text = print_to_pdf(session, main_window, "bilagsorden.pdf");
  EXPECT_NE(text.find("Posteringsjournal - bilagsorden"), std::string::npos) << text;
  quit(session, main_window);
}

TEST_F(Registers, UsedVoucherNumbersArePrintedInRuns)
{
  auto session = start();
  auto const main_window = open_book(session);
  session.press_keys(main_window, {"alt+v", "v"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Oversigt over anvendte bilags- og fakturanumre"))
      << session.visible_windows();
  session.screenshot("numbers");
  auto const text = print_to_pdf(session, main_window, "numre.pdf");
  EXPECT_NE(text.find("Oversigt over anvendte bilagsnumre"), std::string::npos) << text;
  std::istringstream lines(text);
  std::vector<std::string> runs;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string from, to, more;
    if (words >> from >> to && !(words >> more) && from.find_first_not_of("0123456789") == std::string::npos)
      runs.push_back(from + "-" + to);
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"1-3", "5-5"})) << text;
  quit(session, main_window);
}

TEST_F(Registers, TheBooksVatCodesAreReplacedByTheInstallationsOnlyWhenConfirmed)
{
  // The book's own codes differ from the installation's.
  quorix::Vat_codes const installation(installed("momskoder.csv"));
  auto const book_codes = book_folder() / "momskoder.csv";
  {
    quorix::fingerprint_protected_ofile out(book_codes, std::ios::binary | std::ios::trunc);
    out << "momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\nS;Salgsmoms;1992-01-01;25;1;Egen\n";
    out.commit();
  }
  auto session = start();
  auto const main_window = open_book(session);
  session.press_keys(main_window, {"alt+v", "m"});
  ASSERT_TRUE(session.wait_for_window(book_title + "Momskoder")) << session.visible_windows();
  session.screenshot("own-codes");
  auto const before = read_file(book_codes);

  // Escape is the safe answer.
  session.press_keys(main_window, {"alt+o"});
  auto question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.screenshot("question");
  session.press_keys(*question, {"Escape"});
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(read_file(book_codes), before);

  session.press_keys(main_window, {"alt+o"});
  question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.press_keys(*question, {"alt+o"});
  std::this_thread::sleep_for(500ms);
  session.dismiss("Ravnbok");
  session.screenshot("replaced");
  quit(session, main_window);

  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(book_codes, false));
  std::ostringstream replaced, installed_codes;
  replaced << quorix::Vat_codes(book_codes);
  installed_codes << installation;
  EXPECT_EQ(replaced.str(), installed_codes.str());
}

}  // namespace
