#include "ravnbok_gui_base/platform.hpp"

#include <dlfcn.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "quorix/u8path.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"
// After gtest: X's None is a macro.
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

using namespace quorix;

// FLTK keeps its input context here; it names it in no header.
extern XIC fl_xim_ic;
// FLTK's own drawing and measuring of a plain label, put back after a test.
void fl_normal_label(Fl_Label const* label, int x, int y, int w, int h, Fl_Align align);
void fl_normal_measure(Fl_Label const* label, int& w, int& h);

namespace {

int input_methods_opened = 0;

}  // namespace

// Counts every opening of an input method in this test program, FLTK's
// included, before libX11 opens it.
extern "C" XIM XOpenIM(Display* display, _XrmHashBucketRec* database, char* name, char* class_name)
{
  using Open = XIM (*)(Display*, _XrmHashBucketRec*, char*, char*);
  static auto const open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenIM"));
  ++input_methods_opened;
  return open(display, database, name, class_name);
}

TEST(Platform, CommandKeysAreWrittenWithCtrl)
{
  struct Case {
    std::u8string_view mac, ctrl_form;
  };
  constexpr Case cases[] = {
      {u8"Udskriv (⌘P)", u8"Udskriv (Ctrl+P)"},
      {u8"Kassekladde (⌘2)", u8"Kassekladde (Ctrl+2)"},
      {u8"Hjælp (⌘?)", u8"Hjælp (F1)"},
      {u8"⌘A ⌘C", u8"Ctrl+A Ctrl+C"},
      {u8"Bogfør kladden (F10)", u8"Bogfør kladden (F10)"},
      {u8"", u8""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(as_charptr(c.mac.data()));
    EXPECT_EQ(command_key_text(c.mac), c.ctrl_form);
  }
  EXPECT_EQ(command_key('p'), FL_CTRL | 'p');
  EXPECT_EQ(help_key, FL_F + 1);
}

// "Stamdata for regnskab (Ctrl+1)   Ctrl+1": the label repeated the
// shortcut that the menu's own column shows.
TEST(Platform, AMenuLabelDropsTheShortcutItsColumnShows)
{
  struct Case {
    std::u8string_view label;
    int shortcut;
    std::u8string_view shown;
  };
  Case const cases[] = {
      {u8"Kassekladde (Ctrl+2)", FL_CTRL | '2', u8"Kassekladde"},
      {u8"Udskriv (Ctrl+P)", FL_CTRL | 'p', u8"Udskriv"},
      {u8"Åbn regnskabet (Enter)", 13, u8"Åbn regnskabet"},
      {u8"Slet regnskabet (DEL)", FL_Delete, u8"Slet regnskabet"},
      {u8"Fortryd (Esc)", FL_Escape, u8"Fortryd"},
      // Another key, no key, or a bracket that names no key: as it is.
      {u8"Kassekladde (Ctrl+2)", FL_CTRL | '3', u8"Kassekladde (Ctrl+2)"},
      {u8"Kassekladde (Ctrl+2)", 0, u8"Kassekladde (Ctrl+2)"},
      {u8"Hjælp til Ravnbok (åbner i browservindue)", FL_F + 1, u8"Hjælp til Ravnbok (åbner i browservindue)"},
      {u8"Udskriv", FL_CTRL | 'p', u8"Udskriv"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(as_charptr(c.label.data()));
    EXPECT_EQ(label_beside_shortcut(c.label, c.shortcut), c.shown);
  }
}

TEST(Platform, ShortcutLabelIsFltksOwnForEveryPrintableKeyAndModifier)
{
  unsigned const modifiers[] = {FL_SHIFT, FL_CTRL, FL_ALT, FL_META};
  for (unsigned combination = 0; combination < 16; ++combination) {
    unsigned held = 0;
    for (unsigned bit = 0; bit < 4; ++bit)
      if (combination & (1u << bit)) held |= modifiers[bit];
    // FLTK's text is copied first: it lives in a buffer each call writes over.
    auto const check = [held](unsigned key) {
      std::string const fltk = fl_shortcut_label(held | key);
      EXPECT_EQ(shortcut_label(held | key), fltk) << held << " " << key;
    };
    for (unsigned key : {unsigned(' '), unsigned('\r'), unsigned(FL_Delete), unsigned(FL_F + 1), 0xe6u}) check(key);
    for (unsigned key = '!'; key <= '~'; ++key) check(key);
  }
}

TEST(Platform, TheMarkedLetterIsFoundInTheLineFltkShows)
{
  struct Case {
    std::string_view label;
    std::optional<Shortcut_letter> found;
  };
  Case const cases[] = {
      {"Opret s&ikkerhedskopi", Shortcut_letter{"Opret sikkerhedskopi", 7, 1}},
      {"&Luk", Shortcut_letter{"Luk", 0, 1}},
      {"Åbn &ældste", Shortcut_letter{"Åbn ældste", 5, 2}},
      {"Ravn && &Søn", Shortcut_letter{"Ravn & Søn", 7, 1}},
      // The first mark is the letter the key test takes; FLTK leaves out every mark.
      {"&a&b", Shortcut_letter{"ab", 0, 1}},
      {"Ravn && Søn", std::nullopt},
      {"Udskriv", std::nullopt},
      {"Luk&", std::nullopt},
      // What FLTK lays out itself.
      {"F2: &redigér\nF5: næste", std::nullopt},
      {"to\n&linjer", std::nullopt},
      {"bo@ravn.dk &x", std::nullopt},
      {"a\t&b", std::nullopt},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    auto const found = shortcut_letter(c.label);
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (!found) continue;
    EXPECT_EQ(found->line, c.found->line);
    EXPECT_EQ(found->at, c.found->at);
    EXPECT_EQ(found->length, c.found->length);
  }
}

TEST(Platform, DroppedLinesBecomeExistingFiles)
{
  test_support::Temp_dir const dir;
  auto const spaced = dir.path() / "bilag 12 æøå%.pdf";
  auto const plain = dir.path() / "kvittering.jpg";
  test_support::write_file(spaced, "x");
  test_support::write_file(plain, "y");
  std::string const folder = dir.path().string();
  std::string const encoded_folder = [&] {
    std::string text;
    for (char c : folder) text += c == ' ' ? std::string("%20") : std::string(1, c);
    return text;
  }();
  test_support::Log_capture const log;
  auto const files = dropped_files(
      "# a comment\r\n"
      "file://" + encoded_folder + "/bilag%2012%20%C3%A6%C3%B8%C3%A5%25.pdf\r\n"
      "file://localhost" + encoded_folder + "/kvittering.jpg\r\n" +
      folder + "/kvittering.jpg\n"
      "\n"
      "file://" + encoded_folder + "/mangler.pdf\n"
      "file://" + encoded_folder + "\n"
      "file://fjern.example/etc/passwd\n"
      "https://example.com/a.pdf\n"
      "file://" + encoded_folder + "/bilag%2\n"
      "file:///etc/passwd%00.pdf\n"
      "kvittering.jpg");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], spaced);
  EXPECT_EQ(files[1], plain);
  EXPECT_EQ(files[2], plain);
  auto const skipped = log.at(logging::severity_level::warning);
  EXPECT_EQ(skipped.size(), 7u);
  EXPECT_TRUE(log.contains("dropped item skipped, not an existing file: file://" + encoded_folder + "/mangler.pdf"));
  EXPECT_TRUE(log.contains("dropped item skipped, not a local path: file://fjern.example/etc/passwd"));
}

using Platform_display_test = test_support::Gui_test;

TEST_F(Platform_display_test, FltksOwnWindowsCloseWithoutOpeningTheInputMethodAgain)
{
  if (!fl_xim_ic) GTEST_SKIP() << "FLTK opened no input method on this display";
  spare_own_windows_the_input_method_test();
  auto& window = make_window<Fl_Window>(200, 100, "Vindue");
  window.end();
  show(window);
  Fl_Menu_Window menu(10, 10, 80, 40);
  menu.end();
  menu.set_override();
  show(menu);
  int const before = input_methods_opened;
  menu.hide();
  window.hide();
  pump();
  EXPECT_EQ(input_methods_opened, before);

  // A window FLTK never made, as a server's, still makes it look for a
  // server that died.
  auto* const display = fl_display;
  Window const foreign = XCreateSimpleWindow(display, RootWindow(display, fl_screen), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(display, foreign, StructureNotifyMask);
  XMapWindow(display, foreign);
  pump();
  XDestroyWindow(display, foreign);
  pump();
  EXPECT_EQ(input_methods_opened, before + 1);
}

// Escape that closes a dialogue and the keys typed right after it reach the
// program in one batch, all for the dialogue's window: FLTK destroyed the
// window for the Escape and dropped the rest, whose window it no longer
// knew (a voucher number typed after the voucher files' Escape, Ctrl+N).
// Every key, its release too, now reaches the window that has the
// keyboard, its focus where FLTK had lost it with the dialogue.
TEST_F(Platform_display_test, AKeyForADialogueThatClosedFirstReachesTheWindowUnderIt)
{
  pass_on_keys_for_closed_dialogues();
  static int chosen;
  chosen = 0;
  // Counts the releases that reach it.
  struct Cell : Fl_Input {
    using Fl_Input::Fl_Input;
    int releases = 0;
    int handle(int event) override
    {
      if (event != FL_KEYUP) return Fl_Input::handle(event);
      ++releases;
      return 1;
    }
  };
  auto& main_window = make_window<Fl_Window>(300, 100, "Hovedvindue");
  auto* const menu = new Fl_Menu_Bar(0, 0, 300, 25);
  menu->add("&Filer/Opret &nyt regnskab", FL_COMMAND | 'n', [](Fl_Widget*, void*) { ++chosen; });
  auto* const cell = new Cell(100, 40, 150, 25, "Bilag");
  main_window.end();
  show(main_window);
  give_keyboard(main_window);
  cell->take_focus();
  auto& dialogue = make_window<Fl_Window>(200, 100, "Bilagsfiler");
  auto* const table = new Fl_Input(50, 10, 100, 25);
  dialogue.end();
  dialogue.set_modal();
  show(dialogue);
  // FLTK's focus went with the dialogue, as Escape takes it.
  table->take_focus();
  auto const closed = fl_xid(&dialogue);
  dialogue.hide();
  auto const key = [&](int type, unsigned state, KeySym symbol) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = fl_display;
    event.xkey.window = closed;
    event.xkey.root = RootWindow(fl_display, fl_screen);
    event.xkey.state = state;
    event.xkey.keycode = XKeysymToKeycode(fl_display, symbol);
    event.xkey.same_screen = True;
    // Read from the queue, as the server's are.
    XPutBackEvent(fl_display, &event);
    pump();
  };
  for (int i = 0; i < 3; ++i) {
    key(KeyPress, 0, XK_7);
    key(KeyRelease, 0, XK_7);
  }
  EXPECT_STREQ(cell->value(), "777");
  EXPECT_EQ(cell->releases, 3);
  key(KeyPress, ControlMask, XK_n);
  EXPECT_EQ(chosen, 1) << "the shortcut was dropped";
}

namespace {

class Underline_test : public test_support::Gui_test {
protected:
  void SetUp() override
  {
    Gui_test::SetUp();
    underline_shortcut_letters_exactly();
  }
  void TearDown() override
  {
    Fl::set_labeltype(FL_NORMAL_LABEL, fl_normal_label, fl_normal_measure);
    Gui_test::TearDown();
  }
};

// The columns of the dark pixels in a band of the window; from > to when
// there are none.
struct Ink {
  int from = 1 << 20;
  int to = -1;
};

Ink ink_in(test_support::Shown_image const& shown, int left, int right, int top, int bottom)
{
  Ink ink;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      auto const p = shown.pixel(x, y);
      if (p[0] + p[1] + p[2] >= 3 * 128) continue;
      ink.from = std::min(ink.from, x);
      ink.to = std::max(ink.to, x);
    }
  return ink;
}

}  // namespace

// "Opret s&ikkerhedskopi": FLTK's underscore, wider than the i, lay mostly
// under the k after it, and a user pressed k, which does nothing. On a
// button and in a menu bar the mark now lies under its letter alone.
TEST_F(Underline_test, TheMarkLiesUnderItsLetterAlone)
{
  auto& window = make_window<Fl_Window>(400, 90, "Understregning");
  auto* const button = new Fl_Button(10, 10, 300, 30, "Opret s&ikkerhedskopi");
  button->box(FL_FLAT_BOX);
  button->color(FL_WHITE);
  button->labelcolor(FL_BLACK);
  button->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  auto* const bar = new Fl_Menu_Bar(0, 50, 400, 30);
  bar->box(FL_FLAT_BOX);
  bar->color(FL_WHITE);
  // No letter of the title reaches below the line.
  bar->add("&Indstil/Luk");
  window.end();
  show(window);
  test_support::Shown_image const shown(window);

  // Where fl_draw puts the button's line: 3 pixels in from the left, in the
  // middle of the box.
  fl_font(button->labelfont(), button->labelsize());
  int const left = button->x() + 3;
  int const baseline = button->y() + (button->h() - fl_height()) / 2 + fl_height() - fl_descent();
  int const i_from = left + static_cast<int>(fl_width("Opret s"));
  int const i_to = left + static_cast<int>(fl_width("Opret si"));
  int const k_to = left + static_cast<int>(fl_width("Opret sik"));
  auto const mark = ink_in(shown, i_from - 3, k_to + 3, baseline + 1, button->y() + button->h());
  ASSERT_LE(mark.from, mark.to) << "no mark under the letter";
  EXPECT_GE(mark.from, i_from - 1);
  EXPECT_LE(mark.to, i_to) << "the mark reaches under the k";

  // The bar's title: the mark no wider than the I, under the I.
  fl_font(bar->textfont(), bar->textsize());
  int const middle = bar->y() + bar->h() / 2;
  auto const text = ink_in(shown, bar->x(), bar->x() + bar->w(), bar->y() + 2, middle);
  auto const bar_mark = ink_in(shown, bar->x(), bar->x() + bar->w(), middle + fl_height() / 2 - fl_descent() + 1,
                               bar->y() + bar->h() - 1);
  ASSERT_LE(bar_mark.from, bar_mark.to) << "no mark in the menu bar";
  EXPECT_GE(bar_mark.from, text.from - 1);
  EXPECT_LT(bar_mark.to, text.from + static_cast<int>(fl_width("I"))) << "the mark reaches under the n";
}
