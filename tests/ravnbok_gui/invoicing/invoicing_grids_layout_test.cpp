// The lists of customers, products and invoices at the normal and the
// largest zoom, in their views and their selection windows: the amounts
// and numbers whole, and the names, texts and e-mails sharing the rest by
// what they need, so that a long name is cut with "…" only where it must be
// and a shortcut or an empty telephone column keeps no more than its
// heading. A screenshot of each to look at.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/customers_panel.hpp"
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"
#include "ravnbok_gui/invoicing/invoices_panel.hpp"
#include "ravnbok_gui/invoicing/products_panel.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "ravnbok_gui_base/products_table.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/layout_check.hpp"

using namespace quorix;
using namespace debtor_test;

namespace {

std::u8string const long_name = u8"Andelsboligforeningen Ved Søerne, afdeling Nørrebro og Østerbro";
std::u8string const long_email = u8"bogholderiet.administration@andelsboligforeningen-vedsoerne.dk";
std::u8string const long_text = u8"Udarbejdelse af årsregnskab inklusive skattemæssige opgørelser og indberetning";

// The first grid among the group's widgets, depth first.
Expanding_input_table* grid_in(Fl_Group& group)
{
  for (int i = 0; i < group.children(); ++i) {
    if (auto* const table = dynamic_cast<Expanding_input_table*>(group.child(i))) return table;
    if (auto* const inner = group.child(i)->as_group())
      if (auto* const table = grid_in(*inner)) return table;
  }
  return nullptr;
}

long column_headed(Expanding_input_table const& table, std::u8string const& heading)
{
  for (long c = 0; c < table.cols(); ++c)
    if (table.get_column_layout(c).heading_bottom == heading) return c;
  ADD_FAILURE() << "no column " << u8string_to_string(heading);
  return 0;
}

class Invoicing_grids_layout_test : public Debtor_book_test, public testing::WithParamInterface<double> {
protected:
  void SetUp() override
  {
    Debtor_book_test::SetUp();
    test_support::use_program_look_and_feel(GetParam());
  }

  // "k5" with the long name and e-mail and no telephone, two short ones
  // beside it; the long product text beside a short shortcut and unit; an
  // invoice to each customer.
  Book long_names_book()
  {
    std::string text(book_edit_fixture::chart_text);
    text.replace(text.find(";deb;"), 5, ";&deb;");
    Customers customers;
    auto long_one = customer(ravn_uuid, u8"k5", long_name);
    long_one.email = long_email;
    customers.add(long_one);
    auto short_one = customer(krage_uuid, u8"krage", u8"Krage Byg");
    short_one.phone = u8"12 34 56 78";
    customers.add(short_one);
    auto bog = product(u8"bog", long_text, "12.500,00", 1000, u8"S");
    std::vector<Product> const products{bog, product(u8"timer", u8"Konsulenttimer", "850,00", 1100, u8"S")};
    std::map<Invoice_number, Invoice> invoices;
    invoices[Invoice_number(17)] = Invoice(ravn_uuid, Invoice_number(17), Simple_date(2024, 2, 1),
                                           Simple_date(2024, 3, 1), Money(std::u8string_view(u8"15.625,00")));
    invoices[Invoice_number(18)] = Invoice(krage_uuid, Invoice_number(18), Simple_date(2024, 2, 2),
                                           Simple_date(2024, 3, 1), Money(std::u8string_view(u8"-250,00")));
    return Book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {}, customers, products, invoices,
                {true, Account_number(5600), Invoice_number(19)}, {});
  }

  // As the main window holds its views: cut to a smaller screen.
  Fl_Window& view_window()
  {
    auto& window = make_window<Fl_Window>(std::min(look_and_feel.panel_width, Fl::w()),
                                          std::min(look_and_feel.panel_height, Fl::h()), "Visning");
    window.end();
    show(window);
    return window;
  }

  // The grid shares its width by need and is looked at. Where a long text
  // is cut, the short columns are no wider than their texts or headings
  // need; where none is, they take the room the long ones leave.
  static void expect_shared(Fl_Window& window, std::string const& name, std::vector<std::u8string> const& short_columns)
  {
    SCOPED_TRACE(name);
    auto* const table = grid_in(window);
    ASSERT_NE(table, nullptr);
    shell_test::expect_columns_shared_by_need(*table);
    bool cuts = false;
    for (long c = 0; c < table->cols(); ++c)
      cuts = cuts || table->col_width(static_cast<int>(c)) + 1 < shell_test::column_need(*table, c);
    for (auto const& heading : short_columns) {
      SCOPED_TRACE(u8string_to_string(heading));
      long const c = column_headed(*table, heading);
      EXPECT_TRUE(table->is_auto_fit(c));
      if (cuts) {
        EXPECT_LE(table->col_width(static_cast<int>(c)), shell_test::column_need(*table, c) + 1);
      }
    }
    window.position(0, 0);
    pump();
    screenshot(window, name);
  }

  Customers_panel_context customers_context;
  Products_panel_context products_context;
  Invoices_panel_context invoices_context;
};

}  // namespace

TEST_P(Invoicing_grids_layout_test, TheListsShareTheirWidthByWhatTheirColumnsNeed)
{
  auto book = long_names_book();
  struct Case {
    std::string name;
    std::function<void()> open;
  };
  Case const cases[] = {
      {"customers",
       [&] {
         auto& window = view_window();
         build_view<Customers_panel>(window, Customers_panel_requests{}, book, customers_context);
         expect_shared(window, "customers", {u8"genvej", u8"telefon"});
         // All fields: ten texts share the width, the addresses and notes
         // empty.
         click(*shell_test::labelled(window, "Vis &alle felter"));
         pump();
         expect_shared(window, "customers-all", {u8"genvej", u8"telefon", u8"adresse1", u8"note2"});
       }},
      {"products",
       [&] {
         auto& window = view_window();
         build_view<Products_panel>(window, book, products_context);
         expect_shared(window, "products", {u8"genvej", u8"enhed"});
         // The account is a number: whole, not stretched.
         auto& table = *grid_in(window);
         EXPECT_FALSE(table.is_auto_fit(column_headed(table, u8"konto")));
       }},
      {"invoices",
       [&] {
         invoices_context.show_settled = true;
         auto& window = view_window();
         build_view<Invoices_panel>(window, Invoices_panel_requests{}, book, invoices_context);
         ASSERT_EQ(grid_in(window)->rows(), 2);
         expect_shared(window, "invoices", {});
       }},
      {"customer selection",
       [&] {
         when_shown("Vælg kunde", [](Fl_Window& window) {
           expect_shared(window, "select-customer", {u8"genvej", u8"telefon"});
           press_escape(window);
         });
         Select_customer(book, u8"Vælg kunde");
       }},
      {"product selection",
       [&] {
         when_shown("Vælg vare", [](Fl_Window& window) {
           expect_shared(window, "select-product", {u8"genvej", u8"enhed"});
           press_escape(window);
         });
         Select_product(book.cget_products(), u8"Vælg vare");
       }},
      {"invoice selection",
       [&] {
         when_shown("Vælg faktura", [](Fl_Window& window) {
           expect_shared(window, "select-invoice", {});
           press_escape(window);
         });
         Select_invoice(book, u8"Vælg faktura");
       }},
      {"invoice lines",
       [&] {
         // As wide as the invoice dialogues' table of lines.
         auto& window = make_window<Fl_Window>(look_and_feel.dialogue_width, look_and_feel.dialogue_height / 2,
                                               "Fakturalinjer");
         std::vector<Invoice_item> items(2);
         items[0].product(book.cget_products()[0], book.cget_layout()).units(non_negative_double(u8"2"));
         items[1].product(book.cget_products()[1], book.cget_layout()).units(non_negative_double(u8"1,5"));
         new Invoice_item_table(0, 0, window.w(), window.h(), book, items, {}, {}, {});
         window.end();
         show(window);
         expect_shared(window, "invoice-lines", {u8"konto"});
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
  }
}

INSTANTIATE_TEST_SUITE_P(Zoom, Invoicing_grids_layout_test, testing::Values(1.0, 1.4));
