// A book of 2024 on disk with debtor accounting on account 5600 for the
// tests of the customer and product windows: two customers, two products,
// and for customer "ravn" an invoice paid in full and a credit note, for
// customer "krage" an open invoice. Windows are built into a shown window,
// as the main window holds its views.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <FL/Fl_Window.H>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

namespace debtor_test {

using namespace quorix;

inline std::string const ravn_uuid = "11111111-1111-4111-8111-111111111111";
inline std::string const krage_uuid = "22222222-2222-4222-8222-222222222222";

inline Customer customer(std::string const& uuid, std::u8string const& shortcut, std::u8string const& name)
{
  Customer c;
  c.internal_uuid = uuid;
  c.shortcut = shortcut;
  c.name = name;
  return c;
}

// The price is written the Danish way, with a decimal comma and an optional minus, as "-50,00". A
// fresh uuid is assigned on each call. The unit is "stk" unless the caller changes it afterwards.
inline Product product(std::u8string const& shortcut, std::u8string const& text, char const* price, long account,
                       std::u8string const& vat_code)
{
  Product p;
  p.assign_uuid();
  p.shortcut = shortcut;
  p.text = text;
  p.unit_price = Money(std::u8string_view(string_to_u8string(price)));
  p.unit = u8"stk";
  p.account = Account_number(account);
  p.vat_code = vat_code;
  return p;
}

class Debtor_book_test : public shell_test::Shell_test {
protected:
  // The fixture's book, or with `with_postings` false one without invoices.
  Book debtor_book(bool with_postings = true)
  {
    std::string text(book_edit_fixture::chart_text);
    // Turns the first ";deb;" of the chart into ";&deb;". Were it not there, find would give npos
    // and replace would throw std::out_of_range, so a changed chart stops the fixture here.
    text.replace(text.find(";deb;"), 5, ";&deb;");
    Customers customers;
    customers.add(customer(ravn_uuid, u8"ravn", u8"Ravn & Søn ApS"));
    customers.add(customer(krage_uuid, u8"krage", u8"Krage Byg"));
    std::vector<Product> const products{product(u8"timer", u8"Konsulenttimer", "850,00", 1000, u8"S"),
                                        product(u8"fragt", u8"Fragt", "-50,00", 1000, u8"-")};
    std::map<Invoice_number, Invoice> invoices;
    if (with_postings) {
      auto const add = [&](long number, std::string const& uuid, char const* total) {
        // The day follows from the number: 17 - 16 gives 1 February, 18 the 2nd and 19 the 3rd.
        // The journal entries below use the same days, so change both together.
        invoices[Invoice_number(number)] = Invoice(uuid, Invoice_number(number), Simple_date(2024, 2, number - 16),
                                                   Simple_date(2024, 3, 1), Money(std::u8string_view(
                                                                                string_to_u8string(total))));
      };
      add(17, ravn_uuid, "1250,00");
      add(18, krage_uuid, "500,00");
      add(19, ravn_uuid, "-250,00");
    }
    // With the invoices 17 to 19 the number given is 20, one past the last; without them it is 17,
    // which the first would have had.
    Book book(user_files, general, temporary, u8"Ravn ApS 2024", Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
              book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {}, customers, products, invoices,
              {true, Account_number(5600), Invoice_number(with_postings ? 20 : 17)}, {});
    if (!with_postings) return book;
    // Entries go into a copy of the journal; the book gets them with save().
    auto journal = book.cget_journal();
    auto const post = [&](char const* voucher, int day, char const* account, char const* amount, char8_t const* what) {
      journal.add(Accounting_entry{Transaction_or_invoice_number(string_to_u8string(voucher)), Simple_date(2024, 2, day),
                                   what, Account_or_invoice_number(string_to_u8string(account)),
                                   Money(std::u8string_view(string_to_u8string(amount)))},
                  u8"2024-02-01T10:00:00");
    };
    // Each voucher adds up to zero: 1250 on F17 against 1000 on account 1000 and 250 on 6000.
    // Voucher 7 later puts -1250 on F17, which brings it to 0, while F18 stays at 500 and F19 at
    // -250.
    post("F17", 1, "F17", "1250,00", u8"Faktura 17");
    post("F17", 1, "1000", "-1000,00", u8"Faktura 17");
    post("F17", 1, "6000", "-250,00", u8"Faktura 17");
    post("F18", 2, "F18", "500,00", u8"Faktura 18");
    post("F18", 2, "1000", "-500,00", u8"Faktura 18");
    post("7", 10, "5820", "1250,00", u8"Indbetaling Ravn");
    post("7", 10, "F17", "-1250,00", u8"Indbetaling Ravn");
    post("F19", 3, "F19", "-250,00", u8"Kreditnota 19");
    post("F19", 3, "1000", "250,00", u8"Kreditnota 19");
    book.save(journal);
    // Drops the open book first, so that the one handed to the test is opened anew by name with
    // the saved entries.
    book = Book();
    return reopened();
  }

  Book reopened() { return Book(user_files, general, temporary, std::u8string(u8"Ravn ApS 2024")); }

  // A window shown first: views take the focus while they are built.
  Fl_Window& shown_window_for_views()
  {
    auto& window = make_window<Fl_Window>(look_and_feel.panel_width, look_and_feel.panel_height, "Visning");
    // A new FLTK window is the current group until end(); without this, widgets made later would
    // land in it unasked.
    window.end();
    show(window);
    return window;
  }

  template <typename View, typename... Args>
  View& build_view(Fl_Window& window, Args&&... args)
  {
    // Between begin() and end() the window is FLTK's current group, so the view becomes its child.
    // The reference returned is good for as long as the window keeps the view.
    window.begin();
    auto& view = *add_widget<View>(std::forward<Args>(args)...);
    window.end();
    pump();
    return view;
  }

  static std::vector<std::string> column(Expanding_input_table const& table, long c)
  {
    std::vector<std::string> texts;
    for (long r = 0; r < table.rows(); ++r) texts.push_back(u8string_to_string(table.get_canonical(r, c, true)));
    return texts;
  }

  static std::vector<std::string> labels_of(Popup_menu const& menu)
  {
    std::vector<std::string> labels;
    // A null label becomes an empty text, since a std::string cannot be made from null; positions
    // in the list stay those of the menu.
    for (auto const& item : menu.get_items()) labels.push_back(item.label ? item.label : "");
    return labels;
  }
};

}  // namespace debtor_test
