// What the tests of the shell's dialogues share: a user folder with books
// made from the engine tests' small chart, finding a form's widgets by
// their labels, typing into fields as the user does, and reading the text
// of the message boxes they raise.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "tests/ravnbok_engine/book_edit_fixture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace shell_test {

using namespace quorix;

inline std::string label_of(Fl_Widget const* widget) { return widget && widget->label() ? widget->label() : ""; }

// The text a message box was given; it shows it with long lines broken.
inline std::string shown_text(Fl_Window& window)
{
  return u8string_to_string(dynamic_cast<Choice_dialogue const&>(window).given_text());
}

// The first widget of the type with the label, anywhere in the group.
template <typename W = Fl_Button>
W* labelled(Fl_Group& group, std::string const& label)
{
  for (int i = 0; i < group.children(); ++i) {
    auto* const child = group.child(i);
    if (auto* const widget = dynamic_cast<W*>(child); widget && label_of(widget) == label) return widget;
    if (auto* const inner = child->as_group())
      if (auto* const found = labelled<W>(*inner, label)) return found;
  }
  return nullptr;
}

// The text replaced as typing does it: the field tells its owner.
inline void type(generic_input_field& field, std::u8string const& text)
{
  field.set_value(text);
  field.notify();
}

inline std::string text_of(generic_input_field const& field) { return u8string_to_string(field.get_value()); }

// Fixed invoice data with everything an invoice needs.
inline Company_information complete_company_information()
{
  Company_information information;
  information[Company_information::official_name_key] = u8"Ravn & Søn ApS";
  information[Company_information::cvr_key] = u8"12345678";
  information[Company_information::address_key] = u8"Kragevej 17, 8000 Aarhus C";
  information[Company_information::bank_name_key] = u8"Østjysk Bank";
  information[Company_information::bank_reg_key] = u8"1234";
  information[Company_information::bank_account_key] = u8"0001234567";
  return information;
}

class Shell_test : public test_support::Gui_test {
protected:
  // Answers the next box with this title with Enter and keeps its text.
  void answer_box(std::string const& title, std::string* text)
  {
    when_shown(title, [text](Fl_Window& window) {
      *text = shown_text(window);
      press_return(window);
    });
  }

  Book create(std::u8string const& name = u8"Ravn ApS 2024", bool debtor = false)
  {
    Book::Debtor_accounting_info info;
    Layout layout = book_edit_fixture::chart();
    if (debtor) {
      std::string text(book_edit_fixture::chart_text);
      text.replace(text.find(";deb;"), 5, ";&deb;");
      layout = book_edit_fixture::chart(text);
      info = {true, Book::Account_number(5600), Invoice_number(17)};
    }
    return Book(user_files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), layout,
                book_edit_fixture::vat_codes(), {}, {}, {}, {}, info, {});
  }

  // A year of 2024 with a profit of 1.000 in the bank, read again from its
  // folder.
  Book closable(std::u8string const& name = u8"Ravn ApS 2024")
  {
    auto book = create(name);
    auto journal = book.cget_journal();
    for (auto const& [account, amount] : {std::pair{1000L, -1000L}, {5820L, 1000L}})
      journal.add(Accounting_entry{Transaction_or_invoice_number("1"), Simple_date(2024, 3, 1), u8"Salg",
                                   Account_or_invoice_number(Book::Account_number(account)), Money(amount)},
                  u8"2024-03-01T10:00:00");
    book.save(journal);
    book = Book();
    return Book(user_files, general, temporary, name);
  }

  test_support::Temp_dir home;
  Ravnbok_user_files user_files{home.path(), u8"Ravnbok version 2.0\n", u8"Ravnbok 2.0"};
  General_settings general;
  Temporary_settings temporary;
};

}  // namespace shell_test
