/*
 * Tests the customer account panel in a shown window, from choosing a customer to asking for the
 * voucher under the cursor. The chosen customer's uuid lives in a context outside the panel, and
 * the grid, the customer field and the print headings must follow it. The two buttons send posted
 * requests, which the fixture records as texts, so a test has to run the event queue before it
 * looks at them.
 */
#include "ravnbok_gui/reports/customer_account_sheet_panel.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_gui/invoicing/customer_input_field.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"

using namespace quorix;
using namespace debtor_test;
using shell_test::labelled;

namespace {

using Texts = std::vector<std::string>;

class Customer_account_sheet_test : public Debtor_book_test {
protected:
  // The callbacks capture the fixture and the panel is given its context, so both must outlive the
  // window. Settings that a test wants in force from the start go into the context before this
  // call.
  Customer_account_sheet_panel& open(Book const& book)
  {
    auto& window = shown_window_for_views();
    Customer_account_sheet_requests requests{
        .show_journal = [this](Transaction_or_invoice_number n) { asked.push_back("journal " + n.to_string()); },
        .show_vouchers = [this](Transaction_or_invoice_number n) { asked.push_back("vouchers " + n.to_string()); },
    };
    return build_view<Customer_account_sheet_panel>(window, requests, book, context);
  }

  Customer_account_sheet_context context;
  // One text per request, with its kind in front, so a single comparison covers which button was
  // used, which voucher was meant and the order.
  Texts asked;
};

}  // namespace

TEST_F(Customer_account_sheet_test, TheFirstCustomerIsShownWithTheInvoicesPaymentsAndRunningBalance)
{
  auto const book = debtor_book();
  auto& panel = open(book);
  // The register's first customer, in uuid order.
  EXPECT_EQ(context.customer_uuid, ravn_uuid);
  EXPECT_STREQ(panel.get_customer_field()->get_display().label(), "Ravn & Søn ApS");
  auto& table = *panel.get_table();
  // In the journal's order, by date.
  EXPECT_EQ(column(table, 0), (Texts{"2024-02-01", "2024-02-03", "2024-02-10"}));
  EXPECT_EQ(column(table, 1), (Texts{"F17", "F19", "7"}));
  EXPECT_EQ(column(table, 2), (Texts{"Faktura 17", "Kreditnota 19", "Indbetaling Ravn"}));
  EXPECT_EQ(column(table, 3), (Texts{"1.250,00", "-250,00", "-1.250,00"}));
  // Each row adds its amount to the one before: 1.250,00, then less 250,00 is 1.000,00, then less
  // 1.250,00 is -250,00, which the customer has to her credit.
  EXPECT_EQ(column(table, 4), (Texts{"1.250,00", "1.000,00", "-250,00"}));
  EXPECT_EQ(table.get_print_headings(),
            (std::vector<std::u8string>{u8"Kundekonto: Ravn & Søn ApS", u8"Ravn ApS 2024"}));
  screenshot(*panel.window(), "ravn");

  // Another customer typed by shortcut in any case; the field then holds the name.
  auto& field = *panel.get_customer_field();
  // Setting a value from code does not run an FLTK widget's callback, so notify() must follow for
  // the panel to see the new text. The surrounding spaces and the capitals are part of the test:
  // neither may stop the match.
  field.get_customer_field().set_value(u8"  KRAGE ");
  field.get_customer_field().notify();
  EXPECT_EQ(context.customer_uuid, krage_uuid);
  EXPECT_EQ(u8string_to_string(field.get_value()), "Krage Byg");
  // The reference taken before the change is still used, so a change of customer has to refill the
  // same grid and not replace it.
  EXPECT_EQ(column(table, 4), (Texts{"500,00"}));

  // A text that names no customer empties the sheet.
  field.get_customer_field().set_value(u8"ukendt");
  field.get_customer_field().notify();
  // The uuid must be cleared as well, or the context would still point at Krage while the field
  // shows something else. The typed text stays, so the user can correct it.
  EXPECT_EQ(context.customer_uuid, "");
  EXPECT_EQ(u8string_to_string(field.get_value()), "ukendt");
  EXPECT_EQ(table.rows(), 0);
  EXPECT_TRUE(table.get_print_headings().empty());
}

TEST_F(Customer_account_sheet_test, TheVoucherUnderTheCursorOpensItsPostingsOrFiles)
{
  auto const book = debtor_book();
  context.customer_uuid = ravn_uuid;
  auto& panel = open(book);
  auto& table = *panel.get_table();
  EXPECT_EQ(labels_of(table.build_context_menu({0, 0}, table.get_selected_area())),
            (Texts{"Vis samhørende &posteringer", "Vis &bilagsfiler", "Kopiér", "Kopiér alt"}));
  // The row decides which voucher is meant: row 1 is F19 and row 2 is voucher 7. The columns
  // differ to show that they play no part.
  table.cursor_to(1, 2);
  click(*labelled(panel, "Vis samhørende &posteringer"));
  table.cursor_to(2, 0);
  click(*labelled(panel, "Vis &bilagsfiler"));
  // Both requests wait in the queue until now, and each must carry the voucher that was under the
  // cursor when its button was clicked.
  pump();
  EXPECT_EQ(asked, (Texts{"journal F19", "vouchers 7"}));
}

TEST_F(Customer_account_sheet_test, ABookWithoutCustomersOpensEmpty)
{
  std::string text(book_edit_fixture::chart_text);
  // Swaps the five characters of ";deb;" for the marked form in a copy of the shared chart. If the
  // chart text loses that entry, find gives npos and replace throws, so the mistake shows at once.
  text.replace(text.find(";deb;"), 5, ";&deb;");
  Book const book(user_files, general, temporary, u8"Tom 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                  book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {}, {}, {}, {},
                  {true, Account_number(5600), Invoice_number(1)}, {});
  auto& panel = open(book);
  EXPECT_EQ(context.customer_uuid, "");
  EXPECT_EQ(panel.get_table()->rows(), 0);
  // With no row under the cursor the button must do nothing; pumping afterwards makes sure that a
  // request sent anyway would be seen.
  click(*labelled(panel, "Vis samhørende &posteringer"));
  pump();
  EXPECT_TRUE(asked.empty());
}
