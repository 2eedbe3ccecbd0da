// Copying on X11: a window of the program's own owns the clipboard and the
// primary selection and answers other programs itself. A text larger than
// copy_sent_whole_at_most is sent in parts (the protocol's INCR transfer),
// a part each time the reader has taken the last, from the program's event
// handling, so the program answers while a slow reader reads. What FLTK's
// own text boxes and editors copy is taken over by it, and FLTK's copy of
// the text let go; what they drag onto another program is answered by it.
//
// FLTK 1.3 answers with the whole text in one request: the server refuses
// one over its limit (about 16 MB), the refusal goes no further than
// FLTK's log, and the reader gets nothing. It also answers STRING with
// UTF-8 and refuses TIMESTAMP and MULTIPLE, which every owner must answer.

// FLTK's window that owns what its widgets copy is one of its internals.
#define FL_INTERNALS
#include "ravnbok_gui_base/platform.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <gsl/narrow>

#include "quorix/logging.hpp"
#include "quorix/utf_convert.hpp"
#include "ravnbok_gui_base/internal/own_copy.hpp"

// FLTK's record of what its widgets copied, for the primary selection [0]
// and the clipboard [1], the widget its paste through the server goes to,
// and its grab while a drag runs: in no header, but exported.
extern char fl_i_own_selection[2];
extern char* fl_selection_buffer[2];
extern int fl_selection_length[2];
extern int fl_selection_buffer_length[2];
extern char const* fl_selection_type[2];
extern Fl_Widget* fl_selection_requestor;
extern int (*fl_local_grab)(int);
extern Atom fl_XdndSelection;

namespace quorix {
namespace {

using Clock = std::chrono::steady_clock;

// How often transfers that stopped are looked for.
constexpr double stall_check_seconds = 0.25;

constexpr std::chrono::milliseconds default_patience = std::chrono::seconds(30);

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

// STRING is Latin-1. A character outside it, or a byte that is not UTF-8,
// becomes one "?": the text keeps its TABs and lines, so a table copied
// still pastes cell for cell. A reader that wants every character asks
// for UTF8_STRING, which is offered first.
std::u8string latin1_of(std::u8string const& text)
{
  std::u8string latin1;
  latin1.reserve(text.size());
  utf_convert::utf8_to_utf32_converter decoder(false);
  decoder.decode(text.data(), text.data() + text.size(),
                 [&](char32_t c) { latin1 += c <= 0xFF ? static_cast<char8_t>(c) : u8'?'; });
  if (decoder.dirty()) latin1 += u8'?';
  return latin1;
}

// How much of the rest of a UTF-8 text goes in the next part, at most
// `most` bytes: whole characters, for readers that take each part as text
// on its own. A text that is no UTF-8 there is cut where the bound falls.
std::size_t part_end(std::u8string_view rest, std::size_t most)
{
  if (most >= rest.size()) return rest.size();
  for (std::size_t back = 0; back < 4 && back < most; ++back)
    if ((rest[most - back] & 0xC0) != 0x80) return most - back;
  return most;
}

bool is_program_window(::Window xid)
{
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (fl_xid(w) == xid) return true;
  return false;
}

// A copy as the program made it, shared by both selections and by the
// transfers that still send it once a later copy has replaced it.
struct Copy {
  std::shared_ptr<std::u8string const> text;
  std::chrono::milliseconds patience{};
  // The server's time at which the selection was taken.
  Time taken = 0;
};

// The atoms the owner speaks, asked for in one round trip.
enum Atom_name {
  clipboard_atom,
  targets_atom,
  timestamp_atom,
  multiple_atom,
  atom_pair_atom,
  incr_atom,
  utf8_string_atom,
  text_atom,
  compound_text_atom,
  text_plain_atom,
  text_plain_utf8_atom,
  text_plain_utf8_upper_atom,
  clock_atom,
  atom_count
};

std::array<Atom, atom_count> intern_atoms(Display* display)
{
  std::array<char const*, atom_count> names{"CLIPBOARD",
                                            "TARGETS",
                                            "TIMESTAMP",
                                            "MULTIPLE",
                                            "ATOM_PAIR",
                                            "INCR",
                                            "UTF8_STRING",
                                            "TEXT",
                                            "COMPOUND_TEXT",
                                            "text/plain",
                                            "text/plain;charset=utf-8",
                                            "text/plain;charset=UTF-8",
                                            "RAVNBOK_CLOCK"};
  std::array<Atom, atom_count> atoms{};
  XInternAtoms(display, const_cast<char**>(names.data()), atom_count, False, atoms.data());
  return atoms;
}

class Selection_owner {
public:
  explicit Selection_owner(Display* display)
      : display(display), atoms(intern_atoms(display)), clipboard(atoms[clipboard_atom]),
        whole_at_most(std::min(one_request_bytes(display), copy_sent_whole_at_most))
  {
    // Unmapped and never shown: it only owns, and hears of changes of its
    // own properties to learn the server's time.
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           CWEventMask, &attributes);
  }

  // Its window goes with the display's connection, which may be closed
  // before it.
  ~Selection_owner() { Fl::remove_timeout(check_stalled, this); }
  Selection_owner(Selection_owner const&) = delete;
  Selection_owner& operator=(Selection_owner const&) = delete;

  Display* on_display() const { return display; }

  // Both selections, as of the event that asked for the copy.
  void own(Copy copy)
  {
    copy.taken = event_time();
    for (Atom const selection : {XA_PRIMARY, clipboard}) take(copy, selection);
  }

  // What FLTK's widgets copied since the last look becomes the owner's,
  // and FLTK's own copy of it goes.
  void take_over_fltk_copies()
  {
    for (int i : {0, 1}) {
      if (!fl_i_own_selection[i] || fl_selection_type[i] != Fl::clipboard_plain_text || !fl_selection_buffer[i])
        continue;
      fl_i_own_selection[i] = 0;
      auto text = shared_text(fltk_buffer(i));
      if (i == 0) fltk_primary = text;
      Atom const selection = i == 0 ? XA_PRIMARY : clipboard;
      // A copy FLTK never got, its event being older than another
      // program's, or that another program took since, stays theirs.
      if (XGetSelectionOwner(display, selection) != fl_message_window) continue;
      // As of the latest event handled, no earlier than the one that made
      // the copy; a copy FLTK made with no event, as of the server's time
      // then, as of now.
      Copy copy{std::move(text), default_patience, event_time()};
      if (!take(copy, selection) && XGetSelectionOwner(display, selection) == fl_message_window) {
        copy.taken = server_time();
        take(copy, selection);
      }
    }
    let_go_of_fltk_copies();
  }

  // FLTK's copies that it no longer owns go: the owner holds the text. What
  // FLTK last put on the primary selection is what its text boxes and
  // editors drag, read from FLTK's copy while a drag runs: that copy stays
  // until the mouse is let go, and its text is kept for the next drag.
  void let_go_of_fltk_copies()
  {
    bool const dragging = Fl::pushed() || fl_local_grab;
    for (int i : {0, 1}) {
      if (fl_i_own_selection[i] || !fl_selection_buffer[i] || fl_selection_type[i] != Fl::clipboard_plain_text ||
          (i == 0 && dragging))
        continue;
      if (i == 0) fltk_primary = shared_text(fltk_buffer(0));
      delete[] fl_selection_buffer[i];
      fl_selection_buffer[i] = nullptr;
      fl_selection_length[i] = 0;
      fl_selection_buffer_length[i] = 0;
    }
  }

  // Before an event on which FLTK may read what it last put on the primary
  // selection (a drag in an editor): FLTK's copy of it again, as FLTK made
  // it. FLTK 1.3 reads it without looking whether there is one.
  void lend_fltk_its_primary()
  {
    if (fl_selection_buffer[0] || !fltk_primary) return;
    auto const size = fltk_primary->size();
    auto* const lent = new char[size + 1];
    std::copy(fltk_primary->begin(), fltk_primary->end(), lent);
    lent[size] = '\0';
    fl_selection_buffer[0] = lent;
    fl_selection_length[0] = gsl::narrow<int>(size);
    fl_selection_buffer_length[0] = gsl::narrow<int>(size + 1);
    fl_selection_type[0] = Fl::clipboard_plain_text;
  }

  std::shared_ptr<std::u8string const> text_of(Atom selection, ::Window owner) const
  {
    int const i = slot(selection);
    return owner == window && i >= 0 ? held[static_cast<std::size_t>(i)].text : nullptr;
  }

  std::size_t transfers_running() const { return transfers.size(); }

  // True when the event was for the owner or one of its transfers, and
  // goes no further.
  bool handle(XEvent const& event)
  {
    switch (event.type) {
    case SelectionRequest: {
      auto const& request = event.xselectionrequest;
      if (request.owner == window) {
        if (!paste_into_fltk_widget(request)) answer(request);
        return true;
      }
      // Asked of FLTK before the owner took its copy over: answered with
      // that copy as the owner answers.
      if (int const i = slot(request.selection);
          i >= 0 && fl_message_window && request.owner == fl_message_window &&
          fl_selection_type[i] == Fl::clipboard_plain_text) {
        take_over_fltk_copies();
        answer(request);
        return true;
      }
      // What was dragged onto another program, asked for once it is dropped
      // there: what FLTK answers with, but a large text in parts.
      if (request.selection == fl_XdndSelection && fl_message_window && request.owner == fl_message_window)
        if (auto dragged = fltk_primary_text()) {
          answer(request, Copy{std::move(dragged), default_patience, event_time()});
          return true;
        }
      return false;
    }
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
    case DestroyNotify:
      return reader_gone(event.xdestroywindow.window);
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
  // One text sent in parts, to one property of one reader's window.
  struct Transfer {
    ::Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<std::u8string const> text;
    std::chrono::milliseconds patience;
    std::size_t sent = 0;
    Clock::time_point last_progress = Clock::now();
  };

  // A reader's window whose property changes and destruction the program
  // hears of for its transfers, and its event mask before them.
  struct Watched {
    ::Window window;
    long mask_before;
    int transfers;
  };

  static constexpr long watch_mask = PropertyChangeMask | StructureNotifyMask;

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

  // The text of FLTK's copy for the primary selection (0) or the clipboard.
  static std::u8string_view fltk_buffer(int i)
  {
    return {reinterpret_cast<char8_t const*>(fl_selection_buffer[i]), static_cast<std::size_t>(fl_selection_length[i])};
  }

  // What FLTK last put on the primary selection, which its editors drag:
  // its own copy while it has one, else the text kept of it.
  std::shared_ptr<std::u8string const> fltk_primary_text() const
  {
    if (!fl_selection_buffer[0]) return fltk_primary;
    return fl_selection_type[0] == Fl::clipboard_plain_text ? shared_text(fltk_buffer(0)) : nullptr;
  }

  // One text for the same bytes: a text FLTK copied to both selections, or
  // copied again, is held once.
  std::shared_ptr<std::u8string const> shared_text(std::u8string_view bytes) const
  {
    for (auto const* text : {&held[0].text, &held[1].text, &fltk_primary})
      if (*text && **text == bytes) return *text;
    return std::make_shared<std::u8string const>(bytes);
  }

  // The time of the event being handled: the key or click that asked for
  // the copy. Without one, the server's time now.
  Time event_time() { return fl_event_time ? fl_event_time : server_time(); }

  // The selection as of the copy's time. The server refuses it when another
  // program took the selection later (ICCCM: the earlier request loses), a
  // copy that took long to make thus leaving the other program's in place:
  // the copy is given up, quietly. False then.
  bool take(Copy const& copy, Atom selection)
  {
    auto& slot_held = held[static_cast<std::size_t>(slot(selection))];
    XSetSelectionOwner(display, selection, window, copy.taken);
    if (XGetSelectionOwner(display, selection) != window) {
      logging::Log_debug() << "copy: another program took the selection after the copy was asked for; the "
                              "copy is given up";
      slot_held = {};
      return false;
    }
    slot_held = copy;
    return true;
  }

  // The server's time now, from the notice of a change of the owner's own
  // property: the time a selection is taken must be the server's, never
  // CurrentTime, so that TIMESTAMP can tell it.
  Time server_time()
  {
    unsigned char const nothing = 0;
    XChangeProperty(display, window, atoms[clock_atom], XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent notice;
    XIfEvent(display, &notice, is_clock_notice, reinterpret_cast<XPointer>(this));
    return notice.xproperty.time;
  }

  static Bool is_clock_notice(Display*, XEvent* event, XPointer self)
  {
    auto const& owner = *reinterpret_cast<Selection_owner const*>(self);
    return event->type == PropertyNotify && event->xproperty.window == owner.window &&
                   event->xproperty.atom == owner.atoms[clock_atom]
               ? True
               : False;
  }

  // What FLTK answered with text.
  bool is_text_target(Atom target) const
  {
    auto const first = atoms.begin() + utf8_string_atom;
    auto const last = atoms.begin() + text_plain_utf8_upper_atom + 1;
    return target == XA_STRING || std::find(first, last, target) != last;
  }

  static XSelectionEvent reply_to(XSelectionRequestEvent const& request)
  {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // A reader of the protocol's first version names no property.
    reply.property = request.property != None ? request.property : request.target;
    return reply;
  }

  // FLTK's own paste into its text boxes and editors asks through the
  // server from one of the program's windows, for TARGETS first, and takes
  // no text sent in parts. The program's own copy goes to FLTK's receiver
  // from here instead, whole, and the request is refused with the receiver
  // forgotten, so that FLTK pastes nothing more.
  bool paste_into_fltk_widget(XSelectionRequestEvent const& request)
  {
    int const i = slot(request.selection);
    Fl_Widget* const receiver = fl_selection_requestor;
    if (i < 0 || !held[static_cast<std::size_t>(i)].text || request.target != atoms[targets_atom] || !receiver ||
        Fl::e_clipboard_type != Fl::clipboard_plain_text || !is_program_window(request.requestor))
      return false;
    auto const text = held[static_cast<std::size_t>(i)].text;
    fl_selection_requestor = nullptr;
    auto reply = reply_to(request);
    reply.property = None;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    internal::paste_own_copy_into_fltk_widget(*receiver, *text);
    return true;
  }

  void answer(XSelectionRequestEvent const& request)
  {
    int const i = slot(request.selection);
    answer(request, i >= 0 ? held[static_cast<std::size_t>(i)] : Copy{});
  }

  void answer(XSelectionRequestEvent const& request, Copy const& copy)
  {
    auto reply = reply_to(request);
    Error_trap trap(display);
    std::vector<Atom> started;
    bool converted = false;
    if (copy.text) {
      if (request.target == atoms[multiple_atom])
        // Such a reader cannot name its pairs.
        converted =
            request.property != None && convert_each(request.requestor, request.property, copy, started);
      else
        converted = convert(request.requestor, request.target, reply.property, copy, started);
    }
    if (trap.failed()) {
      logging::Log_warning() << "copy: the text could not be given to the reader";
      converted = false;
    }
    if (!converted) {
      end_transfers(request.requestor, started);
      started.clear();
      reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    if (trap.failed()) end_transfers(request.requestor, started);
  }

  // Puts the copy, in the form the target names, into the reader's
  // property, or begins to send it in parts; false when the copy has no
  // such form. The properties of the transfers begun go to `started`.
  bool convert(::Window requestor, Atom target, Atom property, Copy const& copy, std::vector<Atom>& started)
  {
    if (target == atoms[targets_atom]) {
      std::array<Atom, 6> const offered{atoms[targets_atom],     atoms[timestamp_atom], atoms[multiple_atom],
                                        atoms[utf8_string_atom], XA_STRING,             atoms[text_atom]};
      XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(offered.data()), offered.size());
      return true;
    }
    if (target == atoms[timestamp_atom]) {
      long const taken = static_cast<long>(copy.taken);
      XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(&taken), 1);
      return true;
    }
    if (!is_text_target(target)) return false;
    // Every text target but STRING is answered in UTF-8, as FLTK did.
    bool const latin1 = target == XA_STRING;
    auto const bytes = latin1 ? std::make_shared<std::u8string const>(latin1_of(*copy.text)) : copy.text;
    Atom const type = latin1 ? XA_STRING : atoms[utf8_string_atom];
    if (bytes->size() > whole_at_most)
      return start_transfer({requestor, property, type, bytes, copy.patience}, started);
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(bytes->data()), gsl::narrow<int>(bytes->size()));
    return true;
  }

  // MULTIPLE: the reader's property holds pairs of a target and a property
  // to convert it into. Each is converted on its own, a large text in parts
  // as any other; a pair that cannot be has its property made None.
  bool convert_each(::Window requestor, Atom property, Copy const& copy, std::vector<Atom>& started)
  {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, requestor, property, 0, 0x1FFFFFFF, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
      return false;
    std::unique_ptr<unsigned char, int (*)(void*)> const held_data(data, XFree);
    if ((type != atoms[atom_pair_atom] && type != XA_ATOM) || format != 32 || items % 2 != 0) return false;
    // Xlib hands 32-bit items as longs.
    std::vector<long> pairs(reinterpret_cast<long const*>(data), reinterpret_cast<long const*>(data) + items);
    bool refused = false;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
      auto const target = static_cast<Atom>(pairs[i]);
      auto const into = static_cast<Atom>(pairs[i + 1]);
      if (into != None && target != atoms[multiple_atom] && convert(requestor, target, into, copy, started))
        continue;
      pairs[i + 1] = None;
      refused = true;
    }
    if (refused)
      XChangeProperty(display, requestor, property, type, 32, PropModeReplace,
                      reinterpret_cast<unsigned char const*>(pairs.data()), gsl::narrow<int>(pairs.size()));
    return true;
  }

  // Tells the reader that the text comes in parts, with its size; each
  // part follows once the reader has deleted the property.
  bool start_transfer(Transfer transfer, std::vector<Atom>& started)
  {
    // A reader that asks again into the same property starts over.
    end_transfers(transfer.requestor, {transfer.property});
    if (!watch(transfer.requestor)) return false;
    long const size = static_cast<long>(std::min<std::size_t>(transfer.text->size(), 0xFFFFFFFFu));
    XChangeProperty(display, transfer.requestor, transfer.property, atoms[incr_atom], 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(&size), 1);
    logging::Log_debug() << "copy: " << transfer.text->size() << " bytes sent in parts";
    started.push_back(transfer.property);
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
    std::u8string_view const rest = std::u8string_view(*transfer.text).substr(transfer.sent);
    std::size_t const part = transfer.type == atoms[utf8_string_atom] ? part_end(rest, whole_at_most)
                                                                      : std::min(rest.size(), whole_at_most);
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

  // The reader's window is gone: its transfers end at once, as a window
  // that later gets the same id is another reader. True when only the
  // owner asked to hear of it.
  bool reader_gone(::Window requestor)
  {
    auto const w = watching(requestor);
    if (w == watched.end()) return false;
    for (std::size_t i = transfers.size(); i-- > 0;) {
      if (transfers[i].requestor != requestor) continue;
      logging::Log_warning() << "copy: the reader's window went after " << transfers[i].sent << " of "
                             << transfers[i].text->size() << " bytes; given up";
      transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    bool const only_ours = !(w->mask_before & StructureNotifyMask);
    watched.erase(w);
    return only_ours;
  }

  // Within an error trap: the reader's window may be gone.
  void end_transfer(std::size_t i)
  {
    ::Window const requestor = transfers[i].requestor;
    transfers.erase(transfers.begin() + static_cast<std::ptrdiff_t>(i));
    unwatch(requestor);
  }

  void end_transfers(::Window requestor, std::vector<Atom> const& properties)
  {
    for (Atom const property : properties)
      for (std::size_t i = 0; i < transfers.size(); ++i)
        if (transfers[i].requestor == requestor && transfers[i].property == property) {
          end_transfer(i);
          break;
        }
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
    if ((attributes.your_event_mask & watch_mask) != watch_mask)
      XSelectInput(display, requestor, attributes.your_event_mask | watch_mask);
    watched.push_back({requestor, attributes.your_event_mask, 1});
    return true;
  }

  void unwatch(::Window requestor)
  {
    auto const w = watching(requestor);
    if (w == watched.end() || --w->transfers > 0) return;
    if ((w->mask_before & watch_mask) != watch_mask) XSelectInput(display, requestor, w->mask_before);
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
  std::array<Atom, atom_count> atoms;
  Atom clipboard;
  // The most sent in one piece, and the most of a part: every reader that
  // takes such a copy whole takes every part whole. No more than one
  // request to the server holds.
  std::size_t whole_at_most;
  ::Window window = 0;
  // The primary selection's copy and the clipboard's, while the program
  // owns them.
  std::array<Copy, 2> held;
  // What FLTK last put on the primary selection, once FLTK's copy is gone.
  std::shared_ptr<std::u8string const> fltk_primary;
  std::vector<Transfer> transfers;
  std::vector<Watched> watched;
};

std::unique_ptr<Selection_owner> owner;

Selection_owner& the_owner();

bool fltk_copied() { return fl_i_own_selection[0] || fl_i_own_selection[1]; }

bool fltk_holds_copies() { return fl_selection_buffer[0] || fl_selection_buffer[1]; }

// Whether FLTK may read what it last put on the primary selection on the
// event: a motion with a button held in an editor, which may begin a drag
// of its selected text (a text box copies what it drags first).
bool may_read_fltk_primary(XEvent const& e)
{
  return e.type == MotionNotify && dynamic_cast<Fl_Text_Display*>(Fl::pushed()) != nullptr;
}

int serve_selection_events(void* event, void*)
{
  auto const& e = *static_cast<XEvent*>(event);
  try {
    // FLTK forgets that it owns a selection on any notice that it lost it,
    // also one that the owner's taking over an earlier copy sent before
    // FLTK copied again: FLTK owns this copy still, and the owner takes it
    // over next.
    if (e.type == SelectionClear && fl_message_window && e.xselectionclear.window == fl_message_window)
      return XGetSelectionOwner(fl_display, e.xselectionclear.selection) == fl_message_window ? 1 : 0;
    bool const serving = owner && owner->on_display() == fl_display;
    if (serving && may_read_fltk_primary(e)) owner->lend_fltk_its_primary();
    bool const asked_of_fltk =
        e.type == SelectionRequest && fl_message_window && e.xselectionrequest.owner == fl_message_window;
    if (asked_of_fltk) return the_owner().handle(e) ? 1 : 0;
    return serving && owner->handle(e) ? 1 : 0;
  } catch (std::exception const& error) {
    // A copy that cannot be sent goes no further than the reader.
    logging::Log_error() << "copy: " << error.what();
    return 1;
  }
}

void install_event_handler()
{
  static bool const installed = [] {
    Fl::add_system_handler(serve_selection_events, nullptr);
    return true;
  }();
  (void)installed;
}

Selection_owner& the_owner()
{
  fl_open_display();
  if (!owner || owner->on_display() != fl_display) owner = std::make_unique<Selection_owner>(fl_display);
  install_event_handler();
  return *owner;
}

void take_over_after_events(void*)
{
  if (fltk_copied())
    the_owner().take_over_fltk_copies();
  else if (fltk_holds_copies() && owner && owner->on_display() == fl_display)
    owner->let_go_of_fltk_copies();
}

}  // namespace

void copy_to_clipboard(std::u8string text, std::chrono::milliseconds patience)
{
  the_owner().own({std::make_shared<std::u8string const>(std::move(text)), patience});
}

std::size_t copies_being_sent() { return owner && owner->on_display() == fl_display ? owner->transfers_running() : 0; }

void serve_fltk_copies()
{
  static bool installed = false;
  if (installed) return;
  installed = true;
  install_event_handler();
  Fl::add_check(take_over_after_events);
}

namespace internal {

std::shared_ptr<std::u8string const> own_copy(unsigned long selection, unsigned long owner_window)
{
  return owner && owner->on_display() == fl_display ? owner->text_of(selection, owner_window) : nullptr;
}

void take_over_fltk_copies()
{
  if (fltk_copied()) the_owner().take_over_fltk_copies();
}

}  // namespace internal
}  // namespace quorix
