#include "ravnbok_gui/shell/metadata_panel.hpp"

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

class Metadata_panel_test : public Shell_test {
protected:
  Metadata_panel& view(Book& book, bool remote = false)
  {
    auto& window = make_window<Fl_Window>(look_and_feel.panel_width, look_and_feel.panel_height, "Stamdata");
    auto* const panel = new Metadata_panel(book, remote);
    window.end();
    show(window);
    return *panel;
  }

  // "revert save" as 0 and 1 for inactive and active.
  static std::string buttons(Metadata_panel const& panel)
  {
    return std::to_string(panel.revert_button()->active()) + std::to_string(panel.save_button()->active());
  }
};

}  // namespace

TEST_F(Metadata_panel_test, TheButtonsFollowWhetherTheFieldsDifferAndAreValid)
{
  auto book = create(u8"Ravn ApS 2024", true);
  auto& panel = view(book);
  EXPECT_EQ(text_of(*panel.name_input()), "Ravn ApS 2024");
  EXPECT_EQ(text_of(*panel.end_input()), "2024-12-31");
  EXPECT_EQ(text_of(*panel.next_invoice_number_input()), "F17");
  EXPECT_EQ(buttons(panel), "00");

  type(*panel.name_input(), u8"Ravn ApS");
  EXPECT_EQ(buttons(panel), "11");
  type(*panel.name_input(), u8"Ravn ApS 2024");
  EXPECT_EQ(buttons(panel), "00");

  struct Case {
    char const* name;
    std::function<void()> edit;
  };
  Case const invalid[] = {
      {"empty name", [&] { type(*panel.name_input(), u8""); }},
      {"unreadable date", [&] { type(*panel.start_input(), u8"1. smarch"); }},
      {"invoice number out of range", [&] { type(*panel.next_invoice_number_input(), u8"F0"); }},
  };
  for (auto const& c : invalid) {
    SCOPED_TRACE(c.name);
    c.edit();
    EXPECT_EQ(buttons(panel), "10");
    click(*panel.revert_button());
    EXPECT_EQ(buttons(panel), "00");
    EXPECT_EQ(text_of(*panel.name_input()), "Ravn ApS 2024");
  }

  // Without debtor accounting there is no invoice number to change.
  auto plain = create(u8"Krage ApS 2024");
  EXPECT_EQ(view(plain).next_invoice_number_input(), nullptr);
}

// Keys as the user types them into the field, at the end of its text; a
// "\b" is the backspace key.
void type_keys(Fl_Window& window, any_input_field& field, std::string const& keys)
{
  auto& input = field.text_input();
  if (!field.contains(Fl::focus())) input.take_focus();
  input.position(input.size());
  for (char const key : keys) {
    if (key == '\b')
      test_support::Gui_test::press_key(window, FL_BackSpace, 0, "\b");
    else
      test_support::Gui_test::press_key(window, static_cast<unsigned char>(key), 0, std::string(1, key));
  }
}

// The buttons followed the fields only once a field was left with Tab: a name
// typed and deleted again left "Gem ændringer" active.
TEST_F(Metadata_panel_test, TheButtonsFollowEveryKeyWithoutLeavingTheField)
{
  // The view outlives the test's body, and reports the field left when its
  // window goes.
  auto& book = keep(create(u8"Ravn ApS 2024", true));
  auto& panel = view(book);
  auto& window = *panel.window();
  std::string const erase_date(10, '\b');
  struct Case {
    char const* what;
    any_input_field* field;
    std::string keys;
    char const* buttons;
    char const* text;
  };
  Case const cases[] = {
      {"a letter added to the name", panel.name_input(), "X", "11", "Ravn ApS 2024X"},
      {"and deleted again", panel.name_input(), "X\b", "00", "Ravn ApS 2024"},
      {"the name emptied", panel.name_input(), std::string(13, '\b'), "10", ""},
      {"an unreadable start date", panel.start_input(), erase_date + "1. smarch", "10", "1. smarch"},
      {"another start date, kept as typed", panel.start_input(), erase_date + "2.1.2024", "11", "2.1.2024"},
      {"the same start date in other words", panel.start_input(), erase_date + "1.1.2024", "00", "1.1.2024"},
      {"an invoice number out of range", panel.next_invoice_number_input(), "\b\b\b0", "10", "0"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    type_keys(window, *c.field, c.keys);
    EXPECT_EQ(buttons(panel), c.buttons);
    EXPECT_EQ(text_of(*c.field), c.text);
    click(*panel.revert_button());
    ASSERT_EQ(buttons(panel), "00");
  }

  // Left, a date takes its own form.
  type_keys(window, *panel.end_input(), erase_date + "30.12.2024");
  EXPECT_EQ(text_of(*panel.end_input()), "30.12.2024");
  press_tab(window);
  EXPECT_EQ(text_of(*panel.end_input()), "2024-12-30");
  EXPECT_EQ(buttons(panel), "11");
}

// A name typed without Tab, then another view: the window destroys the view
// with the focus still in the name field, FLTK moved it on from inside the
// view's destructor, and the field's action ran on the half-destroyed view,
// which ended the program and left the book locked.
TEST_F(Metadata_panel_test, DestroyedWhileANameIsTypedTheViewGoesQuietly)
{
  auto book = create(u8"Ravn ApS 2024");
  auto& window = make_window<Fl_Window>(look_and_feel.panel_width, look_and_feel.panel_height, "Stamdata");
  auto& client_area = *new Fl_Group(0, 0, window.w(), window.h());
  auto* const panel = new Metadata_panel(book, false);
  client_area.end();
  window.end();
  show(window);
  give_keyboard(window);
  type_keys(window, *panel->name_input(), "X");
  ASSERT_EQ(buttons(*panel), "11");
  client_area.clear();
  EXPECT_EQ(client_area.children(), 0);
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024");
}

TEST_F(Metadata_panel_test, SavingAppliesTheEditsAndARefusalKeepsThemInTheFields)
{
  auto book = create(u8"Ravn ApS 2024", true);
  auto& panel = view(book);
  type(*panel.name_input(), u8"Ravn ApS 2024 A");
  type(*panel.next_invoice_number_input(), u8"40");
  panel.write_protection()->value(1);
  panel.write_protection()->do_callback();
  click(*panel.save_button());
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024 A");
  EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(40));
  EXPECT_TRUE(book.is_read_only());
  EXPECT_EQ(text_of(*panel.next_invoice_number_input()), "F40");
  EXPECT_EQ(buttons(panel), "00");

  // Lifting the protection asks; "Nej! (Esc)" shows the book's values again.
  type(*panel.name_input(), u8"Ravn ApS 2024 B");
  panel.write_protection()->value(0);
  panel.write_protection()->do_callback();
  std::string question;
  when_shown("Ravnbok", [&question](Fl_Window& window) {
    question = shown_text(window);
    press_escape(window);
  });
  click(*panel.save_button());
  EXPECT_EQ(question,
            "Du er i gang med at ophæve skrivebeskyttelsen af regnskabet\nEr du helt sikker på, det er meningen?");
  EXPECT_EQ(text_of(*panel.name_input()), "Ravn ApS 2024 A");
  EXPECT_EQ(panel.write_protection()->value(), 1);
  EXPECT_TRUE(book.is_read_only());

  // A date the book refuses together with a new name: the alert, nothing
  // saved, the typed values stay, and reverting shows the book's name.
  // The name used to be saved alone, under a title and a revert that still
  // showed the old one.
  book.set_read_only(false);
  auto& fresh = view(book);
  type(*fresh.name_input(), u8"Ravn ApS 2024-25");
  type(*fresh.end_input(), u8"2023-12-31");
  std::string shown;
  answer_box(as_charptr(Metadata_panel::error_title), &shown);
  click(*fresh.save_button());
  EXPECT_EQ(shown, "Slutdato for regnskabet skal være senere end startdato");
  EXPECT_EQ(book.get_book_name(), u8"Ravn ApS 2024 A");
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024 A"});
  EXPECT_EQ(text_of(*fresh.name_input()), "Ravn ApS 2024-25");
  EXPECT_EQ(text_of(*fresh.end_input()), "2023-12-31");
  EXPECT_EQ(buttons(fresh), "11");
  click(*fresh.revert_button());
  EXPECT_EQ(text_of(*fresh.name_input()), "Ravn ApS 2024 A");

  // Saved, the title names the book by its new name.
  type(*fresh.name_input(), u8"Ravn ApS 2024-25");
  click(*fresh.save_button());
  EXPECT_STREQ(fresh.window()->label(), "Ravnbok - Ravn ApS 2024-25 - Stamdata");
}

TEST_F(Metadata_panel_test, PrintsTheMasterDataWithTheValuesInColumnThirty)
{
  auto book = create(u8"Ravn ApS 2024", true);
  book.set_closed();
  auto& panel = view(book);
  test_support::Temp_dir folder;
  auto const file = folder / "stamdata.pdf";
  when_shown("Ravnbok - udskrift", [](Fl_Window& window) { press_return(window); });
  when_shown("Vælg destinationsfil", [&](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
  panel.print();
  ASSERT_TRUE(std::filesystem::exists(file));

  std::istringstream text(test_support::run_command("pdftotext -layout '" + file.string() + "' -"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);)
    if (auto const start = line.find_first_not_of(" \f"); start != std::string::npos) lines.push_back(line.substr(start));
  ASSERT_GE(lines.size(), 9u);
  auto const find = [&lines](std::string const& start) {
    for (auto const& line : lines)
      if (line.starts_with(start)) return line;
    return std::string("missing: ") + start;
  };
  EXPECT_NE(find("Stamdata"), "missing: Stamdata");
  EXPECT_EQ(find("Regnskabsnavn:"), "Regnskabsnavn:               Ravn ApS 2024");
  EXPECT_EQ(find("Slutdato:"), "Slutdato:                    2024-12-31");
  EXPECT_EQ(find("Senest sikkerhedskopieret:"), "Senest sikkerhedskopieret:");
  EXPECT_EQ(lines[lines.size() - 2], "Næste fakturanummer er F17");
  EXPECT_EQ(lines.back(), "Regnskabet er afsluttet");
}
