// Pasting on X11: the clipboard and the primary selection read whole, and
// FLTK's own reading kept away from text that is sent in parts.
//
// FLTK 1.3 takes a large selection (one its owner sends in parts, by the
// protocol's INCR transfer) as an allocation of a size it reads from the
// owner without checking that the owner gave one, and stops at the first
// other event; it crashes or loses the text. So the program's own widgets
// ask for the text here, onto a window of their own, and everything else
// that FLTK would read in parts arrives empty.

#include "ravnbok_gui_base/platform.hpp"

#include <poll.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <gsl/narrow>
#include <gsl/util>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/internal/own_copy.hpp"

// FLTK's atom for what is dragged: in no header, but exported.
extern Atom fl_XdndSelection;

namespace quorix {
namespace {

using Clock = std::chrono::steady_clock;

// Far above what any table of the program takes in one paste, and a bound
// on what an owner that never stops sending can make the program hold.
constexpr std::size_t max_text_bytes = 64 * 1024 * 1024;
// One request for a property's content asks for this many 32-bit units.
constexpr long piece_units = 256 * 1024;

constexpr char const* no_answer_text =
    "Udklipsholderen svarede ikke: programmet, som teksten blev kopieret fra, reagerer ikke. Prøv at kopiere "
    "teksten igen.";
constexpr char const* too_large_text = "Teksten i udklipsholderen er for stor til at blive sat ind (over 64 MB).";
constexpr char8_t const* too_large_here_text = u8"Teksten i udklipsholderen er for stor til at blive sat ind her.";
constexpr char8_t const* dropped_too_large_here_text =
    u8"Teksten, der blev trukket hertil, er for stor til at blive sat ind her.";

struct Reading {
  enum class Outcome { text, no_text, no_answer, too_large };
  Outcome outcome = Outcome::no_text;
  std::string bytes;
};

struct X_free {
  void operator()(unsigned char* data) const { XFree(data); }
};

// A text property's content as UTF-8: STRING is Latin-1.
void append_as_utf8(std::string& into, unsigned char const* data, std::size_t size, bool latin1)
{
  if (!latin1) {
    into.append(reinterpret_cast<char const*>(data), size);
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80) {
      into += static_cast<char>(data[i]);
    } else {
      into += static_cast<char>(0xC0 | (data[i] >> 6));
      into += static_cast<char>(0x80 | (data[i] & 0x3F));
    }
  }
}

// FLTK hands over pasted text with its line ends made "\n".
void to_newlines(std::string& text)
{
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n') text[kept++] = text[i];
  text.resize(kept);
}

// Reads selections onto a window of its own, waiting for the owner's
// answers without FLTK's event loop. A window whose reading was given up is
// left behind, so a late answer to it cannot be taken for a later one's.
class Selection_reader {
public:
  explicit Selection_reader(Display* display)
      : display(display), property(XInternAtom(display, "RAVNBOK_PASTE", False)),
        incr(XInternAtom(display, "INCR", False)), utf8_string(XInternAtom(display, "UTF8_STRING", False))
  {
  }

  Reading read(Atom selection, Time time, std::chrono::milliseconds patience)
  {
    if (!requestor) requestor = make_window();
    Reading reading;
    for (Atom const target : {utf8_string, XA_STRING}) {
      reading = read_target(selection, target, time, patience);
      if (reading.outcome != Reading::Outcome::no_text) break;
    }
    if (reading.outcome == Reading::Outcome::no_answer || reading.outcome == Reading::Outcome::too_large) {
      XDestroyWindow(display, requestor);
      requestor = 0;
    }
    return reading;
  }

  // Every window it made, those given up included.
  bool made(::Window window) const { return std::find(windows.begin(), windows.end(), window) != windows.end(); }

  Display* on_display() const { return display; }

private:
  ::Window make_window()
  {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    ::Window const window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly,
                                          CopyFromParent, CWEventMask, &attributes);
    windows.push_back(window);
    return window;
  }

  Reading read_target(Atom selection, Atom target, Time time, std::chrono::milliseconds patience)
  {
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, target, property, requestor, time);
    XEvent reply;
    if (!next_event(reply, Clock::now() + patience, [&](XEvent const& e) {
          return e.type == SelectionNotify && e.xselection.requestor == requestor &&
                 e.xselection.selection == selection && e.xselection.target == target;
        }))
      return {Reading::Outcome::no_answer, {}};
    if (reply.xselection.property == 0) return {};
    // The owner's writing of the property came before its answer: that
    // notice is no chunk of a transfer in parts.
    XEvent stale;
    while (XCheckIfEvent(display, &stale, changes_the_property, reinterpret_cast<XPointer>(this))) {
    }
    Reading reading{Reading::Outcome::text, {}};
    Atom type = 0;
    if (!take_property(reading.bytes, type)) return {Reading::Outcome::too_large, {}};
    if (type == incr) return read_in_parts(patience);
    return type == 0 ? Reading{} : reading;
  }

  // Taking the first property, which names the transfer, asked for the
  // first chunk. The owner sends a chunk at a time, each once the last was
  // taken, and ends with an empty one.
  Reading read_in_parts(std::chrono::milliseconds patience)
  {
    Reading reading{Reading::Outcome::text, {}};
    for (;;) {
      XEvent event;
      if (!next_event(event, Clock::now() + patience, [&](XEvent const& e) {
            return changes_the_property(nullptr, const_cast<XEvent*>(&e), reinterpret_cast<XPointer>(this)) &&
                   e.xproperty.state == PropertyNewValue;
          }))
        return {Reading::Outcome::no_answer, {}};
      auto const before = reading.bytes.size();
      Atom type = 0;
      if (!take_property(reading.bytes, type)) return {Reading::Outcome::too_large, {}};
      if (type != 0 && reading.bytes.size() == before) return reading;
    }
  }

  // Appends the property's content and deletes it; false when the text
  // grows too large. The type is 0 when there is no such property.
  bool take_property(std::string& into, Atom& type)
  {
    long offset = 0;
    for (;;) {
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, requestor, property, offset, piece_units, True, AnyPropertyType, &type,
                             &format, &items, &after, &data) != Success)
        type = 0;
      std::unique_ptr<unsigned char, X_free> const held(data);
      if (type == 0 || type == incr) return true;
      // Only 8-bit text is taken; anything else reads as no text.
      if (format != 8) {
        type = 0;
        return true;
      }
      if (into.size() + items + after > max_text_bytes) {
        XDeleteProperty(display, requestor, property);
        return false;
      }
      append_as_utf8(into, data, items, type == XA_STRING);
      if (after == 0) return true;
      offset += static_cast<long>(items / 4);
    }
  }

  static Bool changes_the_property(Display*, XEvent* event, XPointer self)
  {
    auto const& reader = *reinterpret_cast<Selection_reader const*>(self);
    bool const ours = event->type == PropertyNotify && event->xproperty.window == reader.requestor &&
                      event->xproperty.atom == reader.property;
    return ours ? True : False;
  }

  // The first queued event that is wanted, waiting for it until the
  // deadline; other events stay queued for FLTK.
  bool next_event(XEvent& event, Clock::time_point deadline, std::function<bool(XEvent const&)> wanted)
  {
    auto const check = [](Display*, XEvent* e, XPointer arg) -> Bool {
      return (*reinterpret_cast<std::function<bool(XEvent const&)>*>(arg))(*e) ? True : False;
    };
    for (;;) {
      if (XCheckIfEvent(display, &event, check, reinterpret_cast<XPointer>(&wanted))) return true;
      auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      XFlush(display);
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      // Bounded, as Xlib may already have read what is wanted.
      ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 50)));
    }
  }

  Display* display;
  Atom property;
  Atom incr;
  Atom utf8_string;
  ::Window requestor = 0;
  std::vector<::Window> windows;
};

std::unique_ptr<Selection_reader> reader;

Selection_reader& the_reader()
{
  if (!reader || reader->on_display() != fl_display) reader = std::make_unique<Selection_reader>(fl_display);
  return *reader;
}

bool is_sent_in_parts(XSelectionEvent const& reply)
{
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(reply.display, reply.requestor, reply.property, 0, 0, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) != Success)
    return false;
  std::unique_ptr<unsigned char, X_free> const held(data);
  return type == XInternAtom(reply.display, "INCR", False);
}

void tell_too_large_here(void*) { alert(paste_error_title, too_large_here_text); }

void tell_dropped_too_large_here(void*) { alert(paste_error_title, dropped_too_large_here_text); }

void tell_too_large(void*) { alert(paste_error_title, string_to_u8string(too_large_text)); }

// Sees every event before FLTK does.
int guard_selection_events(void* event, void*)
{
  auto& e = *static_cast<XEvent*>(event);
  if (reader && reader->made(e.xany.window)) return 1;
  if (e.type != SelectionNotify || e.xselection.property == 0 || !is_sent_in_parts(e.xselection)) return 0;
  logging::Log_warning() << "paste refused: FLTK cannot read text sent in parts";
  // FLTK then hands its receiver an empty paste, and ends a drop as it
  // should.
  e.xselection.property = 0;
  // A text dragged here came through no clipboard.
  Fl::add_timeout(0.0, e.xselection.selection == fl_XdndSelection ? tell_dropped_too_large_here : tell_too_large_here);
  return 0;
}

// The wait cursor while the text is read and taken in.
class Waiting {
public:
  explicit Waiting(Fl_Widget& receiver) : window(receiver.top_window()), tracker(window)
  {
    if (!window) return;
    window->cursor(FL_CURSOR_WAIT);
    XFlush(fl_display);
  }
  ~Waiting()
  {
    if (window && tracker.exists()) window->cursor(FL_CURSOR_DEFAULT);
  }
  Waiting(Waiting const&) = delete;
  Waiting& operator=(Waiting const&) = delete;

private:
  Fl_Window* window;
  Fl_Widget_Tracker tracker;
};

// As FLTK delivers a paste: the text in the event, ended by a NUL.
void deliver(Fl_Widget& receiver, std::string& text)
{
  char* const text_before = Fl::e_text;
  int const length_before = Fl::e_length;
  int const event_before = Fl::e_number;
  auto const restore = gsl::finally([&] {
    Fl::e_text = text_before;
    Fl::e_length = length_before;
    Fl::e_number = event_before;
  });
  Fl::e_text = text.data();
  Fl::e_length = gsl::narrow<int>(text.size());
  Fl::e_clipboard_type = Fl::clipboard_plain_text;
  receiver.handle(Fl::e_number = FL_PASTE);
}

}  // namespace

void guard_clipboard_transfers()
{
  static bool installed = false;
  if (installed) return;
  installed = true;
  Fl::add_system_handler(guard_selection_events, nullptr);
}

bool is_paste_key()
{
  int const modifiers = Fl::event_state() & (FL_META | FL_CTRL | FL_ALT);
  bool const shift = Fl::event_state(FL_SHIFT) != 0;
  return (Fl::event_key() == 'v' && modifiers == FL_COMMAND) ||
         (Fl::event_key() == FL_Insert && modifiers == 0 && shift);
}

void paste_into(Fl_Widget& receiver, Paste_source source, std::chrono::milliseconds patience)
{
  fl_open_display();
  guard_clipboard_transfers();
  Atom const selection =
      source == Paste_source::clipboard ? XInternAtom(fl_display, "CLIPBOARD", False) : XA_PRIMARY;
  // The program's own copy is taken without the server, what FLTK's
  // widgets copied included.
  internal::take_over_fltk_copies();
  ::Window const owner = XGetSelectionOwner(fl_display, selection);
  if (owner == 0) return;
  if (auto const own = internal::own_copy(selection, owner)) {
    internal::paste_own_copy(receiver, *own);
    return;
  }
  Waiting const waiting(receiver);
  auto reading = the_reader().read(selection, fl_event_time, patience);
  switch (reading.outcome) {
  case Reading::Outcome::no_text:
    return;
  case Reading::Outcome::no_answer:
    logging::Log_warning() << "paste: the owner of the selection did not answer";
    throw std::runtime_error(no_answer_text);
  case Reading::Outcome::too_large:
    throw std::runtime_error(too_large_text);
  case Reading::Outcome::text:
    break;
  }
  logging::Log_debug() << "paste: " << reading.bytes.size() << " bytes from another program";
  to_newlines(reading.bytes);
  deliver(receiver, reading.bytes);
}

void paste_or_tell(Fl_Widget& receiver, Paste_source source)
{
  try {
    paste_into(receiver, source);
  } catch (std::exception const& e) {
    logging::Log_debug() << "paste refused: " << e.what();
    alert(paste_error_title, e);
  }
}

namespace internal {

void paste_own_copy(Fl_Widget& receiver, std::u8string const& text)
{
  if (text.size() > max_text_bytes) throw std::runtime_error(too_large_text);
  // The receiver's text, which a receiver may change, not the copy.
  std::string bytes(as_charptr(text.data()), text.size());
  deliver(receiver, bytes);
}

void paste_own_copy_into_fltk_widget(Fl_Widget& receiver, std::u8string const& text)
{
  if (text.size() > max_text_bytes) {
    logging::Log_debug() << "paste refused: " << too_large_text;
    Fl::add_timeout(0.0, tell_too_large);
    return;
  }
  paste_own_copy(receiver, text);
}

}  // namespace internal
}  // namespace quorix
