// A GoogleTest fixture for tests of windows under the virtual display that
// scripts/test starts: it builds the measured look and feel, owns the
// windows a test makes, sends them events through FLTK's whole event path
// and saves a screenshot of every shown window when a test fails.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

class Fl_RGB_Image;
#include <gtest/gtest.h>

namespace test_support {

// The look and feel as start-up builds it, at this zoom; FLTK's own file
// chooser; the program's colours.
void use_program_look_and_feel(double zoom = 1.0);

// Saves the window (the whole screen when null) as a binary PPM file;
// false when it could not.
bool save_screenshot(std::filesystem::path const& file, Fl_Window* window = nullptr);

// A shown window's pixels as it draws itself, each as red, green and blue.
class Shown_image {
public:
  explicit Shown_image(Fl_Window& window);
  ~Shown_image();
  Shown_image(Shown_image const&) = delete;
  Shown_image& operator=(Shown_image const&) = delete;

  // Black outside the window.
  std::array<unsigned char, 3> pixel(int x, int y) const;

private:
  std::unique_ptr<Fl_RGB_Image> image_;
};

// The colour of one pixel of a shown window as it draws itself.
std::array<unsigned char, 3> shown_pixel(Fl_Window& window, int x, int y);

// The window's pixels, three bytes each, as the drawing leaves them in a
// pixmap of the window's size: off the screen, as Shown_image draws, but
// into an X pixmap, so that what draws through X itself draws as it does
// on the screen.
std::vector<unsigned char> drawn_offscreen(Fl_Window& window, std::function<void()> const& draw);

// Connects FLTK to the display, trying again for a few seconds when the
// server refuses; nothing when connected already.
void open_display_patiently();

// RAVNBOK_SCREENSHOT_DIR, else "screenshots" in the working folder.
std::filesystem::path screenshot_folder();

// "Suite.Case" of the test that runs, fit for a file's name.
std::string running_test_name();

class Gui_test : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // A window the fixture owns and destroys after the test (after its
  // screenshot, when the test failed). Build its children, then end() it.
  template <typename W, typename... Args>
  W& make_window(Args&&... args)
  {
    auto window = std::make_unique<W>(std::forward<Args>(args)...);
    auto& result = *window;
    windows_.push_back(std::move(window));
    return result;
  }

  // Keeps the value until the fixture's windows are gone: a list shows the
  // rows of its book or chart for as long as it lives, so they must outlive
  // it, as in the program.
  template <typename T>
  T& keep(T value)
  {
    auto kept = std::make_shared<T>(std::move(value));
    auto& result = *kept;
    kept_.push_back(std::move(kept));
    return result;
  }

  // Shows the window and returns once it is mapped and drawn.
  static void show(Fl_Window& window);
  // The X server's keyboard focus for the shown window, as a window manager
  // gives it: FLTK then keeps its own focus inside the window, and moves it
  // on when the widget holding it goes. Without it the window has the
  // keyboard only while the pointer is over it.
  static void give_keyboard(Fl_Window& window);
  // Handles every pending event, time-out and redraw, and what the user did
  // while an action ran, as the program's loop does (run_held_actions).
  static void pump();
  // Runs FLTK until the X server shows the window and FLTK has drawn all it
  // had to, or the seconds pass; returns whether it did. A step when_shown
  // runs may come before FLTK has even sent the window to the server, and
  // the pointer's clicks there then land on whatever is under it.
  static bool wait_until_drawn(Fl_Window& window, double seconds = 30.0,
                               std::source_location where = std::source_location::current());
  // Runs FLTK until done() holds or the seconds pass; returns done(). The
  // default is a time only a fault takes on any machine, however loaded.
  // Between its waits it runs what is held, as the program's loop does.
  static bool run_until(std::function<bool()> const& done, double seconds = 30.0,
                        std::source_location where = std::source_location::current());

  // A key as X delivers it: to the focus widget and its parents, then as a
  // shortcut to the whole window. Returns whether a widget used it.
  static int press_key(Fl_Window& window, int key, int state = 0, std::string_view text = {});
  static int press_return(Fl_Window& window) { return press_key(window, FL_Enter, 0, "\r"); }
  static int press_escape(Fl_Window& window) { return press_key(window, FL_Escape, 0, "\033"); }
  static int press_tab(Fl_Window& window, bool shift = false)
  {
    return press_key(window, FL_Tab, shift ? FL_SHIFT : 0, "\t");
  }
  // A key pressed in another program's window, as an event sent to that
  // window alone. The display's keyboard, which every test shares, is not
  // touched: xdotool's key, once the press had closed the window, failed to
  // send the release and left the key held down, repeating into whatever
  // window later tests showed under the pointer.
  static void send_key_press(unsigned long xid, unsigned long keysym);
  // A key event as the X server makes it: a press or a release of the key
  // (an X keysym) at the server's `time`, after it had carried out the
  // program's requests before `request` (quorix::request_number_now()).
  struct X_key {
    bool press;
    unsigned long keysym;
    std::uint32_t time;
    unsigned long request;
    // FL_SHIFT, FL_CTRL, FL_ALT held.
    int state = 0;
  };
  // Hands the first key event to FLTK as if read from X for the window, at
  // once, with the others waiting behind it in Xlib's queue, as keys that
  // came in one go wait: FLTK reads them in its next wait, or as it looks
  // at the key after a release.
  static void hand_x_keys(Fl_Window& window, std::vector<X_key> const& keys);
  // A key event for a wait box: a press or a release, made by the X server
  // `after_ms` after it showed the box, once it had carried out the
  // program's requests before `request` (0: all it had been sent).
  struct Key_at_the_box {
    bool press;
    unsigned long keysym;
    int after_ms;
    int state = 0;
    unsigned long request = 0;
  };
  // From the loop that waits while the box is up, once the X server has
  // told when it showed the box (quorix::time_of_the_showing): hands the key
  // events over to FLTK as X delivers them for `typed_at`, then runs `then`.
  // The first comes after a pause in typing: a key no window takes ("z")
  // let go of two seconds before the box showed.
  static void hand_keys_at_the_box(Fl_Window& box, Fl_Window& typed_at, std::vector<Key_at_the_box> keys,
                                   std::function<void()> then = {});
  // A left click in the middle of the widget: push, then release.
  static void click(Fl_Widget& widget);
  // Left clicks at the point of the window, as FLTK counts them: the second
  // of two is a double click whatever the time between them, where X's own
  // count only those within a second.
  static void click_at(Fl_Window& window, int x, int y, int clicks = 1);
  // One push and release of the button at the point of the window, FLTK's
  // click count and the held keys' state as given; nothing pumped.
  static void push_and_release(Fl_Window& window, int x, int y, int button, int click_count, int state = 0);

  // Counts the X server's expose events while it lives: another window that
  // moves away makes ours draw all again.
  class Exposes_seen {
  public:
    Exposes_seen();
    ~Exposes_seen();
    Exposes_seen(Exposes_seen const&) = delete;
    Exposes_seen& operator=(Exposes_seen const&) = delete;
    int count() const { return seen; }

  private:
    static int note(void* event, void* self);
    int seen = 0;
  };

  // Mouse steps sent through the X server with xdotool, as a hand makes
  // them ("mousemove --window 4194311 10 20 click --repeat 2 1"): returns
  // once FLTK has handled as many button releases; false when they do not
  // come within the seconds.
  static bool send_mouse(std::string const& steps, int releases, double seconds = 30.0);

  // Runs the step on the first shown window with this title once it is
  // up, from inside whatever event loop runs then (a dialogue's own, say).
  // A window that does not come within the seconds fails the test, and
  // every modal window is hidden so the loop ends.
  static void when_shown(std::string title, std::function<void(Fl_Window&)> step, double seconds = 30.0);
  // The first shown window with this title, or null.
  static Fl_Window* shown_window(std::string_view title);

  // Saves the window as <test name>-<name>.ppm in the screenshot folder.
  static std::filesystem::path screenshot(Fl_Window& window, std::string const& name);

private:
  void leave_the_display_as_found();

  // Declared first: it goes after the windows.
  std::vector<std::shared_ptr<void>> kept_;
  std::vector<std::unique_ptr<Fl_Window>> windows_;
};

}  // namespace test_support
