// A table in a program of its own, driven from outside with xdotool as a
// user's keyboard drives it, its state read from the lines it writes.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/support/child_process.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace std::chrono_literals;

// Gives the keysyms keys of their own on this test's display. xdotool would
// otherwise map a spare key to each for the moment of its press, and a
// program that reads the keyboard map only as it handles the press can find
// it undone.
void bind_keysyms(std::vector<KeySym> const& keysyms)
{
  Display* const display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  int low = 0;
  int high = 0;
  XDisplayKeycodes(display, &low, &high);
  int per_key = 0;
  KeySym* const map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per_key);
  auto next = keysyms.begin();
  for (int code = high; code >= low && next != keysyms.end(); --code) {
    while (next != keysyms.end() && XKeysymToKeycode(display, *next) != 0) ++next;
    if (next == keysyms.end()) break;
    KeySym const* const syms = map + static_cast<std::ptrdiff_t>(code - low) * per_key;
    if (std::all_of(syms, syms + per_key, [](KeySym s) { return s == NoSymbol; })) {
      KeySym sym = *next++;
      XChangeKeyboardMapping(display, code, 1, &sym, 1);
      XSync(display, False);
    }
  }
  XFree(map);
  XCloseDisplay(display);
}

class Table_program : public ::testing::Test {
protected:
  // With `modifiers`, the demo runs with XMODIFIERS set to them, else with
  // this process's own.
  void start(std::string const& style = "expanding", std::optional<std::string> const& modifiers = std::nullopt)
  {
    state.clear();
    std::vector<std::string> argv{TABLE_DEMO, style};
    if (modifiers) argv.insert(argv.begin(), {"/usr/bin/env", "XMODIFIERS=" + *modifiers});
    demo = std::make_unique<test_support::Child_process>(argv);
    // The input method waits for the focus; the user's modifiers are kept.
    auto const opened = demo->read_line(10s);
    ASSERT_TRUE(opened) << demo->error_output();
    char const* const inherited = std::getenv("XMODIFIERS");
    EXPECT_EQ(*opened, "display open: input method=0 XMODIFIERS=" + modifiers.value_or(inherited ? inherited : "unset"));
    ASSERT_TRUE(wait_for("focus=table")) << demo->error_output();
    window = test_support::run_command("xdotool search --sync --name '^Tabeltest$' | head -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    ASSERT_FALSE(window.empty());
    focus(window);
  }

  void TearDown() override
  {
    if (HasFailure() && demo) std::cerr << "last state: " << state << "\n" << demo->error_output();
  }

  static void focus(std::string const& id) { xdotool("windowfocus --sync " + id); }
  static void xdotool(std::string const& arguments)
  {
    int status = 0;
    test_support::run_command("xdotool " + arguments, &status);
    EXPECT_EQ(status, 0) << arguments;
  }
  void keys(std::string const& names) { xdotool("key --delay 30 " + names); }
  void type(std::string const& text) { xdotool("type --delay 30 '" + text + "'"); }

  // Reads state lines until one holds the text; the last one is kept.
  bool wait_for(std::string const& text, std::chrono::milliseconds timeout = 10s)
  {
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    if (state.find(text) != std::string::npos) return true;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = demo->read_line(200ms);
      if (!line) continue;
      state = *line;
      if (state.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool wait_for_state(std::function<bool(std::string const&)> const& holds, std::chrono::milliseconds timeout = 10s)
  {
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    if (holds(state)) return true;
    while (std::chrono::steady_clock::now() < deadline) {
      auto line = demo->read_line(200ms);
      if (!line) continue;
      state = *line;
      if (holds(state)) return true;
    }
    return false;
  }

  std::string field(std::string const& name) const
  {
    std::smatch m;
    std::regex const pattern(" " + name + "=([^ ]*( [^ =]+)*?)( [a-z]+=|$)");
    return std::regex_search(state, m, pattern) ? m[1].str() : "";
  }

  std::unique_ptr<test_support::Child_process> demo;
  std::string window;
  std::string state;
};

TEST_F(Table_program, TypingIntoCellsAndTabbingOntoANewRow)
{
  start();
  keys("ctrl+End");
  ASSERT_TRUE(wait_for("cursor=5,3"));
  keys("Home");
  ASSERT_TRUE(wait_for("cursor=5,0"));
  type("Porto");
  ASSERT_TRUE(wait_for("focus=editor"));
  ASSERT_TRUE(wait_for("edit=5,0"));
  keys("Tab");
  type("1234,5");
  keys("Tab");
  type("3.2.2024");
  keys("Tab");
  ASSERT_TRUE(wait_for("cursor=5,3"));
  EXPECT_TRUE(wait_for("|Porto;1.234,50;2024-02-03;")) << state;
  // The note has no editor; Tab on the last cell of the last row appends a row.
  keys("Tab");
  ASSERT_TRUE(wait_for("rows=7"));
  EXPECT_TRUE(wait_for("cursor=6,0 edit=- rows=7"));
  type("x");
  keys("Return");
  EXPECT_TRUE(wait_for("cursor=6,1 edit=- rows=7"));
  EXPECT_TRUE(wait_for("|x;;;"));
}

// Opened at the window's first focus, the input method composes dead keys
// and compose sequences as it would had FLTK opened it with the display.
TEST_F(Table_program, DeadKeysAndComposeSequencesReachACell)
{
  bind_keysyms({XK_dead_acute, XK_Multi_key});
  // Set, not inherited: a desktop's input method server is not on this display.
  for (std::string const modifiers : {"", "@im=none"}) {
    SCOPED_TRACE("XMODIFIERS=" + modifiers);
    start("expanding", modifiers);
    keys("dead_acute e a Multi_key apostrophe o");
    EXPECT_TRUE(wait_for("cells=éaó;0,50")) << state;
  }
}

TEST_F(Table_program, ShiftArrowsSpanASelectionFromTheAnchor)
{
  start();
  keys("Down Down Down Down Right Right Right");
  ASSERT_TRUE(wait_for("cursor=4,3"));
  keys("shift+Up shift+Up shift+Up shift+Left shift+Left");
  EXPECT_TRUE(wait_for("sel=rb 1, re 5, cb 1, ce 4, cr 4, cc 3, sr 1, sc 1")) << state;
}

TEST_F(Table_program, KeysAtTheEdgesStayInTheTable)
{
  start();
  // Up in row 0 and Left in column 0 are swallowed: the focus stays.
  keys("Up Left");
  keys("Right Right Right Right");
  ASSERT_TRUE(wait_for("cursor=0,3"));
  EXPECT_TRUE(wait_for("focus=table"));
  keys("End Home");
  ASSERT_TRUE(wait_for("cursor=0,0"));
  // All six rows are in view: a page is the rows in view less one.
  keys("Next");
  EXPECT_TRUE(wait_for("cursor=4,0")) << state;
  keys("Prior");
  EXPECT_TRUE(wait_for("cursor=0,0")) << state;
  keys("ctrl+End Return");
  EXPECT_TRUE(wait_for("cursor=6,0 edit=- rows=7")) << state;
}

TEST_F(Table_program, AFixedTableGoesHomeFromItsLastCell)
{
  start("fixed");
  keys("ctrl+End Tab");
  EXPECT_TRUE(wait_for("cursor=0,0 edit=- rows=6")) << state;
  keys("ctrl+End Return");
  EXPECT_TRUE(wait_for_state([](std::string const& s) { return s.find("cursor=5,3") == std::string::npos; }));
  EXPECT_TRUE(wait_for("cursor=0,0 edit=- rows=6")) << state;
}

TEST_F(Table_program, CopiedRowsReachOtherProgramsAndABadPasteIsRefused)
{
  start();
  keys("shift+Down shift+Right");
  ASSERT_TRUE(wait_for("sel=rb 0, re 2, cb 0, ce 2"));
  keys("ctrl+c");
  std::string copied;
  for (int i = 0; i < 50 && copied.empty(); ++i) copied = test_support::run_command("xclip -o -selection clipboard");
  EXPECT_EQ(copied, "\"tekst 0\"\t\"0,50\"\n\"tekst 1\"\t\"1,50\"\n");
  keys("ctrl+k");
  for (int i = 0; i < 50 && copied.find("Tekst") == std::string::npos; ++i)
    copied = test_support::run_command("xclip -o -selection clipboard");
  EXPECT_TRUE(copied.starts_with("\"Tekst\"\t\"Beløb\"\t\"Dato\"\t\"Note\"\n\"tekst 0\"\t\"0,50\"\t\"2024-01-01\"\t\n"))
      << copied;

  // A block of 2 by 3 onto a selection of 3 by 3.
  auto const before = field("cells");
  keys("ctrl+Home shift+Down shift+Down shift+Right shift+Right");
  ASSERT_TRUE(wait_for("sel=rb 0, re 3, cb 0, ce 3"));
  test_support::Temp_dir dir;
  test_support::write_file(dir / "block.txt", "a\tb\tc\nd\te\tf\n");
  test_support::run_command("xclip -selection clipboard -i '" + (dir / "block.txt").string() + "' >/dev/null 2>&1");
  keys("ctrl+v");
  ASSERT_TRUE(wait_for("Fejl ved indsættelse")) << state;
  std::smatch m;
  auto const windows = field("windows");
  ASSERT_TRUE(std::regex_search(windows, m, std::regex("([0-9]+):Fejl ved indsættelse")));
  focus(m[1].str());
  keys("Return");
  EXPECT_TRUE(wait_for_state([](std::string const& s) { return s.find("Fejl ved") == std::string::npos; }));
  EXPECT_EQ(field("cells"), before);
  EXPECT_TRUE(wait_for("sel=rb 0, re 3, cb 0, ce 3, cr 0, cc 0, sr 2, sc 2"));
}

}  // namespace
