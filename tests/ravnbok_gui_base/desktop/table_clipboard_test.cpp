// The table's copy and paste as other programs see them: the clipboard read
// and written with xclip.
#include "ravnbok_gui_base/expanding_input_table.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tests/ravnbok_gui_base/table_fixture.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

#include <FL/x.H>

#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/internal/own_copy.hpp"
#include "ravnbok_gui_base/label.hpp"

using namespace quorix;
using test_support::Table_test;

namespace {

// What another program finds on the clipboard, while this one serves it.
std::string clipboard_as_others_see_it()
{
  test_support::Child_process xclip({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
  std::optional<int> status;
  Table_test::run_until([&] { return (status = xclip.wait(std::chrono::milliseconds(1))).has_value(); }, 10);
  EXPECT_EQ(status, 0) << xclip.error_output();
  std::string text;
  while (auto line = xclip.read_line(std::chrono::milliseconds(100))) text += *line + "\n";
  return text;
}

// Text copied in another program: xclip keeps serving it in the background
// until a later copy takes the clipboard.
void copy_elsewhere(std::string const& text)
{
  test_support::Temp_dir dir;
  test_support::write_file(dir / "clip.txt", text);
  Atom const clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
  ::Window const before = XGetSelectionOwner(fl_display, clipboard);
  int status = 0;
  test_support::run_command("xclip -selection clipboard -i '" + (dir / "clip.txt").string() + "' >/dev/null 2>&1",
                            &status);
  ASSERT_EQ(status, 0);
  // Until FLTK hears that it lost the clipboard, it pastes its own copy.
  std::function<bool()> const taken = [&] {
    ::Window const owner = XGetSelectionOwner(fl_display, clipboard);
    return owner != 0 && owner != before;
  };
  ASSERT_TRUE(Table_test::run_until(taken));
  Table_test::pump();
}

using Table_on_the_clipboard = Table_test;

TEST_F(Table_on_the_clipboard, CopyAndCopyAllGiveTabSeparatedText)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  t.set_selection(0, 1, 1, 3);
  t.set_display_data(0, 3, u8"@ æ");
  EXPECT_EQ(key('c', FL_COMMAND, "\003"), 1);
  EXPECT_EQ(clipboard_as_others_see_it(), "\"0,50\"\t\"2024-01-01\"\t\"@ æ\"\n\"1,50\"\t\"2024-01-02\"\t\n");
  EXPECT_EQ(key('k', FL_COMMAND, "\013"), 1);
  EXPECT_EQ(clipboard_as_others_see_it(),
            "\"Tekst\"\t\"Beløb\"\t\"Dato\"\t\"Note\"\n"
            "\"tekst 0\"\t\"0,50\"\t\"2024-01-01\"\t\"@ æ\"\n"
            "\"tekst 1\"\t\"1,50\"\t\"2024-01-02\"\t\n"
            "\"tekst 2\"\t\"2,50\"\t\"2024-01-03\"\t\n");
  // Through the platform layer, which sends a copy too large for one
  // request in parts, and on the primary selection too.
  for (char const* name : {"CLIPBOARD", "PRIMARY"}) {
    Atom const selection = XInternAtom(fl_display, name, False);
    auto const copy = internal::own_copy(selection, XGetSelectionOwner(fl_display, selection));
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_EQ(*copy, t.copy_all()) << name;
  }
}

TEST_F(Table_on_the_clipboard, CutCopiesAndClears)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.set_selection(1, 0, 1, 1);
  EXPECT_EQ(key('x', FL_COMMAND, "\030"), 1);
  EXPECT_EQ(text(1, 0), "");
  EXPECT_EQ(text(1, 1), "");
  EXPECT_EQ(clipboard_as_others_see_it(), "\"tekst 1\"\t\"1,50\"\n");
  // A paste puts it back, taken from the program's own copy.
  t.cursor_to(1, 0);
  EXPECT_EQ(key('v', FL_COMMAND, "\026"), 1);
  EXPECT_EQ(text(1, 0), "tekst 1");
  EXPECT_EQ(text(1, 1), "1,50");
}

TEST_F(Table_on_the_clipboard, TextCopiedInAnotherProgramIsPasted)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  t.cursor_to(1, 0);
  copy_elsewhere("Husleje\t-8500\r\nEl\t1200,5\t\r\n");
  EXPECT_EQ(key('v', FL_COMMAND, "\026"), 1);
  ASSERT_TRUE(run_until([&] { return t.rows() == 3; }, 10));
  EXPECT_EQ(text(1, 0), "Husleje");
  EXPECT_EQ(text(1, 1), "-8.500,00");
  EXPECT_EQ(text(1, 2), "2024-01-02");
  EXPECT_EQ(text(2, 0), "El");
  EXPECT_EQ(text(2, 1), "1.200,50");
  EXPECT_EQ(text(2, 2), "");
  EXPECT_EQ(t.updates, 1);
  screenshot(window, "pasted");
}

// A refused paste once reached the event dispatcher as a fatal error and
// ended the program; it is shown, and the table is left as it was.
TEST_F(Table_on_the_clipboard, ARefusedPasteIsShownAndTheTableKeepsItsCells)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 3);
  show_table();
  auto const before = t.copy_all();
  t.set_selection(0, 0, 2, 2);
  copy_elsewhere("a\tb\tc\nd\te\tf\n");
  std::string alert_text;
  when_shown("Fejl ved indsættelse", [&](Fl_Window& alert) {
    auto* const dialogue = dynamic_cast<Choice_dialogue*>(&alert);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(dialogue->text_widget(), nullptr);
    alert_text = dialogue->text_widget()->label();
    screenshot(alert, "refused");
    press_return(alert);
  });
  EXPECT_EQ(key('v', FL_COMMAND, "\026"), 1);
  ASSERT_TRUE(run_until([&] { return !alert_text.empty() && !shown_window("Fejl ved indsættelse"); }, 10));
  EXPECT_EQ(alert_text, "Dimensioner passer ikke sammen");
  EXPECT_EQ(t.copy_all(), before);
  EXPECT_EQ(selection(), "rb 0, re 3, cb 0, ce 3, cr 0, cc 0, sr 2, sc 2");
}

}  // namespace
