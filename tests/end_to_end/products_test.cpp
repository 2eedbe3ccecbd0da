/*
 * Drives the product list of the real program by keyboard: one product is added, another is
 * repriced and then deleted, and each change must reach varer.csv before the next begins. The
 * steps build on one another, as the later checks expect the added product to be there still. The
 * journal and the invoices are read before the program starts and compared once it has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/end_to_end/debtor_book_home.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"

namespace {

using namespace test_support;
using namespace end_to_end;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string const title = "Ravnbok - Ravn ApS 2024";

// Waits until the file's text passes the test.
template <typename Test>
bool soon(fs::path const& file, Test test)
{
  // At most 200 pauses of 50 ms, about ten seconds; a file not there yet counts as not passed.
  for (int i = 0; i < 200; ++i) {
    if (fs::exists(file) && test(read_file(file))) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The closing Tab moves to the next field, so several texts in a row fill a form.
std::vector<std::string> with_tab(std::string const& text)
{
  auto keys = keys_of(text);
  keys.push_back("Tab");
  return keys;
}

TEST(Products_view, AProductIsAddedEditedAndRemovedAndTheInvoiceKeepsItsLine)
{
  Temp_dir home;
  prepare_debtor_book(home.path());
  auto const folder = book_folder(home.path());
  auto const products_file = folder / "varer.csv";
  auto const journal_before = read_file(folder / "posteringer.csv");
  auto const invoices_before = read_file(folder / "fakturaer.csv");

  // Declared after the folder it shares, the session is destroyed before that folder.
  Ravnbok_session session({.arguments = {}, .home = true, .shared_home = home.path()});
  auto const main_window = session.wait_until_ready();
  session.press_keys(main_window, {"Return"});
  // The notice is optional: without it the test goes on after five seconds.
  if (auto const notice = session.wait_for_window("Sikkerhedskopiering anbefales", 5s))
    session.press_keys(*notice, {"Return"});
  ASSERT_TRUE(session.wait_for_window(title + " - Kassekladde")) << session.visible_windows();

  session.press_keys(main_window, {"alt+d", "v"});
  ASSERT_TRUE(session.wait_for_window(title + " - Varer")) << session.visible_windows();
  session.press_keys(main_window, {"alt+n"});
  auto const editor = session.wait_for_window(title + " - Ny vare");
  ASSERT_TRUE(editor) << session.visible_windows();
  std::vector<std::string> keys;
  // In the order of the form's fields; the "S" that ends the expected row is not typed.
  for (auto const* text : {"kaffe", "Kaffe", "89,95", "pose", "1000"})
    for (auto const& key : with_tab(text)) keys.push_back(key);
  session.press_keys(*editor, keys);
  session.screenshot("new-product");
  session.press_keys(*editor, {"alt+g"});
  ASSERT_TRUE(soon(products_file, [](std::string const& text) {
    return text.find("\"kaffe\";\"Kaffe\";\"89,95\";\"pose\";\"1000\";\"S\"") != std::string::npos;
  })) << read_file(products_file);
  session.screenshot("products");

  // Timer's price changed: it moves to the end of the file.
  session.press_keys(main_window, {"t", "alt+r"});
  auto const edit = session.wait_for_window(title + " - Redigér vare");
  ASSERT_TRUE(edit) << session.visible_windows();
  // Two Tabs pass the first two fields and reach the price.
  keys = {"Tab", "Tab"};
  for (auto const& key : with_tab("1100")) keys.push_back(key);
  keys.push_back("alt+g");
  session.press_keys(*edit, keys);
  ASSERT_TRUE(soon(products_file, [](std::string const& text) {
    auto const timer = text.find("\"timer\";\"Konsulenttimer\";\"1.100,00\"");
    // npos is larger than any position, so a missing row fails the comparison just as a wrong
    // order does.
    return timer != std::string::npos && text.find("\"kaffe\"") < timer && text.find("\"fragt\"") < timer;
  })) << read_file(products_file);
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(products_file, false));

  // The cursor stays on timer; Delete asks first.
  session.press_keys(main_window, {"Delete"});
  // Titles are compared whole, so the main window's longer title does not match.
  auto const question = session.wait_for_window("Ravnbok");
  ASSERT_TRUE(question) << session.visible_windows();
  session.press_keys(*question, {"alt+t"});
  ASSERT_TRUE(soon(products_file, [](std::string const& text) {
    // Looking for kaffe too keeps an empty file from passing as a deletion.
    return text.find("\"timer\"") == std::string::npos && text.find("\"kaffe\"") != std::string::npos;
  })) << read_file(products_file);
  EXPECT_TRUE(quorix::file_fingerprint::validate_fingerprint(products_file, false));

  session.press_keys(main_window, {"alt+f", "l"});
  EXPECT_EQ(session.wait_for_exit(), 0) << session.program().error_output();
  // The invoice was posted with its own lines: the product's change and
  // removal leave them as they were.
  EXPECT_EQ(read_file(folder / "posteringer.csv"), journal_before);
  EXPECT_EQ(read_file(folder / "fakturaer.csv"), invoices_before);
  // Shows that the journal names the deleted product at all; otherwise its being unchanged would
  // prove little.
  EXPECT_NE(journal_before.find("Konsulenttimer"), std::string::npos);
}

}  // namespace
