/*
 * Drives the product list and its editor through real windows and checks both what they show and
 * what the book stores. A test registers a handler for a window title with when_shown, then
 * triggers the window; the handler types, clicks and closes it before the test goes on. The first
 * two tests run the editor directly on a Product, the other two reach it through the panel. The
 * fixture's context outlives a single panel and carries the remembered product from one to the
 * next.
 */
#include "ravnbok_gui/invoicing/products_panel.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_gui/invoicing/edit_product_dialogue.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/products_table.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"

using namespace quorix;
using namespace debtor_test;
using shell_test::label_of;
using shell_test::labelled;
using shell_test::shown_text;
using shell_test::text_of;
using shell_test::type;

namespace {

using Texts = std::vector<std::string>;

std::string const new_title = "Ravnbok - Ravn ApS 2024 - Ny vare";
std::string const edit_title = "Ravnbok - Ravn ApS 2024 - Redigér vare";

// Keeps the book's own order, unlike the table, which sorts by shortcut. Comparing the two shows
// whether a change touched the storage or just the view.
Texts stored_shortcuts(Book const& book)
{
  Texts texts;
  for (auto const& p : book.cget_products()) texts.push_back(u8string_to_string(p.shortcut));
  return texts;
}

class Products_test : public Debtor_book_test {
protected:
  Products_panel& open(Book& book)
  {
    auto& window = shown_window_for_views();
    return build_view<Products_panel>(window, book, context);
  }

  // Casting to a reference throws std::bad_cast if another kind of window turns up under the
  // expected title, so the test fails there instead of working on the wrong window.
  static Edit_product_dialogue& editor(Fl_Window& window) { return dynamic_cast<Edit_product_dialogue&>(window); }
  static unsigned background(Fl_Widget const& w) { return w.color(); }

  Products_panel_context context;
};

}  // namespace

TEST_F(Products_test, TheEditorChecksAsTheUserTypes)
{
  auto const book = debtor_book(false);
  Product product;
  // more1 is set here and never typed in the editor; the last check of this test is that saving
  // carries it through unchanged.
  product.more1 = u8"gemt";
  when_shown(new_title, [&](Fl_Window& window) {
    auto& dialogue = editor(window);
    auto& save = *dialogue.save_button();
    EXPECT_FALSE(save.active());
    type(dialogue.shortcut_input(), u8"  ");
    type(dialogue.text_input(), u8"Konsulenttimer");
    type(dialogue.account_input(), u8"1000");
    EXPECT_FALSE(save.active()) << "a shortcut of blanks is empty";
    type(dialogue.shortcut_input(), u8"timer");
    EXPECT_TRUE(save.active());
    // Entering the account fills in two things: the name label and, as the VAT field was empty,
    // the account's own code.
    EXPECT_EQ(label_of(&dialogue.account_name_label()), "Salg");
    EXPECT_EQ(text_of(dialogue.vat_code_input()), "S");

    type(dialogue.price_input(), u8"12,3,4");
    EXPECT_FALSE(save.active());
    // Entering the amount also rewrites it with two decimals, so 850 reads back as 850,00.
    type(dialogue.price_input(), u8"850");
    EXPECT_EQ(text_of(dialogue.price_input()), "850,00");

    // A sum account, then an account that is not there.
    type(dialogue.account_input(), u8"1900");
    EXPECT_FALSE(save.active());
    EXPECT_EQ(background(dialogue.account_input().text_field()), look_and_feel.colours.error.background);
    // An unknown account has no name, and the VAT code goes with it. The code must therefore be
    // entered again after the account, in that order, before the next save.
    type(dialogue.account_input(), u8"9999");
    EXPECT_EQ(label_of(&dialogue.account_name_label()), "");
    EXPECT_EQ(text_of(dialogue.vat_code_input()), "");

    type(dialogue.account_input(), u8"1000");
    type(dialogue.vat_code_input(), u8"-");
    EXPECT_TRUE(save.active());
    screenshot(dialogue, "editor");
    click(save);
  });
  // The handler above runs while this dialogue is open. The fields are compared afterwards, when
  // the editor has written its result back to product.
  run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - Ravn ApS 2024 - Ny vare", product, false);
  // The product began without a uuid, so saving must have given it one.
  EXPECT_FALSE(product.uuid.empty());
  EXPECT_EQ(product.shortcut, u8"timer");
  EXPECT_EQ(product.unit_price.to_u8string(true), u8"850,00");
  EXPECT_EQ(product.account, Account_number(1000));
  EXPECT_EQ(product.vat_code, u8"-");
  EXPECT_EQ(product.more1, u8"gemt");
}

TEST_F(Products_test, AnExpenseAccountIsSavedOnlyOnPurpose)
{
  auto const book = debtor_book(false);
  // Answer 1 dismisses the question with Escape, answer 2 accepts it with Alt+J. Only the second
  // may fill in the product.
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    Product product;
    std::string question;
    when_shown(new_title, [&](Fl_Window& window) {
      auto& dialogue = editor(window);
      type(dialogue.shortcut_input(), u8"fragt");
      type(dialogue.text_input(), u8"Fragt");
      type(dialogue.account_input(), u8"1100");
      // Registered before the click on save, since that click is what raises the question.
      when_shown("Ravnbok", [&](Fl_Window& box) {
        question = shown_text(box);
        press_key(box, answer == 2 ? 'j' : FL_Escape, answer == 2 ? FL_ALT : 0, answer == 2 ? "j" : "\033");
      });
      click(*dialogue.save_button());
      // A dismissed question saves nothing, so an editor that is still open is closed here to end
      // the dialogue.
      if (dialogue.shown()) press_escape(dialogue);
    });
    run_dialogue<Edit_product_dialogue>(book, u8"Ravnbok - Ravn ApS 2024 - Ny vare", product, false);
    // The text after the last line break is the part that depends on the type of account; the
    // lines before it name the account.
    EXPECT_EQ(question.substr(question.rfind('\n') + 1), "Denne konto anvendes normalt til udgifter");
    EXPECT_EQ(product.empty(), answer == 1);
  }
}

TEST_F(Products_test, AddingEditingAndDeletingChangeTheProductFile)
{
  auto book = debtor_book(false);
  auto& panel = open(book);
  auto& table = *panel.get_table();
  // Sorted by shortcut, whatever the file's order.
  EXPECT_EQ(column(table, 0), (Texts{"fragt", "timer"}));
  EXPECT_EQ(stored_shortcuts(book), (Texts{"timer", "fragt"}));
  screenshot(*panel.window(), "list");

  when_shown(new_title, [](Fl_Window& window) {
    auto& dialogue = editor(window);
    type(dialogue.shortcut_input(), u8"kaffe");
    type(dialogue.text_input(), u8"Kaffe, 1 kg");
    type(dialogue.price_input(), u8"89,95");
    // A letter instead of a number. The product is still expected in the book, so the field has to
    // turn it into an account that may be saved.
    type(dialogue.account_input(), u8"s");
    click(*dialogue.save_button());
  });
  click(*labelled(panel, "&Ny vare"));
  EXPECT_EQ(stored_shortcuts(book), (Texts{"timer", "fragt", "kaffe"}));
  EXPECT_EQ(column(table, 0), (Texts{"fragt", "kaffe", "timer"}));
  // The cursor follows the new product to its sorted place: kaffe falls between fragt and timer,
  // which is row 1.
  EXPECT_EQ(table.get_cursor_position().row, 1);

  // Closing without a change writes nothing.
  auto const files = book_folders::tree(home.path());
  table.cursor_to(2, 0);
  when_shown(edit_title, [](Fl_Window& window) { press_escape(window); });
  click(*labelled(panel, "&Redigér vare"));
  when_shown(edit_title, [](Fl_Window& window) { click(*editor(window).save_button()); });
  click(*labelled(panel, "&Redigér vare"));
  EXPECT_EQ(book_folders::tree(home.path()), files);

  table.cursor_to(2, 0);
  when_shown(edit_title, [](Fl_Window& window) {
    type(editor(window).price_input(), u8"900");
    click(*editor(window).save_button());
  });
  click(*labelled(panel, "&Redigér vare"));
  // The edited product moves to the end of the file.
  EXPECT_EQ(stored_shortcuts(book), (Texts{"fragt", "kaffe", "timer"}));
  EXPECT_EQ(book.cget_products().back().unit_price.to_u8string(true), u8"900,00");
  EXPECT_EQ(table.get_cursor_position().row, 2);

  table.cursor_to(0, 0);
  std::string question;
  when_shown("Ravnbok", [&](Fl_Window& box) {
    question = shown_text(box);
    press_key(box, 't', FL_ALT, "t");
  });
  press_key(*panel.window(), FL_Delete);
  EXPECT_EQ(question, "Bekræft sletning af:\nfragt: Fragt\n");
  EXPECT_EQ(stored_shortcuts(book), (Texts{"kaffe", "timer"}));
  // Adding, editing and deleting leave the context alone; it is filled when the view goes away.
  EXPECT_EQ(context.remembered_uuid, "");

  // The view reopens on the product it was left on.
  table.cursor_to(1, 0);
  // Read before the panel is removed, as the table goes with it.
  auto const timer_uuid = table.get_result().front().uuid;
  auto* gone = &panel;
  remove_widget(panel.window(), &gone);
  EXPECT_EQ(context.remembered_uuid, timer_uuid);
  auto& again = open(book);
  // With fragt deleted the list is kaffe, timer, so the remembered timer is found on row 1 again.
  EXPECT_EQ(again.get_table()->get_cursor_position().row, 1);
}

TEST_F(Products_test, AClosedBookOnlyShowsItsProducts)
{
  auto book = debtor_book(false);
  book.set_closed();
  auto& panel = open(book);
  // In a closed book the buttons that change products are not built at all, so the lookup by label
  // finds nothing.
  for (auto const* absent : {"&Ny vare", "&Redigér vare", "Slet vare (DEL)"}) EXPECT_FALSE(labelled(panel, absent));
  auto& table = *panel.get_table();
  EXPECT_EQ(labels_of(table.build_context_menu({0, 0}, table.get_selected_area())),
            (Texts{"&Vis vare", "Kopiér", "Kopiér alt"}));
  std::string shown;
  when_shown("Ravnbok - Ravn ApS 2024 - Vis vare", [&](Fl_Window& window) {
    auto& dialogue = editor(window);
    // The same editor class serves for viewing; without a save button the pointer is null, so test
    // it before use on this path.
    EXPECT_EQ(dialogue.save_button(), nullptr);
    EXPECT_TRUE(labelled(dialogue, "Luk (Esc)"));
    shown = text_of(dialogue.shortcut_input());
    press_escape(dialogue);
  });
  table.on_double_click();
  EXPECT_EQ(shown, "fragt");
}
