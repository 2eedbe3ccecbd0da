/*
 * Plays the source side of an XDND drag over an X connection of its own. File_drop's constructor
 * encodes the paths as a URI list and runs the exchange up to handing over the data: enter,
 * position, the target's status, drop, then the answer to its selection request. The destructor
 * waits for the closing message. Source holds the connection, the window and the atoms that all
 * these steps share, and each wait gives up after 20 seconds.
 */
#include "tests/end_to_end/file_drop.hpp"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

// Last: its macros (None, Status) would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {
namespace {

// "file://" URIs with every byte outside the unreserved ones escaped, as
// file managers write names with blanks and æøå.
std::string uri_list(std::vector<std::filesystem::path> const& files)
{
  std::string list;
  for (auto const& file : files) {
    list += "file://";
    // The bytes must be unsigned: a signed 0xC3 would be widened to a negative int and print as
    // more than two digits. The UTF-8 bytes of "æ" give %C3%A6, a blank %20.
    for (unsigned char const c : file.string()) {
      bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                         c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        list += escaped;
      }
    }
    list += "\r\n";
  }
  return list;
}

}  // namespace

// One drag from start to end: drop() first, and wait_until_finished() only if it returned an empty
// string. Without a display no atoms are interned, and drop() returns before it would look one up.
class File_drop::Source {
public:
  explicit Source(std::string const& display_name)
      : display(XOpenDisplay(display_name.c_str()), &XCloseDisplay)
  {
    if (!display) return;
    auto* const d = display.get();
    // Never mapped: it exists to own the selection and to be the address the target replies to.
    source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // The order must be that of Atom_index, which atom() uses as the index into this list.
    for (auto* const name : {"XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
                             "XdndLeave", "XdndSelection", "XdndActionCopy", "text/uri-list"})
      atoms.push_back(XInternAtom(d, name, False));
  }
  ~Source()
  {
    if (display) XDestroyWindow(display.get(), source);
  }

  std::string drop(Window target, int x, int y, std::string const& data)
  {
    if (!display) return "no display";
    auto* const d = display.get();
    // The target fetches the data by asking the owner of this selection, so ownership must be in
    // place before the drop is announced.
    XSetSelectionOwner(d, atom(selection), source, CurrentTime);
    // Version 5, three types or fewer: the list travels in the message.
    send(target, enter, {static_cast<long>(source), 5L << 24, static_cast<long>(atom(uri_list_type)), 0, 0});
    int root_x = 0, root_y = 0;
    Window child = 0;
    // XDND positions are in root window coordinates, packed with x in the upper 16 bits: 300,200
    // is sent as 300 * 65536 + 200 = 19661000.
    XTranslateCoordinates(d, target, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
    send(target, position,
         {static_cast<long>(source), 0, (static_cast<long>(root_x) << 16) | root_y, CurrentTime,
          static_cast<long>(atom(action_copy))});
    auto const status = wait_for(atom(status_message));
    // Bit 0 of the second field is the target's consent. Refusal and silence both end the drag
    // with a leave message, and differ only in the text returned.
    if (!status || !(status->xclient.data.l[1] & 1)) {
      send(target, leave, {static_cast<long>(source), 0, 0, 0, 0});
      XFlush(d);
      return status ? "the drop was refused at " + std::to_string(root_x) + "," + std::to_string(root_y)
                    : "no answer to the drag";
    }
    send(target, drop_message, {static_cast<long>(source), 0, CurrentTime, 0, 0});
    // The target asks for the data, then says it is finished.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One deadline covers the whole loop, so unrelated events, which are read and dropped, do not
    // prolong it.
    while (std::chrono::steady_clock::now() < deadline) {
      auto const event = next_event(deadline);
      if (!event) return "the files were never asked for";
      if (event->type == SelectionRequest) {
        auto const& request = event->xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = request.property;
        // The property must be written before the notification is sent, since the target reads it
        // on being notified. Format 8 makes the length a count of bytes.
        XChangeProperty(d, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(data.data()), static_cast<int>(data.size()));
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        // Nothing more is read from the connection before returning, so without the flush the
        // reply could stay in Xlib's buffer.
        XFlush(d);
        // The target may show what it did before it says it is finished.
        return {};
      }
    }
    return "the files were never asked for";
  }

  // A timeout passes silently here.
  void wait_until_finished() { wait_for(atom(finished)); }

private:
  enum Atom_index { enter, position, status_message, drop_message, finished, leave, selection, action_copy,
                    uri_list_type };
  Atom atom(Atom_index index) const { return atoms[index]; }

  void send(Window target, Atom_index message, std::array<long, 5> const& data)
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(message);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(display.get(), target, False, NoEventMask, &event);
    XFlush(display.get());
  }

  std::optional<XEvent> next_event(std::chrono::steady_clock::time_point deadline)
  {
    auto* const d = display.get();
    for (;;) {
      // Xlib may already have read events into its own queue, where poll on the socket would not
      // see them, so the queue is checked before each sleep. XPending also flushes pending output.
      if (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        return event;
      }
      auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      // The result of poll is not needed: after a timeout or an interruption the loop checks the
      // queue and the clock again.
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

  // Discards every event before the wanted one, so messages must be awaited in the order they
  // arrive.
  std::optional<XEvent> wait_for(Atom message)
  {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (auto const event = next_event(deadline))
      if (event->type == ClientMessage && event->xclient.message_type == message) return event;
    return std::nullopt;
  }

  // Closed after the destructor's body has run, so the window is destroyed while the connection is
  // still open.
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display;
  Window source = 0;
  std::vector<Atom> atoms;
};

File_drop::File_drop(std::string const& display_name, std::string const& window_id, int x, int y,
                     std::vector<std::filesystem::path> const& files)
    : source(std::make_unique<Source>(display_name))
{
  // The window id must be decimal text; stoul throws when it finds no number.
  problem_ = source->drop(std::stoul(window_id), x, y, uri_list(files));
}

// Defined here because deleting Source needs its complete type. After a failed drop no closing
// message is due, and waiting would only cost the full 20 seconds.
File_drop::~File_drop()
{
  if (problem_.empty()) source->wait_until_finished();
}

}  // namespace test_support
