// The right-click menu, the clipboard (read back through xclip) and file
// drops.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <sys/stat.h>

#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ravnbok_gui_base/table_fixture.hpp"

#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Menu_Window.H>

#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
// After GoogleTest: X's None is a macro.
#include <FL/x.H>


using namespace quorix;
using test_support::Table_test;

namespace {

struct Shown_item {
  std::string label;
  int shortcut;
  bool active;
  bool divider;
  friend bool operator==(Shown_item const&, Shown_item const&) = default;
};

std::vector<Shown_item> shown(Popup_menu const& menu)
{
  std::vector<Shown_item> items;
  for (auto const& item : menu.get_items())
    items.push_back({item.label, item.shortcut, !(item.flags & FL_MENU_INACTIVE), (item.flags & FL_MENU_DIVIDER) != 0});
  return items;
}

class Table_menu : public Table_test {
protected:
  std::vector<Shown_item> standard_menu(Expanding_input_table::Style style, long r0, long r1)
  {
    auto& t = make_table(style, 3);
    t.set_selection(r0, 0, r1, 0);
    return shown(t.build_context_menu({r0, 0}, t.get_selected_area()));
  }

  // Answers the next right-click menu with these keys once it is shown.
  void answer_menu(std::vector<int> keys)
  {
    menu_keys = std::move(keys);
    Fl::remove_timeout(answer, this);
    Fl::add_timeout(0.02, answer, this);
  }

  void TearDown() override
  {
    // A menu that never opened must not be answered in a later test.
    Fl::remove_timeout(answer, this);
    Table_test::TearDown();
  }

private:
  // The keys go through the X server, as the keyboard's do: the menu's
  // loop sleeps until an event comes, and these are events. Handled here,
  // they left it asleep once the events of the menu's closing were taken
  // too, and a time-out added to wake it could not: FLTK 1.3 counts a late
  // callback's lateness against each time-out it adds, so that under load
  // the wake fell due at once and ran before the loop went to sleep.
  static void answer(void* data)
  {
    auto* const self = static_cast<Table_menu*>(data);
    auto* const menu = dynamic_cast<Fl_Menu_Window*>(Fl::grab());
    if (!menu || !menu->shown()) {
      Fl::repeat_timeout(0.02, answer, data);
      return;
    }
    for (int k : self->menu_keys) send_key_press(fl_xid(menu), static_cast<unsigned long>(k));
  }

  std::vector<int> menu_keys;
};

TEST_F(Table_menu, TheStandardMenuFollowsTheTableKind)
{
  int const i = command_key('i');
  int const f = command_key('f');
  int const a = command_key('a');
  int const c = command_key('c');
  int const k = command_key('k');
  int const v = command_key('v');
  std::vector<Shown_item> const expanding{{"Indsæt linje", i, true, false}, {"Fjern linje", f, true, true},
                                          {"Vælg alt", a, true, false},     {"Kopiér", c, true, false},
                                          {"Kopiér alt", k, true, false},   {"Sæt ind", v, true, false}};
  EXPECT_EQ(standard_menu(Expanding_input_table::expanding_input, 1, 1), expanding);
  auto several = expanding;
  several[1].label = "Fjern linjer";
  EXPECT_EQ(standard_menu(Expanding_input_table::expanding_input, 0, 2), several);
  auto greyed = expanding;
  for (int n : {0, 1, 5}) greyed[static_cast<std::size_t>(n)].active = false;
  EXPECT_EQ(standard_menu(Expanding_input_table::fixed_input, 1, 1), greyed);
  std::vector<Shown_item> const display{
      {"Vælg alt", a, true, false}, {"Kopiér", c, true, false}, {"Kopiér alt", k, true, false}};
  EXPECT_EQ(standard_menu(Expanding_input_table::display_only, 1, 1), display);
  std::vector<Shown_item> const rows{display[1], display[2]};
  EXPECT_EQ(standard_menu(Expanding_input_table::row_select, 1, 1), rows);
}

TEST_F(Table_menu, MenusAreBuiltByChaining)
{
  std::function<void()> open;
  Popup_menu own;
  own.add_divider();
  EXPECT_TRUE(own.empty());
  own.push_back(Popup_menu_item("Åbn regnskabet (Enter)", &open)).add_divider();
  Popup_menu more;
  more.push_back(Popup_menu_item("Slet regnskabet (DEL)", FL_Delete, nullptr).disable());
  own += more;
  auto const items = shown(own);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].divider);
  EXPECT_FALSE(items[1].active);
  EXPECT_EQ(items[1].shortcut, FL_Delete);
  EXPECT_EQ(own.get_items()[1].callback, nullptr);
  EXPECT_EQ(own.get_items()[0].label_size, look_and_feel.scaled_font_size);
}

TEST_F(Table_menu, ARightClickOutsideTheSelectionMovesTheCursorFirst)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 4);
  show_table();
  t.set_selection(0, 0, 1, 1);
  answer_menu({FL_Escape});
  click_cell(3, 2, FL_RIGHT_MOUSE);
  EXPECT_EQ(selection(), "rb 3, re 4, cb 2, ce 3, cr 3, cc 2, sr 3, sc 2");
  auto const p = t.cell_position_and_size(3, 2);
  EXPECT_EQ(t.get_popup_position().x, p.x + p.w / 2);

  // Inside the selection it stays; the first item, chosen with Enter,
  // inserts a row above the cursor's row.
  t.set_selection(0, 0, 1, 1);
  answer_menu({FL_Enter});
  click_cell(0, 0, FL_RIGHT_MOUSE);
  EXPECT_EQ(t.rows(), 5);
  EXPECT_EQ(text(0, 0), "tekst 0");
  EXPECT_TRUE(t.row_is_blank(1));
  EXPECT_EQ(text(2, 0), "tekst 1");
}

TEST_F(Table_menu, RowHeadersSelectTheirRowAndColumnHeadersOpenNoMenu)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 4);
  show_table();
  auto const row = t.cell_position_and_size(rc_pair{2, 0, rc_pair::row_header});
  answer_menu({FL_Escape});
  click_at(row.x + row.w / 2, row.y + row.h / 2, FL_RIGHT_MOUSE);
  EXPECT_EQ(selection(), "rb 2, re 3, cb 0, ce 4, cr 2, cc 3, sr 2, sc 0");

  auto const header = t.cell_position_and_size(rc_pair{0, 1, rc_pair::column_header});
  EXPECT_EQ(t.context_menu({0, 1, rc_pair::column_header}, false), 0);
  click_at(header.x + header.w / 2, header.y + header.h / 2, FL_RIGHT_MOUSE);
  EXPECT_EQ(Fl::grab(), nullptr);
}

TEST_F(Table_menu, TheMenuKeyOpensTheMenuAtTheCursorCell)
{
  auto& t = make_table(Expanding_input_table::display_only, 3);
  show_table();
  t.cursor_to(1, 1);
  // Down twice: "Kopiér alt".
  answer_menu({FL_Down, FL_Down, FL_Enter});
  EXPECT_EQ(key(FL_Menu), 1);
  auto const p = t.cell_position_and_size(1, 1);
  EXPECT_EQ(t.get_popup_position().x, p.x + p.w / 2);
  EXPECT_EQ(t.get_popup_position().y, p.y + p.h / 2);
  // Without a window manager the window may not get its X focus back after
  // the menu's grab.
  t.take_focus();
  answer_menu({FL_Escape});
  EXPECT_EQ(key(FL_F + 10, FL_SHIFT), 1);
}

using Table_clipboard_widget = Table_test;

TEST_F(Table_clipboard_widget, CopyGivesTabSeparatedRowsOfTheSelection)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  t.set_selection(0, 1, 1, 3);
  t.set_display_data(0, 3, u8"@ æ");
  EXPECT_EQ(u8string_to_string(t.copy_selection()), "\"0,50\"\t\"2024-01-01\"\t\"@ æ\"\n\"1,50\"\t\"2024-01-02\"\t\n");
  // And a paste of it fills the block, emptying the empty cell too.
  t.set_display_data(2, 3, u8"gammel");
  auto const block = t.copy_selection();
  t.cursor_to(1, 1);
  t.paste(block);
  EXPECT_EQ(text(1, 3), "@ æ");
  EXPECT_EQ(text(2, 3), "");
}

TEST_F(Table_clipboard_widget, CopyAllStartsWithTheHeadings)
{
  auto& t = make_table(Expanding_input_table::row_select, 2);
  t.set_column_data(3, u8"bilags-", u8"nummer", FL_ALIGN_RIGHT, 8, nullptr, 0);
  EXPECT_EQ(u8string_to_string(t.copy_all()),
            "\"Tekst\"\t\"Beløb\"\t\"Dato\"\t\"bilagsnummer\"\n"
            "\"tekst 0\"\t\"0,50\"\t\"2024-01-01\"\t\n"
            "\"tekst 1\"\t\"1,50\"\t\"2024-01-02\"\t\n");
  auto& empty = make_table(Expanding_input_table::display_only, 0);
  EXPECT_EQ(u8string_to_string(empty.copy_selection()), "");
}

TEST_F(Table_clipboard_widget, ACellBeingEditedIsCopiedAsTypedSoFar)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  show_table();
  t.start_editing(0, 0, u8"halvt skrevet");
  t.set_selection(0, 0, 0, 0);
  EXPECT_EQ(u8string_to_string(t.copy_selection()), "\"halvt skrevet\"\n");
}

TEST_F(Table_clipboard_widget, OneValueFillsEverySelectedCell)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 5);
  t.set_selection(0, 1, 4, 1);
  t.paste(u8"17");
  for (long r = 0; r < 5; ++r) EXPECT_EQ(text(r, 1), "17,00");
  EXPECT_TRUE(t.data_changed());
}

TEST_F(Table_clipboard_widget, ABlockIsPastedFromASingleCellAppendingRows)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 4);
  t.set_selection(0, 0, 1, 2);
  auto const block = t.copy_selection();
  t.cursor_to(3, 1);
  t.paste(block);
  EXPECT_EQ(t.rows(), 5);
  EXPECT_EQ(text(3, 1), "tekst 0");
  EXPECT_FALSE(t.get_display_data(3, 1, true).valid);
  EXPECT_EQ(text(3, 2), "0,50");
  EXPECT_FALSE(t.get_display_data(3, 2, true).valid);
  EXPECT_EQ(text(4, 3), "2024-01-02");
  EXPECT_EQ(text(3, 0), "tekst 3");
  EXPECT_EQ(t.get_cursor_position(), (rc_pair{3, 1}));
}

TEST_F(Table_clipboard_widget, ABlockThatDoesNotFitChangesNothing)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  auto const before = t.copy_all();
  t.set_selection(0, 0, 2, 2);
  EXPECT_THROW_MSG(t.paste(u8"a\tb\tc\nd\te\tf\n"), std::runtime_error, "Dimensioner passer ikke sammen");
  EXPECT_THROW_MSG(t.paste(u8"a\tb\x02\nc\n"), std::runtime_error, "Uventet kontroltegn i filen, linje 1: 2H");
  EXPECT_EQ(t.copy_all(), before);
  EXPECT_EQ(selection(), "rb 0, re 3, cb 0, ce 3, cr 0, cc 0, sr 2, sc 2");

  auto& empty = make_table(Expanding_input_table::expanding_input, 0);
  EXPECT_THROW_MSG(empty.paste(u8"a\tb\nc\td\n"), std::runtime_error, "Dimensioner passer ikke sammen");
  EXPECT_EQ(empty.rows(), 0);
}

TEST_F(Table_clipboard_widget, TablesThatCannotGrowTakeNoPaste)
{
  auto& t = make_table(Expanding_input_table::fixed_input, 2);
  show_table();
  EXPECT_EQ(key('v', FL_COMMAND, "\026"), 0);
  static std::string const text = "x";
  Fl::e_text = const_cast<char*>(text.c_str());
  Fl::e_length = 1;
  EXPECT_EQ(t.handle(FL_PASTE), 1);
  EXPECT_EQ(this->text(0, 0), "tekst 0");
}

class Table_drops : public Table_test {
protected:
  test_support::Temp_dir dir;

  // The three steps of a drop as FLTK delivers them; the data are the
  // lines of a text/uri-list.
  int drop(std::string const& uri_list)
  {
    if (!table->handle(FL_DND_ENTER)) return 0;
    table->handle(FL_DND_DRAG);
    table->handle(FL_DND_RELEASE);
    static std::string text;
    text = uri_list;
    Fl::e_text = text.data();
    Fl::e_length = static_cast<int>(text.size());
    return table->handle(FL_PASTE);
  }
};

TEST_F(Table_drops, DroppedFilesArriveAsPathsInOrder)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  t.set_accept_file_drops(true);
  show_table();
  test_support::write_file(dir / "a b æ.pdf", "%PDF");
  test_support::write_file(dir / "kvittering.jpg", "jpeg");
  ASSERT_EQ(::mkfifo((dir / "rør").c_str(), 0600), 0);
  std::string const folder = "file://" + dir.path().string();
  EXPECT_EQ(drop(folder + "/a%20b%20%C3%A6.pdf\r\n" + folder + "/mangler.pdf\r\n" + folder + "/r%C3%B8r\r\n" +
                 "file://localhost" + dir.path().string() + "/kvittering.jpg\r\n"),
            1);
  ASSERT_EQ(t.drops.size(), 1u);
  std::vector<std::filesystem::path> const expected{dir / "a b æ.pdf", dir / "kvittering.jpg"};
  EXPECT_EQ(t.drops[0], expected);
  // The drop was no paste.
  EXPECT_EQ(text(0, 0), "tekst 0");

  // A file that cannot be read is left out too.
  test_support::write_file(dir / "låst.pdf", "%PDF");
  std::filesystem::permissions(dir / "låst.pdf", std::filesystem::perms::none);
  if (!std::ifstream(dir / "låst.pdf")) {
    drop(folder + "/l%C3%A5st.pdf\r\n");
    ASSERT_EQ(t.drops.size(), 2u);
    EXPECT_TRUE(t.drops[1].empty());
  }
}

TEST_F(Table_drops, OnlyTablesThatAcceptFilesTakeThemAndNotUnderAModalDialogue)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  show_table();
  EXPECT_EQ(t.handle(FL_DND_ENTER), 0);
  t.set_accept_file_drops(true);
  EXPECT_EQ(t.handle(FL_DND_ENTER), 1);

  auto& dialogue = make_window<Fl_Window>(200, 100, "Dialog");
  dialogue.set_modal();
  show(dialogue);
  EXPECT_EQ(t.handle(FL_DND_ENTER), 0);
  dialogue.hide();
  pump();
  EXPECT_EQ(t.handle(FL_DND_ENTER), 1);
}

// The files of a drop come once the drop was taken, past the dispatch: F10
// pressed right after a drop on the daybook had them taken in inside the
// posting's question. They wait for the action under way, then arrive.
TEST_F(Table_drops, FilesThatArriveWhileAnActionOfTheWindowRunsAreTakenInAfterIt)
{
  static test_support::Recording_table* dropped_on;
  static std::size_t drops_inside;
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  t.set_accept_file_drops(true);
  show_table();
  dropped_on = &t;
  test_support::write_file(dir / "kvittering.pdf", "%PDF");
  static std::string text;
  text = "file://" + (dir / "kvittering.pdf").string() + "\r\n";
  ASSERT_EQ(t.handle(FL_DND_ENTER), 1);
  t.handle(FL_DND_DRAG);
  t.handle(FL_DND_RELEASE);
  {
    Under_way const posting(t.window());
    Fl::add_timeout(0.1, [](void*) {
      Fl::e_text = text.data();
      Fl::e_length = static_cast<int>(text.size());
      dropped_on->handle(FL_PASTE);
      drops_inside = dropped_on->drops.size();
    });
    run_dialogue<Dialogue_window>(200, 80, u8"Advarsel", false, 0.4);
  }
  EXPECT_EQ(drops_inside, 0u) << "taken in inside the action";
  pump();
  ASSERT_EQ(t.drops.size(), 1u);
  EXPECT_EQ(t.drops[0], std::vector<std::filesystem::path>{dir / "kvittering.pdf"});
}

}  // namespace
