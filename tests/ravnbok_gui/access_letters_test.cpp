// Alt and a letter press the control whose label underlines that letter
// ("&Ny kunde"). Two controls of one view or dialogue with one letter leave
// one of them out of reach: in the invoice list Alt+U showed the customer
// instead of ticking "Vis også &udlignede fakturaer/kreditnotaer". And a
// button with a key of its own answered only that key: Alt+G did nothing to
// "&Gem notat", which F10 saves.
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/fl_utf8.h>

#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"
#include "ravnbok_gui/daybook/create_note_dialogue.hpp"
#include "ravnbok_gui/daybook/daybook_vouchers_dialogue.hpp"
#include "ravnbok_gui/daybook/warnings_dialogue.hpp"
#include "ravnbok_gui/invoicing/customer_table.hpp"
#include "ravnbok_gui/invoicing/edit_customer_dialogue.hpp"
#include "ravnbok_gui/invoicing/edit_product_dialogue.hpp"
#include "ravnbok_gui/invoicing/invoice_item_dialogue.hpp"
#include "ravnbok_gui/invoicing/new_invoice_dialogue.hpp"
#include "ravnbok_gui/invoicing/record_invoice_dialogue.hpp"
#include "ravnbok_gui/registers/account_editor_dialogue.hpp"
#include "ravnbok_gui/reports/erst_report_dialogue.hpp"
#include "ravnbok_gui/reports/erst_report_model.hpp"
#include "ravnbok_gui/reports/print_account_sheets_dialogue.hpp"
#include "ravnbok_gui/shell/book_close_dialogue.hpp"
#include "ravnbok_gui/shell/debtor_activation_dialogue.hpp"
#include "ravnbok_gui/shell/edit_autobackup_dialogue.hpp"
#include "ravnbok_gui/shell/edit_company_information_dialogue.hpp"
#include "ravnbok_gui/shell/edit_settings_dialogue.hpp"
#include "ravnbok_gui/shell/edit_zoom_level_dialogue.hpp"
#include "ravnbok_gui/shell/help_about_dialogue.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/new_book_dialogue.hpp"
#include "ravnbok_gui_base/account_or_invoice_selection.hpp"
#include "ravnbok_gui_base/erst_account_selection_table.hpp"
#include "ravnbok_gui_base/error_dialogue.hpp"
#include "ravnbok_gui_base/invoice_selection_table.hpp"
#include "ravnbok_gui_base/panel.hpp"
#include "ravnbok_gui_base/print_dialogue.hpp"
#include "ravnbok_gui_base/products_table.hpp"
#include "ravnbok_gui_base/select_account.hpp"
#include "ravnbok_gui_base/short_text_dialogue.hpp"
#include "tests/ravnbok_gui/invoicing/debtor_book.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"

using namespace quorix;

namespace {

// The letter after a single "&", lower-cased; empty when there is none
// ("&&" is a plain "&").
std::string access_letter(char const* label)
{
  if (label == nullptr) return {};
  std::string_view text(label);
  // Stepping two bytes on passes the "&" and the one after it, so the second half of a "&&" is not
  // taken for a new mark. In "A && &B" the first find is skipped and the second gives "b". An "&"
  // at the very end has no letter and ends the search.
  for (std::size_t at = text.find('&'); at != text.npos && at + 1 < text.size(); at = text.find('&', at + 2)) {
    if (text[at + 1] == '&') continue;
    // The byte must be unsigned, both for tolower and for telling ASCII from the first byte of a
    // longer UTF-8 letter.
    auto const first = static_cast<unsigned char>(text[at + 1]);
    if (first < 0x80) return std::string(1, static_cast<char>(std::tolower(first)));
    // A first byte below 0xe0 starts a letter of two bytes. Since tolower takes one byte at a
    // time, the Danish letters are lower-cased by the table: "&Ændr" gives "æ", the same as
    // "&ændr". Other such letters come back as they are.
    std::string letter(text.substr(at + 1, first < 0xe0 ? 2 : 3));
    for (auto const& [upper, lower] : {std::pair{"Æ", "æ"}, {"Ø", "ø"}, {"Å", "å"}})
      if (letter == upper) return lower;
    return letter;
  }
  return {};
}

// Buttons, check boxes, input boxes and choices answer their letter; a
// plain label does not.
bool answers_its_letter(Fl_Widget& widget)
{
  // A choice is a menu widget, and so is the menu bar; the bar is left out because its letters
  // belong to its entries, not to a label of its own.
  return dynamic_cast<Fl_Button*>(&widget) || dynamic_cast<Fl_Input_*>(&widget) ||
         (dynamic_cast<Fl_Menu_*>(&widget) && !dynamic_cast<Fl_Menu_Bar*>(&widget));
}

// Walks down from the widget and files the full label under its letter, so that a clash can be
// reported with the labels as they stand in the source.
void collect_letters(Fl_Widget& widget, std::map<std::string, std::vector<std::string>>& letters)
{
  // A hidden group is left with all it holds. Its children may still have their own visible flag
  // set, so testing them one by one would find clashes between controls that are not shown
  // together.
  if (!widget.visible()) return;
  if (answers_its_letter(widget))
    if (auto const letter = access_letter(widget.label()); !letter.empty()) letters[letter].push_back(widget.label());
  if (auto* const group = widget.as_group())
    for (int i = 0; i < group->children(); ++i) collect_letters(*group->child(i), letters);
}

// Starts from the children, not from the group itself, so the group's own label or visibility does
// not count.
void expect_own_letters(Fl_Group& window, std::string const& what)
{
  std::map<std::string, std::vector<std::string>> letters;
  for (int i = 0; i < window.children(); ++i) collect_letters(*window.child(i), letters);
  for (auto const& [letter, labels] : letters) {
    // A letter held by one control is as it should be. The others each give a failure of their own
    // and the loop goes on, so one run tells of all clashes, such as: Alt+u is "&Udskriv" "V&is
    // &&c".
    if (labels.size() < 2) continue;
    std::string named;
    for (auto const& label : labels) named += " \"" + label + "\"";
    ADD_FAILURE() << what << ": Alt+" << letter << " is" << named;
  }
}

// Takes buttons without a letter too, since the caller must also put their values back.
void collect_buttons(Fl_Widget& widget, std::vector<Fl_Button*>& buttons)
{
  if (!widget.visible()) return;
  if (auto* const button = dynamic_cast<Fl_Button*>(&widget)) buttons.push_back(button);
  if (auto* const group = widget.as_group())
    for (int i = 0; i < group->children(); ++i) collect_buttons(*group->child(i), buttons);
}

// Alt and the letter, pressed in the window, press each button of the part
// of it given that underlines a letter and can be pressed. The button's
// action is counted instead of run, and every button's value put back, so
// that the window is left as it was.
void expect_letters_pressed(Fl_Window& window, Fl_Group& part, std::string const& what)
{
  // Gathered from the whole window and not just the part under test, because the key is sent to
  // the window and may change a button elsewhere in it.
  std::vector<Fl_Button*> all;
  collect_buttons(window, all);
  std::vector<Fl_Button*> in_part;
  collect_buttons(part, in_part);
  for (auto* const button : in_part) {
    auto const letter = access_letter(button->label());
    // A button answers no key while it, or a group around it, is inactive, hence active_r and not
    // active.
    if (letter.empty() || !button->active_r()) continue;
    // Pressing a check box turns it over, and pressing a radio button clears the others of its
    // group, so the values of all buttons are noted before each press.
    std::vector<char> values;
    for (auto* const b : all) values.push_back(b->value());
    auto* const callback = button->callback();
    void* const data = button->user_data();
    int pressed = 0;
    // The lambda captures nothing, as a callback here is a plain function pointer; the counter
    // reaches it through the user data instead.
    button->callback([](Fl_Widget*, void* count) { ++*static_cast<int*>(count); }, &pressed);
    // X gives a letter typed with Alt as the letter itself; æ, ø and å have
    // the symbols of their Latin-1 codes.
    auto const symbol = static_cast<int>(fl_utf8decode(letter.data(), letter.data() + letter.size(), nullptr));
    test_support::Gui_test::press_key(window, symbol, FL_ALT, letter);
    // The real callback and its data are back before the next letter is tried, so the counter,
    // which lives in this round of the loop, is not pointed to afterwards.
    button->callback(callback, data);
    for (std::size_t i = 0; i < all.size(); ++i) all[i]->value(values[i]);
    // Exactly one press: 0 means the letter did not reach the button, 2 that one key ran its
    // action twice.
    EXPECT_EQ(pressed, 1) << what << ": Alt+" << letter << " did not press \"" << button->label() << "\"";
  }
}

// Judges the first modal window shown while it lives, then closes it.
class Modal_watch {
public:
  // A modal dialogue keeps control until it is closed, so the judging has to come from a timer
  // that fires inside the dialogue's own event loop.
  explicit Modal_watch(std::string what) : what_(std::move(what)) { Fl::add_timeout(0.02, tick, this); }
  // If no window was met, the timer is still pending and holds a pointer to this object, so it
  // must go first. The same pointer is why the watch cannot be copied.
  ~Modal_watch() { Fl::remove_timeout(tick, this); }
  Modal_watch(Modal_watch const&) = delete;
  Modal_watch& operator=(Modal_watch const&) = delete;

  bool seen = false;

private:
  static void tick(void* data)
  {
    auto* const self = static_cast<Modal_watch*>(data);
    // There may be no modal window yet, or one that is made but not shown; in both cases the timer
    // is set again and looks 0.02 seconds later.
    if (auto* const window = Fl::modal(); window && window->shown()) {
      self->seen = true;
      expect_own_letters(*window, self->what_);
      expect_letters_pressed(*window, *window, self->what_);
      // Hiding the window ends the dialogue and lets the blocked call return. The timer is not set
      // again, so one watch judges one window.
      window->hide();
      return;
    }
    Fl::repeat_timeout(0.02, tick, data);
  }

  std::string what_;
};

// Adds to the debtor book what the main window and the dialogues need besides it: a copied
// installation, an uploader and a temporary folder.
class Access_letters : public debtor_test::Debtor_book_test {
protected:
  // The watch has to be in place before run, which does not return until the dialogue is closed. A
  // dialogue that never opened would have no clashes to report, so that it was shown is checked as
  // well.
  void judge_dialogue(std::string const& what, std::function<void()> const& run)
  {
    SCOPED_TRACE(what);
    Modal_watch const watch(what);
    run();
    EXPECT_TRUE(watch.seen) << what << " was not shown";
  }

  test_support::Temp_dir program;
  // Members are made in the order they are declared: the folder before the installation copied
  // into it, and the parameters before the uploader that is given them.
  Ravnbok_installation_files installation = shell_test::copied_installation(program.path());
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general};
  Process_tempdir process_tempdir{u8"ravnbok-temp-"};
};

}  // namespace

TEST_F(Access_letters, EachControlOfEveryViewAndDialogueHasALetterOfItsOwnThatPressesIt)
{
  auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
  // The uploader is waited for and its messages are taken and dropped, so that the window is
  // judged with its work concluded.
  EXPECT_TRUE(run_until([&] { return uploader.has_concluded(); }));
  (void)uploader.pull_error_messages();
  pump();
  // The lines below dereference the view, so the test stops here if there is none.
  ASSERT_NE(shown_view<Panel>(window), nullptr);
  expect_own_letters(*shown_view<Panel>(window), "the book list");
  expect_letters_pressed(window, *shown_view<Panel>(window), "the book list");

  window.drop_current_book();
  // The book is put straight into the window, past the usual way of opening one. Showing a view of
  // it then takes the place of the book list.
  Main_window_test_access::book(window) = debtor_book();
  window.show_vat_codes();
  pump();
  Menu_command const views[] = {
      Menu_command::show_metadata,       Menu_command::show_daybook,
      Menu_command::show_layout,         Menu_command::show_account,
      Menu_command::show_journal,        Menu_command::show_balance,
      Menu_command::show_invoices,       Menu_command::show_all_vouchers,
      Menu_command::show_journaled_daybook_entries, Menu_command::show_vat_codes,
      Menu_command::show_transaction_numbers,       Menu_command::show_products,
      Menu_command::show_customers,      Menu_command::show_customer_account_sheet,
  };
  for (auto const command : views) {
    auto* const bar = window.get_menu_bar();
    // The entry is found by the handler of its command, so the test holds no menu texts and takes
    // the label for its messages from the menu itself.
    auto const& entry = bar->menu()[find_menu_index(*bar, window.handler_of(command))];
    SCOPED_TRACE(entry.label());
    // Runs the entry as if it had been chosen, so the view is opened the way the program opens it;
    // the events are then handled before the view is looked at.
    bar->picked(&entry);
    pump();
    auto* const view = shown_view<Panel>(window);
    ASSERT_NE(view, nullptr);
    expect_own_letters(*view, entry.label());
    expect_letters_pressed(window, *view, entry.label());
  }
  // As the program lets a book go: its view first, which shows the book's
  // rows as long as it is drawn.
  window.leave_current_view();
  window.drop_current_book();

  auto book = reopened();
  // A reference into the book, which therefore has to outlive the dialogues below that are given
  // it.
  auto const& customers = book.cget_customers();
  auto const products = book.cget_products();
  judge_dialogue("warnings", [] {
    bool go_on = false;
    run_dialogue<Warnings_dialogue>("Bilag 7 er dateret efter bilag 8", &go_on);
  });
  judge_dialogue("simulated posting", [&] {
    bool commit = false;
    run_dialogue<Accounting_entries_dialogue>(u8"Kassekladde posteret", book, std::vector<Accounting_entry>(), &commit);
  });
  judge_dialogue("note", [] {
    std::filesystem::path note;
    run_dialogue<Create_note_dialogue>(note);
  });
  judge_dialogue("daybook voucher files", [&] { run_dialogue<Daybook_vouchers_dialogue>(book); });
  judge_dialogue("customer", [&] {
    // A copy of the first customer, so the book's own list is not what the dialogue edits; the
    // list must not be empty.
    auto customer = customers.get_all().front();
    run_dialogue<Edit_customer_dialogue>(book, u8"Redigér kunde", customer, false);
  });
  judge_dialogue("product", [&] {
    auto product = products.front();
    run_dialogue<Edit_product_dialogue>(book, u8"Redigér vare", product, false);
  });
  judge_dialogue("invoice line", [&] {
    Invoice_item item;
    run_dialogue<Invoice_item_dialogue>(u8"Fakturalinje", book, customers, products, true, item);
  });
  judge_dialogue("new invoice", [&] { run_dialogue<New_invoice_dialogue>(book, installation, general); });
  judge_dialogue("recorded invoice", [&] { run_dialogue<Record_invoice_dialogue>(book, general, temporary); });
  judge_dialogue("account", [&] {
    Account_number result;
    run_dialogue<Edit_account_dialogue>(book, u8"Redigér konto", Account_number(1000), &result, true);
  });
  // Read for its effect, as nothing is kept of the result, and placed ahead of the ERST report
  // here and the ERST account selection at the end.
  ERST_layout::read(installation.erst_layout_path());
  ERST_records const records;
  judge_dialogue("ERST report", [&] { run_dialogue<ERST_report_dialogue>(book, u8"ERST format", records); });
  judge_dialogue("account sheets", [&] { run_dialogue<Print_account_sheets_dialogue>(book, u8"Udskriv kontokort"); });
  judge_dialogue("company information", [&] { run_dialogue<Edit_company_information_dialogue>(book); });
  judge_dialogue("settings", [&] { run_dialogue<Edit_settings_dialogue>(general, temporary); });
  judge_dialogue("automatic backup", [&] { run_dialogue<Edit_autobackup_dialogue>(user_files); });
  judge_dialogue("text size", [] { run_dialogue<Edit_zoom_level_dialogue>(); });
  judge_dialogue("about", [&] { run_dialogue<Help_about_dialogue>(installation); });
  judge_dialogue("new book", [&] {
    Book created;
    run_dialogue<New_book_dialogue>(installation, general, temporary, user_files, created, Book_name_chooser());
  });
  {
    // A separate book, since the activation works on the book it is given. The block lets it go
    // before the next book is made.
    auto plain = create(u8"Krage ApS 2024");
    judge_dialogue("debtor accounting", [&] { run_debtor_activation_dialogue(plain, u8"Aktivér debitorregnskab"); });
  }
  {
    // The closing dialogue gets a book of its own too, and an empty one to receive the successor.
    // The watch hides the window with the buttons' actions replaced, so no close is carried out by
    // the presses.
    auto old_book = closable(u8"Due ApS 2024");
    judge_dialogue("year-end close", [&] {
      Book new_book;
      run_dialogue<Book_close_dialogue>(user_files, general, temporary, old_book, new_book, u8"Afslut regnskab");
    });
  }
  judge_dialogue("print", [] {
    Print_dialogue::Parameters parameters;
    run_dialogue<Print_dialogue>(parameters);
  });
  judge_dialogue("short text", [] {
    std::u8string text;
    run_dialogue<Short_text_dialogue>(text, u8"Nyt navn");
  });
  judge_dialogue("error", [] { run_dialogue<Error_dialogue>(u8"Ups", u8"Noget gik galt"); });
  // For the selections the expression itself shows the window and returns once it is closed. The
  // watch makes no choice in it, so the result is dropped.
  judge_dialogue("account selection", [&] { (void)Select_account(book.cget_layout(), u8"Vælg konto", Account_selection_table_base::select_proper_account); });
  judge_dialogue("account or invoice selection", [&] { (void)Select_account_or_invoice(book); });
  judge_dialogue("customer selection", [&] { (void)Select_customer(book, u8"Vælg kunde"); });
  judge_dialogue("product selection", [&] { (void)Select_product(products, u8"Vælg vare"); });
  judge_dialogue("invoice selection", [&] { (void)Select_invoice(book, u8"Vælg faktura"); });
  judge_dialogue("ERST account selection", [] { (void)Select_erst_account(u8"Vælg ERST-konto", ERST_layout::ERST_number()); });
}
