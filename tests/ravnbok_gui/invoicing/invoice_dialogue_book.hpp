// A debtor book whose year holds today, for the invoice dialogues, which
// date a new invoice today: customers "ravn" and "krage", the product
// "timer" (850,00 a unit, VAT code S) and the VAT-free "gebyr" (100,00, no
// unit), complete invoice data, and an installation with the shipped
// invoice templates.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/invoicing/invoice_item_table.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

namespace invoice_test {

using namespace quorix;
using namespace debtor_test;

using Texts = std::vector<std::string>;

inline std::u8string const book_name = u8"Ravn ApS";
inline std::string const title_prefix = "Ravnbok - Ravn ApS - ";

// Hides, and counts, every window with the title shown while it lives: a
// box that must not come would otherwise wait for an answer for ever.
class Window_watch {
public:
  explicit Window_watch(std::string title) : title_(std::move(title)) { Fl::add_timeout(0.02, tick, this); }
  ~Window_watch() { Fl::remove_timeout(tick, this); }
  Window_watch(Window_watch const&) = delete;
  Window_watch& operator=(Window_watch const&) = delete;

  int seen = 0;

private:
  static void tick(void* data)
  {
    auto* const self = static_cast<Window_watch*>(data);
    if (auto* const window = test_support::Gui_test::shown_window(self->title_)) {
      ++self->seen;
      window->hide();
    }
    Fl::repeat_timeout(0.02, tick, data);
  }

  std::string title_;
};

inline std::filesystem::path book_folder_path(Book const& book) { return book.cget_owner().get_book_folder(); }

class Invoice_dialogue_test : public Debtor_book_test {
protected:
  Book current_book()
  {
    std::string text(book_edit_fixture::chart_text);
    text.replace(text.find(";deb;"), 5, ";&deb;");
    Customers customers;
    customers.add(customer(ravn_uuid, u8"ravn", u8"Ravn & Søn ApS"));
    customers.add(customer(krage_uuid, u8"krage", u8"Krage Byg"));
    auto fee = product(u8"gebyr", u8"Ekspeditionsgebyr", "100,00", 1000, u8"");
    fee.unit.clear();
    std::vector<Product> const products{product(u8"timer", u8"Konsulenttimer", "850,00", 1000, u8"S"), fee};
    auto const today = Simple_date::today();
    return Book(user_files, general, temporary, book_name, today - Simple_date::Days(100),
                today + Simple_date::Days(100), book_edit_fixture::chart(text), book_edit_fixture::vat_codes(), {},
                customers, products, {}, {true, Account_number(5600), Invoice_number(17)},
                shell_test::complete_company_information());
  }

  static Texts column(Expanding_input_table const& table, long c) { return Debtor_book_test::column(table, c); }

  // Answers the next box with the title by the key, keeping its text.
  static void answer(std::string const& title, std::string* text, int key = FL_Enter, int state = 0,
                     char const* key_text = "\r")
  {
    when_shown(title, [=](Fl_Window& box) {
      if (text) *text = shell_test::shown_text(box);
      press_key(box, key, state, key_text);
    });
  }

  Process_tempdir tempdir{u8"ravnbok-temp-"};
  test_support::Temp_dir installation_folder;
  Ravnbok_installation_files installation = shell_test::copied_installation(installation_folder.path());
};

}  // namespace invoice_test
