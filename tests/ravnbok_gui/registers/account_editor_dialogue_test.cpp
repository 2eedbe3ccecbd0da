/*
 * Works the account editor as a user would, with text typed into its fields, Gem clicked and
 * Escape pressed. run_editor is the hub: it registers a step to run inside the window with the
 * expected title, opens the dialogue, and returns the account number left in the result slot once
 * the step has closed it. The tests compare what the form shows and locks, what a save writes to
 * the chart file, and which message, focus and unchanged file a refused save leaves behind.
 */
#include "ravnbok_gui/registers/account_editor_dialogue.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/label.hpp"
#include "tests/ravnbok_gui/registers/chart_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

std::string const title = "Ravnbok - Ravn ApS 2024 - Redigér konto";

class Account_editor_test : public chart_test::Chart_test {
protected:
  // Runs the editor on the account with the step inside it; the result
  // slot afterwards.
  Account_number run_editor(Book& book, long number, bool allow_type_change,
                            std::function<void(Edit_account_dialogue&)> step)
  {
    // The step has to be registered before run_dialogue, which returns only after the step has
    // closed the window. A window of another class under this title makes the cast throw
    // std::bad_cast.
    when_shown(title, [step](Fl_Window& w) { step(dynamic_cast<Edit_account_dialogue&>(w)); });
    // 99999 is expected by no test, so a slot the dialogue never wrote to would be noticed.
    Account_number result(99999);
    // A number of 0 means an empty Account_number, which opens the form for a new account.
    run_dialogue<Edit_account_dialogue>(book, string_to_u8string(title),
                                        number ? Account_number(number) : Account_number(), &result,
                                        allow_type_change);
    return result;
  }

  static void save(Edit_account_dialogue& dialogue) { click(*labelled(dialogue, "&Gem")); }

  static std::string active_types(Fl_Choice const& choice)
  {
    std::string flags;
    // FLTK counts the terminating item in size(), hence the minus one. The string has one digit
    // per type, so 0010000000 means that type 2 alone can be chosen.
    for (int i = 0; i < choice.size() - 1; ++i) flags += choice.menu()[i].active() ? '1' : '0';
    return flags;
  }

  static bool locked(any_input_field const& field) { return field.text_input().readonly() != 0; }
};

TEST_F(Account_editor_test, TheFormShowsTheAccountAndLocksWhatItsTypeCannotHold)
{
  auto book = create();
  struct Case {
    long number;
    bool allow;
    std::string shown;  // number|name|type|shortcuts|VAT|sum from|balance|ERST
    std::string locks;  // number, shortcuts, VAT, sum from; balance box inactive
    std::string types;
  };
  Case const cases[] = {
      {0, false, "||0||||0|", "00001", "1111111111"},
      {1000, false, "1000|Salg|0|s|S||0|", "10011", "1000000000"},
      {1900, true, "1900|Periodens resultat|4|&pr||1000|0|", "10100", "1111111111"},
      {5600, false, "5600|Debitorer|2|deb|||1|", "10111", "0010000000"},
      {1500, false, "1500|Overskrift|9||||0|", "11110", "0000000001"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.number);
    std::string shown;
    std::string locks;
    std::string types;
    // The step only copies values out before Escape; they are compared after the dialogue is gone.
    run_editor(book, c.number, c.allow, [&](Edit_account_dialogue& d) {
      shown = text_of(*d.number_input()) + "|" + text_of(*d.name_input()) + "|" +
              std::to_string(d.type_input()->value()) + "|" + text_of(*d.shortcuts_input()) + "|" +
              text_of(*d.vat_code_input()) + "|" + text_of(*d.sum_from_input()) + "|" +
              std::to_string(d.balance_input()->value()) + "|" + text_of(*d.erst_input());
      // The four digits from this loop are 1 for a read-only field, while the fifth is 1 when the
      // balance box is active. So 10011 for account 1000 means number and sum-from locked,
      // shortcuts and VAT code open, and the balance box available.
      for (auto const* field : {d.number_input(), d.shortcuts_input(), d.vat_code_input(), d.sum_from_input()})
        locks += locked(*field) ? '1' : '0';
      locks += d.balance_input()->active() ? '1' : '0';
      types = active_types(*d.type_input());
      screenshot(d, "account-" + std::to_string(c.number));
      press_escape(d);
    });
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(locks, c.locks);
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(Account_editor_test, ANewAccountAndAChangedOneAreSavedToTheChartFile)
{
  auto book = create();
  auto const added = run_editor(book, 0, false, [](Edit_account_dialogue& d) {
    type(*d.number_input(), u8"1200");
    type(*d.name_input(), u8"Porto");
    d.type_input()->value(1);
    type(*d.shortcuts_input(), u8"po ; pt");
    type(*d.vat_code_input(), u8"S");
    d.balance_input()->value(1);
    type(*d.erst_input(), u8"2390");
    save(d);
  });
  EXPECT_EQ(added, Account_number(1200));
  // The first shortcut goes to the fourth field and the second to the ninth, both without the
  // spaces typed around the semicolon; x is the ticked balance box.
  EXPECT_EQ(record_of(saved_chart(book), 1200), "1200;Porto;o;po;S;;x;2390;pt;");

  auto const changed = run_editor(book, 1200, false, [](Edit_account_dialogue& d) {
    EXPECT_EQ(label_of(d.erst_name_label()), "Porto og gebyrer");
    type(*d.name_input(), u8"Porto og fragt");
    type(*d.shortcuts_input(), u8"pf");
    type(*d.vat_code_input(), u8"");
    d.balance_input()->value(0);
    type(*d.erst_input(), u8"1830");
    save(d);
  });
  EXPECT_EQ(changed, Account_number(1200));
  // Emptied fields are written as empty, so the old S, x and pt must be gone. The next line asks
  // the book in memory for the same record, which must not lag behind the file.
  EXPECT_EQ(record_of(saved_chart(book), 1200), "1200;Porto og fragt;o;pf;;;;1830;;");
  EXPECT_EQ(record_of(book.cget_layout(), 1200), "1200;Porto og fragt;o;pf;;;;1830;;");
}

// Each refusal is shown under the editor's title and leaves the editor open
// with the text typed, the focus on the field to mend where there is one,
// and the chart file as it was.
TEST_F(Account_editor_test, ARefusedSaveIsShownAndChangesNothing)
{
  auto book = closable();
  struct Case {
    char const* what;
    long number;
    bool allow;
    std::function<void(Edit_account_dialogue&)> edit;
    std::string message;
    std::function<any_input_field*(Edit_account_dialogue&)> focused;
  };
  auto const new_account = [](std::u8string number, std::u8string name) {
    // number and name are captured by copy, since the returned step runs after the call that made
    // it has ended.
    return [number, name](Edit_account_dialogue& d) {
      type(*d.number_input(), number);
      type(*d.name_input(), name);
    };
  };
  Case const cases[] = {
      {"no number", 0, false, new_account(u8"", u8"Porto"), "Kontonummer: \"\" er ikke et gyldigt kontonummer",
       [](Edit_account_dialogue& d) { return d.number_input(); }},
      {"no name", 0, false, new_account(u8"1200", u8""), "Kontonavn mangler",
       [](Edit_account_dialogue& d) { return d.name_input(); }},
      {"sum without a range", 0, false,
       [&](Edit_account_dialogue& d) {
         new_account(u8"1950", u8"I alt")(d);
         d.type_input()->value(4);
       },
       "Sumfra: \"\" er ikke et gyldigt kontonummer", [](Edit_account_dialogue& d) { return d.sum_from_input(); }},
      {"no ERST number", 0, false,
       [&](Edit_account_dialogue& d) {
         new_account(u8"1200", u8"Porto")(d);
         type(*d.erst_input(), u8"12a");
       },
       "'12a' er ikke gyldigt", nullptr},
      {"a number in use", 0, false, new_account(u8"1000", u8"Salg igen"), "Konto 1000 findes allerede i kontoplanen",
       nullptr},
      {"another type without the permission", 1100, false, [](Edit_account_dialogue& d) { d.type_input()->value(0); },
       "Kontotypen kan ikke ændres\n- med mindre du tillader dette under 'Indstillinger'->'Midlertidige "
       "indstillinger'",
       nullptr},
      {"a heading of an account with postings", 1000, true,
       [](Edit_account_dialogue& d) {
         d.type_input()->value(9);
         // Shortcuts and VAT code are cleared because a heading may hold neither; left in place
         // they would be refused themselves, and the message about postings would not be the one
         // shown.
         type(*d.shortcuts_input(), u8"");
         type(*d.vat_code_input(), u8"");
       },
       "Kontotypen kan ikke ændres til tekst- eller sumkonto, da der er posteringer på kontoen", nullptr},
  };
  auto const before = test_support::read_file(chart_file(book));
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    temporary.allow_account_type_change = c.allow;
    std::string shown;
    bool focus_right = false;
    bool stayed = false;
    auto const result = run_editor(book, c.number, c.allow, [&](Edit_account_dialogue& d) {
      c.edit(d);
      // The answer to the message box must be in place before save, since the box opens during the
      // click.
      answer_box("Fejl ved redigering af konto", &shown);
      save(d);
      stayed = d.shown();
      auto* const field = c.focused ? c.focused(d) : nullptr;
      // Where no field is named, the check is only that the focus has not jumped to the number
      // field.
      focus_right = field ? Fl::focus() == &field->text_input() : !d.number_input()->contains(Fl::focus());
      press_escape(d);
    });
    EXPECT_EQ(shown, c.message);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focus_right);
    // Cancelled: the slot keeps the number the editor was given.
    EXPECT_EQ(result, c.number ? Account_number(c.number) : Account_number());
  }
  EXPECT_EQ(test_support::read_file(chart_file(book)), before);
}

}  // namespace
