/*
 * Runs windows from inside the test's own process by turning FLTK's event loop. Input is written
 * into FLTK's event fields and dispatched, built as X events, or sent through the server by
 * xdotool; run_until then turns the loop until a condition holds, and pump drains what is pending.
 * Steps for windows that open later wait as timeouts listed in pending_steps, where teardown finds
 * those that never ran. The display must be open before the look and feel is built, and
 * screenshots of a failed test are taken before its windows are hidden.
 */
#include "tests/support_gui/gui_test.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <FL/Fl_Device.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "quorix/non_negative_double.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/watchdog.hpp"

// Fontconfig, under FLTK's Xft fonts, keeps its font cache for the whole
// process by design, and GLib what GTK's start made, once the desktop's
// file chooser has been shown; that is no leak of ours.
extern "C" char const* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libglib-2.0.so\n"; }
// Keeps the leak checker from listing the suppressions it matched when the program ends.
extern "C" char const* __lsan_default_options() { return "print_suppressions=0"; }

// FLTK's own, exported: the loop's step before fl_handle.
int fl_send_system_handlers(void* event);

namespace test_support {
namespace {

// Allocated by when_shown and known by raw pointer to both the list and its timeout. It is freed
// either in try_step or in leave_the_display_as_found.
struct Pending_step {
  std::string title;
  std::function<void(Fl_Window&)> step;
  std::chrono::steady_clock::time_point deadline;
  Awaiting awaiting;
};

// The steps still waiting for their windows.
std::vector<Pending_step*> pending_steps;

std::unique_ptr<Pending_step> take_pending(Pending_step* pending)
{
  std::erase(pending_steps, pending);
  return std::unique_ptr<Pending_step>(pending);
}

void try_step(void* data)
{
  auto* const pending = static_cast<Pending_step*>(data);
  if (auto* const window = Gui_test::shown_window(pending->title)) {
    // Off the list before the step runs: the step may turn the event loop itself, or fail and lead
    // to teardown, and must not be found there again.
    auto const done = take_pending(pending);
    done->step(*window);
    return;
  }
  // The window is looked for before the clock, so one that is up at the last poll still counts.
  if (std::chrono::steady_clock::now() < pending->deadline) {
    Fl::repeat_timeout(0.02, try_step, data);
    return;
  }
  auto const done = take_pending(pending);
  // Hiding the modal window makes Fl::modal() give the next one, so dialogues opened from one
  // another all close and their loops can end.
  ADD_FAILURE() << "no window \"" << done->title << "\" was shown";
  while (auto* const modal = Fl::modal()) modal->hide();
}

}  // namespace

std::string running_test_name()
{
  auto const* const info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "no-test";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have slashes in their names, which would become folders in a path:
  // "Sizes/Grid.Draws/0" gives "Sizes_Grid.Draws_0".
  for (auto& c : name)
    if (c == '/') c = '_';
  return name;
}

void use_program_look_and_feel(double zoom)
{
  using namespace quorix;
  look_and_feel = program_look_and_feel(non_negative_double(zoom, non_negative_double()));
  look_and_feel.init_fltk_colours();
  use_fltk_file_chooser();
}

std::filesystem::path screenshot_folder()
{
  // A variable that is set but empty counts as not set.
  if (auto const* const folder = std::getenv("RAVNBOK_SCREENSHOT_DIR"); folder && *folder) return folder;
  return std::filesystem::current_path() / "screenshots";
}

namespace {

// Scales one colour field of a pixel to 0 to 255. For the mask 0xf800 the shift is 11 and top is
// 31, so a field of 31 gives 255 and one of 16 gives 16 * 255 / 31 = 131.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
  // A mask without bits would give the loop below nothing to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long const top = mask >> shift;
  return static_cast<unsigned char>(((pixel >> shift) & top) * 255 / top);
}

}  // namespace

bool save_screenshot(std::filesystem::path const& file, Fl_Window* window)
{
  fl_open_display();
  // Sends the drawing still buffered in Xlib and waits until the server has done it, so the image
  // includes it.
  XSync(fl_display, False);
  ::Window const drawable = window && window->shown() ? fl_xid(window) : RootWindow(fl_display, fl_screen);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(fl_display, drawable, &attributes)) return false;
  XImage* const image =
      XGetImage(fl_display, drawable, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  // The error is not looked at here: if the folder could not be made, the file does not open and
  // the stream's state makes the result false.
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << image->width << " " << image->height << "\n255\n";
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      unsigned long const pixel = XGetPixel(image, x, y);
      // The image's own masks say where each colour lies, so the pixel layout need not be known.
      char const rgb[3] = {static_cast<char>(channel(pixel, image->red_mask)),
                           static_cast<char>(channel(pixel, image->green_mask)),
                           static_cast<char>(channel(pixel, image->blue_mask))};
      out.write(rgb, 3);
    }
  XDestroyImage(image);
  return static_cast<bool>(out);
}

Shown_image::Shown_image(Fl_Window& window)
{
  // Drawn afresh off the screen, where no other window can cover it.
  Fl::flush();
  Fl_Image_Surface surface(window.w(), window.h());
  surface.set_current();
  surface.draw(&window, 0, 0);
  // The image belongs to the caller and outlives the surface, which goes at the end of this
  // constructor.
  image_.reset(surface.image());
  // Later drawing must go to the display again, not to a surface that no longer exists.
  Fl_Display_Device::display_device()->set_current();
}

// Defined here because the header only declares Fl_RGB_Image, and deleting it needs the whole
// type.
Shown_image::~Shown_image() = default;

std::array<unsigned char, 3> Shown_image::pixel(int x, int y) const
{
  if (!image_ || x < 0 || y < 0 || x >= image_->w() || y >= image_->h()) return {};
  int const depth = image_->d();
  // A line size of 0 means rows without padding. At 100 pixels of 3 bytes a row takes 300, so
  // pixel (2, 1) starts at byte 306.
  int const line = image_->ld() ? image_->ld() : image_->w() * depth;
  auto const* const at = reinterpret_cast<unsigned char const*>(image_->data()[0]) + y * line + x * depth;
  return {at[0], at[1], at[2]};
}

std::array<unsigned char, 3> shown_pixel(Fl_Window& window, int x, int y) { return Shown_image(window).pixel(x, y); }

std::vector<unsigned char> drawn_offscreen(Fl_Window& window, std::function<void()> const& draw)
{
  window.make_current();
  Fl_Offscreen const pixmap = fl_create_offscreen(window.w(), window.h());
  fl_begin_offscreen(pixmap);
  draw();
  // Read before fl_end_offscreen, while the pixmap is still what FLTK draws to and reads from.
  // Given no buffer, fl_read_image allocates one with new[]; an alpha of 0 asks for three bytes a
  // pixel, so 40 by 10 pixels take 1200.
  std::unique_ptr<unsigned char[]> const rgb(fl_read_image(nullptr, 0, 0, window.w(), window.h()));
  std::vector<unsigned char> pixels(rgb.get(), rgb.get() + 3 * window.w() * window.h());
  fl_end_offscreen();
  fl_delete_offscreen(pixmap);
  return pixels;
}

// A virtual display busy with many test programs at once can refuse a
// connection for a moment, and one that resets when its last client leaves
// refuses them until it is done; FLTK would end the test at the first
// refusal.
void open_display_patiently()
{
  if (fl_display) return;
  // FLTK's own opening also sets the locale and its X error handlers: a
  // probe connection waits for the server and stays open while FLTK
  // connects as usual, so the server cannot reset in between.
  Display* probe = nullptr;
  // Up to 50 tries with 100 ms after each refusal, about five seconds of pauses. If all are
  // refused, FLTK's own attempt below still runs and reports the failure its way.
  for (int attempt = 0; attempt < 50 && !probe; ++attempt) {
    probe = XOpenDisplay(nullptr);
    if (!probe) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  fl_open_display();
  if (probe) XCloseDisplay(probe);
}

void Gui_test::SetUp()
{
  open_display_patiently();
  use_program_look_and_feel();
}

void Gui_test::TearDown()
{
  if (HasFailure()) {
    int n = 0;
    for (auto* window = Fl::first_window(); window; window = Fl::next_window(window)) {
      // Numbered from 1, so that several windows of one test do not overwrite each other's file.
      auto const file = screenshot_folder() / (running_test_name() + "-" + std::to_string(++n) + ".ppm");
      if (save_screenshot(file, window)) std::cerr << "screenshot: " << file << "\n";
    }
  }
  for (auto& window : windows_) window->hide();
  // Destroys the windows while what keep() holds is still alive; that goes only with the fixture
  // itself.
  windows_.clear();
  leave_the_display_as_found();
}

// The next test of the program, on the same display, starts as this one did:
// whatever this one left is taken away, and what only a fault of the test
// or the program leaves fails it.
void Gui_test::leave_the_display_as_found()
{
  // A step may wait for a window that must not come.
  for (auto* const pending : std::exchange(pending_steps, {})) {
    // The timeout holds the same pointer, so it goes first: try_step would otherwise read a
    // deleted step in a later test.
    Fl::remove_timeout(try_step, pending);
    delete pending;
  }
  if (auto* const grab = Fl::grab()) {
    ADD_FAILURE() << "the test left a grab of the mouse and keyboard for the window \""
                  << (grab->label() ? grab->label() : "") << "\"";
    Fl::grab(nullptr);
  }
  std::vector<Fl_Window*> left;
  // Collected before any is hidden, since hiding takes a window off the list that next_window
  // walks.
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window)) left.push_back(window);
  for (auto* const window : left) {
    ADD_FAILURE() << "the test left the window \"" << (window->label() ? window->label() : "") << "\" shown";
    window->hide();
  }
  pump();
  // A window that had the keyboard gives it back to the root window, where
  // the display without a window manager starts with it following the mouse.
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(fl_display, &focus, &revert);
  // A focus that already follows the pointer needs no change, and one held by some other window is
  // not taken from it.
  if (focus == None || focus == RootWindow(fl_display, fl_screen))
    XSetInputFocus(fl_display, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(fl_display, False);
}

void Gui_test::show(Fl_Window& window)
{
  window.show();
  EXPECT_TRUE(run_until([&] { return window.visible() != 0; }))
      << "the window \"" << (window.label() ? window.label() : "") << "\" was not mapped";
  pump();
}

void Gui_test::give_keyboard(Fl_Window& window)
{
  // When this window goes, the server passes the focus to the nearest viewable ancestor. Without a
  // window manager that is the root window, the case leave_the_display_as_found puts right. The
  // window must be shown, or it has no X window to name.
  XSetInputFocus(fl_display, fl_xid(&window), RevertToParent, CurrentTime);
  pump();
}

// FLTK keeps this object's address until the destructor removes the handler, so the object must
// not be copied or moved.
Gui_test::Exposes_seen::Exposes_seen() { Fl::add_system_handler(note, this); }

Gui_test::Exposes_seen::~Exposes_seen() { Fl::remove_system_handler(note); }

int Gui_test::Exposes_seen::note(void* event, void* self)
{
  int const type = static_cast<XEvent*>(event)->type;
  if (type == Expose || type == GraphicsExpose) ++static_cast<Exposes_seen*>(self)->seen;
  // Zero leaves the event to FLTK; anything else would count it as handled and the window would
  // not redraw.
  return 0;
}

namespace {

int count_button_releases(void* event, void* count)
{
  if (static_cast<XEvent*>(event)->type == ButtonRelease) ++*static_cast<int*>(count);
  return 0;
}

}  // namespace

bool Gui_test::send_mouse(std::string const& steps, int releases, double seconds)
{
  fl_open_display();
  int seen = 0;
  // Added before xdotool runs, so that every release FLTK reads from then on is counted.
  Fl::add_system_handler(count_button_releases, &seen);
  int status = -1;
  test_support::run_command("xdotool " + steps, &status);
  // A failed command gives false at once, without waiting out the seconds.
  bool const handled = status == 0 && run_until([&] { return seen >= releases; }, seconds);
  // The handler points at a local variable, so it must be gone before the return, on failure too.
  Fl::remove_system_handler(count_button_releases);
  return handled;
}

void Gui_test::pump()
{
  fl_open_display();
  // Each round draws, lets the server answer and handles what came, which may call for more
  // drawing. It ends when a sync brings no events; the limit of 50 stops windows that keep causing
  // new ones.
  for (int round = 0; round < 50; ++round) {
    Fl::flush();
    XSync(fl_display, False);
    if (!XPending(fl_display)) break;
    Fl::check();
    quorix::run_held_actions();
  }
  // The loop may break before its own check, so this one runs the time-outs that are due even when
  // no X event was waiting.
  Fl::check();
  quorix::run_held_actions();
}

bool Gui_test::run_until(std::function<bool()> const& done, double seconds, std::source_location where)
{
  Awaiting const awaiting("the condition of run_until at " + std::filesystem::path(where.file_name()).filename().string() +
                          ":" + std::to_string(where.line()));
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so it gets a last look after the final wait, and
  // one look even with zero seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // At most 10 ms, so a condition that changes without any FLTK event is noticed soon.
    Fl::wait(0.01);
    // As the program's loop does between its waits.
    quorix::run_held_actions();
  }
  return true;
}

bool Gui_test::wait_until_drawn(Fl_Window& window, double seconds, std::source_location where)
{
  return run_until(
      [&] {
        // Until it is shown the window has no X window to ask about.
        if (!window.shown()) return false;
        Fl::flush();
        // A round trip: the server has done what FLTK sent, and the window's
        // expose events come before its answer.
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) || attributes.map_state != IsViewable)
          return false;
        // A queued event could still bring damage, and damage is drawing FLTK has yet to do; both
        // must be none at the same moment.
        return XPending(fl_display) == 0 && window.damage() == 0;
      },
      seconds, where);
}

int Gui_test::press_key(Fl_Window& window, int key, int state, std::string_view text)
{
  // Static because FLTK keeps a bare pointer to the text, which must stay valid after this call
  // returns.
  static std::string event_text;
  event_text = std::string(text);
  Fl::e_keysym = key;
  Fl::e_state = state;
  Fl::e_text = event_text.data();
  Fl::e_length = static_cast<int>(event_text.size());
  int const used = Fl::handle(FL_KEYBOARD, &window);
  // Cleared so that later events do not appear to come with these keys held or this text typed.
  Fl::e_state = 0;
  Fl::e_length = 0;
  pump();
  return used;
}

void Gui_test::send_key_press(unsigned long xid, unsigned long keysym)
{
  open_display_patiently();
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.window = xid;
  event.xkey.root = RootWindow(fl_display, fl_screen);
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(fl_display, keysym);
  // Without propagation and with this mask, the event goes to the clients that asked for key
  // presses on this very window, not to its ancestors.
  XSendEvent(fl_display, xid, False, KeyPressMask, &event);
  XSync(fl_display, False);
}

void Gui_test::hand_x_keys(Fl_Window& window, std::vector<X_key> const& keys)
{
  auto const event_of = [&](X_key const& key) {
    XEvent event{};
    event.xkey.type = key.press ? KeyPress : KeyRelease;
    event.xkey.serial = key.request;
    event.xkey.display = fl_display;
    event.xkey.window = fl_xid(&window);
    event.xkey.root = RootWindow(fl_display, fl_screen);
    event.xkey.time = key.time;
    // FLTK's bits for held keys are not X's, so each is translated: FL_SHIFT with FL_CTRL becomes
    // ShiftMask with ControlMask.
    event.xkey.state = (key.state & FL_SHIFT ? ShiftMask : 0) | (key.state & FL_CTRL ? ControlMask : 0) |
                       (key.state & FL_ALT ? Mod1Mask : 0);
    event.xkey.keycode = XKeysymToKeycode(fl_display, key.keysym);
    event.xkey.same_screen = True;
    return event;
  };
  if (keys.empty()) return;
  // Put back in front of the queue, the last first.
  for (auto key = keys.rbegin(); key + 1 != keys.rend(); ++key) {
    // Each event goes to the head of Xlib's queue. For keys a, b, c this puts back c and then b,
    // leaving b, c to be read after a, which is handed over below.
    auto event = event_of(*key);
    XPutBackEvent(fl_display, &event);
  }
  // As FLTK's loop hands over what it reads: its system handlers first.
  auto first = event_of(keys.front());
  // An event that a system handler takes does not reach fl_handle.
  if (!fl_send_system_handlers(&first)) fl_handle(first);
}

namespace {

struct Keys_at_the_box {
  // Trackers turn null when their window is deleted, which can happen while the time-outs wait.
  Fl_Widget_Tracker box;
  Fl_Widget_Tracker typed_at;
  std::vector<Gui_test::Key_at_the_box> keys;
  std::function<void()> then;
  // The X server stamps a showing within milliseconds.
  std::chrono::steady_clock::time_point stamp_due = std::chrono::steady_clock::now() + std::chrono::seconds(5);
};

void hand_over_at_the_box(void* data)
{
  // Owned from here on, so each return frees it, except the one that waits for the stamp and
  // passes it on to the next time-out.
  std::unique_ptr<Keys_at_the_box> pending(static_cast<Keys_at_the_box*>(data));
  auto* const box = pending->box.widget() ? pending->box.widget()->as_window() : nullptr;
  auto* const typed_at = pending->typed_at.widget() ? pending->typed_at.widget()->as_window() : nullptr;
  if (!box || !typed_at) {
    ADD_FAILURE() << "the box, or the window typed at, went before the keys came";
    return;
  }
  auto const shown = quorix::time_of_the_showing(*box);
  if (!shown && std::chrono::steady_clock::now() < pending->stamp_due)
    return Fl::add_timeout(0.01, hand_over_at_the_box, pending.release());
  if (!shown) {
    ADD_FAILURE() << "the box's showing was never stamped";
    // Still run, so that a step that closes the box is not lost and its loop can end.
    if (pending->then) pending->then();
    return;
  }
  // For a box shown at server time 50000 this release is stamped 48000, and a key with after_ms of
  // 150 comes at 50150.
  Gui_test::hand_x_keys(*typed_at, {{false, XK_z, *shown - 2000, quorix::request_number_now()}});
  // Handed over one by one, not as a queue, so a request of 0 takes the number current when that
  // key's turn comes.
  for (auto const& key : pending->keys)
    Gui_test::hand_x_keys(*typed_at, {{key.press, key.keysym, *shown + static_cast<std::uint32_t>(key.after_ms),
                                       key.request ? key.request : quorix::request_number_now(), key.state}});
  if (pending->then) pending->then();
}

}  // namespace

void Gui_test::hand_keys_at_the_box(Fl_Window& box, Fl_Window& typed_at, std::vector<Key_at_the_box> keys,
                                    std::function<void()> then)
{
  // Only scheduled here: the call returns at once and the keys come from whichever loop runs next.
  // The trackers are made now, so both windows must exist already.
  Fl::add_timeout(0.0, hand_over_at_the_box,
                  new Keys_at_the_box{Fl_Widget_Tracker(&box), Fl_Widget_Tracker(&typed_at), std::move(keys),
                                      std::move(then)});
}

void Gui_test::click(Fl_Widget& widget)
{
  // A window's own middle is in its own coordinates.
  auto* const own = widget.as_window();
  // The widget's position is relative to this window: one of 100 by 20 at (10, 30) is clicked at
  // (60, 40). A widget that is no window itself must be inside one.
  auto* const window = own ? own : widget.window();
  click_at(*window, (own ? 0 : widget.x()) + widget.w() / 2, (own ? 0 : widget.y()) + widget.h() / 2);
}

void Gui_test::click_at(Fl_Window& window, int x, int y, int clicks)
{
  // FLTK counts clicks from 0, so the second push carries 1 and is taken as a double click.
  for (int click = 0; click < clicks; ++click) push_and_release(window, x, y, FL_LEFT_MOUSE, click);
  pump();
}

void Gui_test::push_and_release(Fl_Window& window, int x, int y, int button, int click_count, int state)
{
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window.x() + x;
  Fl::e_y_root = window.y() + y;
  Fl::e_keysym = FL_Button + button;
  Fl::e_clicks = click_count;
  Fl::e_is_click = 1;
  // The push reports its own button as held, button 2 as FL_BUTTON1 << 1, while the release
  // reports only the state passed in.
  Fl::e_state = state | (FL_BUTTON1 << (button - 1));
  Fl::handle(FL_PUSH, &window);
  Fl::e_state = state;
  Fl::handle(FL_RELEASE, &window);
  Fl::e_state = 0;
}

void Gui_test::when_shown(std::string title, std::function<void(Fl_Window&)> step, double seconds)
{
  auto const deadline =
      std::chrono::steady_clock::now() +
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  // Built before the title is moved into the step below.
  auto awaited = "the window \"" + title + "\" to be shown";
  auto* const pending = new Pending_step{std::move(title), std::move(step), deadline, Awaiting(std::move(awaited))};
  pending_steps.push_back(pending);
  Fl::add_timeout(0.02, try_step, pending);
}

Fl_Window* Gui_test::shown_window(std::string_view title)
{
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->shown() && window->label() && title == window->label()) return window;
  // Windows without a label are passed over above, since a null label cannot be compared.
  return nullptr;
}

std::filesystem::path Gui_test::screenshot(Fl_Window& window, std::string const& name)
{
  // Handles pending events and redraws first, so the file shows the window's current state.
  pump();
  auto const file = screenshot_folder() / (running_test_name() + "-" + name + ".ppm");
  EXPECT_TRUE(save_screenshot(file, &window)) << file;
  return file;
}

}  // namespace test_support
