// The one place of the GUI that knows it runs on Linux under X11 with FLTK
// 1.3: the menu bar inside the main window, Ctrl where the program's texts
// say Command (⌘), F1 for help, files dropped as a text/uri-list, the
// choice of FLTK's own file chooser, the display opened with its input
// method left for later and the underline of a label's shortcut letter.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Enumerations.H>

class Fl_Widget;
class Fl_Window;

namespace quorix {

// The screen's scaling factor for the look and feel. FLTK 1.3 on X11 draws in
// device pixels and has no scaling of its own, so this is 1.0.
double screen_scaling();

// There is no system menu bar: the menu is a bar inside the main window, as
// high as a button.
int platform_menu_bar_height(int button_height);

// A Command shortcut: Ctrl on Linux, never the Super key.
constexpr int command_key(int key) { return FL_COMMAND | key; }

// Help is Command-? on the Mac; F1 here.
inline constexpr int help_key = FL_F + 1;

// The text with each Command key written the Linux way: "Udskriv (⌘P)"
// becomes "Udskriv (Ctrl+P)" and "(⌘?)", the help key, becomes "(F1)".
std::u8string command_key_text(std::u8string_view text);

// The text FLTK shows for a shortcut ("Ctrl+P", "Shift+F1").
std::string shortcut_label(unsigned shortcut);

// A menu entry's label as shown beside FLTK's column of shortcuts: a
// closing "(Ctrl+2)", "(Enter)" or "(DEL)" that names the entry's own
// shortcut goes, so no shortcut is shown twice ("Kassekladde (Ctrl+2)" with
// Ctrl+2 gives "Kassekladde"). Any other label stays as it is.
std::u8string label_beside_shortcut(std::u8string_view label, int shortcut);

// FLTK 1.3 marks the shortcut letter of a label ("Opret s&ikkerhedskopi")
// with an underscore where the letter starts: under a narrow letter the
// underscore, wider than the letter, lies mostly under the next one, and
// the user presses that. From then on the mark is a line as wide as the
// letter itself, in menus, on buttons and on every other plain label.
void underline_shortcut_letters_exactly();

// A label's one line as FLTK shows it ("&&" one "&", the mark left out)
// and where in it the marked letter stands, in bytes. Nothing for a label
// without a mark, or one that FLTK lays out itself: more lines, tabs,
// control characters, symbols.
struct Shortcut_letter {
  std::string line;
  std::size_t at = 0;
  std::size_t length = 0;
};
std::optional<Shortcut_letter> shortcut_letter(std::string_view label);

// Where a paste reads from: the clipboard (Ctrl+V, "Sæt ind") or the
// primary selection (the middle mouse button).
enum class Paste_source { primary_selection = 0, clipboard = 1 };

// The title of the message that tells why a paste was refused.
inline constexpr char8_t const* paste_error_title = u8"Fejl ved indsættelse";

// Hands the clipboard's or the primary selection's text to the receiver as
// FLTK's paste event does, read whole however large: FLTK 1.3 crashes on
// text that another program sends in parts. The wait cursor shows while it
// is read and taken in. Throws with a Danish text, and the receiver gets
// nothing, when the owner stops answering for the patience or the text is
// larger than 64 MB. No owner, or one without text, pastes nothing.
void paste_into(Fl_Widget& receiver, Paste_source source,
                std::chrono::milliseconds patience = std::chrono::seconds(5));

// paste_into, with a refusal told to the user in a message under
// paste_error_title; the receiver then gets nothing.
void paste_or_tell(Fl_Widget& receiver, Paste_source source);

// Whether the key event is one of FLTK's paste keys of a text box: Ctrl+V
// or Shift+Insert.
bool is_paste_key();

// The most bytes of a copy that another program is sent in one piece; a
// larger copy goes in parts of at most as many bytes (the X protocol's INCR
// transfer). Readers take a property sent in one piece only up to a bound
// of their own and drop the rest without a word: xsel reads 4,000,000 bytes
// of it. GTK's programs, the most common owners on a Linux desktop, send
// 256 KB at most in one piece and in each part, so every reader takes that
// much whole; it is also about the largest request that every X server
// takes, and parts that large keep a large copy's round trips few (14 MB
// go in 55).
inline constexpr std::size_t copy_sent_whole_at_most = 256 * 1024;

// Puts the text on the clipboard and the primary selection as of the event
// being handled (the key or the click that asked for it): the program's own
// pastes take it at once, and other programs read it whole however large.
// A copy larger than copy_sent_whole_at_most goes to each reader in parts,
// each once the reader has taken the last, while the program goes on
// answering; a reader that takes no part for the patience is given up. A
// later copy leaves the transfers already running to finish. Where another
// program took the selection after that event, while the text was being
// made, the later copy is kept and this one is given up quietly.
void copy_to_clipboard(std::u8string text, std::chrono::milliseconds patience = std::chrono::seconds(30));

// How many transfers in parts to other programs are running.
std::size_t copies_being_sent();

// From then on, what FLTK's own text boxes, editors and dialogues copy
// (Ctrl+C, Ctrl+X, Ctrl+A, text selected with the mouse) is taken over as
// copy_to_clipboard's copies are, once the event that made it is handled:
// FLTK answered other programs with the whole text in one request, which
// the X server refuses for a large one. FLTK's own copy of the text is let
// go, and both selections share one where they hold the same text. A paste
// that FLTK's widgets ask for themselves gets the program's own copy from
// the program, whole. Idempotent.
void serve_fltk_copies();

// From then on, a paste that FLTK reads itself (its own dialogues and text
// editors, drops) of another program's text that arrives in parts reaches
// its widget empty, and the user is told that the text is too large to
// paste there. Idempotent.
void guard_clipboard_transfers();

// The existing regular files named by dropped lines (X11 delivers a
// text/uri-list): "file://" or "file://localhost" is stripped and the rest
// percent-decoded; a line without a scheme is taken as a path. Comment and
// empty lines are passed over; anything else that names no existing regular
// file is logged and skipped.
std::vector<std::filesystem::path> dropped_files(std::string_view lines);

// Opens the display as FLTK does, but leaves the input method (dead keys and
// compose sequences) until a window first gets the keyboard focus or a key:
// opening it reads the locale's whole compose table, about 10 ms that would
// otherwise come before the first window is mapped. Keys go through it as
// they would had FLTK opened it with the display. Call while the process has
// one thread, as it changes the environment for a moment.
void open_display_with_input_method_later();

// FLTK 1.3 takes the destruction of any window it no longer knows for a
// sign that the input method's server has died, and opens the method again
// to see: libX11 reads the whole compose table, tens of milliseconds, each
// time one of FLTK's own menus, tooltips or dialogues closes. From now on
// the destruction of a window FLTK mapped and has let go goes no further,
// as FLTK 1.4 does it; any other window's still gets the test.
// open_display_with_input_method_later calls it.
void spare_own_windows_the_input_method_test();

// Opens the input method left for later, unless a focus or key has opened
// it already; true when it opened it. libX11 reads the compose table a
// character at a time, each under a lock once the process has had a second
// thread: opened before the first one is started, it costs about a fifth
// less.
bool open_left_input_method_now();

// FLTK's own file chooser instead of GTK's: tests and runs under a virtual
// display drive it with key events.
void use_fltk_file_chooser();

// FLTK's own chooser writes its texts in English; these make it Danish, as
// the desktop's chooser is. Its OK and cancel buttons follow FLTK's standard
// button labels.
void danish_file_chooser_texts();

// Switches to FLTK's chooser when the environment variable
// RAVNBOK_FLTK_FILE_CHOOSER is set and not empty, as the end-to-end harness
// does; otherwise leaves FLTK's choice alone.
void choose_file_chooser_from_environment();

// FLTK 1.3 makes and frees an X picture, and sets its clip, for every text it
// draws: four requests to the X server where one draws many lines of a
// table. While a pass lives, draw_text_line keeps the lines to be drawn into
// what FLTK draws into (a window, a back buffer, an offscreen pixmap), and the
// pass draws them as it ends, in a few requests: lines of one colour and font
// below each other go together, and a line the clip cuts goes with other
// rows' cut lines. fill_cell keeps the cells' plain fills and
// draw_engraved_box the headers' boxes, drawn before the texts in one
// request for each colour. Passes nest. While a print or an image surface
// draws, a pass keeps nothing.
class Text_drawing_pass {
public:
  Text_drawing_pass();
  ~Text_drawing_pass();
  Text_drawing_pass(Text_drawing_pass const&) = delete;
  Text_drawing_pass& operator=(Text_drawing_pass const&) = delete;

  struct Kept_lines;

private:
  friend bool draw_text_line(std::string_view, double, int, int, int, int, Fl_Align, Fl_Color);
  friend bool draw_clipped_text_line(std::string_view, double, int, int, int, int, Fl_Align, Fl_Color);
  static bool keep_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align,
                             Fl_Color colour, bool clipped_to_box);
  friend bool fill_cell(int, int, int, int, Fl_Color);
  friend bool draw_engraved_box(int, int, int, int, Fl_Color);
  friend double kept_text_width(std::string_view);
  friend void draw_kept_fills();
  friend bool keeping_texts();
  // The innermost pass, when it keeps what FLTK draws now.
  static Text_drawing_pass* keeping();
  // Whether the pass keeps what is drawn into the X drawable.
  bool keeps_for(unsigned long into) const;
  Kept_lines& kept_lines();
  Text_drawing_pass* outer;
  unsigned long drawable = 0;
  std::unique_ptr<Kept_lines> kept;
};

// While it lives, passes keep nothing and FLTK draws every text itself, as
// the tests compare.
class Texts_through_fltk {
public:
  Texts_through_fltk();
  ~Texts_through_fltk();
  Texts_through_fltk(Texts_through_fltk const&) = delete;
  Texts_through_fltk& operator=(Texts_through_fltk const&) = delete;

private:
  bool before;
};

// Draws one line of text as fl_draw(text, x, y, w, h, align, nullptr, 0)
// does, in the current font and the colour, given the text's fl_width, once
// the pass ends: nothing drawn later in the pass may cover it. False when it
// cannot (no pass for the window being drawn, a control character, text that
// is not UTF-8): the caller then draws it with fl_draw.
bool draw_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align, Fl_Color colour);
// The same, cut to the rectangle (x, y, w, h) as well, as with
// fl_push_clip(x, y, w, h) around it, without changing FLTK's clip.
bool draw_clipped_text_line(std::string_view text, double width, int x, int y, int w, int h, Fl_Align align,
                            Fl_Color colour);

// The text's fl_width in the current font, from the glyphs the pass keeps
// for its texts: fl_width looks up every glyph in Xft again. Negative when
// the pass would not keep the text; the caller then measures it with
// fl_width.
double kept_text_width(std::string_view text);

// Widths of texts in the font current when it was made, as fl_width gives
// them, each character's glyph looked up once for all of them: for sizing a
// column to many texts, and for cutting a text to a cell.
class Text_widths {
public:
  Text_widths();
  double operator()(std::string_view text);
  // The width of the widest of the text's lines.
  double widest_line(std::string_view text);
  // No text of n bytes is wider than n times this; infinite where it is
  // not known.
  double most_per_byte();
  // How many bytes of the line, whole characters from its start, are at
  // most `room` wide; none when the line holds a control character or is
  // not UTF-8.
  std::optional<std::size_t> fitting(std::string_view line, double room);

private:
  bool from_glyphs() const;
  void* font;
};

// Fills the rectangle as fl_rectf(x, y, w, h, colour) does, once the pass
// ends and before its texts: only for a rectangle that nothing else drawn in
// the pass overlaps, such as a cell's background. False when it cannot (no
// pass for the window being drawn, a rectangle the clip cuts): the caller
// then fills it itself.
bool fill_cell(int x, int y, int w, int h, Fl_Color colour);

// Fills each rectangle as fl_rectf(x, y, w, h, colour) does, all in one
// request. False when FLTK does not draw through X itself now (a print, an
// image surface): the caller then fills them as FLTK does.
struct Fill_rectangle {
  int x = 0, y = 0, w = 0, h = 0;
};
bool fill_rectangles(std::vector<Fill_rectangle> const& rectangles, Fl_Color colour);

// Draws FLTK's engraved box as fl_draw_box(FL_ENGRAVED_BOX, x, y, w, h,
// colour) does, with the kept fills: its frame's lines go with all other
// kept lines of their gray in one request, where FLTK sends two for each.
// False when it cannot (as fill_cell), or when the box type is drawn
// another way.
bool draw_engraved_box(int x, int y, int w, int h, Fl_Color colour);

// Whether a pass keeps what is drawn now.
bool keeping_texts();

// Draws the fills kept so far at once: before anything drawn at once covers
// a kept fill's rectangle.
void draw_kept_fills();

// An open menu (the menu bar's, a grid's right-click menu, a choice's list)
// holds the GUI thread in a loop of its own until the user picks or leaves
// it. This ends that loop as Escape would, nothing picked: it returns once
// the event or time-out being handled has returned. False when no menu is
// open.
bool close_open_menu();

// Whether FLTK's loop of a drag runs (text dragged out of an input or an
// editor, until the button is let go): it drops every key and close.
bool drag_under_way();

// From now on the window manager's close (its close box, a session's end)
// that comes while a menu is open closes the menu and then reaches its
// window, and one that comes while a drag runs reaches it once the drag is
// let go of, where FLTK 1.3 dropped both. Idempotent.
void pass_on_closes_under_menus_and_drags();

// From now on every key, its press and its release, that X delivered to a
// dialogue's window which closed before FLTK read the key (Escape and the
// text after it typed together) reaches the window that has the keyboard
// now, where FLTK 1.3 dropped it. Idempotent.
void pass_on_keys_for_closed_dialogues();

// The window FLTK hands a key to now: the modal window up, else the window
// of the program's shown last, the main window among them, that is neither
// a menu nor a tooltip; null when none is shown.
Fl_Window* window_with_the_keyboard();

// Where the X server stood when it made the key event X delivered last,
// and when it did: the number of the program's requests it had carried out
// by then, its time stamp, and how long typing had paused before it. Kept
// from keep_key_stamps() on (idempotent; it also asks X to tell a key held
// down from separate presses, see key_repeats_told_apart).
struct Key_stamp {
  unsigned long requests_done = 0;
  // The X server's clock, in milliseconds; it wraps.
  std::uint32_t time = 0;
  // Milliseconds since the key event X made before it, a press or a
  // release of any key; as long as can be when there was none.
  std::int32_t pause = std::numeric_limits<std::int32_t>::max();
  // The key's code, and how many real releases of it X has delivered so
  // far: a press after which none came is still held down.
  unsigned keycode = 0;
  unsigned long releases_of_its_key = 0;
};
Key_stamp key_event_stamp();
void keep_key_stamps();

// Milliseconds from `earlier` to `later` on the X server's clock, which
// wraps: negative when `later` comes first.
std::int32_t server_time_between(std::uint32_t earlier, std::uint32_t later);

// Whether X sends a key held down as presses alone, every release it sends
// real (XKB's detectable auto-repeat, asked for by keep_key_stamps), where
// it otherwise sends each repeat as a release and a press of one moment,
// and FLTK 1.3 drops a release followed by a press of the same key and
// moment, real or not. True asks for it (false gives the repeats back as
// pairs); returns whether X now does so.
bool key_repeats_told_apart();
bool tell_key_repeats_apart(bool told);

// Asks the X server to stamp the window's showing, right after its show:
// it answers with its time, among the window's events, after every key it
// made before. Returns the number of the request that asks.
unsigned long stamp_the_showing(Fl_Window& window);
// The X server's time of the showing stamped last for the window, once it
// has answered.
std::optional<std::uint32_t> time_of_the_showing(Fl_Window const& window);

// The number of a request sent now, which the X server carries out at
// once: a key with fewer requests done was made before this moment.
unsigned long request_number_now();

// A key that comes to the window while FLTK has no focus in it, or in the
// modal window over it, gives it one first, as the window manager's focus
// would: a dialogue that had X's focus has closed, the manager has yet to
// give it back, and FLTK would drop the key.
void give_the_keyboard_to(Fl_Window& window);

// From now on the loss of the display (the X server ended, or the session
// or ssh -X connection it ran in) calls `last_work` on the GUI thread, in
// place of FLTK's "X I/O error" and exit(1). The connection is dead then:
// `last_work` calls nothing that speaks to the X server (no widget is
// drawn, shown, hidden or destroyed) and ends the process; should it
// return or throw, the process ends with status 1.
void when_the_display_is_lost(std::function<void()> last_work);

// While it lives, FLTK's file chooser may show the desktop's (GTK's)
// without GTK taking over the process's handlers of X errors. Xlib keeps
// one of each for the whole process, and GTK, started by its first chooser,
// sets its own: they end the program at once on the loss of the display,
// past when_the_display_is_lost's work, and on any failed request, FLTK's
// own included. So GTK is started here before its first chooser, and the
// handlers it set are kept only for the errors of its own connection;
// the chooser runs in the locale GTK asks for, as FLTK runs it, and the
// program's is back after. Make it once FLTK's chooser is built and before
// its show(); without GTK it does nothing.
class Desktop_chooser_guard {
public:
  Desktop_chooser_guard();
  ~Desktop_chooser_guard();
  Desktop_chooser_guard(Desktop_chooser_guard const&) = delete;
  Desktop_chooser_guard& operator=(Desktop_chooser_guard const&) = delete;
  // Whether the chooser shown is the desktop's.
  bool desktop() const { return active; }

private:
  bool active = false;
  std::string program_locale;
  // GLib's id of the look for a close asked for, 0 for none.
  unsigned close_check = 0;
};

// From now on, once `asked` holds, a file chooser is cancelled, as Escape
// would, and its answer is never taken: a close asked for from outside (a
// termination signal) goes on once the chooser has returned, nothing
// chosen. The desktop's chooser runs GTK's loop, where FLTK's does not run
// and the close would never start: GTK's dialogues are answered as their
// Cancel within a tenth of a second. `asked` is called on the GUI thread;
// an empty one cancels nothing.
void cancel_file_choosers_when(std::function<bool()> asked);

// Whether the choosers are being cancelled so.
bool file_choosers_are_cancelled();

}  // namespace quorix
