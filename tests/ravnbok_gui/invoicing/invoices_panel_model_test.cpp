/*
 * Checks, without opening a window, which invoices the panel lists, in what order, and which
 * invoice and settings it opens with for a customer. Both tests build the fixture's book and pass
 * it to the model's functions; rows are reduced to their invoice numbers, so that one comparison
 * covers both selection and order.
 */
#include "ravnbok_gui/invoicing/invoices_panel_model.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"

using namespace debtor_test;

namespace {

using Sort_order = Invoices_panel_context::Sort_order;
using Numbers = std::vector<std::string>;

Numbers numbers(std::vector<Invoice_balance> const& rows)
{
  Numbers texts;
  for (auto const& row : rows) texts.push_back(row.invoice_number.to_string());
  return texts;
}

// The fixture: F17 to ravn, settled; F18 to krage, open; F19 a credit note
// to ravn, open.
class Invoices_panel_model_test : public Debtor_book_test {};

}  // namespace

TEST_F(Invoices_panel_model_test, SettledRowsAreListedOnlyWhenAskedForInTheOrderChosen)
{
  auto const book = debtor_book();
  struct Case {
    Sort_order order;
    bool settled;
    Numbers expected;
  };
  // Number order runs twice to isolate the flag, which alone brings F17 in. Priority order puts
  // the settled row last of all, unlike balance order.
  Case const cases[] = {
      {Sort_order::number_order, false, {"F18", "F19"}},
      {Sort_order::number_order, true, {"F17", "F18", "F19"}},
      // Unsettled invoices, then settled rows, then unsettled credit notes.
      {Sort_order::balance_order, true, {"F18", "F17", "F19"}},
      {Sort_order::customer_order, true, {"F18", "F17", "F19"}},
      {Sort_order::priority_order, true, {"F18", "F19", "F17"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    EXPECT_EQ(numbers(invoice_rows(book, c.order, c.settled)), c.expected);
  }
  EXPECT_EQ(invoice_order_heading(Sort_order::balance_order), u8"Fakturaer - ordnet efter saldo");
}

TEST_F(Invoices_panel_model_test, TheListOpensOnACustomersFirstOpenInvoice)
{
  auto const book = debtor_book();
  auto const context = invoices_context_for_customer(book, ravn_uuid);
  // F17 has the lower number but is settled, so the open credit note F19 is selected, even though
  // settled rows are shown.
  EXPECT_EQ(context.selected_invoice, Invoice_number(19));
  EXPECT_EQ(context.sort_order, Sort_order::customer_order);
  EXPECT_TRUE(context.show_settled);
  // An unknown customer gives an invalid number, not an exception.
  EXPECT_FALSE(invoices_context_for_customer(book, "ingen").selected_invoice.is_valid());
}
