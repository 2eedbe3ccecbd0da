// Copying on X11: a window of the program's own owns the clipboard and the
// primary selection and answers other programs itself. A text larger than
// the X server takes in one request is sent in parts (the protocol's INCR
// transfer), a part each time the reader has taken the last, from the
// program's event handling, so the program answers while a slow reader
// reads.
//
// FLTK 1.3 answers with the whole text in one request: the server refuses
// one over its limit (about 16 MB), the refusal goes no further than
// FLTK's log, and the reader gets nothing.
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <gsl/narrow>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/internal/own_copy.hpp"

namespace quorix {
namespace {

using Clock = std::chrono::steady_clock;

// What a reader is sent at a time: few round trips for a large text, and
// no part that holds up the program's other events.
constexpr std::size_t part_bytes = 256 * 1024;

// How often transfers that stopped are looked for.
constexpr double stall_check_seconds = 0.25;

// The errors of the requests made while it lives, kept from FLTK's handler,
// which only logs them: a reader's window may go at any moment.
class Error_trap {
public:
  explicit Error_trap(Display* display) : display(display), first(NextRequest(display))
  {
    trapping = this;
    previous = XSetErrorHandler(note);
  }
  ~Error_trap()
  {
    if (NextRequest(display) != synced) XSync(display, False);
    XSetErrorHandler(previous);
    trapping = nullptr;
  }
  Error_trap(Error_trap const&) = delete;
  Error_trap& operator=(Error_trap const&) = delete;

  // Whether a request made since it was set failed; waits for the server.
  bool failed()
  {
    XSync(display, False);
    synced = NextRequest(display);
    return error != 0;
  }

private:
  static int note(Display* display, XErrorEvent* event)
  {
    if (trapping && trapping->display == display && event->serial >= trapping->first) {
      trapping->error = event->error_code;
      return 0;
    }
    // An earlier request's error: FLTK's as before.
    return previous ? previous(display, event) : 0;
  }

  static inline Error_trap* trapping = nullptr;
  static inline XErrorHandler previous = nullptr;
  Display* display;
  unsigned long first;
  unsigned long synced = 0;
  int error = 0;
};

// A copy as the program made it, shared by both selections and by the
// transfers that still send it once a later copy has replaced it.
struct Copy {
  std::shared_ptr<std::u8string const> text;
  std::chrono::milliseconds patience{};
};

class Selection_owner {
public:
  explicit Selection_owner(Display* display)
      : display(display), clipboard(XInternAtom(display, "CLIPBOARD", False)),
        targets(XInternAtom(display, "TARGETS", False)), incr(XInternAtom(display, "INCR", False)),
        utf8_string(XInternAtom(display, "UTF8_STRING", False)), text(XInternAtom(display, "TEXT", False)),
        text_targets{utf8_string,
                     XA_STRING,
                     text,
                     XInternAtom(display, "COMPOUND_TEXT", False),
                     XInternAtom(display, "text/plain", False),
                     XInternAtom(display, "text/plain;charset=utf-8", False),
                     XInternAtom(display, "text/plain;charset=UTF-8", False)},
        one_request(one_request_bytes(display))
  {
    // Unmapped and never shown: it only owns.
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0,
                           nullptr);
  }

  // Its window goes with the display's connection, which may be closed
  // before it.
  ~Selection_owner() { Fl::remove_timeout(check_stalled, this); }
  Selection_owner(Selection_owner const&) = delete;
  Selection_owner& operator=(Selection_owner const&) = delete;

  Display* on_display() const { return display; }

  void own(Copy copy)
  {
    held = {copy, copy};
    for (Atom const selection : {XA_PRIMARY, clipboard}) {
      // As of the event that made the copy; a copy made without one (or
      // older than another program's) takes the selection as of now.
      XSetSelectionOwner(display, selection, window, fl_event_time);
      if (XGetSelectionOwner(display, selection) != window)
        XSetSelectionOwner(display, selection, window, CurrentTime);
      if (XGetSelectionOwner(display, selection) != window)
        logging::Log_warning() << "copy: the X server did not let the program own the selection";
    }
  }

  std::shared_ptr<std::u8string const> text_of(Atom selection, ::Window owner) const
  {
    int const i = slot(selection);
    return owner == window && i >= 0 ? held[static_cast<std::size_t>(i)].text : nullptr;
  }

  std::size_t transfers_running() const { return transfers.size(); }

  // True when the event was for the owner or one of its transfers.
  bool handle(XEvent const& event)
  {
    switch (event.type) {
    case SelectionRequest:
      if (event.xselectionrequest.owner != window) return false;
      answer(event.xselectionrequest);
      return true;
    case SelectionClear: {
      // Another window owns it now; transfers already asked for go on. A
      // notice that came before the program took the selection back is old.
      if (event.xselectionclear.window != window) return false;
      Atom const selection = event.xselectionclear.selection;
      if (int const i = slot(selection); i >= 0 && XGetSelectionOwner(display, selection) != window)
        held[static_cast<std::size_t>(i)] = {};
      return true;
    }
    case PropertyNotify:
      return part_taken(event.xproperty);
    default:
      return false;
    }
  }

  // Drops the transfers whose readers took nothing for their patience:
  // true while any is left.
  bool drop_stalled()
  {
    auto const now = Clock::now();
    for (std::size_t i = transfers.size(); i-- > 0;) {
      if (now - transfers[i].last_progress < transfers[i].patience) continue;
      logging::Log_warning() << "copy: a reader stopped taking the text after " << transfers[i].sent << " of "
                             << transfers[i].text->size() << " bytes; given up";
      Error_trap trap(display);
      end_transfer(i);
    }
    return !transfers.empty();
  }

private:
  struct Transfer {
    ::Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<std::u8string const> text;
    std::chrono::milliseconds patience;
    std::size_t sent = 0;
    Clock::time_point last_progress = Clock::now();
  };

  // A reader's window whose changes of properties the program hears about
  // for its transfers, and its event mask before them.
  struct Watched {
    ::Window window;
    long mask_before;
    int transfers;
  };

  // The most bytes of text one property change can hold: the largest
  // request less its header of six units, and a unit of length for a
  // request longer than the basic limit.
  static std::size_t one_request_bytes(Display* display)
  {
    long const extended = XExtendedMaxRequestSize(display);
    long const units = extended > 0 ? extended - 7 : XMaxRequestSize(display) - 6;
    return static_cast<std::size_t>(units) * 4;
  }

  int slot(Atom selection) const
  {
    if (selection == XA_PRIMARY) return 0;
    return selection == clipboard ? 1 : -1;
  }

  bool is_text_target(Atom target) const
  {
    return std::find(text_targets.begin(), text_targets.end(), target) != text_targets.end();
  }

  void answer(XSelectionRequestEvent const& request)
  {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // A reader of the protocol's first version names no property.
    reply.property = request.property != None ? request.property : request.target;
    int const i = slot(request.selection);
    auto const copy = i >= 0 ? held[static_cast<std::size_t>(i)] : Copy{};
    Error_trap trap(display);
    bool started = false;
    if (!copy.text) {
      reply.property = None;
    } else if (request.target == targets) {
      std::array<Atom, 4> const offered{targets, utf8_string, XA_STRING, text};
      XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(offered.data()), offered.size());
    } else if (is_text_target(request.target)) {
      // As FLTK answers: the text's bytes, called STRING when asked for
      // that and UTF8_STRING otherwise.
      Atom const type = request.target == XA_STRING ? XA_STRING : utf8_string;
      if (copy.text->size() <= one_request) {
        XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(copy.text->data()),
                        gsl::narrow<int>(copy.text->size()));
      } else {
        started = start_transfer({request.requestor, reply.property, type, copy.text, copy.patience});
      }
    } else {
      reply.property = None;
    }
    if (trap.failed()) {
      logging::Log_warning() << "copy: the text could not be given to the reader";
      if (started) end_transfer(transfers.size() - 1);
      started = false;
      reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    if (trap.failed() && started) end_transfer(transfers.size() - 1);
  }

  // Tells the reader that the text comes in parts, with its size; each
  // part follows once the reader has deleted the property.
  bool start_transfer(Transfer transfer)
  {
    // A reader that asks again into the same property starts over.
    for (std::size_t i = 0; i < transfers.size(); ++i)
      if (transfers[i].requestor == transfer.requestor && transfers[i].property == transfer.property) {
        end_transfer(i);
        break;
      }
    if (!watch(transfer.requestor)) return false;
    long const size = static_cast<long>(std::min<std::size_t>(transfer.text->size(), 0xFFFFFFFFu));
    XChangeProperty(display, transfer.requestor, transfer.property, incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(&size), 1);
    logging::Log_debug() << "copy: " << transfer.text->size() << " bytes sent in parts";
    transfers.push_back(std::move(transfer));
    if (!Fl::has_timeout(check_stalled, this)) Fl::add_timeout(stall_check_seconds, check_stalled, this);
    return true;
  }

  bool part_taken(XPropertyEvent const& event)
  {
    auto const t = std::find_if(transfers.begin(), transfers.end(), [&](Transfer const& transfer) {
      return transfer.requestor == event.window && transfer.property == event.atom;
    });
    if (t == transfers.end()) return false;
    // The owner's own writing of the property is no sign from the reader.
    if (event.state != PropertyDelete) return true;
    auto const i = static_cast<std::size_t>(t - transfers.begin());
    Error_trap trap(display);
    auto& transfer = *t;
    transfer.last_progress = Clock::now();
    std::size_t const left = transfer.text->size() - transfer.sent;
    std::size_t const part = std::min({left, part_bytes, one_request});
    // The part after the last is empty: it ends the transfer.
    XChangeProperty(display, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(transfer.text->data() + transfer.sent),
                    gsl::narrow<int>(part));
    transfer.sent += part;
    if (trap.failed()) {
      logging::Log_warning() << "copy: the reader went away after " << transfer.sent - part << " of "
                             << transfer.text->size() << " bytes";
      end_transfer(i);
    } else if (part == 0) {
      logging::Log_debug() << "copy: " << transfer.sent << " bytes sent";
      end_transfer(i);
    }
    return true;
  }

  // Within an error trap: the reader's window may be gone.
  void end_transfer(std::size_t i)
  {
    ::Window const requestor = transfers[i].requestor;
    transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
    unwatch(requestor);
  }

  // The reader's window may be one of the program's own (FLTK's paste reads
  // through the server), so its event mask is added to, and put back.
  bool watch(::Window requestor)
  {
    auto const w = watching(requestor);
    if (w != watched.end()) {
      ++w->transfers;
      return true;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, requestor, &attributes)) return false;
    if (!(attributes.your_event_mask & PropertyChangeMask))
      XSelectInput(display, requestor, attributes.your_event_mask | PropertyChangeMask);
    watched.push_back({requestor, attributes.your_event_mask, 1});
    return true;
  }

  void unwatch(::Window requestor)
  {
    auto const w = watching(requestor);
    if (w == watched.end() || --w->transfers > 0) return;
    if (!(w->mask_before & PropertyChangeMask)) XSelectInput(display, requestor, w->mask_before);
    watched.erase(w);
  }

  std::vector<Watched>::iterator watching(::Window requestor)
  {
    return std::find_if(watched.begin(), watched.end(), [&](Watched const& w) { return w.window == requestor; });
  }

  static void check_stalled(void* self)
  {
    if (static_cast<Selection_owner*>(self)->drop_stalled())
      Fl::repeat_timeout(stall_check_seconds, check_stalled, self);
  }

  Display* display;
  Atom clipboard;
  Atom targets;
  Atom incr;
  Atom utf8_string;
  Atom text;
  // What FLTK answers with text.
  std::array<Atom, 7> text_targets;
  std::size_t one_request;
  ::Window window = 0;
  // The primary selection's copy and the clipboard's, while the program
  // owns them.
  std::array<Copy, 2> held;
  std::vector<Transfer> transfers;
  std::vector<Watched> watched;
};

std::unique_ptr<Selection_owner> owner;

int serve_selection_events(void* event, void*)
{
  if (!owner || owner->on_display() != fl_display) return 0;
  try {
    return owner->handle(*static_cast<XEvent*>(event)) ? 1 : 0;
  } catch (std::exception const& e) {
    // A copy that cannot be sent goes no further than the reader.
    logging::Log_error() << "copy: " << e.what();
    return 1;
  }
}

Selection_owner& the_owner()
{
  fl_open_display();
  if (!owner || owner->on_display() != fl_display) {
    owner = std::make_unique<Selection_owner>(fl_display);
    static bool const installed = [] {
      Fl::add_system_handler(serve_selection_events, nullptr);
      return true;
    }();
    (void)installed;
  }
  return *owner;
}

}  // namespace

void copy_to_clipboard(std::u8string text, std::chrono::milliseconds patience)
{
  the_owner().own({std::make_shared<std::u8string const>(std::move(text)), patience});
}

std::size_t copies_being_sent() { return owner && owner->on_display() == fl_display ? owner->transfers_running() : 0; }

namespace internal {

std::shared_ptr<std::u8string const> own_copy(unsigned long selection, unsigned long owner_window)
{
  return owner && owner->on_display() == fl_display ? owner->text_of(selection, owner_window) : nullptr;
}

}  // namespace internal
}  // namespace quorix
