#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/daybook/daybook_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui/shell/book_select_panel.hpp"
#include "ravnbok_gui/shell/book_select_table.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/metadata_panel.hpp"
#include "ravnbok_gui/shell/new_book_dialogue.hpp"
#include "tests/ravnbok_gui/shell/installation.hpp"
#include "tests/ravnbok_gui/shell/main_window_access.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"

using namespace quorix;
using namespace shell_test;

namespace {

namespace fs = std::filesystem;

std::string const selection_title = "Ravnbok - Vælg regnskab";

class Main_window_books : public Shell_test {
protected:
  Ravnbok_main_window& open_window()
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general, temporary, uploader, u8"");
    pump();
    return window;
  }

  // The book opened as the user opens it from the list; the backup advice
  // is answered and its text kept.
  void open_from_list(Ravnbok_main_window& window, std::u8string const& name, std::string* advice)
  {
    auto* const panel = window.get_book_select_panel();
    ASSERT_NE(panel, nullptr);
    auto const& names = panel->names();
    auto const row = std::find(names.begin(), names.end(), name) - names.begin();
    panel->get_table()->focus_on_row(row);
    answer_box("Sikkerhedskopiering anbefales", advice);
    press_return(window);
    EXPECT_TRUE(run_until([&] { return window.current_book().is_valid() || !advice->empty(); }));
    pump();
  }

  bool entry_active(Ravnbok_main_window& window, Menu_command command)
  {
    auto* const bar = window.get_menu_bar();
    return bar->menu()[find_menu_index(*bar, window.handler_of(command))].active() != 0;
  }

  test_support::Temp_dir program;
  Ravnbok_installation_files installation = copied_installation(program.path());
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general};
};

}  // namespace

TEST_F(Main_window_books, ABookIsOpenedFromTheListAndClosedAgain)
{
  create(u8"Ravn ApS 2023");
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  ASSERT_NE(window.get_book_select_panel(), nullptr);
  EXPECT_EQ(window.get_book_select_panel()->names(),
            (std::vector<std::u8string>{u8"Ravn ApS 2023", u8"Ravn ApS 2024"}));
  EXPECT_EQ(window.get_book_select_panel()->selected_name(), u8"Ravn ApS 2023");
  screenshot(window, "book-selection");

  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  EXPECT_EQ(advice, "Du bør oprette en sikkerhedskopi af dette regnskab");
  EXPECT_EQ(window.current_book().get_book_name(), u8"Ravn ApS 2024");
  // A book opens on its daybook.
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  EXPECT_NE(Main_window_test_access::daybook_panel(window), nullptr);
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2024 - Kassekladde");
  EXPECT_EQ(window.get_previous_showing(), now_showing_type::book_select);
  EXPECT_FALSE(entry_active(window, Menu_command::show_daybook));
  EXPECT_TRUE(entry_active(window, Menu_command::show_metadata));
  screenshot(window, "opened");

  // Escape never goes back to the book selection from a book just opened.
  press_escape(window);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);

  press_key(window, 'o', FL_CTRL, "o");
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_FALSE(window.current_book().is_valid());
  EXPECT_EQ(window.get_previous_showing(), now_showing_type::none);
  EXPECT_FALSE(entry_active(window, Menu_command::show_metadata));
  EXPECT_TRUE(window.get_changed_books().empty()) << "an unchanged book is not noted for backup";
  // The lock went with the book: another program may open it now.
  EXPECT_NO_THROW(user_files.get_book(u8"Ravn ApS 2024"));
}

TEST_F(Main_window_books, ABookInUseElsewhereIsRefusedAndTheSelectionStays)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  auto const held = user_files.get_book(u8"Ravn ApS 2024");
  std::string shown;
  answer_box("Fejl ved indlæsning af regnskab", &shown);
  window.open_book(u8"Ravn ApS 2024");
  EXPECT_EQ(shown, "Regnskabet \"Ravn ApS 2024\" kunne ikke indlæses\nRegnskabet er i brug");
  EXPECT_FALSE(window.current_book().is_valid());
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_STREQ(window.label(), selection_title.c_str());
}

TEST_F(Main_window_books, AnEmptyNameOnlyDropsTheBook)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  ASSERT_TRUE(window.current_book().is_valid());
  window.open_book(u8"");
  EXPECT_FALSE(window.current_book().is_valid());
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook) << "no view is shown anew";
  window.delete_book(u8"");
  EXPECT_EQ(user_files.get_book_names().size(), 1u);
}

TEST_F(Main_window_books, DeletingAsksFirstAndRebuildsTheList)
{
  create(u8"Ravn ApS 2023");
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  struct Case {
    int button;  // 0 Escape, 1 "Nej, fortryd (Esc)", 2 "Sle&t"
    std::vector<std::u8string> left;
  };
  Case const cases[] = {
      {0, {u8"Ravn ApS 2023", u8"Ravn ApS 2024"}},
      {1, {u8"Ravn ApS 2023", u8"Ravn ApS 2024"}},
      {2, {u8"Ravn ApS 2024"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.button);
    std::string question;
    when_shown("Ravnbok", [&](Fl_Window& box) {
      question = shown_text(box);
      auto& choice = dynamic_cast<Choice_dialogue&>(box);
      EXPECT_STREQ(choice.first_button()->label(), "Nej, fortryd (Esc)");
      EXPECT_STREQ(choice.second_button()->label(), "Sle&t");
      if (c.button == 0) press_escape(box);
      if (c.button == 1) choice.first_button()->do_callback();
      if (c.button == 2) choice.second_button()->do_callback();
    });
    // The Delete key on the selected first book.
    press_key(window, FL_Delete);
    EXPECT_TRUE(run_until([&] { return !question.empty(); }));
    pump();
    EXPECT_EQ(question, "Bekræft sletning af regnskabet\nRavn ApS 2023");
    EXPECT_EQ(user_files.get_book_names(), c.left);
    ASSERT_NE(window.get_book_select_panel(), nullptr);
    EXPECT_EQ(window.get_book_select_panel()->names(), c.left);
  }
}

TEST_F(Main_window_books, CtrlNCreatesABookAndOpensIt)
{
  auto& window = open_window();
  // Without books Enter starts a new book as Ctrl+N does; cancelled first.
  bool cancelled = false;
  when_shown("Opret nyt regnskab", [&](Fl_Window& dialogue) {
    cancelled = true;
    press_escape(dialogue);
  });
  press_return(window);
  EXPECT_TRUE(run_until([&] { return cancelled; }));
  pump();
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_FALSE(window.current_book().is_valid());

  std::string advice;
  when_shown("Opret nyt regnskab", [&](Fl_Window& window_) {
    auto& dialogue = dynamic_cast<New_book_dialogue&>(window_);
    type(*dialogue.name_input(), u8"Ravn ApS 2025");
    type(*dialogue.start_input(), u8"2025-01-01");
    type(*dialogue.end_input(), u8"2025-12-31");
    screenshot(dialogue, "new-book");
    press_return(dialogue);
  });
  press_key(window, 'n', FL_CTRL, "n");
  pump();
  ASSERT_TRUE(window.current_book().is_valid());
  EXPECT_EQ(window.current_book().get_book_name(), u8"Ravn ApS 2025");
  EXPECT_STREQ(window.label(), "Ravnbok - Ravn ApS 2025 - Kassekladde");
  EXPECT_EQ(window.get_previous_showing(), now_showing_type::book_select);

  // A new book counts as changed: dropping it notes it for the backup at exit.
  press_key(window, 'o', FL_CTRL, "o");
  EXPECT_EQ(window.get_changed_books(), std::set<std::u8string>{u8"Ravn ApS 2025"});
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2025"});
}

// A view that fails to save when it is left stays shown with the book open;
// a book selection that cannot be read leaves the program running without a
// book.
TEST_F(Main_window_books, FailuresInAMenuActionAreShownAndTheProgramGoesOn)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  ASSERT_EQ(window.get_showing(), now_showing_type::daybook);

  window.save_shown_view = [] { throw std::runtime_error("Kassekladden kunne ikke gemmes"); };
  std::string shown;
  answer_box("Åbn eksisterende regnskab", &shown);
  press_key(window, 'o', FL_CTRL, "o");
  EXPECT_EQ(shown, "Kassekladden kunne ikke gemmes");
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  EXPECT_NE(Main_window_test_access::daybook_panel(window), nullptr);
  EXPECT_TRUE(window.current_book().is_valid());

  window.save_shown_view = nullptr;
  {
    std::ofstream index(home / "index.csv", std::ios::trunc);
    index << "ikke et indeks\n";
  }
  shown.clear();
  answer_box("Åbn eksisterende regnskab", &shown);
  press_key(window, 'o', FL_CTRL, "o");
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(window.shown());
  EXPECT_FALSE(window.current_book().is_valid());
  EXPECT_FALSE(entry_active(window, Menu_command::show_metadata));
}

// A dialogue handler empties the view area while its dialogue runs and then
// goes back: the view is rebuilt from the book, and back then does nothing.
TEST_F(Main_window_books, BackAfterADialogueRebuildsTheViewOnce)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  window.leave_current_view();
  EXPECT_STREQ(window.label(), "Ravnbok");
  EXPECT_EQ(Main_window_test_access::daybook_panel(window), nullptr);
  window.show_previous();
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  EXPECT_NE(Main_window_test_access::daybook_panel(window), nullptr);
  EXPECT_EQ(window.get_previous_showing(), now_showing_type::none);
  press_escape(window);
  EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
  EXPECT_TRUE(window.current_book().is_valid());
}

namespace {

// A cell typed into as the user does it: the text, then Tab.
void type_cell(Ravnbok_main_window& window, long row, long column, std::u8string const& text)
{
  auto* const panel = Main_window_test_access::daybook_panel(window);
  ASSERT_NE(panel, nullptr);
  auto& table = *panel->get_table();
  table.cursor_to(row, column);
  table.start_editing(row, column, text);
  test_support::Gui_test::press_tab(window);
}

std::vector<Daybook_entry> stored_daybook(Ravnbok_user_files& files, General_settings const& general,
                                          Temporary_settings const& temporary, std::u8string const& name)
{
  return Book(files, general, temporary, name).cget_daybook();
}

}  // namespace

// Typed rows are stored when another view or book is shown and when the
// program closes, so nothing typed is lost by leaving the daybook.
TEST_F(Main_window_books, TypedRowsAreStoredBeforeEverySwitchAndAtClose)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  ASSERT_EQ(window.get_showing(), now_showing_type::daybook);
  type_cell(window, 0, 2, u8"Husleje");
  type_cell(window, 0, 3, u8"1100");
  type_cell(window, 0, 5, u8"100");
  press_key(window, '1', FL_CTRL, "1");
  ASSERT_EQ(window.get_showing(), now_showing_type::metadata);
  std::vector<Daybook_entry> expected{{u8"1", u8"2024-01-01", u8"Husleje", u8"1100", u8"", u8"100,00", u8"", u8""}};
  EXPECT_EQ(window.current_book().cget_daybook(), expected);

  press_key(window, '2', FL_CTRL, "2");
  ASSERT_EQ(window.get_showing(), now_showing_type::daybook);
  type_cell(window, 0, 7, u8"b");
  expected[0].contra_account = u8"5820";
  // Tab from the last cell opened the next row with its proposed number and
  // date, which are stored with it.
  expected.push_back({u8"2", u8"2024-01-01", u8"", u8"", u8"", u8"", u8"", u8""});
  window.hide();
  EXPECT_FALSE(window.shown());
  EXPECT_EQ(stored_daybook(user_files, general, temporary, u8"Ravn ApS 2024"), expected);
}

// Text typed into a cell whose editor is still open, without Tab, was left
// out of the rows stored before a switch and at close, and lost with them.
TEST_F(Main_window_books, ACellStillBeingTypedIsStoredBeforeASwitchAndAtClose)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  auto const type_unfinished = [&window](long column, char const* key) {
    auto& table = *Main_window_test_access::daybook_panel(window)->get_table();
    table.cursor_to(0, column);
    table.start_editing(0, column, u8"");
    press_key(window, key[0], 0, key);
  };
  type_unfinished(2, "H");
  press_key(window, '1', FL_CTRL, "1");
  ASSERT_EQ(window.get_showing(), now_showing_type::metadata);
  auto const stored = window.current_book().cget_daybook();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].text, u8"H");

  press_key(window, '2', FL_CTRL, "2");
  type_unfinished(3, "5");
  window.hide();
  auto const at_close = stored_daybook(user_files, general, temporary, u8"Ravn ApS 2024");
  ASSERT_EQ(at_close.size(), 1u);
  EXPECT_EQ(at_close[0].account, u8"5");
}

// A daybook that cannot be stored at close keeps the program running with
// the rows on screen, and says why.
TEST_F(Main_window_books, AFailedSaveAtCloseKeepsTheProgramAndTheRows)
{
  create(u8"Ravn ApS 2024");
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  type_cell(window, 0, 2, u8"Husleje");
  std::string shown;
  answer_box("Ravnbok", &shown);
  {
    system_calls::scoped_fault_hook const full(
        [](system_calls::call c) { return c == system_calls::call::write ? ENOSPC : 0; });
    window.hide();
  }
  EXPECT_TRUE(shown.starts_with("Kassekladden kunne ikke gemmes:\n")) << shown;
  EXPECT_TRUE(window.shown());
  ASSERT_EQ(window.get_showing(), now_showing_type::daybook);
  auto* const panel = Main_window_test_access::daybook_panel(window);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->get_table()->get_canonical(0, 2, true), u8"Husleje");
  EXPECT_TRUE(window.current_book().is_valid());

  window.hide();
  EXPECT_FALSE(window.shown());
  EXPECT_EQ(stored_daybook(user_files, general, temporary, u8"Ravn ApS 2024").at(0).text, u8"Husleje");
}

namespace {

// The fields of the view shown, as the user reaches them.
std::vector<generic_input_field*> fields_shown(Fl_Group& group)
{
  std::vector<generic_input_field*> fields;
  for (int i = 0; i < group.children(); ++i) {
    auto* const child = group.child(i);
    if (auto* const field = dynamic_cast<generic_input_field*>(child); field && field->visible_r() && field->active_r())
      fields.push_back(field);
    else if (auto* const inner = child->as_group(); inner)
      for (auto* const found : fields_shown(*inner)) fields.push_back(found);
  }
  return fields;
}

}  // namespace

// A name typed into the master data view without Tab, then another view:
// the name field lost the focus while the window destroyed the view, and
// its change action ran on the half-destroyed view, which ended the
// program. Every view whose fields report their edits is left so.
TEST_F(Main_window_books, LeavingAViewWhileTypingInAFieldKeepsTheProgramAndTheBook)
{
  create(u8"Ravn ApS 2024", true);
  auto& window = open_window();
  std::string advice;
  open_from_list(window, u8"Ravn ApS 2024", &advice);
  give_keyboard(window);
  struct View {
    char const* name;
    void (Ravnbok_main_window::*show)();
  };
  View const views[] = {
      {"master data", &Ravnbok_main_window::show_metadata},
      {"account sheet", &Ravnbok_main_window::show_account},
      {"result and balance", &Ravnbok_main_window::show_balance},
      {"customer account sheet", &Ravnbok_main_window::show_customer_account_sheet},
  };
  for (auto const& view : views) {
    (window.*view.show)();
    auto const count = fields_shown(*window.get_menu_bar()->parent()).size();
    ASSERT_GT(count, 0u) << view.name;
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(std::string(view.name) + ", field " + std::to_string(i));
      (window.*view.show)();
      auto* const field = fields_shown(*window.get_menu_bar()->parent()).at(i);
      field->take_focus();
      ASSERT_TRUE(field->contains(Fl::focus()));
      press_key(window, '7', 0, "7");
      press_key(window, '2', FL_CTRL, "2");
      EXPECT_EQ(window.get_showing(), now_showing_type::daybook);
    }
  }
  EXPECT_EQ(window.current_book().get_book_name(), u8"Ravn ApS 2024");
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn ApS 2024"});
}
