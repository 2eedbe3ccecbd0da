// The report views through the real program: a book with postings made
// with the engine before the program starts, then the account sheets, the
// printout of a range of sheets, the result and balance and the ERST file,
// each read back with outside tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/u8string.hpp"
#include "quorix/version_information.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/support/pdf_text.hpp"

namespace {

using namespace test_support;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path const installed = fs::path(RAVNBOK_PROGRAM).parent_path();

struct Line {
  char const* voucher;
  char const* date;
  int account;
  char const* amount;
};

// Seven vouchers on the standard chart, with øre that the ERST file rounds.
std::vector<Line> const postings{
    {"1", "2024-01-15", 1100, "-10000,40"}, {"1", "2024-01-15", 6310, "-2500,10"},
    {"1", "2024-01-15", 5310, "12500,50"},  {"2", "2024-02-01", 1410, "4000,25"},
    {"2", "2024-02-01", 6320, "1000,06"},   {"2", "2024-02-01", 5310, "-5000,31"},
    {"3", "2024-03-10", 1210, "2000,49"},   {"3", "2024-03-10", 6320, "500,12"},
    {"3", "2024-03-10", 6210, "-2500,61"},  {"4", "2024-04-20", 6210, "2500,61"},
    {"4", "2024-04-20", 5310, "-2500,61"},  {"5", "2024-06-30", 5300, "300,00"},
    {"5", "2024-06-30", 5310, "-300,00"},   {"6", "2024-09-05", 1530, "99,95"},
    {"6", "2024-09-05", 5310, "-99,95"},    {"7", "2024-12-31", 6100, "-20000,00"},
    {"7", "2024-12-31", 5310, "20000,00"},
};

// Each account's balance at the year's end, added up here.
std::map<int, quorix::Money> balances()
{
  std::map<int, quorix::Money> sums;
  for (auto const& line : postings) sums[line.account] += quorix::Money(quorix::string_to_u8string(line.amount));
  return sums;
}

// "Ravn ApS 2024" in the home's user folder, on the installed standard
// chart, with the postings in its journal; unlocked again on return. PDF
// files are saved in the output folder first.
void make_book(fs::path const& home, fs::path const& output)
{
  using namespace quorix;
  fs::create_directories(home / ".ravnbok");
  Ravnbok_user_files user_files(home / ".ravnbok", Version_information::version_information_string(),
                                Version_information::short_version_string());
  user_files.set_latest_pdf_print_directory(output);
  General_settings const general;
  Temporary_settings const temporary;
  Book book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
            Layout(installed / "kontoplaner" / "Mindre virksomhed med moms.csv"), Vat_codes(installed / "momskoder.csv"),
            {}, {}, {}, {}, {}, {});
  auto journal = book.cget_journal();
  for (auto const& line : postings)
    journal.add(Accounting_entry{Transaction_or_invoice_number(std::string(line.voucher)), Simple_date(line.date),
                                 u8"Postering " + string_to_u8string(line.voucher),
                                 Account_or_invoice_number(Account_number(line.account)),
                                 Money(string_to_u8string(line.amount))},
                u8"2024-12-31T12:00:00Z|bo|bo@ravn.dk|mac");
  book.save(journal);
}

class Report_session {
public:
  Report_session() : chooser("RAVNBOK_FLTK_FILE_CHOOSER", "1")
  {
    make_book(home.path(), output.path());
    // The program's working folder is where a chooser without a start
    // folder opens: the output folder, not the build's.
    auto const test_folder = fs::current_path();
    fs::current_path(output.path());
    session.emplace(Ravnbok_session::Options{.arguments = {}, .shared_home = home.path()});
    fs::current_path(test_folder);
    main_window = session->wait_until_ready();
  }

  // The book opened from the list; it opens on its daybook.
  bool open_book()
  {
    if (main_window.empty()) return false;
    session->press_keys(main_window, {"Return"});
    for (int i = 0; i < 600; ++i) {
      if (session->window_is_shown("Ravnbok - Ravn ApS 2024 - Kassekladde")) return true;
      if (session->window_is_shown("Sikkerhedskopiering anbefales")) session->dismiss("Sikkerhedskopiering anbefales");
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Types the text into the window as the keyboard does.
  void type(std::string const& window, std::string const& text)
  {
    EXPECT_EQ(run_program_for_test({"/usr/bin/xdotool", "windowfocus", "--sync", window}).status, 0);
    EXPECT_EQ(run_program_for_test({"/usr/bin/xdotool", "type", "--delay", "20", text}).status, 0);
  }

  // Answers FLTK's file chooser with a name in the folder it opened in,
  // which its name field holds.
  void choose_file(std::string const& title, std::string const& name)
  {
    auto const chooser = session->wait_for_window(title);
    ASSERT_TRUE(chooser) << session->visible_windows();
    session->press_keys(*chooser, {"End"});
    type(*chooser, name);
    session->press_keys(*chooser, {"Return"});
  }

  // Prints through the print dialogue into a PDF file, as the user does.
  void print_to_pdf(fs::path const& file)
  {
    auto const dialogue = session->wait_for_window("Ravnbok - udskrift");
    ASSERT_TRUE(dialogue) << session->visible_windows();
    session->press_keys(*dialogue, {"Return"});
    choose_file("Vælg destinationsfil", file.filename().string());
    for (int i = 0; i < 200 && !fs::exists(file); ++i) std::this_thread::sleep_for(50ms);
    // The file is complete once the printer is let go of.
    std::this_thread::sleep_for(500ms);
  }

  // The clipboard as another program reads it, once it starts with the
  // text.
  std::string clipboard(std::string const& start)
  {
    std::string text;
    for (int i = 0; i < 100 && !text.starts_with(start); ++i) {
      std::this_thread::sleep_for(50ms);
      text = run_program_for_test({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).output;
    }
    EXPECT_TRUE(text.starts_with(start)) << text;
    return text;
  }

  void close()
  {
    session->press_keys(main_window, {"alt+f", "l"});
    EXPECT_EQ(session->wait_for_exit(), 0) << session->program().error_output();
  }

  Scoped_env chooser;
  Temp_dir home;
  Temp_dir output;
  std::optional<Ravnbok_session> session;
  std::string main_window;
};

// The Danish amounts of a printed line, left to right.
std::vector<std::string> amounts_of(std::string const& line)
{
  static std::regex const amount(R"(-?\d{1,3}(\.\d{3})*,\d\d)");
  std::vector<std::string> found;
  for (std::sregex_iterator it(line.begin(), line.end(), amount), end; it != end; ++it) found.push_back(it->str());
  return found;
}

TEST(Report_views, AnAccountSheetStepsToTheBankAndARangePrintsEverySheetEndingOnItsBalance)
{
  Report_session run;
  auto& session = *run.session;
  ASSERT_TRUE(run.open_book()) << session.visible_windows();

  session.press_keys(run.main_window, {"ctrl+4"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Ravn ApS 2024 - Konto 1100: Salg af varer og ydelser"))
      << session.visible_windows();
  // "+" steps over the accounts without entries: 1210, 1410, 1530, 5300, the bank.
  session.press_keys(run.main_window, {"plus", "plus", "plus", "plus", "plus"});
  ASSERT_TRUE(session.wait_for_window("Ravnbok - Ravn ApS 2024 - Konto 5310: Bank")) << session.visible_windows();
  session.screenshot("bank");

  auto const bank = run.output / "bank.pdf";
  session.press_keys(run.main_window, {"ctrl+p"});
  run.print_to_pdf(bank);
  auto const bank_pages = pdf_pages(bank);
  ASSERT_EQ(bank_pages.size(), 1u);
  EXPECT_NE(bank_pages[0][0].find("Konto 5310: Bank"), std::string::npos) << bank_pages[0][0];
  EXPECT_EQ(amounts_of(bank_pages[0].back()), (std::vector<std::string>{"20.000,00", "24.599,63"}))
      << bank_pages[0].back();

  // Every sheet of the chart, signed, into one PDF file.
  session.press_keys(run.main_window, {"alt+s", "k"});
  auto const dialogue = session.wait_for_window("Ravnbok - Ravn ApS 2024 - Udskriv kontokort fra-til");
  ASSERT_TRUE(dialogue) << session.visible_windows();
  session.screenshot("print-range");
  session.press_keys(*dialogue, {"F12", "Return"});
  auto const range = run.output / "kontokort.pdf";
  run.print_to_pdf(range);
  auto const pages = pdf_pages(range);
  auto const expected = balances();
  ASSERT_EQ(pages.size(), expected.size());
  auto account = expected.begin();
  for (auto const& page : pages) {
    SCOPED_TRACE(account->first);
    EXPECT_NE(page[0].find("Konto " + std::to_string(account->first) + ": "), std::string::npos) << page[0];
    EXPECT_NE(page[0].find("Side 1 af 1"), std::string::npos) << page[0];
    auto const last = amounts_of(page.back());
    ASSERT_EQ(last.size(), 2u) << page.back();
    EXPECT_EQ(last[1], quorix::u8string_to_string(account->second.to_u8string(true))) << page.back();
    ++account;
  }
  // The window title is the main window's again after the dialogue.
  EXPECT_TRUE(session.wait_for_window("Ravnbok - Ravn ApS 2024 - Konto 5310: Bank")) << session.visible_windows();
  run.close();
}

void save(fs::path const& file, std::string const& text)
{
  std::ofstream out(file, std::ios::binary);
  out << text;
}

TEST(Report_views, TheResultAndBalanceAndTheERSTFileAgreeWithTheJournalSummedElsewhere)
{
  Report_session run;
  auto& session = *run.session;
  ASSERT_TRUE(run.open_book()) << session.visible_windows();

  session.press_keys(run.main_window, {"ctrl+6"});
  ASSERT_TRUE(session.wait_for_window(
      "Ravnbok - Ravn ApS 2024 - Resultat og balance for perioden 2024-01-01 til 2024-12-31"))
      << session.visible_windows();
  session.screenshot("balance");
  auto const folder = run.output.path();
  session.press_keys(run.main_window, {"alt+a"});
  save(folder / "copy_all.txt", run.clipboard("\"konto\"\t\"kontonavn\"\t\"bevægelse debet\""));
  session.press_keys(run.main_window, {"F12"});
  save(folder / "auditor.txt", run.clipboard("\"konto\"\t\"kontonavn\"\t\"saldo\"\n"));

  session.press_keys(run.main_window, {"F11"});
  auto const warning = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(warning) << session.visible_windows();
  session.press_keys(*warning, {"j"});
  auto const report = session.wait_for_window(
      "Ravnbok - Ravn ApS 2024 - ERST format for perioden 2024-01-01 til 2024-12-31");
  ASSERT_TRUE(report) << session.visible_windows();
  session.screenshot("erst-report");
  session.press_keys(*report, {"F12"});
  auto const question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.press_keys(*question, {"j"});
  // The suggested name, in the folder the chooser opens in.
  auto const chooser =
      session.wait_for_window("Vælg navn og placering for indberetningsfil - OBS: SKAL hedde '.csv' til efternavn");
  ASSERT_TRUE(chooser) << session.visible_windows();
  session.screenshot("erst-chooser");
  session.press_keys(*chooser, {"Return"});
  std::optional<fs::path> file;
  for (int i = 0; i < 200 && !file; ++i) {
    for (auto const& entry : fs::directory_iterator(folder))
      if (entry.path().string().ends_with(" - Ravn ApS 2024 - indberetning.csv")) file = entry.path();
    if (!file) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(file) << session.visible_windows();
  save(folder / "erst_grid.txt", run.clipboard("\"ERST konto\""));
  EXPECT_TRUE(session.window_is_shown(
      "Ravnbok - Ravn ApS 2024 - ERST format for perioden 2024-01-01 til 2024-12-31"));
  session.press_keys(*report, {"Escape"});

  // The book's own files, summed by a program of its own.
  fs::path book_folder;
  for (auto const& entry : fs::directory_iterator(run.home / ".ravnbok"))
    if (fs::exists(entry.path() / "posteringer.csv")) book_folder = entry.path();
  // The source folder of these tests, found through the file beside them.
  auto const check = fs::path(RAVNBOK_LSAN_SUPPRESSIONS).parent_path() / "report_views_check.py";
  auto const result = run_program_for_test(
      {"/usr/bin/python3", check.string(), (book_folder / "kontoplan.csv").string(),
       (book_folder / "posteringer.csv").string(), (installed / "ERST_kontoplan.csv").string(), "2024-01-01",
       "2024-12-31", (folder / "copy_all.txt").string(), (folder / "auditor.txt").string(),
       (folder / "erst_grid.txt").string(), file->string()},
      30s);
  EXPECT_EQ(result.status, 0) << result.error_output;
  EXPECT_EQ(result.output, "OK\n");
  run.close();
}

}  // namespace
