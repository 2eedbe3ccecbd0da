/*
 * Checks the rows of the customer account sheet without opening a window. A book is built from
 * short texts, the lines for one customer are picked out of its postings, and a row source turns
 * them into the cells that the grid would show. The tests compare those cells, including a running
 * balance that is worked out per customer.
 */
#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/customer.hpp"
#include "tests/ravnbok_gui/report_book.hpp"
#include "tests/ravnbok_gui/source_rows.hpp"

using namespace quorix;
using report_test::posting;

namespace {

using Rows = std::vector<std::vector<std::u8string>>;

// The uuid is what ties a customer to the invoices made below; the name is merely derived from it.
Customer customer(std::string const& uuid)
{
  Customer c;
  c.internal_uuid = uuid;
  c.name = u8"Kunde " + string_to_u8string(uuid);
  return c;
}

// The uuid names the customer who owns the invoice, and the total matches the posting made on that
// invoice in the book.
Invoice invoice(std::string const& uuid, long long number, std::string const& total)
{
  return Invoice(uuid, Invoice_number(number), Simple_date(2024, 2, 1), Simple_date(), Money(total));
}

// One payment settles an invoice of each customer in one voucher; F3 is a
// credit note to customer a.
Book const& book()
{
  // A posting on "F1" is booked on invoice 1 and not on an account number, and the chart marks
  // 5600 as the debtor account with &deb. Each voucher balances; voucher 10 does so as 375,00 -
  // 125,00 - 250,00, so its two invoice postings must end up on different customers' sheets.
  static Book const b = report_test::book_of(
      report_test::chart("1000;Salg;i\n5600;Debitorer;a;&deb\n5820;Bank;a\n6000;Moms;p\n"),
      {
          posting("F1", "2024-02-01", "F1", "125,00", "Faktura 1"), posting("F1", "2024-02-01", "1000", "-100,00"),
          posting("F1", "2024-02-01", "6000", "-25,00"),
          posting("F2", "2024-02-02", "F2", "250,00"), posting("F2", "2024-02-02", "1000", "-250,00"),
          posting("10", "2024-03-01", "5820", "375,00"), posting("10", "2024-03-01", "F1", "-125,00", "Betaling"),
          posting("10", "2024-03-01", "F2", "-250,00"),
          posting("F3", "2024-03-05", "F3", "-50,00", "Kreditnota"), posting("F3", "2024-03-05", "1000", "50,00"),
      },
      {true, Account_number(5600), Invoice_number(4)},
      {{Invoice_number(1), invoice("a", 1, "125,00")},
       {Invoice_number(2), invoice("b", 2, "250,00")},
       {Invoice_number(3), invoice("a", 3, "-50,00")}});
  return b;
}

// The rows as the sheet's grid shows them.
Rows texts(Book const& book, Customer const& customer)
{
  // Takes the same steps as the sheet: first the customer's lines, then a row source over them,
  // read across as many columns as the sheet defines.
  auto const source = customer_account_sheet_row_source(book, customer_account_sheet_lines(book, customer));
  Rows result;
  for (auto const& row : report_test::rows_of(*source, customer_account_sheet_columns().size())) {
    result.emplace_back();
    for (auto const& cell : row) result.back().push_back(cell.text);
  }
  return result;
}

}  // namespace

TEST(Customer_account_sheet_rows, PostingsOnTheCustomersInvoicesWithARunningBalance)
{
  // The balance runs 125,00, then 0,00 after the payment, then -50,00 after the credit note. Only
  // customer a's share of voucher 10 is included.
  EXPECT_EQ(texts(book(), customer("a")),
            (Rows{{u8"2024-02-01", u8"F1", u8"Faktura 1", u8"125,00", u8"125,00"},
                  {u8"2024-03-01", u8"10", u8"Betaling", u8"-125,00", u8"0,00"},
                  {u8"2024-03-05", u8"F3", u8"Kreditnota", u8"-50,00", u8"-50,00"}}));
  // "tekst" is what posting() fills in when the book above gives no text.
  EXPECT_EQ(texts(book(), customer("b")),
            (Rows{{u8"2024-02-02", u8"F2", u8"tekst", u8"250,00", u8"250,00"},
                  {u8"2024-03-01", u8"10", u8"tekst", u8"-250,00", u8"0,00"}}));
  // A customer without invoices gets an empty sheet and no error, whether the customer is a blank
  // one or has a uuid that no invoice carries.
  EXPECT_TRUE(customer_account_sheet_lines(book(), Customer()).empty());
  EXPECT_TRUE(customer_account_sheet_lines(book(), customer("c")).empty());

  // With no debtor account in the chart there is nothing to list, and the lookup must cope with
  // that.
  auto const without_debtors = report_test::book_of(report_test::chart("1000;Salg;i\n5820;Bank;a\n"), {});
  EXPECT_TRUE(customer_account_sheet_lines(without_debtors, customer("a")).empty());

  auto const columns = customer_account_sheet_columns();
  ASSERT_EQ(columns.size(), 5u);
  EXPECT_EQ(columns[1], (Column_format{u8"bilagsnr", u8"", Column_alignment::right, 8}));
  EXPECT_EQ(columns[2].width, -25);
}
