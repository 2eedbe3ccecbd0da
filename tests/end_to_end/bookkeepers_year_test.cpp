// A bookkeeper's year through the real program, one step after the other
// on one book, driven only with keys, a file drop and window titles: each
// step's files are read back before the next step starts, so a fault
// between two views shows where it happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/file_drop.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/support/pdf_text.hpp"

namespace {

using namespace test_support;
using namespace end_to_end;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// "voucher|date|text|account|amount" of the journal's postings; the
// comments (the book's creation) have no account and are left out.
std::vector<std::string> postings_of(fs::path const& journal)
{
  std::vector<std::string> postings;
  for (auto const& fields : csv_records(journal)) {
    EXPECT_EQ(fields.size(), 7u);
    if (fields.size() != 7 || fields[5].empty()) continue;
    postings.push_back(fields[2] + "|" + fields[3] + "|" + fields[4] + "|" + fields[5] + "|" + fields[6]);
  }
  return postings;
}

// "account|amount" of the postings on the voucher, sorted.
std::vector<std::string> postings_on(fs::path const& book, std::string const& voucher)
{
  std::vector<std::string> postings;
  for (auto const& posting : postings_of(book / "posteringer.csv"))
    if (posting.starts_with(voucher + "|"))
      postings.push_back(posting.substr(posting.find('|', posting.find('|', voucher.size() + 1) + 1) + 1));
  std::sort(postings.begin(), postings.end());
  return postings;
}

// What the journal holds on the accounts together, as a Danish amount.
std::string balance_of(fs::path const& book, std::vector<std::string> const& accounts)
{
  auto sum = quorix::Money::nullvalue();
  for (auto const& posting : postings_of(book / "posteringer.csv")) {
    auto const amount_at = posting.rfind('|');
    auto const account_at = posting.rfind('|', amount_at - 1) + 1;
    auto const account = posting.substr(account_at, amount_at - account_at);
    if (std::find(accounts.begin(), accounts.end(), account) != accounts.end())
      sum += quorix::Money(posting.substr(amount_at + 1));
  }
  return sum.to_string(true);
}

// The cells of each line of a list copied to the clipboard.
std::vector<std::vector<std::string>> copied_rows(std::string const& list)
{
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    auto& cells = rows.emplace_back();
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');)
      cells.push_back(cell.size() >= 2 && cell.front() == '"' ? cell.substr(1, cell.size() - 2) : cell);
  }
  return rows;
}

bool soon(std::function<bool()> const& test, std::chrono::milliseconds timeout = 10s)
{
  for (auto const end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
    if (test()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return test();
}

class Year {
public:
  Year()
  {
    auto const today = quorix::Simple_date::today();
    day = today.iso();
    // The year holds today, the date new invoices get, away from its ends.
    auto const first = today - quorix::Simple_date::Days(200);
    first_day = first.iso();
    last_day = (first + quorix::Simple_date::Years(1) - quorix::Simple_date::Days(1)).iso();
    name = "Ravn ApS " + std::to_string(first.year());
    next_name = "Ravn ApS " + std::to_string(first.year() + 1);
    fs::create_directories(papers.path());
    // Every file chooser opens in the folder of the bookkeeper's papers:
    // the program's working folder and the folders it remembers.
    fs::create_directories(home.path() / ".ravnbok");
    {
      quorix::Ravnbok_user_files files(home.path() / ".ravnbok", u8"Ravnbok\n", u8"Ravnbok");
      files.set_latest_pdf_print_directory(papers.path());
      files.set_latest_backup_directory(papers.path());
      files.set_latest_restore_directory(papers.path());
      files.set_latest_voucher_load_directory(papers.path());
      files.set_latest_invoice_save_directory(papers.path());
    }
    auto const test_folder = fs::current_path();
    fs::current_path(papers.path());
    session.emplace(Ravnbok_session::Options{.arguments = {}, .shared_home = home.path()});
    fs::current_path(test_folder);
    main_window = session->wait_until_ready();
  }

  std::string title(std::string const& suffix) const { return "Ravnbok - " + name + suffix; }
  fs::path folder() const { return book_folder_named(home.path(), name); }

  // The first of the windows to come up.
  std::optional<std::string> first_of(std::vector<std::string> const& titles, std::chrono::milliseconds timeout = 30s)
  {
    for (auto const end = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < end;) {
      for (auto const& t : titles)
        if (session->window_is_shown(t)) return t;
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  bool gone(std::string const& t)
  {
    return soon([&] { return !session->window_is_shown(t); }, 30s);
  }

  // A message box or question over the main window, whose title may be
  // the same as the main window's while no view is shown.
  std::optional<std::string> box(std::string const& t, std::chrono::milliseconds timeout = 30s)
  {
    std::optional<std::string> found;
    soon(
        [&] {
          for (auto const& id : session->visible_windows_titled(t))
            if (id != main_window) found = id;
          return found.has_value();
        },
        timeout);
    return found;
  }

  bool box_gone(std::string const& t)
  {
    return soon([&] { return !box(t, 0ms); }, 30s);
  }

  // Answers the box with the keys and waits until it is gone.
  void answer(std::string const& t, std::vector<std::string> const& keys)
  {
    auto const id = box(t);
    ASSERT_TRUE(id) << "no box \"" << t << "\": " << session->visible_windows();
    session->press_keys(*id, keys);
    if (!box_gone(t)) {
      session->screenshot("box-left");
      auto const log = session->log();
      FAIL() << session->visible_windows() << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
  }

  // Cells typed from the row's voucher cell, Tab after each; an empty text
  // keeps what the cell holds.
  void type_row(std::vector<std::string> const& cells)
  {
    for (auto const& text : cells) {
      if (!text.empty()) session->type_text(main_window, text);
      session->press_keys(main_window, {"Tab"});
    }
  }

  // FLTK's chooser, answered with a name in the folder it opened in.
  void choose_file(std::string const& chooser_title, std::string const& file_name)
  {
    auto const chooser = session->wait_for_window(chooser_title);
    ASSERT_TRUE(chooser) << session->visible_windows();
    session->press_keys(*chooser, {"End"});
    session->type_text(*chooser, file_name);
    session->press_keys(*chooser, {"Return"});
  }

  void print_to_pdf(fs::path const& file)
  {
    session->press_keys(main_window, {"ctrl+p"});
    auto const dialogue = session->wait_for_window("Ravnbok - udskrift");
    ASSERT_TRUE(dialogue) << session->visible_windows();
    session->press_keys(*dialogue, {"Return"});
    choose_file("Vælg destinationsfil", file.filename().string());
    ASSERT_TRUE(soon([&] { return fs::exists(file); })) << session->visible_windows();
    // The file is complete once the printer is let go of.
    std::this_thread::sleep_for(500ms);
  }

  // The customer, then each product on a line of its own, typed into the
  // invoice dialogue.
  void fill_invoice(std::string const& dialogue, std::string const& customer, std::vector<std::string> const& products)
  {
    session->type_text(dialogue, customer);
    session->press_keys(dialogue, {"Tab"});
    for (auto const& product : products) {
      session->press_keys(dialogue, {"F3"});
      auto const line = session->wait_for_window(title(" - Tilføj post til faktura"));
      ASSERT_TRUE(line) << session->visible_windows();
      session->type_text(*line, product);
      session->press_keys(*line, {"Tab", "alt+g"});
      ASSERT_TRUE(gone(title(" - Tilføj post til faktura"))) << session->visible_windows();
    }
  }

  // Posts the invoice or credit note ("faktura", "kreditnota"), its PDF
  // copied into the folder the chooser opens in, and waits until the
  // dialogue is empty again.
  void post_invoice(std::string const& dialogue, std::string const& kind)
  {
    session->press_keys(dialogue, {"F10"});
    auto const copy_to = session->wait_for_window("Vælg folder, hvortil " + kind + " (pdf-format) kopieres");
    ASSERT_TRUE(copy_to) << session->visible_windows();
    session->press_keys(*copy_to, {"Return"});
    answer("Ravnbok", {"Return"});
  }

  // The shown list as its copy command puts it on the clipboard, once it
  // holds the text.
  std::string copied(std::string const& text)
  {
    std::string list;
    soon([&] {
      session->press_keys(main_window, {"ctrl+k"});
      list = run_program_for_test({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).output;
      return list.find(text) != std::string::npos;
    });
    return list;
  }

  // Krage's balance in the customer list, as the list copies it.
  std::string krage_balance()
  {
    session->press_keys(main_window, {"alt+d", "k"});
    if (!session->wait_for_window(title(" - Kunder"))) return session->visible_windows();
    for (auto const& cells : copied_rows(copied("Krage Byg A/S")))
      if (cells.size() >= 5 && cells[1] == "Krage Byg A/S") return cells[4];
    return "no row for Krage";
  }

  // Opens a book from the book selection: the first whose name starts
  // with an "R", or one so many rows below it.
  void open_book(int rows_below, std::string const& view_title)
  {
    session->press_keys(main_window, {"ctrl+o"});
    ASSERT_TRUE(session->wait_for_window("Ravnbok - Vælg regnskab")) << session->visible_windows();
    std::vector<std::string> keys{"r"};
    keys.insert(keys.end(), rows_below, "Down");
    keys.push_back("Return");
    session->press_keys(main_window, keys);
    auto const shown = first_of({"Sikkerhedskopiering anbefales", view_title});
    if (shown == "Sikkerhedskopiering anbefales") session->dismiss("Sikkerhedskopiering anbefales");
    ASSERT_TRUE(session->wait_for_window(view_title)) << session->visible_windows();
  }

  void close()
  {
    session->close_window(main_window);
    EXPECT_EQ(session->wait_for_exit(), 0) << session->program().error_output();
  }

  Temp_dir home;
  Temp_dir papers;
  std::string day, first_day, last_day, name, next_name;
  std::optional<Ravnbok_session> session;
  std::string main_window;
};

// The files a bookkeeper gets from the supplier and the customer.
void write_paper(fs::path const& file, std::string const& text) { std::ofstream(file) << text; }

TEST(Bookkeepers_year, FromANewBookThroughPostingReportsInvoicingBackupAndRestoreToTheNextYear)
{
  Year year;
  auto& session = *year.session;
  ASSERT_FALSE(year.main_window.empty());
  auto const& day = year.day;

  // A new book on the standard chart opens on its empty daybook.
  ASSERT_TRUE(session.create_book(year.main_window, year.name, year.first_day, year.last_day))
      << session.visible_windows();
  auto const book = year.folder();
  ASSERT_FALSE(book.empty());
  auto const standard_chart = fs::path(RAVNBOK_PROGRAM).parent_path() / "kontoplaner" / "Mindre virksomhed med moms.csv";
  EXPECT_EQ(csv_records(book / "kontoplan.csv").size(), csv_records(standard_chart, false).size());
  EXPECT_TRUE(postings_of(book / "posteringer.csv").empty());

  // A sale with VAT paid into the bank and a purchase with VAT paid from it.
  year.type_row({"", day, "Salg til Ravn & Søn", "1100", "", "", "2.500", "b"});
  year.type_row({"", "", "Husleje", "1410", "", "1.000", "", "b"});
  session.screenshot("typed");

  // The receipt for the rent, dropped on its line.
  auto const receipt = year.papers / "Kvittering husleje æøå.pdf";
  write_paper(receipt, "%PDF-1.4 kvittering\n");
  auto const sale_paper = year.papers / "Faktura salg.pdf";
  write_paper(sale_paper, "%PDF-1.4 salg\n");
  // The grid's first row is under the menu bar and the column headers.
  for (auto const& [paper, y] : {std::pair{sale_paper, 68}, {receipt, 87}}) {
    File_drop const drop(session.display_name(), year.main_window, 60, y, {paper});
    ASSERT_EQ(drop.problem(), "");
    ASSERT_TRUE(session.wait_for_window("Bilagsfiler tilføjet")) << session.visible_windows();
    session.screenshot("dropped");
    session.dismiss("Bilagsfiler tilføjet");
  }
  auto const attached = csv_records(book / "kladdebilag.csv");
  ASSERT_EQ(attached.size(), 2u);
  // The README's picture of the main window, made again by docs/make-screenshot.sh.
  if (auto const* const picture = std::getenv("RAVNBOK_README_SCREENSHOT")) {
    EXPECT_EQ(run_program_for_test({"/usr/bin/import", "-window", year.main_window, picture}).status, 0);
  }

  // The check and the simulation write nothing; the posting moves the lines
  // into the journal under one stamp and the voucher files with them.
  std::string const warnings = "Ravnbok fandt mulige fejltagelser i kassekladden";
  auto const journal_before = read_file(book / "posteringer.csv");
  session.press_keys(year.main_window, {"F8"});
  auto shown = year.first_of({warnings, year.title(" - Kassekladde posteret")});
  ASSERT_TRUE(shown) << session.visible_windows();
  if (*shown == warnings) {
    session.screenshot("warnings");
    session.press_keys(*session.wait_for_window(warnings), {"alt+j"});
  }
  auto const simulation = session.wait_for_window(year.title(" - Kassekladde posteret"));
  ASSERT_TRUE(simulation) << session.visible_windows();
  session.screenshot("simulation");
  session.press_keys(*simulation, {"Escape"});
  ASSERT_TRUE(year.gone(year.title(" - Kassekladde posteret")));
  EXPECT_EQ(read_file(book / "posteringer.csv"), journal_before) << "the simulation writes nothing";

  session.press_keys(year.main_window, {"F10"});
  if (auto const warned = session.wait_for_window(warnings, 5s)) session.press_keys(*warned, {"alt+j"});
  // Printing the posted lines is declined.
  year.answer("Ravnbok", {"alt+n"});
  session.screenshot("posted");
  std::vector<std::string> const posted{
      "1|" + day + "|Salg til Ravn & Søn|1100|-2.000,00", "1|" + day + "|Salg til Ravn & Søn|6310|-500,00",
      "1|" + day + "|Salg til Ravn & Søn|5310|2.500,00",  "2|" + day + "|Husleje|1410|800,00",
      "2|" + day + "|Husleje|6320|200,00",                "2|" + day + "|Husleje|5310|-1.000,00"};
  ASSERT_TRUE(soon([&] { return postings_of(book / "posteringer.csv").size() == posted.size(); }));
  EXPECT_EQ(postings_of(book / "posteringer.csv"), posted);
  EXPECT_TRUE(csv_records(book / "kassekladde.csv").empty());
  EXPECT_EQ(csv_records(book / "bogførte_kladdeposter.csv").size(), 2u);
  EXPECT_TRUE(csv_records(book / "kladdebilag.csv").empty());
  auto const vouchers = csv_records(book / "bilag.csv");
  ASSERT_EQ(vouchers.size(), 2u);
  for (auto const& [paper, number] : {std::pair{sale_paper, "1"}, {receipt, "2"}}) {
    SCOPED_TRACE(paper);
    bool found = false;
    for (auto const& voucher : vouchers)
      if (voucher.size() == 3 && voucher[0] == number) {
        found = true;
        EXPECT_EQ(read_file(book / "bilag" / voucher[1]), read_file(paper));
      }
    EXPECT_TRUE(found);
  }
  if (HasFatalFailure()) return;

  // The posted daybook lines, then the journal, printed: a line for each
  // posting, its voucher, account and amount.
  session.press_keys(year.main_window, {"ctrl+0"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Bogførte kladdeposter"))) << session.visible_windows();
  session.screenshot("posted-daybook");
  session.press_keys(year.main_window, {"ctrl+5"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Posteringsjournal - posteringsorden")))
      << session.visible_windows();
  auto const journal_pdf = year.papers / "journal.pdf";
  year.print_to_pdf(journal_pdf);
  std::vector<std::string> printed_postings;
  for (auto const& page : pdf_pages(journal_pdf))
    for (auto const& line : page)
      for (auto const& posting : posted) {
        // "voucher|date|text|account|amount"
        std::vector<std::string> fields;
        std::istringstream in(posting);
        for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
        // Debit and credit have columns of their own: the amount is unsigned.
        auto const amount = fields[4].starts_with('-') ? fields[4].substr(1) : fields[4];
        if (line.find(" " + fields[3] + " ") != std::string::npos && line.find(fields[2]) != std::string::npos &&
            line.find(" " + amount + " ") != std::string::npos)
          printed_postings.push_back(posting);
      }
  std::sort(printed_postings.begin(), printed_postings.end());
  auto sorted_posted = posted;
  std::sort(sorted_posted.begin(), sorted_posted.end());
  EXPECT_EQ(printed_postings, sorted_posted) << run_command("pdftotext -layout '" + journal_pdf.string() + "' -");

  // The bank's account sheet, then the result and balance, printed.
  session.press_keys(year.main_window, {"ctrl+4"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Konto 1100: Salg af varer og ydelser")))
      << session.visible_windows();
  // "+" steps to the next account with entries: 1410, 5310.
  session.press_keys(year.main_window, {"plus", "plus"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Konto 5310: Bank"))) << session.visible_windows();
  session.screenshot("bank");
  std::string const balance_title =
      year.title(" - Resultat og balance for perioden " + year.first_day + " til " + year.last_day);
  session.press_keys(year.main_window, {"ctrl+6"});
  ASSERT_TRUE(session.wait_for_window(balance_title)) << session.visible_windows();
  auto const balance_pdf = year.papers / "balance.pdf";
  year.print_to_pdf(balance_pdf);
  // Each account's line ends on its balance, in its debit or credit column.
  std::map<std::string, std::string> lines;
  for (auto const& page : pdf_pages(balance_pdf))
    for (auto const& line : page)
      for (auto const* account : {"1100", "1410", "5310", "6310", "6320"})
        if (line.find(std::string("  ") + account + "   ") != std::string::npos) lines[account] = line;
  for (auto const& [account, amount] : std::map<std::string, std::string>{
           {"1100", "2.000,00"}, {"1410", "800,00"}, {"5310", "1.500,00"}, {"6310", "500,00"}, {"6320", "200,00"}})
    EXPECT_TRUE(lines[account].ends_with(amount)) << account << ": " << lines[account];

  // The ERST file, named as the program proposes, in whole kroner.
  session.press_keys(year.main_window, {"F11"});
  year.answer("Ravnbok", {"j"});
  std::string const erst_title =
      year.title(" - ERST format for perioden " + year.first_day + " til " + year.last_day);
  auto const report = session.wait_for_window(erst_title);
  ASSERT_TRUE(report) << session.visible_windows();
  session.press_keys(*report, {"F12"});
  year.answer("Ravnbok", {"j"});
  auto const erst_chooser =
      session.wait_for_window("Vælg navn og placering for indberetningsfil - OBS: SKAL hedde '.csv' til efternavn");
  ASSERT_TRUE(erst_chooser) << session.visible_windows();
  session.press_keys(*erst_chooser, {"Return"});
  fs::path erst_file;
  ASSERT_TRUE(soon([&] {
    for (auto const& entry : fs::directory_iterator(year.papers.path()))
      if (entry.path().string().ends_with(" - " + year.name + " - indberetning.csv")) erst_file = entry.path();
    return !erst_file.empty();
  })) << session.visible_windows();
  session.press_keys(*report, {"Escape"});
  std::map<std::string, std::string> erst;
  for (auto const& row : csv_records(erst_file, false)) {
    ASSERT_EQ(row.size(), 3u);
    erst[row[0]] = row[2];
  }
  // Sales, rent, the two VAT accounts and the bank.
  for (auto const& [account, amount] : std::map<std::string, std::string>{
           {"1010", "-2000"}, {"2030", "800"}, {"7680", "-500"}, {"7740", "200"}, {"6480", "1500"}})
    EXPECT_EQ(erst[account], amount) << account;
  if (HasFatalFailure()) return;

  // Debtor accounting on the "Debitorer" account, the company's invoice
  // data typed on the way; a customer and two products.
  session.press_keys(year.main_window, {"alt+d", "a"});
  auto const activation = session.wait_for_window(year.title(" - Aktivér debitorregnskab"));
  ASSERT_TRUE(activation) << session.visible_windows();
  session.press_keys(*activation, {"Tab"});
  session.type_text(*activation, "1");
  session.screenshot("activation");
  session.press_keys(*activation, {"alt+g"});
  auto const company = session.wait_for_window("Ravnbok - Redigér faste fakturadata - " + year.name);
  ASSERT_TRUE(company) << session.visible_windows();
  for (auto const* field : {"Ravn & Søn ApS", "12345678", "Kragevej 17, 8000 Aarhus C", "", "", "", "Nordjysk Bank",
                            "1234", "0001234567"}) {
    if (*field) session.type_text(*company, field);
    session.press_keys(*company, {"Tab"});
  }
  session.screenshot("company");
  session.press_keys(*company, {"alt+g"});
  year.answer("Ravnbok", {"Return"});
  ASSERT_TRUE(year.gone(year.title(" - Aktivér debitorregnskab"))) << session.visible_windows();
  auto const chart = csv_records(book / "kontoplan.csv");
  EXPECT_TRUE(std::any_of(chart.begin(), chart.end(), [](auto const& row) {
    return row.size() > 3 && row[0] == "5220" && row[3] == "&deb";
  }));
  auto const company_file = read_file(book / "firma.csv");
  for (auto const* expected : {"Ravn & Søn ApS", "12345678", "Nordjysk Bank", "0001234567"})
    EXPECT_NE(company_file.find(expected), std::string::npos) << expected << "\n" << company_file;

  session.press_keys(year.main_window, {"alt+d", "k"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Kunder"))) << session.visible_windows();
  session.press_keys(year.main_window, {"alt+n"});
  auto const customer = session.wait_for_window(year.title(" - Ny kunde"));
  ASSERT_TRUE(customer) << session.visible_windows();
  session.type_text(*customer, "krage");
  session.press_keys(*customer, {"Tab"});
  session.type_text(*customer, "Krage Byg A/S");
  session.press_keys(*customer, {"alt+g"});
  ASSERT_TRUE(year.gone(year.title(" - Ny kunde"))) << session.visible_windows();
  auto const customers = csv_records(book / "kunder.csv");
  ASSERT_EQ(customers.size(), 1u);
  EXPECT_EQ(customers[0][1], "krage");
  EXPECT_EQ(customers[0][2], "Krage Byg A/S");

  session.press_keys(year.main_window, {"alt+d", "v"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Varer"))) << session.visible_windows();
  for (auto const& fields : {std::vector<std::string>{"timer", "Konsulenttimer", "850,00", "timer", "1100"},
                             std::vector<std::string>{"fragt", "Fragt", "100,00", "stk", "1100"}}) {
    session.press_keys(year.main_window, {"alt+n"});
    auto const product = session.wait_for_window(year.title(" - Ny vare"));
    ASSERT_TRUE(product) << session.visible_windows();
    for (auto const& field : fields) {
      session.type_text(*product, field);
      session.press_keys(*product, {"Tab"});
    }
    session.press_keys(*product, {"alt+g"});
    ASSERT_TRUE(year.gone(year.title(" - Ny vare"))) << session.visible_windows();
  }
  session.screenshot("products");
  auto const products = csv_records(book / "varer.csv");
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0][1] + "|" + products[0][3] + "|" + products[0][5] + "|" + products[0][6],
            "timer|850,00|1100|S");
  EXPECT_EQ(products[1][1] + "|" + products[1][3], "fragt|100,00");
  if (HasFatalFailure()) return;

  // An invoice to Krage of an hour's work and the freight, posted on its
  // number with its PDF filed and copied; then Krage's payment into the bank
  // through the daybook.
  session.press_keys(year.main_window, {"alt+d", "n"});
  auto const invoice = session.wait_for_window(year.title(" - Ny faktura/kreditnota"));
  ASSERT_TRUE(invoice) << session.visible_windows();
  ASSERT_NO_FATAL_FAILURE(year.fill_invoice(*invoice, "krage", {"timer", "fragt"}));
  session.screenshot("invoice");
  ASSERT_NO_FATAL_FAILURE(year.post_invoice(*invoice, "faktura"));
  auto const invoices = csv_records(book / "fakturaer.csv");
  ASSERT_EQ(invoices.size(), 1u);
  auto const& stored_number = invoices[0][1];
  std::string const invoice_number = stored_number.starts_with("F") ? stored_number : "F" + stored_number;
  EXPECT_EQ(postings_on(book, invoice_number),
            (std::vector<std::string>{"1100|-950,00", "6310|-237,50", invoice_number + "|1.187,50"}));
  EXPECT_TRUE(fs::exists(year.papers / ("Faktura " + invoice_number.substr(1) + " fra Ravn & Søn ApS.pdf")));

  // The freight never went out: a credit note for it, in the dialogue
  // emptied for the next invoice. KREDITNOTA has no key of its own; it
  // comes just before the customer in the Tab order.
  session.press_keys(*invoice, {"shift+Tab", "space", "Tab"});
  ASSERT_NO_FATAL_FAILURE(year.fill_invoice(*invoice, "krage", {"fragt"}));
  session.screenshot("credit-note");
  ASSERT_NO_FATAL_FAILURE(year.post_invoice(*invoice, "kreditnota"));
  session.press_keys(*invoice, {"Escape"});
  ASSERT_TRUE(year.gone(year.title(" - Ny faktura/kreditnota"))) << session.visible_windows();

  // The credit note takes the next number, is stored with a negative total
  // for the same customer, and posts the freight's lines with their signs
  // turned; its PDF is filed under its number and copied.
  auto const documents = csv_records(book / "fakturaer.csv");
  ASSERT_EQ(documents.size(), 2u);
  auto const& credit_row = documents[0][1] == stored_number ? documents[1] : documents[0];
  std::string const credit_number = credit_row[1].starts_with("F") ? credit_row[1] : "F" + credit_row[1];
  EXPECT_EQ(credit_number, "F" + std::to_string(std::stoi(invoice_number.substr(1)) + 1));
  EXPECT_EQ(credit_row[0], invoices[0][0]) << "the invoice's customer";
  EXPECT_EQ(credit_row[4], "-125,00");
  EXPECT_EQ(postings_on(book, credit_number),
            (std::vector<std::string>{"1100|100,00", "6310|25,00", credit_number + "|-125,00"}));
  std::vector<std::string> filed;
  for (auto const& voucher : csv_records(book / "bilag.csv"))
    if (voucher.size() == 3 && voucher[0] == credit_number) filed.push_back(voucher[1]);
  ASSERT_EQ(filed.size(), 1u) << read_file(book / "bilag.csv");
  auto const credit_pdf = book / "bilag" / filed[0];
  auto const credit_text = run_command("pdftotext -layout '" + credit_pdf.string() + "' -");
  for (auto const* expected : {"KREDITNOTA", "Fragt", "100,00", "25,00", "125,00"})
    EXPECT_NE(credit_text.find(expected), std::string::npos) << expected << "\n" << credit_text;
  EXPECT_EQ(credit_text.find("Konsulenttimer"), std::string::npos) << credit_text;
  auto const credit_copy = year.papers / ("Kreditnota " + credit_number.substr(1) + " fra Ravn & Søn ApS.pdf");
  ASSERT_TRUE(fs::exists(credit_copy));
  EXPECT_EQ(read_file(credit_copy), read_file(credit_pdf));

  // The invoice list holds both open, and Krage owes the invoice less the
  // credit note.
  session.press_keys(year.main_window, {"ctrl+7"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Fakturaer/Kreditnotaer"))) << session.visible_windows();
  session.screenshot("invoice-list");
  auto const listed = year.copied("\"" + credit_number + "\"");
  // "number|customer|total|balance" of the list's rows.
  std::vector<std::string> rows;
  for (auto const& cells : copied_rows(listed))
    if (cells.size() == 6 && cells[0].starts_with("F"))
      rows.push_back(cells[0] + "|" + cells[1] + "|" + cells[4] + "|" + cells[5]);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{invoice_number + "|Krage Byg A/S|1.187,50|1.187,50",
                                            credit_number + "|Krage Byg A/S|-125,00|-125,00"}))
      << listed;
  EXPECT_EQ(balance_of(book, {invoice_number, credit_number}), "1.062,50");
  EXPECT_EQ(year.krage_balance(), "1.062,50");

  session.press_keys(year.main_window, {"ctrl+2"});
  ASSERT_TRUE(session.wait_for_window(year.title(" - Kassekladde"))) << session.visible_windows();
  // Krage pays the rest: the invoice settled from the bank, the credit
  // note set off against it.
  year.type_row({"", day, "Indbetaling Krage", invoice_number, "", "", "1.187,50", "b"});
  year.type_row({"", "", "Kreditnota modregnet", credit_number, "", "125,00", "", "b"});
  session.press_keys(year.main_window, {"F10"});
  if (auto const warned = session.wait_for_window(warnings, 10s)) session.press_keys(*warned, {"alt+j"});
  year.answer("Ravnbok", {"alt+n"});
  ASSERT_TRUE(soon([&] { return csv_records(book / "kassekladde.csv").size() <= 1; }));
  std::vector<std::string> payment;
  for (auto const& posting : postings_of(book / "posteringer.csv"))
    for (std::string const text : {"|Indbetaling Krage|", "|Kreditnota modregnet|"})
      if (posting.find(text) != std::string::npos) payment.push_back(posting.substr(posting.find(text) + 1));
  std::sort(payment.begin(), payment.end());
  EXPECT_EQ(payment, (std::vector<std::string>{
                         "Indbetaling Krage|5310|1.187,50", "Indbetaling Krage|" + invoice_number + "|-1.187,50",
                         "Kreditnota modregnet|5310|-125,00", "Kreditnota modregnet|" + credit_number + "|125,00"}));
  EXPECT_EQ(balance_of(book, {invoice_number, credit_number}), "0,00");
  EXPECT_EQ(year.krage_balance(), "0,00");
  if (HasFatalFailure()) return;

  // A backup of the book; a change; the backup restored over it.
  auto const journal_at_backup = csv_records(book / "posteringer.csv");
  session.press_keys(year.main_window, {"alt+f", "i", "r"});
  auto const picker = session.wait_for_window("Vælg regnskab, der skal sikkerhedskopieres");
  ASSERT_TRUE(picker) << session.visible_windows();
  session.press_keys(*picker, {"Return"});
  auto const backup_chooser = session.wait_for_window("Vælg filnavn og placering for sikkerhedskopi");
  ASSERT_TRUE(backup_chooser) << session.visible_windows();
  session.press_keys(*backup_chooser, {"Return"});
  ASSERT_TRUE(year.box("Ravnbok", 60s)) << session.visible_windows();
  session.screenshot("backed-up");
  year.answer("Ravnbok", {"Return"});
  fs::path backup;
  for (auto const& entry : fs::directory_iterator(year.papers.path()))
    if (entry.path().filename().string().find(year.name) != std::string::npos &&
        entry.path().extension() != ".csv" && entry.path().extension() != ".pdf")
      backup = entry.path();
  ASSERT_FALSE(backup.empty());
  // GNU tar reads the archive after the backup's 128 bytes of noise; it
  // remarks on the archive's single closing block, which the format has.
  int status = -1;
  auto const listing = run_command("tail -c +129 '" + backup.string() + "' | tar -tf - 2>/dev/null", &status);
  EXPECT_EQ(status, 0) << listing;
  EXPECT_NE(listing.find("posteringer.csv"), std::string::npos) << listing;

  year.open_book(0, year.title(" - Kassekladde"));
  year.type_row({"", day, "Kaffe", "1310", "", "50", "", "k"});
  session.press_keys(year.main_window, {"alt+f", "d", "r"});
  auto const restore_chooser = session.wait_for_window("Vælg sikkerhedskopi, der skal indlæses");
  ASSERT_TRUE(restore_chooser) << session.visible_windows();
  EXPECT_FALSE(csv_records(book / "kassekladde.csv").empty()) << "leaving the daybook saved it";
  session.press_keys(*restore_chooser, {"End"});
  session.type_text(*restore_chooser, backup.filename().string());
  session.press_keys(*restore_chooser, {"Return"});
  auto const overwrite = year.box("Ravnbok");
  ASSERT_TRUE(overwrite) << session.visible_windows();
  session.screenshot("overwrite");
  session.press_keys(*overwrite, {"alt+o"});
  // The next box may come before the question is seen to go.
  ASSERT_TRUE(soon([&] {
    auto const box = year.box("Ravnbok", 0ms);
    return box && *box != *overwrite;
  }, 60s)) << session.visible_windows();
  session.screenshot("restored");
  year.answer("Ravnbok", {"Return"});
  auto const restored = year.folder();
  // The journal as it was, and the restore told at its end.
  auto journal = csv_records(restored / "posteringer.csv");
  ASSERT_EQ(journal.size(), journal_at_backup.size() + 1);
  EXPECT_EQ(journal.back()[4], "Indlæst fra sikkerhedskopi");
  journal.pop_back();
  EXPECT_EQ(journal, journal_at_backup);
  EXPECT_TRUE(csv_records(restored / "kassekladde.csv").empty());
  if (HasFatalFailure()) return;

  // The year closed: the next book holds the balances as opening entries.
  year.open_book(0, year.title(" - Kassekladde"));
  session.press_keys(year.main_window, {"alt+u", "a"});
  year.answer("Ravnbok", {"alt+t"});
  auto const close_dialogue = session.wait_for_window(year.title(" - Afslut regnskab"));
  ASSERT_TRUE(close_dialogue) << session.visible_windows();
  session.screenshot("close");
  session.press_keys(*close_dialogue, {"Return"});
  session.dismiss("Regnskabet er afsluttet");
  auto const next = book_folder_named(year.home.path(), year.next_name);
  ASSERT_FALSE(next.empty()) << read_file(year.home.path() / ".ravnbok" / "index.csv");
  year.open_book(1, "Ravnbok - " + year.next_name + " - Kassekladde");
  session.screenshot("next-year");
  std::vector<std::string> opening;
  for (auto const& row : csv_records(next / "kassekladde.csv"))
    if (row.size() > 6 && !row[3].empty()) opening.push_back(row[0] + "|" + row[3] + "|" + row[5] + "|" + row[6]);
  std::sort(opening.begin(), opening.end());
  // The bank holds the sale, the rent and Krage's payment (1.187,50 less
  // the credit note's 125,00); the debtors are settled and have no line;
  // the output VAT is 500,00 + 237,50 - 25,00; the year's profit, sales of
  // 2.000,00 + 950,00 - 100,00 less the rent's 800,00, goes to the equity.
  EXPECT_EQ(opening, (std::vector<std::string>{"1|5310|2.562,50|", "1|6120||2.050,00", "1|6310||712,50",
                                               "1|6320|200,00|"}));
  year.close();
}

}  // namespace
