// Pastes of text another program copied, xclip serving it: large ones,
// which that program sends in parts, arrive whole or are refused, and the
// widget answers afterwards.
#include "ravnbok_gui_base/platform.hpp"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/ravnbok_gui_base/table_fixture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/copied_elsewhere.hpp"

#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <gsl/util>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/table_clipboard.hpp"

// FLTK's receiver of what it asks another program for, its atom for what
// is dragged and its window that owns what it copies: in no header, but
// exported.
extern Fl_Widget* fl_selection_requestor;
extern Atom fl_XdndSelection;
extern ::Window fl_message_window;

using namespace quorix;
using test_support::Copied_elsewhere;
using test_support::Table_test;

namespace {

// Rows of the test table's first three columns, about this many bytes in
// all, as they read back from the cells.
struct Pasted_rows {
  std::string text;
  std::vector<std::vector<std::string>> cells;
};

Pasted_rows rows_of_about(std::size_t bytes)
{
  Pasted_rows rows;
  for (long i = 0; rows.text.size() < bytes; ++i) {
    std::vector<std::string> cells{"tekst " + std::to_string(i), std::to_string(i % 1000) + ",50",
                                   "2024-02-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)};
    rows.text += cells[0] + "\t" + cells[1] + "\t" + cells[2] + "\n";
    rows.cells.push_back(std::move(cells));
  }
  return rows;
}

class Large_paste : public Table_test {
protected:
  // The text of the refusal shown during the step, or within the seconds
  // after it; empty when none was.
  std::string refusal_during(std::function<void()> const& step, double seconds = 0)
  {
    std::string text;
    Fl::add_timeout(0.02, answer_refusal, &text);
    step();
    run_until([&] { return !text.empty(); }, seconds);
    Fl::remove_timeout(answer_refusal, &text);
    return text;
  }

  any_input_field& make_field()
  {
    window.begin();
    auto& field = *add_widget<any_input_field>(10, 320, 300, 25);
    window.end();
    return field;
  }

  int press_in(Fl_Widget& widget, int k, int state, std::string_view typed)
  {
    widget.take_focus();
    return key(k, state, typed);
  }

private:
  static void answer_refusal(void* data)
  {
    auto* const alert = shown_window(u8string_to_string(paste_error_title));
    if (!alert) {
      Fl::repeat_timeout(0.02, answer_refusal, data);
      return;
    }
    auto* const dialogue = dynamic_cast<Choice_dialogue*>(alert);
    ASSERT_NE(dialogue, nullptr);
    *static_cast<std::string*>(data) = dialogue->text_widget()->label();
    screenshot(*alert, "refusal");
    press_return(*alert);
  }
};

// A paste of more than about 1 MB from another program once ended the
// program with a segmentation fault in FLTK's reading of text sent in
// parts; larger ones were lost and the program stopped answering.
TEST_F(Large_paste, EveryRowArrivesOrTheTableRefusesThePasteWhole)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 2);
  show_table();
  // 1.5 MB: about 48,000 rows, each in its cells; 5 MB: over 100,000 rows.
  for (std::size_t const bytes : {1'500'000u, 5'000'000u}) {
    SCOPED_TRACE(bytes);
    auto const rows = rows_of_about(bytes);
    long const count = static_cast<long>(rows.cells.size());
    auto const before = t.copy_all();
    t.cursor_to(1, 0);
    Copied_elsewhere const copy(rows.text);
    auto const refusal = refusal_during([&] { EXPECT_EQ(key('v', FL_COMMAND, "\026"), 1); });
    if (count <= max_pasted_lines) {
      EXPECT_EQ(refusal, "");
      run_until([&] { return t.rows() == 1 + count; });
      ASSERT_EQ(t.rows(), 1 + count);
      EXPECT_EQ(text(0, 0), "tekst 0");
      for (long i = 0; i < count; ++i) {
        auto const& cells = rows.cells[static_cast<std::size_t>(i)];
        ASSERT_EQ(text(1 + i, 0), cells[0]) << i;
        ASSERT_EQ(text(1 + i, 1), cells[1]) << i;
        ASSERT_EQ(text(1 + i, 2), cells[2]) << i;
      }
      // Told once, of the whole paste, not of half-filled rows when a
      // scrollbar came.
      EXPECT_EQ(t.updates, 1);
    } else {
      EXPECT_TRUE(refusal.starts_with("Der kan højst indsættes 100.000 linjer ad gangen")) << refusal;
      EXPECT_EQ(t.copy_all(), before);
    }
    // The table answers: Ctrl+End reaches its last row. Without a window
    // manager the window may not get the focus back from a message.
    t.take_focus();
    EXPECT_EQ(key(FL_End, FL_CTRL), 1);
    EXPECT_EQ(t.get_cursor_position().row, t.rows() - 1);
    t.delete_rows(1, t.rows());
    t.updates = 0;
  }
}

TEST_F(Large_paste, AFieldRefusesWhatItCannotHoldAndTakesTheNextPaste)
{
  make_table(Expanding_input_table::expanding_input, 1);
  auto& field = make_field();
  show_table();
  field.set_value(u8"Husleje");
  {
    Copied_elsewhere const copy(rows_of_about(1'500'000).text);
    EXPECT_EQ(refusal_during([&] { EXPECT_EQ(press_in(field.text_input(), 'v', FL_COMMAND, "\026"), 1); }),
              "Teksten i udklipsholderen er for lang til feltet.");
    EXPECT_EQ(u8string_to_string(field.get_value()), "Husleje");
  }
  // Latin-1 text, and the primary selection with the middle button.
  field.reset();
  {
    Copied_elsewhere const copy("\xC6" "blegr\xF8" "d", "clipboard", {"-t", "STRING"});
    EXPECT_EQ(press_in(field.text_input(), FL_Insert, FL_SHIFT, ""), 1);
    EXPECT_EQ(u8string_to_string(field.get_value()), "Æblegrød");
  }
  {
    Copied_elsewhere const copy(" til dessert", "primary");
    auto& input = field.text_input();
    Fl::e_x = input.x() + input.w() - 5;
    Fl::e_y = input.y() + input.h() / 2;
    Fl::e_keysym = FL_Button + FL_MIDDLE_MOUSE;
    Fl::e_state = FL_BUTTON2;
    Fl::handle(FL_PUSH, &window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, &window);
    pump();
    EXPECT_EQ(u8string_to_string(field.get_value()), "Æblegrød til dessert");
  }
}

// An owner that stops answering costs the patience, not the program; its
// late answer is never taken for the next paste's.
TEST_F(Large_paste, AnOwnerThatDoesNotAnswerIsGivenUpOn)
{
  auto& t = make_table(Expanding_input_table::expanding_input, 1);
  show_table();
  t.cursor_to(0, 0);
  {
    Copied_elsewhere const stopped("gammel\t1,00\n");
    ::kill(stopped.pid(), SIGSTOP);
    try {
      paste_into(t, Paste_source::clipboard, std::chrono::milliseconds(300));
      ADD_FAILURE() << "no refusal";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(),
                   "Udklipsholderen svarede ikke: programmet, som teksten blev kopieret fra, reagerer ikke. Prøv at "
                   "kopiere teksten igen.");
    }
    EXPECT_EQ(text(0, 0), "tekst 0");
    ::kill(stopped.pid(), SIGCONT);
    pump();
  }
  Copied_elsewhere const copy("ny\t2,00\n");
  paste_into(t, Paste_source::clipboard);
  pump();
  EXPECT_EQ(text(0, 0), "ny");
  EXPECT_EQ(text(0, 1), "2,00");
}

// Where FLTK reads a paste or a drop itself (its own dialogues and
// editors), text sent in parts would crash it: it arrives empty and the
// user is told, a drop as a drop, where it was told of the clipboard.
TEST_F(Large_paste, FltksOwnPasteOfTextSentInPartsArrivesEmpty)
{
  make_table(Expanding_input_table::expanding_input, 1);
  window.begin();
  auto& plain = *add_widget<Fl_Input>(10, 320, 300, 25);
  window.end();
  show_table();
  guard_clipboard_transfers();
  plain.value("før");
  Copied_elsewhere const copy(rows_of_about(1'500'000).text);
  auto const refusal = refusal_during([&] { Fl::paste(plain, 1, Fl::clipboard_plain_text); }, 10);
  EXPECT_EQ(refusal, "Teksten i udklipsholderen er for stor til at blive sat ind her.");
  EXPECT_STREQ(plain.value(), "før");

  // Dropped there from a drag, which is no clipboard: FLTK asks for what
  // was dragged as it does on a drop, and the program's own owner answers
  // this one in parts.
  serve_fltk_copies();
  auto const dragged = rows_of_about(1'500'000).text;
  Fl::copy(dragged.data(), static_cast<int>(dragged.size()), 0);
  XSetSelectionOwner(fl_display, fl_XdndSelection, fl_message_window, CurrentTime);
  auto const dropped = refusal_during(
      [&] {
        fl_selection_requestor = &plain;
        XConvertSelection(fl_display, fl_XdndSelection, XInternAtom(fl_display, "UTF8_STRING", False), XA_SECONDARY,
                          fl_xid(&window), CurrentTime);
      },
      10);
  EXPECT_EQ(dropped, "Teksten, der blev trukket hertil, er for stor til at blive sat ind her.");
  EXPECT_STREQ(plain.value(), "før");
}

// A note of 20 MB copied in FLTK's editor and pasted into another of
// FLTK's editors or text boxes arrived empty, "too large to be pasted
// here": once the program's owner had taken FLTK's copy over, FLTK read it
// through the server, which sends it in parts. The program's own copy now
// reaches FLTK's widgets from the program, whole, from either selection;
// one that no paste takes (over 64 MB) is refused as a paste from another
// program is, and one copied in another program is still read by FLTK.
TEST_F(Large_paste, TheProgramsOwnCopyReachesFltksWidgetsWhole)
{
  serve_fltk_copies();
  make_table(Expanding_input_table::expanding_input, 1);
  window.begin();
  auto& note_editor = *add_widget<Fl_Text_Editor>(10, 250, 300, 60);
  auto& other_editor = *add_widget<Fl_Text_Editor>(320, 250, 300, 60);
  auto& plain = *add_widget<Fl_Input>(10, 320, 300, 25);
  window.end();
  Fl_Text_Buffer note_buffer;
  Fl_Text_Buffer other_buffer;
  note_editor.buffer(&note_buffer);
  other_editor.buffer(&other_buffer);
  auto const let_go = gsl::finally([&] {
    note_editor.buffer(nullptr);
    other_editor.buffer(nullptr);
  });
  plain.maximum_size(1'000'000);
  show_table();
  auto const text_of = [](Fl_Text_Buffer& buffer) {
    std::unique_ptr<char, decltype(&std::free)> const text(buffer.text(), &std::free);
    return std::string(text.get());
  };

  auto const note = rows_of_about(20'000'000).text;
  note_buffer.text(note.c_str());
  press_in(note_editor, 'a', FL_CTRL, "\001");
  press_in(note_editor, 'c', FL_CTRL, "\003");
  EXPECT_EQ(refusal_during([&] { press_in(other_editor, 'v', FL_CTRL, "\026"); }), "");
  ASSERT_TRUE(run_until([&] { return other_buffer.length() == static_cast<int>(note.size()); }));
  EXPECT_TRUE(text_of(other_buffer) == note) << "the bytes differ";

  // Selected in the text box, and put in the other editor with the middle
  // button, as FLTK's editor reads the primary selection itself.
  auto const line = rows_of_about(500'000).text;
  plain.value(line.c_str());
  plain.take_focus();
  plain.position(0, plain.size());
  plain.copy(0);
  other_buffer.text("");
  Fl::paste(other_editor, 0, Fl::clipboard_plain_text);
  ASSERT_TRUE(run_until([&] { return other_buffer.length() == static_cast<int>(line.size()); }));
  EXPECT_TRUE(text_of(other_buffer) == line) << "the bytes differ";

  copy_to_clipboard(string_to_u8string(std::string(64 * 1024 * 1024 + 1, 'x')));
  plain.value("før");
  EXPECT_EQ(refusal_during([&] { press_in(plain, 'v', FL_CTRL, "\026"); }, 10),
            "Teksten i udklipsholderen er for stor til at blive sat ind (over 64 MB).");
  EXPECT_STREQ(plain.value(), "før");

  Copied_elsewhere const elsewhere("fra et andet program");
  plain.value("");
  EXPECT_EQ(press_in(plain, 'v', FL_CTRL, "\026"), 1);
  EXPECT_TRUE(run_until([&] { return std::string(plain.value()) == "fra et andet program"; })) << plain.value();
}

}  // namespace
