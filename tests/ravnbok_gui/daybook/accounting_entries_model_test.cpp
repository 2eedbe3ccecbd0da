/*
 * Checks the rows of a simulated posting as text: signed postings go in against a small test book,
 * and each row is compared with its date, account name, debit or credit amount and the balance
 * reached so far. The balances start from what the book already holds, so the order of the
 * postings matters.
 */
#include "ravnbok_gui/daybook/accounting_entries_model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ravnbok_gui/daybook/daybook_test_book.hpp"

using namespace quorix;
using namespace quorix::daybook_test;

namespace {

// Every cell, also the last, is followed by a bar, so an empty debit or credit cell still shows as
// "||".
std::vector<std::string> shown(std::vector<Accounting_entries_row> const& rows)
{
  std::vector<std::string> lines;
  for (auto const& r : rows) {
    std::string line;
    for (auto const& text : r.texts()) line += u8string_to_string(text) + "|";
    lines.push_back(line);
  }
  return lines;
}

TEST(Accounting_entries_model, RowsShowEachPostingWithTheAccountsRunningBalance)
{
  Test_book test_book;
  // A positive amount is expected under debit, a negative one under credit without its sign.
  // Account 5820 starts at K 1.200,00 and goes through 1.300, 1.350 and 850 to 0,00, which carries
  // neither D nor K.
  std::vector const postings{
      posting("20", "2024-04-02", "1300", "100,00", "Husleje"), posting("20", "2024-04-02", "5820", "-100,00", "Husleje"),
      posting("21", "2024-04-03", "1300", "50,00", "Mere"),     posting("21", "2024-04-03", "5820", "-50,00", "Mere"),
      posting("22", "2024-04-04", "F7", "-500,00", "Betalt"),   posting("22", "2024-04-04", "5820", "500,00", "Betalt"),
      posting("23", "2024-04-05", "1100", "0,00", "Nul"),       posting("23", "2024-04-05", "1000", "0,00", "Nul"),
      posting("23", "2024-04-05", "F7", "0,00", "Nul"),         posting("24", "2024-04-06", "5820", "850,00", "Ud"),
      posting("24", "2024-04-06", "1100", "-850,00", "Ud")};
  std::vector<std::string> const expected{
      "20|2024-04-02|Husleje|1300|Husleje|100,00||D 1.100,00|",
      "20|2024-04-02|Husleje|5820|Bank||100,00|K 1.300,00|",
      "21|2024-04-03|Mere|1300|Husleje|50,00||D 1.150,00|",
      "21|2024-04-03|Mere|5820|Bank||50,00|K 1.350,00|",
      "22|2024-04-04|Betalt|F7|Faktura F7||500,00|0,00|",
      "22|2024-04-04|Betalt|5820|Bank|500,00||K 850,00|",
      // A zero goes to the account's normal side and moves nothing.
      "23|2024-04-05|Nul|1100|Repræsentation|0,00||0,00|",
      "23|2024-04-05|Nul|1000|Salg||0,00|K 400,00|",
      "23|2024-04-05|Nul|F7|Faktura F7|0,00||0,00|",
      "24|2024-04-06|Ud|5820|Bank|850,00||0,00|",
      "24|2024-04-06|Ud|1100|Repræsentation||850,00|K 850,00|",
  };
  EXPECT_EQ(shown(simulated_posting_rows(test_book.book, postings)), expected);
}

}  // namespace
