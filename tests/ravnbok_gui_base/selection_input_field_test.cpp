/*
 * Drives the input fields in which a user names an account, a VAT code, an ERST number or a
 * product, by typing or by picking from a window. Typed text is judged through is_valid, canonical
 * and friendly, or stored with set_value and read back as text or as an interpreted value. A pick
 * opens a window inside the key press or click that asks for it, so what is to be done there is
 * registered with when_shown beforehand. The counter behind the shared action tells whether a
 * field reported a change.
 */
#include "ravnbok_gui_base/selection_input_field.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// GoogleTest before FLTK: X11's macros None and Bool would break it.
#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_gui_base/account_number_input_field.hpp"
#include "ravnbok_gui_base/erst_account_number_input_field.hpp"
#include "ravnbok_gui_base/product_input_field.hpp"
#include "ravnbok_gui_base/vat_code_input_field.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"
#include "tests/support_gui/gui_test.hpp"

using namespace quorix;

namespace {

// Rows may stop short of the eight headings; the cells left out are empty. Account 1999 is a sum
// from 1000, placed between two ordinary accounts so that the cursor has to cross it.
Layout chart()
{
  std::istringstream file("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                          "1000;Salg;i;sa\n"
                          "1999;Indtægter i alt;si;;;1000\n"
                          "2000;Varekøb;o;vk\n"
                          "5820;Bank;a;bk\n");
  return Layout(file);
}

Product product(std::u8string const& shortcut, std::u8string const& text)
{
  Product p;
  p.assign_uuid();
  p.shortcut = shortcut;
  p.text = text;
  return p;
}

// The expected values are narrow literals, which a std::u8string cannot be compared with.
std::string s(std::u8string const& text) { return u8string_to_string(text); }

class Field_test : public test_support::Gui_test {
protected:
  Fl_Window& window = make_window<Fl_Window>(500, 200, "Felter");
  Layout const layout = chart();
  int notified = 0;
  // Fields are handed the address of this object and not a copy, so it is a member that lives as
  // long as the test body does.
  std::function<void()> action = [this] { ++notified; };

  template <typename F, typename... Args>
  F& make_field(Args&&... args)
  {
    // begin() makes the window FLTK's current group, which a newly built widget joins as a child;
    // end() closes it so that widgets built later do not land there.
    window.begin();
    auto& field = *add_widget<F>(std::forward<Args>(args)...);
    window.end();
    return field;
  }
};

}  // namespace

TEST_F(Field_test, TheTextPartAndTheButtonShareTheFieldsWidth)
{
  std::vector<Product> const products;
  auto& account = make_field<account_number_input_field>(10, 10, 300, 25, layout, u8"Vælg konto", &action);
  auto& item = make_field<product_input_field>(10, 50, 300, 25, products, &action);
  // The casts give the braced list one element type, so both kinds of field go through the same
  // checks.
  for (selection_input_field* field : {static_cast<selection_input_field*>(&account), static_cast<selection_input_field*>(&item)}) {
    // The button is a square as wide as the field is high: 300 - 25 leaves 275 for the text, and
    // 400 - 25 leaves 375 after the resize.
    EXPECT_EQ(field->text_field().w(), 275);
    EXPECT_EQ(field->selection_button().x(), 10 + 275);
    EXPECT_EQ(field->selection_button().w(), 25);
    EXPECT_EQ(field->selection_button().h(), 25);
    EXPECT_STREQ(field->selection_button().label(), "...");
    field->resize(10, field->y(), 400, 25);
    EXPECT_EQ(field->text_field().w(), 375);
    EXPECT_EQ(field->selection_button().x(), 10 + 375);
  }
}

TEST_F(Field_test, AnAccountIsNamedByNumberNameOrShortcut)
{
  auto& field = make_field<account_number_input_field>(layout, u8"Vælg konto");
  struct Case {
    char8_t const* text;
    bool valid;
    char const* canonical;
    char const* friendly;
  };
  // A shortcut, a name and a number each lead to the account number. Text that names nothing is
  // refused but comes back unchanged, and so does 4711, which is a number but not one in the
  // chart.
  Case const cases[] = {{u8"vk", true, "2000", "2000, Varekøb"},
                        {u8"Bank", true, "5820", "5820, Bank"},
                        {u8"1000", true, "1000", "1000, Salg"},
                        {u8"Husleje", false, "Husleje", "Husleje"},
                        {u8"4711", false, "4711", "4711"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(s(c.text));
    EXPECT_EQ(field.is_valid(c.text), c.valid);
    EXPECT_EQ(s(field.canonical(c.text)), c.canonical);
    EXPECT_EQ(s(field.friendly(c.text)), c.friendly);
  }
  field.set_value(u8"bk");
  EXPECT_EQ(field.get_interpreted_value(), Account_number(5820));
}

TEST_F(Field_test, F2AndTheButtonPickAnAccountAndACancelChangesNothing)
{
  auto& field = make_field<account_number_input_field>(10, 10, 300, 25, layout, u8"Vælg konto", &action);
  show(window);
  field.set_value(u8"vk");
  Fl::focus(&field.text_field().text_input());

  // The window opens and closes again within press_key, so the Escape has to be arranged before
  // the key is pressed.
  when_shown("Vælg konto", [](Fl_Window& w) { press_escape(w); });
  EXPECT_EQ(press_key(window, FL_F + 2), 1);
  // A cancel keeps the shortcut as it was typed; it is not even rewritten to 2000, and the action
  // does not run.
  EXPECT_EQ(s(field.get_value()), "vk");
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(field.contains(Fl::focus()));

  when_shown("Vælg konto", [](Fl_Window& w) {
    press_key(w, FL_Down);
    press_key(w, FL_Down);  // past the sum, which may not be picked
    press_return(w);
  });
  click(field.selection_button());
  // The pick is stored as the account number. It replaces vk although both name account 2000, and
  // the action runs once.
  EXPECT_EQ(s(field.get_value()), "2000");
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(field.contains(Fl::focus()));
}

// F2 in a read-only field once opened the window and wrote the pick into
// the field the user may not change.
TEST_F(Field_test, AReadOnlyFieldOpensNoWindow)
{
  auto& field = make_field<account_number_input_field>(10, 10, 300, 25, layout, u8"Vælg konto", &action);
  field.set_value(u8"1000");
  field.set_readonly(true);
  show(window);
  Fl::focus(&field.text_field().text_input());
  EXPECT_FALSE(field.selection_button().active());
  bool opened = false;
  // If F2 did open a window, its event loop would run this timeout, which notes the window and
  // hides it so that the test cannot hang. If not, pump() runs it, and does so before the local
  // flag it points to goes out of scope.
  Fl::add_timeout(0.0, [](void* seen) {
    *static_cast<bool*>(seen) = shown_window("Vælg konto") != nullptr;
    if (auto* w = shown_window("Vælg konto")) w->hide();
  }, &opened);
  press_key(window, FL_F + 2);
  pump();
  EXPECT_FALSE(opened);
  EXPECT_EQ(s(field.get_value()), "1000");
  field.set_readonly(false);
  EXPECT_TRUE(field.selection_button().active());
}

TEST_F(Field_test, VatCodesAreComparedInCapitals)
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "MOMS;6000;2020-01-01;25;1;Salgsmoms\n");
  Vat_codes const codes(in);
  auto& field = make_field<vat_code_input_field>(codes);
  EXPECT_TRUE(field.is_valid(u8"moms"));
  // A dash is accepted although the list holds only MOMS.
  EXPECT_TRUE(field.is_valid(u8"-"));
  EXPECT_FALSE(field.is_valid(u8"I25"));
  // Blanks around the code are dropped as well as the letters being raised.
  EXPECT_EQ(s(field.canonical(u8" moms ")), "MOMS");
  EXPECT_EQ(s(field.friendly(u8"moms")), "MOMS");
}

TEST_F(Field_test, AnErstNumberMustNameALineThatTakesAccounts)
{
  // The field is given no chart of its own, so the ERST chart is read before the field is asked
  // about any number.
  ERST_layout::read(std::filesystem::path(RAVNBOK_RESOURCES) / "ERST_kontoplan.csv");
  auto& field = make_field<erst_account_number_input_field>(10, 10, 300, 25, u8"Vælg ERST-konto");
  EXPECT_TRUE(field.is_valid(u8"1010"));
  EXPECT_EQ(s(field.friendly(u8"1010")), "1010, Salg af varer og ydelser");
  // A heading is no account, yet it is shown as such.
  EXPECT_FALSE(field.is_valid(u8"1000"));
  EXPECT_EQ(s(field.canonical(u8"1000")), "1000");
  EXPECT_EQ(s(field.friendly(u8"1000")), "1000, Overskrift, RESULTATOPGØRELSE");
  EXPECT_FALSE(field.is_valid(u8"abc"));
  field.set_value(u8"1050");
  EXPECT_EQ(field.get_interpreted_value(), ERST_number(1050));
}

TEST_F(Field_test, AProductIsNamedByItsShortcutInAnyCase)
{
  std::vector<Product> const products{product(u8"Ølkasse", u8"Kasse øl"), product(u8"kaffe", u8"Kaffe, 1 kg")};
  auto& field = make_field<product_input_field>(10, 10, 300, 25, products, &action);
  // The comparison must fold Ø and ø too, not only the ASCII letters.
  EXPECT_TRUE(field.is_valid(u8"ØLKASSE"));
  EXPECT_TRUE(field.is_valid(u8"ølkasse"));
  EXPECT_FALSE(field.is_valid(u8"te"));
  field.set_value(u8"KAFFE");
  // The field keeps the user's spelling; only the interpreted value is the product itself.
  EXPECT_EQ(s(field.get_value()), "KAFFE");
  EXPECT_EQ(s(field.get_interpreted_value().text), "Kaffe, 1 kg");

  show(window);
  Fl::focus(&field.text_field().text_input());
  // The list is sorted by shortcut: kaffe, then Ølkasse.
  when_shown("Vælg vare", [](Fl_Window& w) {
    // The key is the Latin-1 code of ø, while the text that goes with it is UTF-8. Typing it moves
    // the cursor to Ølkasse, which Enter then picks.
    press_key(w, 0xf8, 0, "ø");
    press_return(w);
  });
  press_key(window, FL_F + 2);
  EXPECT_EQ(s(field.get_value()), "Ølkasse");
  EXPECT_EQ(notified, 1);
}

TEST_F(Field_test, APickerShowsTheShortcutAndOpensItsFieldOnTheFocus)
{
  std::vector<Product> const products{product(u8"Ølkasse", u8"Kasse øl")};
  window.begin();
  // A plain input beside the picker, there to take the focus away so that the picker can be seen
  // both gaining and losing it.
  auto& before = *add_widget<Fl_Input>(10, 10, 100, 25);
  window.end();
  auto& picker = make_field<Product_display_and_input>(10, 50, 300, 25, products, &action);
  show(window);
  EXPECT_TRUE(picker.get_display().visible());
  EXPECT_FALSE(picker.get_product_field().visible());
  // The value stays as written, while the display looks the product up and shows the shortcut in
  // the product's own spelling.
  picker.set_value(u8"ølKASSE");
  EXPECT_EQ(s(picker.get_value()), "ølKASSE");
  EXPECT_STREQ(picker.get_display().label(), "Ølkasse");
  EXPECT_TRUE(picker.is_valid());

  before.take_focus();
  picker.take_focus();
  EXPECT_TRUE(picker.is_input_shown());
  EXPECT_FALSE(picker.get_display().visible());
  EXPECT_TRUE(picker.get_product_field().visible());
  EXPECT_TRUE(picker.contains(Fl::focus()));

  // Losing the focus swaps the display back in.
  before.take_focus();
  EXPECT_FALSE(picker.is_input_shown());
  EXPECT_TRUE(picker.get_display().visible());

  // A read-only picker keeps its display even when given the focus, yet reset() still empties it.
  picker.set_readonly(true);
  picker.take_focus();
  EXPECT_FALSE(picker.is_input_shown());
  picker.reset();
  EXPECT_EQ(s(picker.get_value()), "");
}
