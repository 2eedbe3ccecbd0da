// Copies as other programs read them, through xclip, xsel and a reader of
// the test's own: a text larger than the X server takes in one request once
// reached them empty, and one larger than 4,000,000 bytes reached xsel cut;
// a copy of more than copy_sent_whole_at_most is sent in parts, while the
// program goes on answering. What FLTK's own widgets copy is sent the same
// way, and held once.
#include "ravnbok_gui_base/platform.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/copied_elsewhere.hpp"
#include "tests/support_gui/gui_test.hpp"

#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <gsl/util>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/internal/own_copy.hpp"

// FLTK's own copies of what its widgets copied, and its window that owns
// what they copy and drag: in no header, but exported.
extern char* fl_selection_buffer[2];
extern Atom fl_XdndSelection;
extern Window fl_message_window;
extern int (*fl_local_grab)(int);

using namespace quorix;
using test_support::Gui_test;

namespace {

// Numbered lines of about this many bytes, æøå and € among them: a part
// lost, doubled or sent out of order shows.
std::string lines_of_about(std::size_t bytes)
{
  std::string_view const line = "linje 000000000\tÆblegrød på køl\t1.234,50 €\n";
  std::string text(bytes + line.size(), '\0');
  for (std::size_t at = 0, i = 0; at < bytes; at += line.size(), ++i) {
    line.copy(&text[at], line.size());
    for (std::size_t digit = at + 14, n = i; n > 0; --digit, n /= 10) text[digit] = static_cast<char>('0' + n % 10);
  }
  text.resize(bytes);
  return text;
}

// Another program reading the selection into a file, while this one serves
// it: xclip, or the reader the command names.
class Read_elsewhere {
public:
  struct Command {
    std::string line;
  };

  explicit Read_elsewhere(std::string const& selection = "clipboard")
      : Read_elsewhere(Command{"/usr/bin/xclip -o -selection " + selection})
  {
  }
  explicit Read_elsewhere(Command const& command)
      : xclip({"/bin/sh", "-c", "exec " + command.line + " > '" + file().string() + "'"})
  {
  }

  pid_t pid() const { return xclip.pid(); }

  // Runs the program until xclip is done, calling `each` between its
  // events; xclip's exit status.
  std::optional<int> finish(std::function<void()> const& each = [] {})
  {
    Gui_test::run_until(
        [&] {
          each();
          return (status = xclip.wait(std::chrono::milliseconds(0))).has_value();
        },
        60);
    return status;
  }

  std::string text()
  {
    std::ifstream in(file(), std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  std::string error_output() { return xclip.error_output(); }

private:
  std::filesystem::path file() const { return dir.path() / "read.txt"; }

  test_support::Temp_dir dir;
  test_support::Child_process xclip;
  std::optional<int> status;
};

// The text as STRING, Latin-1, holds it: æ, ø and å in one byte each, and
// "?" for a character outside Latin-1.
std::string as_latin1(std::string_view text)
{
  struct Letter {
    std::string_view utf8;
    char latin1;
  };
  constexpr Letter letters[] = {{"Æ", '\xC6'}, {"æ", '\xE6'}, {"ø", '\xF8'}, {"å", '\xE5'},
                                {"é", '\xE9'}, {"€", '?'},     {"–", '?'},     {"😀", '?'}};
  std::string latin1;
  while (!text.empty()) {
    auto const l = std::find_if(std::begin(letters), std::end(letters),
                                [&](Letter const& letter) { return text.starts_with(letter.utf8); });
    latin1 += l == std::end(letters) ? text.front() : l->latin1;
    text.remove_prefix(l == std::end(letters) ? 1 : l->utf8.size());
  }
  return latin1;
}

// A reader of the test's own on a connection of its own, which can die
// mid-way, come back with its window's old id, and ask for what xclip does
// not: TIMESTAMP, MULTIPLE and STRING as it comes.
class Own_reader {
public:
  Own_reader() : display(XOpenDisplay(nullptr))
  {
    EXPECT_NE(display, nullptr);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask);
    XSync(display, False);
  }
  ~Own_reader()
  {
    if (display) XCloseDisplay(display);
  }
  Own_reader(Own_reader const&) = delete;
  Own_reader& operator=(Own_reader const&) = delete;

  // Its window goes with its connection, as a reader's does that dies.
  void die()
  {
    XCloseDisplay(display);
    display = nullptr;
  }

  ::Window id() const { return window; }
  Atom atom(char const* name) const { return XInternAtom(display, name, False); }

  // Asks for the selection in the target's form, into the property, and
  // runs the program until it answers: the property the answer names, None
  // for a refusal; nothing when no answer came.
  std::optional<Atom> ask(Atom target, Atom property, char const* selection = "CLIPBOARD")
  {
    XConvertSelection(display, atom(selection), target, property, window, CurrentTime);
    XEvent reply;
    if (!next([&](XEvent const& e) { return e.type == SelectionNotify && e.xselection.requestor == window; }, reply))
      return std::nullopt;
    return reply.xselection.property;
  }

  struct Value {
    Atom type = None;
    int format = 0;
    // The items as the server holds them: 32-bit ones as Xlib's longs.
    std::string bytes;
    // The size of each part of a value sent in parts.
    std::vector<std::size_t> parts;
  };

  // The property's value, deleted as it is read; read in parts, while the
  // program runs, when the owner sends it so. Nothing when a part did not
  // come.
  std::optional<Value> take(Atom property)
  {
    auto value = get(property);
    if (value.type != atom("INCR")) return value;
    Value whole;
    for (;;) {
      XEvent notice;
      if (!next(
              [&](XEvent const& e) {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
              },
              notice))
        return std::nullopt;
      // A notice of a value already taken, or of the INCR itself.
      auto part = get(property);
      if (part.type == None) continue;
      whole.type = part.type;
      whole.format = part.format;
      if (part.bytes.empty()) return whole;
      whole.bytes += part.bytes;
      whole.parts.push_back(part.bytes.size());
    }
  }

  // Asks for the first part of a text sent in parts, and runs the program
  // until it is there, not taken.
  void ask_for_first_part(Atom property)
  {
    EXPECT_EQ(get(property).type, atom("INCR"));
    XEvent notice;
    EXPECT_TRUE(next(
        [&](XEvent const& e) {
          return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                 e.xproperty.state == PropertyNewValue && is_there(property);
        },
        notice));
  }

  void put_pairs(Atom property, std::vector<Atom> const& pairs)
  {
    XChangeProperty(display, window, property, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(pairs.data()), static_cast<int>(pairs.size()));
  }

  // The server's time now.
  Time server_time()
  {
    unsigned char const nothing = 0;
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent notice;
    EXPECT_TRUE(next([&](XEvent const& e) { return e.type == PropertyNotify && e.xproperty.atom == XA_WM_NAME; },
                     notice));
    return notice.xproperty.time;
  }

  // Runs the step, then the program until the clipboard has a new owner:
  // the time the server took it with.
  std::optional<Time> time_the_clipboard_is_taken(std::function<void()> const& step)
  {
    int event_base = 0;
    int error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) return std::nullopt;
    XFixesSelectSelectionInput(display, window, atom("CLIPBOARD"), XFixesSetSelectionOwnerNotifyMask);
    XSync(display, False);
    step();
    XEvent notice;
    bool const heard = next([&](XEvent const& e) { return e.type == event_base + XFixesSelectionNotify; }, notice);
    XFixesSelectSelectionInput(display, window, atom("CLIPBOARD"), 0);
    if (!heard) return std::nullopt;
    return reinterpret_cast<XFixesSelectionNotifyEvent const&>(notice).selection_timestamp;
  }

private:
  // Runs the program until the reader has the wanted event; other events
  // stay queued.
  bool next(std::function<bool(XEvent const&)> wanted, XEvent& event)
  {
    auto const check = [](Display*, XEvent* e, XPointer arg) -> Bool {
      return (*reinterpret_cast<std::function<bool(XEvent const&)>*>(arg))(*e) ? True : False;
    };
    return Gui_test::run_until(
        [&] { return XCheckIfEvent(display, &event, check, reinterpret_cast<XPointer>(&wanted)) == True; }, 60);
  }

  bool is_there(Atom property)
  {
    Value value;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &value.type, &value.format, &items,
                       &after, &data);
    if (data) XFree(data);
    return value.type != None;
  }

  Value get(Atom property)
  {
    Value value;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 0x1FFFFFFF, True, AnyPropertyType, &value.type, &value.format,
                       &items, &after, &data);
    if (data) {
      auto const item_size = value.format == 32 ? sizeof(long) : static_cast<std::size_t>(value.format / 8);
      value.bytes.assign(reinterpret_cast<char const*>(data), items * item_size);
      XFree(data);
    }
    return value;
  }

  Display* display;
  ::Window window = 0;
};

// The 32-bit items of a value, as Xlib hands them.
std::vector<long> items_of(Own_reader::Value const& value)
{
  std::vector<long> items(value.bytes.size() / sizeof(long));
  value.bytes.copy(reinterpret_cast<char*>(items.data()), items.size() * sizeof(long));
  return items;
}

class Copy_to_others : public Gui_test {
protected:
  // Has xclip read the selection and expects the text; the most transfers
  // in parts that ran meanwhile. Counted at each X event: a short transfer
  // in parts can begin and end within one wait of the loop.
  static std::size_t expect_read_whole(std::string const& text, std::string const& selection = "clipboard")
  {
    SCOPED_TRACE(selection);
    static std::size_t in_parts;
    in_parts = 0;
    auto const count = [](void*, void*) {
      in_parts = std::max(in_parts, copies_being_sent());
      return 0;
    };
    Fl::add_system_handler(count, nullptr);
    auto const removed = gsl::finally([&] { Fl::remove_system_handler(count); });
    Read_elsewhere reader(selection);
    EXPECT_EQ(reader.finish([&] { in_parts = std::max(in_parts, copies_being_sent()); }), 0) << reader.error_output();
    auto const read = reader.text();
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text) << "the bytes differ";
    return in_parts;
  }

  // What xsel reads from the selection ("--primary", "--clipboard").
  static std::string read_with_xsel(std::string const& selection)
  {
    Read_elsewhere xsel(Read_elsewhere::Command{"/usr/bin/xsel --output " + selection});
    EXPECT_EQ(xsel.finish(), 0) << xsel.error_output();
    return xsel.text();
  }

  // What another program reads, asked for in the target's form, when what
  // FLTK drags is dropped on it; nothing when the request was refused.
  static std::optional<Own_reader::Value> read_as_dropped(char const* target)
  {
    XSetSelectionOwner(fl_display, fl_XdndSelection, fl_message_window, CurrentTime);
    XSync(fl_display, False);
    Own_reader reader;
    Atom const property = reader.atom("SLIP");
    auto const answered = reader.ask(reader.atom(target), property, "XdndSelection");
    EXPECT_EQ(answered, property);
    if (answered != property) return std::nullopt;
    return reader.take(property);
  }

  // Runs the program until a transfer in parts is running.
  static bool sending() { return run_until([] { return copies_being_sent() > 0; }, 20); }
};

// A copy of more than about 16 MB reached other programs empty, and xsel
// read at most 4,000,000 bytes of one sent in one piece without a word:
// "Kopiér alt" of a 100,000-posting journal reached it cut. Copies at the
// edge of what is sent whole, one with a character across the first part's
// edge, and copies of 5 and 14 MB are read whole by xclip and xsel from
// both selections and by a reader of the test's own, each part ending on a
// whole character.
TEST_F(Copy_to_others, EveryReaderReadsEveryCopyWhole)
{
  std::size_t const limit = copy_sent_whole_at_most;
  struct Case {
    std::string name;
    std::string text;
  };
  std::vector<Case> const cases{
      {"small", "Husleje\t-8.500,00\tÆblegrød €\n"},
      {"a byte less than is sent whole", lines_of_about(limit - 1)},
      {"as much as is sent whole", lines_of_about(limit)},
      {"a byte more", lines_of_about(limit + 1)},
      {"a character across the first part's edge", std::string(limit - 1, 'x') + "€" + lines_of_about(limit)},
      {"5 MB", lines_of_about(5'000'000)},
      {"14 MB", lines_of_about(14'296'176)},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    bool const in_parts = c.text.size() > limit;
    copy_to_clipboard(string_to_u8string(c.text));
    for (std::string const selection : {"clipboard", "primary"}) {
      EXPECT_EQ(expect_read_whole(c.text, selection), in_parts ? 1u : 0u) << selection;
      auto const by_xsel = read_with_xsel("--" + selection);
      EXPECT_EQ(by_xsel.size(), c.text.size()) << selection;
      EXPECT_TRUE(by_xsel == c.text) << selection << ": the bytes differ";
    }
    Own_reader reader;
    Atom const property = reader.atom("KOPI");
    ASSERT_EQ(reader.ask(reader.atom("UTF8_STRING"), property), property);
    auto const read = reader.take(property);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes.size(), c.text.size());
    EXPECT_TRUE(read->bytes == c.text) << "the bytes differ";
    EXPECT_EQ(read->parts.empty(), !in_parts);
    std::size_t at = 0;
    for (auto const part : read->parts) {
      EXPECT_LE(part, limit);
      at += part;
      if (at < c.text.size()) {
        EXPECT_NE(static_cast<unsigned char>(c.text[at]) & 0xC0, 0x80) << "a part ends at " << at;
      }
    }
    EXPECT_EQ(copies_being_sent(), 0u);
  }
}

TEST_F(Copy_to_others, SeventyMegabytesArriveWhole)
{
  auto const text = lines_of_about(70'000'000);
  copy_to_clipboard(string_to_u8string(text));
  EXPECT_EQ(expect_read_whole(text), 1u);
}

// Readers read side by side: one that stops holds up neither the program
// nor the others. A later copy, or another program's, leaves a transfer
// already running to finish with the text it began with.
TEST_F(Copy_to_others, ReadersAreServedSideBySideAndKeepTheTextTheyAskedFor)
{
  auto const first = lines_of_about(20'000'000);
  copy_to_clipboard(string_to_u8string(first));
  Read_elsewhere stopped;
  ASSERT_TRUE(sending());
  ::kill(stopped.pid(), SIGSTOP);

  EXPECT_EQ(expect_read_whole(first), 2u);

  // The program's own field takes a copy of the program's own through the
  // server, as FLTK reads it.
  auto& window = make_window<Fl_Window>(300, 60, "Kopi");
  auto& input = *new Fl_Input(10, 10, 280, 30);
  window.end();
  show(window);
  auto const second = std::string("Næste kopi\t42,00");
  copy_to_clipboard(string_to_u8string(second));
  Fl::paste(input, 1, Fl::clipboard_plain_text);
  EXPECT_TRUE(run_until([&] { return std::string(input.value()) == second; })) << input.value();
  expect_read_whole(second);

  {
    test_support::Copied_elsewhere const elsewhere("fra et andet program\n");
    // Still the program's: the primary selection, and the reader that
    // asked before.
    expect_read_whole(second, "primary");
    ::kill(stopped.pid(), SIGCONT);
    EXPECT_EQ(stopped.finish(), 0) << stopped.error_output();
    auto const read = stopped.text();
    ASSERT_EQ(read.size(), first.size());
    EXPECT_TRUE(read == first) << "the bytes differ";
  }
  EXPECT_EQ(copies_being_sent(), 0u);
}

// A reader that stops taking parts is given up after the patience; one that
// is killed mid-way, whose window goes with it, at once, where it was
// watched for the patience; one whose window is gone before the answer is
// given up at once.
TEST_F(Copy_to_others, AReaderThatGoesAwayIsGivenUp)
{
  auto const text = lines_of_about(20'000'000);
  copy_to_clipboard(string_to_u8string(text), std::chrono::milliseconds(300));
  {
    Read_elsewhere stopped;
    ASSERT_TRUE(sending());
    ::kill(stopped.pid(), SIGSTOP);
    EXPECT_TRUE(run_until([] { return copies_being_sent() == 0; }, 10));
    ::kill(stopped.pid(), SIGKILL);
  }

  copy_to_clipboard(string_to_u8string(text));
  {
    Read_elsewhere killed;
    ASSERT_TRUE(sending());
    ::kill(killed.pid(), SIGKILL);
    EXPECT_TRUE(run_until([] { return copies_being_sent() == 0; }, 5));
  }

  test_support::Log_capture const log;
  Display* const other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  ::Window const requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(other, XInternAtom(other, "CLIPBOARD", False), XInternAtom(other, "UTF8_STRING", False),
                    XInternAtom(other, "KOPI", False), requestor, CurrentTime);
  XDestroyWindow(other, requestor);
  XCloseDisplay(other);
  // The request reaches the program, whose answer finds no window.
  for (int i = 0; i < 20; ++i) {
    XSync(fl_display, False);
    pump();
  }
  EXPECT_TRUE(log.contains("copy: the text could not be given to the reader"));
  EXPECT_EQ(copies_being_sent(), 0u);

  // And the next reader reads it whole.
  expect_read_whole(text);
}

// A reader whose window died mid-way was watched for the patience, and a new
// reader whose window got the same id, reading into another property,
// received nothing and hung: the owner went on taking the id for the dead
// window, whose changes it had asked to hear of.
TEST_F(Copy_to_others, AReaderWhoseWindowDiesIsDroppedAtOnceAndANewOneWithItsIdIsServed)
{
  auto const text = lines_of_about(20'000'000);
  copy_to_clipboard(string_to_u8string(text));
  ::Window dead = 0;
  {
    Own_reader dying;
    dead = dying.id();
    ASSERT_EQ(dying.ask(dying.atom("UTF8_STRING"), dying.atom("FOERSTE")), dying.atom("FOERSTE"));
    dying.ask_for_first_part(dying.atom("FOERSTE"));
    ASSERT_TRUE(sending());
    dying.die();
    EXPECT_TRUE(run_until([] { return copies_being_sent() == 0; }, 5));
  }

  Own_reader reader;
  ASSERT_EQ(reader.id(), dead) << "the server gave the new window another id";
  Atom const property = reader.atom("ANDEN");
  ASSERT_EQ(reader.ask(reader.atom("UTF8_STRING"), property), property);
  auto const read = reader.take(property);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->type, reader.atom("UTF8_STRING"));
  EXPECT_EQ(read->bytes.size(), text.size());
  EXPECT_TRUE(read->bytes == text) << "the bytes differ";
}

// STRING was answered with the text's UTF-8 bytes; it is Latin-1, in one
// request or in parts. UTF8_STRING stays UTF-8.
TEST_F(Copy_to_others, StringIsAnsweredInLatin1)
{
  std::string const small = "Æblegrød på køl\t1.234,50 €\nCafé – 😀\n";
  for (auto const& text : {small, lines_of_about(copy_sent_whole_at_most + 1)}) {
    SCOPED_TRACE(text.size());
    copy_to_clipboard(string_to_u8string(text));
    Own_reader reader;
    Atom const property = reader.atom("KOPI");
    ASSERT_EQ(reader.ask(XA_STRING, property), property);
    auto const latin1 = reader.take(property);
    ASSERT_TRUE(latin1);
    EXPECT_EQ(latin1->type, XA_STRING);
    auto const expected = as_latin1(text);
    EXPECT_EQ(latin1->bytes.size(), expected.size());
    EXPECT_TRUE(latin1->bytes == expected) << latin1->bytes.substr(0, 80);
    ASSERT_EQ(reader.ask(reader.atom("UTF8_STRING"), property), property);
    auto const utf8 = reader.take(property);
    ASSERT_TRUE(utf8);
    EXPECT_TRUE(utf8->bytes == text) << utf8->bytes.substr(0, 80);
  }
}

// TIMESTAMP was refused. It tells the time the server took the selection
// with: the copy's event's, or, without an event, the server's time then,
// never 0 (CurrentTime).
TEST_F(Copy_to_others, TimestampTellsTheTimeTheSelectionWasTakenWith)
{
  Own_reader reader;
  Time const before = reader.server_time();
  struct Case {
    char const* name;
    std::function<Time()> event_time;
    bool as_of_the_event;
  };
  std::vector<Case> const cases{
      {"the copy's event", [&] { return reader.server_time(); }, true},
      {"no event", [] { return Time(0); }, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Time const event_time = c.event_time();
    auto const taken = reader.time_the_clipboard_is_taken([&] {
      fl_event_time = event_time;
      copy_to_clipboard(u8"Husleje\t-8.500,00\n");
    });
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken == event_time, c.as_of_the_event);
    EXPECT_GE(*taken, before);
    Atom const property = reader.atom("TID");
    ASSERT_EQ(reader.ask(reader.atom("TIMESTAMP"), property), property);
    auto const timestamp = reader.take(property);
    ASSERT_TRUE(timestamp);
    EXPECT_EQ(timestamp->type, XA_INTEGER);
    EXPECT_EQ(timestamp->format, 32);
    EXPECT_EQ(items_of(*timestamp), std::vector<long>{static_cast<long>(*taken)});
  }
}

// xclip takes the clipboard with the text while the program handles no
// event, as when it makes a long copy; it serves it while it lives.
class Taken_meanwhile {
public:
  explicit Taken_meanwhile(std::string const& text)
  {
    test_support::write_file(dir / "clip.txt", text);
    Atom const clipboard = XInternAtom(fl_display, "CLIPBOARD", False);
    ::Window const before = XGetSelectionOwner(fl_display, clipboard);
    xclip = std::make_unique<test_support::Child_process>(std::vector<std::string>{
        "/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", (dir / "clip.txt").string()});
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (XGetSelectionOwner(fl_display, clipboard) == before && std::chrono::steady_clock::now() < deadline)
      ::usleep(1000);
    EXPECT_NE(XGetSelectionOwner(fl_display, clipboard), before) << xclip->error_output();
  }

private:
  test_support::Temp_dir dir;
  std::unique_ptr<test_support::Child_process> xclip;
};

// A box that does the step when Ctrl+K reaches it.
class Copy_key : public Fl_Box {
public:
  using Fl_Box::Fl_Box;
  std::function<void()> step;
  bool pressed = false;

  int handle(int event) override
  {
    if (event == FL_FOCUS || event == FL_UNFOCUS) return 1;
    if (event != FL_KEYBOARD || Fl::event_key() != 'k' || !Fl::event_state(FL_CTRL)) return Fl_Box::handle(event);
    step();
    pressed = true;
    return 1;
  }
};

// Ctrl+K on a large journal, and xclip's copy while the text was being made:
// the program's copy, done later, took the clipboard from xclip as of then.
// The key came first, so xclip's copy stays, and the program gives up its
// own quietly; also where FLTK's own widget copied as of the key and xclip
// took the clipboard before the owner took FLTK's copy over.
TEST_F(Copy_to_others, ACopyAskedForBeforeAnotherProgramsLeavesThatOneInPlace)
{
  serve_fltk_copies();
  auto& window = make_window<Fl_Window>(200, 60, "Kopi");
  auto& box = *new Copy_key(0, 0, 200, 60);
  window.end();
  show(window);
  give_keyboard(window);
  box.take_focus();

  std::string const ours = lines_of_about(copy_sent_whole_at_most + 1);
  std::string const theirs = "fra et andet program\n";
  std::optional<Taken_meanwhile> elsewhere;
  struct Case {
    char const* name;
    std::function<void()> step;
  };
  std::vector<Case> const cases{
      {"the program's copy made after xclip's",
       [&] {
         elsewhere.emplace(theirs);
         copy_to_clipboard(string_to_u8string(ours));
       }},
      {"FLTK's copy taken over after xclip's",
       [&] {
         Fl::copy(ours.data(), static_cast<int>(ours.size()), 1);
         elsewhere.emplace(theirs);
       }},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    box.step = c.step;
    box.pressed = false;
    test_support::run_command("xdotool key ctrl+k");
    ASSERT_TRUE(run_until([&] { return box.pressed; }));
    pump();
    expect_read_whole(theirs);
    elsewhere.reset();
  }
  // The primary selection, which xclip did not take, is the program's.
  expect_read_whole(ours, "primary");
}

// MULTIPLE was refused. Each pair is converted on its own, a large text in
// parts; a pair that cannot be has its property made None, and a reader
// that names no property is refused.
TEST_F(Copy_to_others, MultipleConvertsEachPairOnItsOwn)
{
  for (auto const& text : {std::string("Kaffe på Ærø\t42,00 €\n"), lines_of_about(copy_sent_whole_at_most + 1)}) {
    SCOPED_TRACE(text.size());
    copy_to_clipboard(string_to_u8string(text));
    Own_reader reader;
    auto const a = [&](char const* name) { return reader.atom(name); };
    Atom const utf8 = a("P_UTF8"), latin1 = a("P_LATIN1"), time = a("P_TID"), image = a("P_BILLEDE"),
               nested = a("P_MULTIPLE"), pairs = a("PAR");
    std::vector<Atom> const asked{a("UTF8_STRING"), utf8, XA_STRING, latin1, a("TIMESTAMP"), time,
                                  a("image/png"),  image, a("MULTIPLE"), nested};
    reader.put_pairs(pairs, asked);
    ASSERT_EQ(reader.ask(a("MULTIPLE"), pairs), pairs);

    auto const answered = reader.take(pairs);
    ASSERT_TRUE(answered);
    auto expected = asked;
    expected[7] = None;
    expected[9] = None;
    EXPECT_EQ(items_of(*answered), std::vector<long>(expected.begin(), expected.end()));
    auto const as_utf8 = reader.take(utf8);
    ASSERT_TRUE(as_utf8);
    EXPECT_EQ(as_utf8->type, a("UTF8_STRING"));
    EXPECT_TRUE(as_utf8->bytes == text);
    auto const as_latin1_text = reader.take(latin1);
    ASSERT_TRUE(as_latin1_text);
    EXPECT_EQ(as_latin1_text->type, XA_STRING);
    EXPECT_TRUE(as_latin1_text->bytes == as_latin1(text));
    auto const timestamp = reader.take(time);
    ASSERT_TRUE(timestamp);
    EXPECT_EQ(timestamp->type, XA_INTEGER);
    EXPECT_EQ(copies_being_sent(), 0u);

    EXPECT_EQ(reader.ask(a("MULTIPLE"), None), Atom(None));
  }
}

// The note editor copied through FLTK: a 20 MB note selected with Ctrl+A
// and copied with Ctrl+C reached other programs empty, with BadLength on
// standard error. What FLTK's own editors and text boxes copy, with keys
// or the mouse, reaches them whole: the clipboard through xclip, the
// primary selection through xsel.
TEST_F(Copy_to_others, WhatFltksWidgetsCopyReachesOthersWhole)
{
  serve_fltk_copies();
  auto& window = make_window<Fl_Window>(400, 200, "Notat");
  auto& editor = *new Fl_Text_Editor(10, 10, 380, 130);
  auto& input = *new Fl_Input(10, 150, 380, 30);
  window.end();
  Fl_Text_Buffer buffer;
  editor.buffer(&buffer);
  auto const let_go = gsl::finally([&] { editor.buffer(nullptr); });
  show(window);

  auto const note = lines_of_about(20'000'000);
  buffer.text(note.c_str());
  editor.take_focus();
  press_key(window, 'a', FL_CTRL, "\001");
  press_key(window, 'c', FL_CTRL, "\003");
  // Held once for both selections, FLTK's own two copies let go: the note
  // took four copies more than itself.
  ::Window const owner = XGetSelectionOwner(fl_display, XA_PRIMARY);
  auto const held = internal::own_copy(XA_PRIMARY, owner);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->size(), note.size());
  EXPECT_EQ(held, internal::own_copy(XInternAtom(fl_display, "CLIPBOARD", False), owner));
  EXPECT_EQ(fl_selection_buffer[0], nullptr);
  EXPECT_EQ(fl_selection_buffer[1], nullptr);
  EXPECT_EQ(expect_read_whole(note), 1u);
  auto const primary = read_with_xsel("--primary");
  EXPECT_EQ(primary.size(), note.size());
  EXPECT_TRUE(primary == note) << "the bytes differ";

  // Cut from a text box with Ctrl+X.
  input.value("Husleje maj\t-8.500,00 €");
  input.take_focus();
  input.position(0, input.size());
  press_key(window, 'x', FL_CTRL, "\030");
  EXPECT_STREQ(input.value(), "");
  EXPECT_EQ(read_with_xsel("--clipboard"), "Husleje maj\t-8.500,00 €");

  // Selected with the mouse, dragged over the text box's text, each step
  // handled before the next, as a hand moves.
  input.value("Æblegrød til mødet");
  auto const mouse = [&](std::string const& steps, std::function<bool()> const& handled) {
    test_support::run_command("xdotool mousemove --window " + std::to_string(fl_xid(&window)) + " " + steps);
    EXPECT_TRUE(run_until(handled)) << steps;
  };
  mouse("14 165 mousedown 1", [] { return Fl::event_state(FL_BUTTON1) != 0; });
  mouse("380 165", [&] { return input.mark() != input.position(); });
  mouse("380 165 mouseup 1", [] { return Fl::event_state(FL_BUTTON1) == 0; });
  EXPECT_EQ(read_with_xsel("--primary"), "Æblegrød til mødet");
}

// FLTK's editors drag what FLTK last put on the primary selection, read
// from FLTK's own copy, which goes once the owner has taken the text over.
// Without it a note's text dragged within the note was moved as nothing,
// and lost; dragged onto another program FLTK 1.3 reads a copy that is not
// there. FLTK gets its copy back while a drag runs, and another program's
// request for what was dropped on it is answered with the text kept.
TEST_F(Copy_to_others, AnEditorsDragCarriesItsTextOnceFltksCopyIsLetGo)
{
  serve_fltk_copies();
  auto& window = make_window<Fl_Window>(400, 100, "Notat");
  auto& editor = *new Fl_Text_Editor(10, 10, 380, 80);
  window.end();
  Fl_Text_Buffer buffer;
  editor.buffer(&buffer);
  auto const let_go = gsl::finally([&] { editor.buffer(nullptr); });
  buffer.text("Husleje maj betalt");
  show(window);
  // The pointer at the character of that position.
  auto const at = [&](int position) {
    int x = 0;
    int y = 0;
    editor.position_to_xy(position, &x, &y);
    return "mousemove --window " + std::to_string(fl_xid(&window)) + " " + std::to_string(x + 1) + " " +
           std::to_string(y + editor.textsize() / 2) + " ";
  };
  auto const mouse = [&](std::string const& steps, std::function<bool()> const& handled) {
    test_support::run_command("xdotool " + steps);
    EXPECT_TRUE(run_until(handled)) << steps;
  };
  // "Husleje " selected with the mouse, and taken over.
  mouse(at(0) + "mousedown 1", [] { return Fl::event_state(FL_BUTTON1) != 0; });
  mouse(at(8), [&] { return buffer.selected() != 0; });
  mouse(at(8) + "mouseup 1", [] { return Fl::event_state(FL_BUTTON1) == 0; });
  std::unique_ptr<char, decltype(&std::free)> const selected(buffer.selection_text(), &std::free);
  std::string const dragged = selected.get();
  ASSERT_TRUE(dragged.starts_with("Husleje")) << dragged;
  ASSERT_TRUE(run_until([] { return fl_selection_buffer[0] == nullptr; }));

  // Another program asks for what is dropped on it.
  auto const dropped = read_as_dropped("UTF8_STRING");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->bytes, dragged);

  // Dragged to the end of the note, the button let go from FLTK's loop of
  // the drag once it runs.
  auto const text_of = [&] {
    std::unique_ptr<char, decltype(&std::free)> const text(buffer.text(), &std::free);
    return std::string(text.get());
  };
  std::string const note = text_of();
  mouse(at(2) + "mousedown 1", [] { return Fl::event_state(FL_BUTTON1) != 0; });
  auto const let_go_when_dragging = [](void*) {
    static bool let_go = false;
    if (fl_local_grab && !let_go) test_support::run_command("xdotool mouseup 1");
    let_go = fl_local_grab != nullptr;
  };
  Fl::add_check(let_go_when_dragging);
  mouse(at(18), [&] { return text_of() != note; });
  Fl::remove_check(let_go_when_dragging);
  pump();
  EXPECT_EQ(text_of(), note.substr(dragged.size()) + dragged);
  EXPECT_TRUE(run_until([] { return fl_selection_buffer[0] == nullptr; }));
}

// A 20 MB note dragged out of the note editor onto another program arrived
// empty: FLTK answered the drop in one request, which the server refused.
// What an editor drags is answered as a copy is, a large text in parts.
TEST_F(Copy_to_others, ALargeTextDraggedOntoAnotherProgramArrivesWhole)
{
  serve_fltk_copies();
  auto const note = lines_of_about(20'000'000);
  // As an editor's drag puts it, and the owner takes it over.
  Fl::copy(note.data(), static_cast<int>(note.size()), 0);
  ASSERT_TRUE(run_until([] { return fl_selection_buffer[0] == nullptr; }));
  auto const dropped = read_as_dropped("text/plain;charset=utf-8");
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->type, XInternAtom(fl_display, "UTF8_STRING", False));
  EXPECT_GT(dropped->parts.size(), 1u);
  EXPECT_EQ(dropped->bytes.size(), note.size());
  EXPECT_TRUE(dropped->bytes == note) << "the bytes differ";
  EXPECT_EQ(copies_being_sent(), 0u);
}

}  // namespace
