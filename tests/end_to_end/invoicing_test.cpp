#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ravnbok_engine/book.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/debtor_book_home.hpp"
#include "tests/end_to_end/invoicing_book_home.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace end_to_end;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const title = "Ravnbok - Ravn ApS";

bool exists_soon(fs::path const& file)
{
  for (int i = 0; i < 300 && !fs::exists(file); ++i) std::this_thread::sleep_for(50ms);
  return fs::exists(file);
}

std::vector<std::string> then(std::vector<std::string> keys, std::vector<std::string> const& more)
{
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

// The main window on the opened book, whose title begins with the text.
std::string open_book(Ravnbok_session& session, std::string const& book_title = title)
{
  auto const main_window = session.wait_until_ready();
  session.press_keys(main_window, {"Return"});
  if (auto const notice = session.wait_for_window("Sikkerhedskopiering anbefales", 5s))
    session.press_keys(*notice, {"Return"});
  EXPECT_TRUE(session.wait_for_window(book_title + " - Kassekladde")) << session.visible_windows();
  return main_window;
}

// "account amount" of every posting on the voucher, comments left out.
std::vector<std::string> postings(quorix::Book const& book, char8_t const* voucher)
{
  std::vector<std::string> texts;
  for (auto const& entry :
       book.cget_journal().get_entries_for_transaction(quorix::Transaction_or_invoice_number(std::u8string(voucher))))
    if (!entry.is_comment())
      texts.push_back(quorix::u8string_to_string(entry.account.to_u8string() + u8" " + entry.amount.to_u8string(true)));
  return texts;
}

// The invoicing book in a home of its own, with the folder its invoices are
// copied to; read back once the program has ended.
struct Invoicing_home {
  Invoicing_home()
  {
    fs::create_directory(copies);
    prepare_invoicing_book(home.path(), copies);
  }
  quorix::Book book()
  {
    files.emplace(home.path() / ".ravnbok", u8"Ravnbok\n", u8"Ravnbok");
    return quorix::Book(*files, general, temporary, invoicing_book_name);
  }

  Temp_dir home;
  fs::path const copies = home.path() / "kopier";
  std::optional<quorix::Ravnbok_user_files> files;
  quorix::General_settings const general;
  quorix::Temporary_settings const temporary;
};

// The new invoice's dialogue, for the customer "ravn" with a line of each
// product; none when a window did not come.
std::optional<std::string> write_invoice(Ravnbok_session& session, std::string const& main_window,
                                         std::vector<std::string> const& products)
{
  session.press_keys(main_window, {"alt+d", "n"});
  auto const dialogue = session.wait_for_window(title + " - Ny faktura/kreditnota");
  if (!dialogue) return std::nullopt;
  session.press_keys(*dialogue, then(keys_of_text("ravn"), {"Tab"}));
  for (auto const& product : products) {
    session.press_keys(*dialogue, {"F3"});
    auto const line_dialogue = session.wait_for_window(title + " - Tilføj post til faktura");
    if (!line_dialogue) return std::nullopt;
    session.press_keys(*line_dialogue, then(keys_of_text(product), {"Tab", "alt+g"}));
    for (int i = 0; i < 100 && session.window_is_shown(title + " - Tilføj post til faktura"); ++i)
      std::this_thread::sleep_for(50ms);
  }
  return dialogue;
}

TEST(Invoicing, AnInvoiceOfTwoProductsIsPostedAndItsPdfFiledAndCopied)
{
  Invoicing_home invoicing;
  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = invoicing.home.path()});
  auto const main_window = open_book(session);

  auto const dialogue = write_invoice(session, main_window, {"timer", "gebyr"});
  ASSERT_TRUE(dialogue) << session.visible_windows();
  session.screenshot("invoice");

  session.press_keys(*dialogue, {"F10"});
  auto const chooser = session.wait_for_window("Vælg folder, hvortil faktura (pdf-format) kopieres");
  ASSERT_TRUE(chooser) << session.visible_windows();
  session.press_keys(*chooser, {"Return"});
  auto const copy = invoicing.copies / "Faktura 17 fra Ravn & Søn ApS.pdf";
  ASSERT_TRUE(exists_soon(copy)) << session.visible_windows() << session.log();
  // The message that the invoice is posted, then the dialogue, empty again.
  std::this_thread::sleep_for(500ms);
  session.screenshot("posted");
  session.press_keys(*dialogue, {"Return"});
  std::this_thread::sleep_for(500ms);
  session.press_keys(*dialogue, {"Escape"});
  ASSERT_TRUE(session.wait_for_window(title + " - Kassekladde")) << session.visible_windows();
  session.press_keys(main_window, {"alt+f", "l"});
  ASSERT_EQ(session.wait_for_exit(), 0) << session.program().error_output();

  quorix::Book const book = invoicing.book();
  EXPECT_EQ(postings(book, u8"F17"), (std::vector<std::string>{"1000 -950,00", "6000 -212,50", "F17 1.162,50"}));
  EXPECT_EQ(book.get_next_invoice_number(), quorix::Invoice_number(18));
  auto const& vouchers = book.cget_vouchers().get_list();
  ASSERT_EQ(vouchers.size(), 1u);
  auto const stored = book_folder(invoicing.home.path()) / "bilag" / fs::path(vouchers.begin()->filename);
  EXPECT_EQ(read_file(stored), read_file(copy));
  auto const text = run_program_for_test({"/usr/bin/pdftotext", "-layout", stored.string(), "-"}).output;
  for (auto const* expected : {"FAKTURA", "Konsulenttimer, 1 stk", "Ekspeditionsgebyr", "850,00", "212,50",
                               "100,00", "1.162,50"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The end of a session while an invoice is being written: the dialogue
// asks whether to delete the unposted invoice, the close leaves the question
// as Escape does ("stay"), and once asked the close ended in the same
// question for ever. Now the program ends as at its close box, the book
// unlocked, and nothing of the unposted invoice stored.
TEST(Invoicing, TheSessionsEndClosesTheProgramWithAnUnpostedInvoiceOpen)
{
  Invoicing_home invoicing;
  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = invoicing.home.path()});
  auto const main_window = open_book(session);

  ASSERT_TRUE(write_invoice(session, main_window, {"timer"})) << session.visible_windows();

  ASSERT_EQ(::kill(session.program().pid(), SIGTERM), 0);
  ASSERT_EQ(session.wait_for_exit(30s), 0) << session.visible_windows() << session.log();
  auto const log = session.log();
  EXPECT_NE(log.find("] termination signal: a dialogue that stayed open is closed without its question[$]"),
            std::string::npos)
      << log;
  EXPECT_EQ(lock_files(invoicing.home.path()), std::vector<std::string>{});
  quorix::Book const book = invoicing.book();
  EXPECT_EQ(book.get_next_invoice_number(), quorix::Invoice_number(17)) << "an invoice was posted";
}

// The copied list, once it holds the text.
std::string copied_soon(Ravnbok_session& session, std::string const& window, std::string const& text)
{
  std::string copied;
  for (int i = 0; i < 100 && copied.find(text) == std::string::npos; ++i) {
    session.press_keys(window, {"ctrl+k"});
    copied = run_program_for_test({"/usr/bin/xclip", "-o", "-selection", "clipboard"}).output;
    std::this_thread::sleep_for(50ms);
  }
  return copied;
}

// F17 paid in full, F18 open: the list shows only the open one until asked,
// and leads to the customer's account sheet.
TEST(Invoicing, TheInvoiceListShowsTheOpenInvoicesAndLeadsToTheCustomersAccount)
{
  Temp_dir home;
  prepare_debtor_book(home.path());
  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = home.path()});
  std::string const debtor_title = "Ravnbok - Ravn ApS 2024";
  auto const main_window = open_book(session, debtor_title);

  session.press_keys(main_window, {"ctrl+7"});
  ASSERT_TRUE(session.wait_for_window(debtor_title + " - Fakturaer/Kreditnotaer")) << session.visible_windows();
  auto const copied = copied_soon(session, main_window, "F18");
  EXPECT_NE(copied.find("\"F18\"\t\"Krage Byg\""), std::string::npos) << copied;
  EXPECT_EQ(copied.find("F17"), std::string::npos) << copied;
  session.screenshot("invoices");

  session.press_keys(main_window, {"alt+k"});
  ASSERT_TRUE(session.wait_for_window(debtor_title + " - Kundekonto")) << session.visible_windows();
  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
}

}  // namespace
