// Copies as other programs read them, through xclip: a text larger than the
// X server takes in one request once reached them empty; it is sent in
// parts, while the program goes on answering.
#include "ravnbok_gui_base/platform.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/copied_elsewhere.hpp"
#include "tests/support_gui/gui_test.hpp"

#include <FL/Fl_Input.H>
#include <FL/x.H>

#include "quorix/u8string.hpp"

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

// The largest text one request to the X server holds: the largest request
// less the six units of a property change's header and the unit of a long
// request's length.
std::size_t one_request_limit()
{
  long const extended = XExtendedMaxRequestSize(fl_display);
  return extended > 0 ? static_cast<std::size_t>(extended - 7) * 4
                      : static_cast<std::size_t>(XMaxRequestSize(fl_display) - 6) * 4;
}

// Another program, xclip, reading the selection into a file, while this one
// serves it.
class Read_elsewhere {
public:
  explicit Read_elsewhere(std::string const& selection = "clipboard")
      : xclip({"/bin/sh", "-c", "exec /usr/bin/xclip -o -selection " + selection + " > '" + file().string() + "'"})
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

class Copy_to_others : public Gui_test {
protected:
  // Has xclip read the selection and expects the text; the most transfers
  // in parts that ran meanwhile.
  static std::size_t expect_read_whole(std::string const& text, std::string const& selection = "clipboard")
  {
    SCOPED_TRACE(selection);
    Read_elsewhere reader(selection);
    std::size_t in_parts = 0;
    EXPECT_EQ(reader.finish([&] { in_parts = std::max(in_parts, copies_being_sent()); }), 0) << reader.error_output();
    auto const read = reader.text();
    EXPECT_EQ(read.size(), text.size());
    EXPECT_TRUE(read == text) << "the bytes differ";
    return in_parts;
  }

  // Runs the program until a transfer in parts is running.
  static bool sending() { return run_until([] { return copies_being_sent() > 0; }, 20); }
};

// A copy of more than about 16 MB reached other programs empty, the X
// server's refusal only in FLTK's log. Copies at the edge of one request
// are read whole, on either side of it, from both selections.
TEST_F(Copy_to_others, EveryCopyArrivesWholeInOneRequestOrInParts)
{
  std::size_t const limit = one_request_limit();
  struct Case {
    std::string name;
    std::string text;
    bool in_parts;
  };
  std::vector<Case> const cases{
      {"small", "Husleje\t-8.500,00\tÆblegrød €\n", false},
      {"the most one request holds", lines_of_about(limit), false},
      {"a byte more", lines_of_about(limit + 1), true},
      {"20 MB", lines_of_about(20'000'000), true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    copy_to_clipboard(string_to_u8string(c.text));
    for (std::string const selection : {"clipboard", "primary"})
      EXPECT_EQ(expect_read_whole(c.text, selection), c.in_parts ? 1u : 0u) << selection;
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

// A reader that goes away mid-way is given up after the patience; one whose
// window is gone before the answer is given up at once.
TEST_F(Copy_to_others, AReaderThatGoesAwayIsGivenUp)
{
  auto const text = lines_of_about(20'000'000);
  copy_to_clipboard(string_to_u8string(text), std::chrono::milliseconds(300));
  {
    Read_elsewhere killed;
    ASSERT_TRUE(sending());
    ::kill(killed.pid(), SIGKILL);
    EXPECT_TRUE(run_until([] { return copies_being_sent() == 0; }, 10));
  }

  copy_to_clipboard(string_to_u8string(text));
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

}  // namespace
