#include "ravnbok_gui/shell/start_up.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "quorix/logging.hpp"
#include "quorix/user_cancel.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"
// After gtest: X's None is a macro.
#include <FL/x.H>

using namespace quorix;

namespace {

// The self-test's failure reaches the start-up on the GUI thread, which
// ends the start in the internal-error report.
TEST(BackgroundWork, FinishRethrowsWhatTheWorkThrew)
{
  Background_work work([] { throw std::runtime_error("Fejl ved intern test - POST: 1 tests failed"); });
  EXPECT_THROW_MSG(work.finish(), std::runtime_error, "Fejl ved intern test - POST: 1 tests failed");
}

// An error of the start before the self-test is judged leaves the work
// unfinished: it must still end before what it uses goes.
TEST(BackgroundWork, UnfinishedWorkEndsBeforeItsOwnerGoes)
{
  std::atomic<bool> ended = false;
  {
    Background_work const work([&ended] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ended = true;
    });
  }
  EXPECT_TRUE(ended);
}

// A failed check is told on the GUI thread as soon as its worker has ended,
// whether the user has acted or not; a work that is gone tells nothing.
class Background_work_end : public test_support::Gui_test {};

TEST_F(Background_work_end, IsToldOnTheGuiThreadAtItsNextWait)
{
  Fl::lock();
  auto const gui_thread = std::this_thread::get_id();
  std::string told;
  std::optional<Background_work> work;
  work.emplace([] { throw std::runtime_error("POST: 1 tests failed"); },
               [&] {
                 EXPECT_EQ(std::this_thread::get_id(), gui_thread);
                 try {
                   work->finish();
                 } catch (std::exception const& e) {
                   told = e.what();
                 }
               });
  EXPECT_TRUE(run_until([&] { return !told.empty(); }));
  EXPECT_EQ(told, "POST: 1 tests failed");

  bool told_after_going = false;
  { Background_work const gone([] {}, [&] { told_after_going = true; }); }
  pump();
  EXPECT_FALSE(told_after_going);
  Fl::unlock();
}

// An installed chart that does not fit the standard chart ends the start
// before any book is opened: the check names it.
TEST(CheckStandardCharts, AChartThatCannotBeReadIsNamed)
{
  test_support::Temp_dir copy;
  std::filesystem::copy(RAVNBOK_RESOURCES, copy / "app", std::filesystem::copy_options::recursive);
  auto const locate = [](std::u8string_view program) { return std::filesystem::path(program); };
  Ravnbok_installation_files const installed((copy / "app/ravnbok").u8string(), copy / ".ravnbok", u8"", u8"",
                                             locate);
  EXPECT_NO_THROW(check_standard_charts(installed));

  test_support::write_file(copy / "app/kontoplaner/Dårlig.csv", "ikke;en;kontoplan\n\"\n");
  try {
    check_standard_charts(installed);
    ADD_FAILURE() << "the chart passed";
  } catch (std::runtime_error const& e) {
    EXPECT_TRUE(std::string_view(e.what()).starts_with("Fejl detekteret i konsistenscheck af standardkontoplan 'Dårlig.csv': "))
        << e.what();
  }
}

// Until the book list is drawn the start takes the close box's request and
// leaves everything else queued, a key typed early above all.
class Close_request : public test_support::Gui_test {};

// A key press, or a message of the window manager's protocols, as X sends it.
void send(Fl_Window& window, long type, Atom message = 0, long first = 0)
{
  XEvent event{};
  event.type = static_cast<int>(type);
  if (type == ClientMessage) {
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
  } else {
    event.xkey.window = fl_xid(&window);
    event.xkey.root = RootWindow(fl_display, fl_screen);
    event.xkey.keycode = XKeysymToKeycode(fl_display, XK_a);
  }
  XSendEvent(fl_display, fl_xid(&window), False, NoEventMask, &event);
}

void send_close(Fl_Window& window)
{
  send(window, ClientMessage, XInternAtom(fl_display, "WM_PROTOCOLS", False),
       static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False)));
}

TEST_F(Close_request, OnlyTheWindowManagersCloseIsTakenAndOtherEventsStay)
{
  auto& window = make_window<Fl_Window>(200, 100, "Luk mig");
  window.end();
  show(window);
  Atom const protocols = XInternAtom(fl_display, "WM_PROTOCOLS", False);
  EXPECT_FALSE(take_close_request()) << "nothing asked yet";
  send(window, KeyPress);
  send(window, ClientMessage, protocols, static_cast<long>(XInternAtom(fl_display, "WM_TAKE_FOCUS", False)));
  send_close(window);
  XSync(fl_display, False);

  EXPECT_TRUE(take_close_request());
  EXPECT_FALSE(take_close_request()) << "taken once";
  XEvent left;
  EXPECT_TRUE(XCheckTypedWindowEvent(fl_display, fl_xid(&window), KeyPress, &left)) << "the key waits";
  EXPECT_TRUE(XCheckTypedWindowEvent(fl_display, fl_xid(&window), ClientMessage, &left)) << "so does another message";
  EXPECT_EQ(static_cast<Atom>(left.xclient.data.l[0]), XInternAtom(fl_display, "WM_TAKE_FOCUS", False));
}

// Before its check the start draws the book list as soon as the window is
// exposed, and still lets no key or click through; a close that comes first
// ends it undrawn.
class Counting_box : public Fl_Box {
public:
  using Fl_Box::Fl_Box;
  void draw() override
  {
    ++draws;
    Fl_Box::draw();
  }
  int draws = 0;
};

TEST_F(Close_request, TheExposedWindowIsDrawnAndKeysWait)
{
  auto& window = make_window<Fl_Window>(200, 100, "Tegn mig");
  auto* const box = new Counting_box(0, 0, 200, 100, "Regnskaber");
  window.end();
  window.show();
  send(window, KeyPress);
  XSync(fl_display, False);

  EXPECT_TRUE(draw_exposed_unless_closed(std::chrono::seconds(5)));
  EXPECT_GE(box->draws, 1);
  EXPECT_EQ(window.damage(), 0) << "nothing left to draw";
  XEvent left;
  EXPECT_TRUE(XCheckTypedWindowEvent(fl_display, fl_xid(&window), KeyPress, &left)) << "the key waits";
}

TEST_F(Close_request, ACloseBeforeTheExposeEndsTheWaitUndrawn)
{
  auto& window = make_window<Fl_Window>(200, 100, "Luk mig");
  auto* const box = new Counting_box(0, 0, 200, 100, "Regnskaber");
  window.end();
  window.show();
  send_close(window);
  XSync(fl_display, False);

  EXPECT_FALSE(draw_exposed_unless_closed(std::chrono::seconds(5)));
  EXPECT_EQ(box->draws, 0);
  EXPECT_FALSE(take_close_request()) << "taken";
}

// A signal sent by another process than the one sending the others.
constexpr int from_another_process(int signal) { return -signal; }

// Which signals end the process once they are caught: the same Ctrl+C or
// SIGTERM again from the same sender, a user who will not wait. A hang-up
// never does, however many come, nor a different signal during the close,
// nor the same from another sender: a closing terminal sends a hang-up and
// the end of its session a SIGTERM right after, to the program and to
// scripts/run, which passes it on, while the rows are being stored, after
// Ctrl+C as well. The hang-up once made that SIGTERM end the process at
// once, and so did Ctrl+C.
TEST(TerminationSignals, OnlyTheSameCtrlCOrSigtermAgainEndsTheProcess)
{
  struct Case {
    std::vector<int> sent;
    int ends_by;  // 0: the process lives on
    bool interrupt_ignored = false;
  };
  Case const cases[] = {
      {{SIGTERM}, 0},
      {{SIGINT}, 0},
      {{SIGHUP, SIGHUP, SIGHUP}, 0},
      {{SIGHUP, SIGTERM}, 0},
      {{SIGINT, SIGHUP, SIGHUP}, 0},
      {{SIGINT, SIGTERM}, 0},
      {{SIGTERM, SIGINT}, 0},
      {{SIGINT, from_another_process(SIGTERM), SIGTERM}, 0},
      {{from_another_process(SIGTERM), SIGTERM}, 0},
      {{SIGHUP, SIGTERM, SIGHUP, SIGTERM}, SIGTERM},
      {{SIGTERM, SIGTERM}, SIGTERM},
      {{SIGINT, SIGINT}, SIGINT},
      {{SIGINT, SIGTERM, SIGINT}, SIGINT},
      {{from_another_process(SIGTERM), from_another_process(SIGTERM)}, SIGTERM},
      // A job in the background, which Ctrl+C does not reach, keeps it ignored.
      {{SIGINT, SIGTERM, SIGINT}, 0, true},
  };
  for (auto const& c : cases) {
    std::string trace;
    for (int const signal : c.sent)
      trace += std::string(signal < 0 ? "another's " : "") + strsignal(std::abs(signal)) + ", ";
    SCOPED_TRACE(trace + (c.interrupt_ignored ? "(Ctrl+C ignored)" : ""));
    pid_t const child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      if (c.interrupt_ignored) std::signal(SIGINT, SIG_IGN);
      if (!catch_termination_signals()) ::_exit(2);
      // The other process is the same one each time, as a shell is. It
      // answers once its kill has returned, and the signal has been taken
      // by the time the answer is read.
      int to_sender[2];
      int answer[2];
      if (::pipe(to_sender) != 0 || ::pipe(answer) != 0) ::_exit(3);
      if (::fork() == 0) {
        // Ends once the process it serves has.
        ::close(to_sender[1]);
        ::close(answer[0]);
        for (char signal; ::read(to_sender[0], &signal, 1) == 1;) {
          ::kill(::getppid(), signal);
          if (::write(answer[1], &signal, 1) != 1) ::_exit(1);
        }
        ::_exit(0);
      }
      ::close(to_sender[0]);
      ::close(answer[1]);
      for (int const signal : c.sent) {
        if (signal > 0) {
          std::raise(signal);
          continue;
        }
        char number = static_cast<char>(-signal);
        if (::write(to_sender[1], &number, 1) != 1 || ::read(answer[0], &number, 1) != 1) ::_exit(4);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.ends_by == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.ends_by) << status;
    }
  }
}

// A signal that comes before the main window exists is kept until the
// close is named, and the dialogues of the start go as they come (an
// internal error's then ends the program).
class Termination_request : public test_support::Gui_test {
public:
  void TearDown() override
  {
    // A close a test left under way, or its turns, reach no later test.
    forget_termination_signals();
    close_on_termination_signals({});
    cancel_file_choosers_when({});
    forget_held_actions_when({});
    for (auto const& [signal, action] : before) ::sigaction(signal, &action, nullptr);
    Gui_test::TearDown();
  }

  std::vector<std::pair<int, struct sigaction>> before = remembered({SIGTERM, SIGINT, SIGHUP});

private:
  static std::vector<std::pair<int, struct sigaction>> remembered(std::vector<int> const& signals)
  {
    std::vector<std::pair<int, struct sigaction>> actions;
    for (int const signal : signals) {
      struct sigaction action {};
      ::sigaction(signal, nullptr, &action);
      actions.emplace_back(signal, action);
    }
    return actions;
  }
};

TEST_F(Termination_request, IsKeptUntilTheCloseIsNamedAndClosesTheStartsDialogues)
{
  ASSERT_TRUE(catch_termination_signals());
  std::raise(SIGHUP);
  // Not closed by the request, the dialogue would end itself only after
  // about a minute of its loop's turns.
  int turns = 0;
  bool outlived = false;
  run_killable_dialogue<Dialogue_window>(std::function<bool()>([&] { return outlived = ++turns > 600; }),
                                         u8"Ravnbok", false, 0.0);
  EXPECT_FALSE(outlived) << "the dialogue was closed by nobody";

  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return true;
  });
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  pump();
  EXPECT_EQ(closes, 1) << "one close for the request";
}

// The note editor, run from the voucher files' dialogue, that takes long to
// close, as it does holding megabytes of pasted text.
class Slowly_closing_dialogue : public Dialogue_window {
public:
  Slowly_closing_dialogue() : Dialogue_window(u8"Opret notat", false, 0.0) {}
  void hide() override
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Dialogue_window::hide();
  }
};

// A dialogue whose loop runs `handler` once, as a button of its would.
class Dialogue_with_a_handler : public Dialogue_window {
public:
  explicit Dialogue_with_a_handler(std::function<void()>* handler) : Dialogue_window(u8"Bilagsfiler", false, 0.0)
  {
    Fl::add_timeout(0.0, common_callbacks::timer, handler);
  }
};

// A close asked for with a dialogue open within a dialogue, the inner one
// slow to close: the close once ran in the outer one's loop, its late turn
// run at once after the one that hid it, while the handler that ran the
// outer dialogue had yet to return. The view with that handler was gone when
// it did (a freed daybook view written to, a crash after main had returned).
// The close now waits for every such handler to return.
TEST_F(Termination_request, WaitsForTheHandlersOfTheDialoguesItClosed)
{
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return true;
  });
  std::optional<int> closes_when_the_inner_handler_returned;
  std::function<void()> open_inner = [&] {
    std::raise(SIGHUP);
    run_dialogue<Slowly_closing_dialogue>();
    closes_when_the_inner_handler_returned = closes;
  };
  run_dialogue<Dialogue_with_a_handler>(&open_inner);
  EXPECT_EQ(closes_when_the_inner_handler_returned, 0);
  EXPECT_EQ(closes, 0) << "the close ran before the handler of the outer dialogue had returned";
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  pump();
  EXPECT_EQ(closes, 1);
}

// The main window's close box pressed right after the key that closed a
// dialogue is handled in the same wait of the dialogue's loop, before the
// handler that ran the dialogue has returned: the close waits for the
// program's loop, as a signal's does, where it once ran at once.
TEST_F(Termination_request, TheCloseBoxAfterADialoguesCloseWaitsForItsHandler)
{
  int closes = 0;
  std::function<void()> escape_and_close_box = [&] {
    Fl::modal()->hide();
    close_between_waits([&] { ++closes; });
  };
  run_dialogue<Dialogue_with_a_handler>(&escape_and_close_box);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  EXPECT_EQ(closes, 1);
}

// A view's request posted as its handler ended (Enter on the list of books
// opens the book) and a close asked for before the loop came round: the
// close ran first, and the request then ran inside the close's own boxes,
// whose questions then waited for the user. The close waits for it.
TEST_F(Termination_request, ACloseWaitsForWhatAViewPostedBeforeIt)
{
  std::vector<std::string> order;
  Extended_dispatcher::post([&] { order.push_back("book opened"); });
  close_between_waits([&] { order.push_back("closed"); });
  EXPECT_FALSE(carry_out_requested_close());
  EXPECT_TRUE(run_until([&] {
    carry_out_requested_close();
    return order.size() == 2;
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"book opened", "closed"}));
}

// The window manager's close that an open menu held back comes from a
// time-out: the program's loop carries it out at once, where its wait once
// slept on until the next event, and the program with it.
TEST_F(Termination_request, TheProgramsLoopCarriesOutACloseAskedForInATimeOut)
{
  // As main: FLTK's wake-up through its lock.
  Fl::lock();
  auto& window = make_window<Fl_Window>(200, 100, "Ravnbok");
  window.end();
  show(window);
  auto* const ask = +[](void* data) {
    auto* const w = static_cast<Fl_Window*>(data);
    close_between_waits([w] { w->hide(); });
  };
  // Should the loop sleep on, this wakes it, so that the test ends.
  auto* const guard = +[](void*) {};
  Fl::add_timeout(0.0, ask, &window);
  Fl::add_timeout(10.0, guard);
  auto const start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_event_loop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
      << "the loop slept on with the close asked for";
  Fl::remove_timeout(guard);
  EXPECT_FALSE(window.shown());
}

// The modal window shown, hidden after `seconds` should nothing close it
// before; `outlived` tells whether that was needed.
struct Closed_after {
  Closed_after(double seconds, bool& outlived) : outlived(&outlived) { Fl::add_timeout(seconds, close, this); }
  ~Closed_after() { Fl::remove_timeout(close, this); }
  static void close(void* data)
  {
    *static_cast<Closed_after*>(data)->outlived = true;
    if (auto* const shown = Fl::modal()) shown->hide();
  }
  bool* outlived;
};

// A close under way when a signal comes is not begun again, and its wait
// box stays (the signal stops the work behind it): the signal once closed
// the automatic backup's wait box, as Escape would, and began the close a
// second time inside the first. A box the close shows without a time-out
// (the alert of its stopped or failed automatic backup) waited for the
// user, and a session's end killed the program there. It goes as its "Luk"
// would, and the close ends.
TEST_F(Termination_request, LeavesACloseUnderWayToGoOnAndClosesItsBoxes)
{
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals(
      [&] {
        ++closes;
        return true;
      },
      [] { return true; });
  std::raise(SIGHUP);
  int turns = 0;
  bool outlived = false;
  run_killable_dialogue<Wait_indicator_dialogue>(std::function<bool()>([&] { return outlived = ++turns > 20; }),
                                                 u8"Sikkerhedskopiering af ændrede regnskaber", u8"", true);
  EXPECT_TRUE(outlived) << "the close's wait box was closed by the signal";

  for (auto const* title : {u8"Automatisk sikkerhedskopiering afbrudt", u8"Fejl ved automatisk sikkerhedskopiering"}) {
    SCOPED_TRACE(u8string_to_string(title));
    when_shown("Ravnbok", [](Fl_Window&) { std::raise(SIGHUP); });
    bool waited = false;
    Closed_after const bound(10.0, waited);
    alert(u8"Ravnbok", title);
    EXPECT_FALSE(waited) << "the alert waited for the user";
  }
  pump();
  EXPECT_EQ(closes, 0) << "a close began inside the close under way";
}

// A close that could not store the typed rows tells why in a box, and the
// program goes on. A signal that came while the box was up was forgotten
// with the first once the box was answered, and a session's end, waiting
// for the program, killed it there. The box goes as its "Luk" would, and
// the window is closed again. The same SIGTERM again from the same sender,
// and Ctrl+C after Ctrl+C, ended the process at once, the typed rows lost
// (a logout repeats its SIGTERM): the signals were forgotten only once the
// box had been answered. They are forgotten as the close fails, before the
// box. Each case in a process of its own, which the signal's default
// action would end.
TEST_F(Termination_request, ASignalWhileAFailedCloseTellsWhyClosesAgain)
{
  struct Case {
    char const* trace;
    int first;
    int again;
  };
  Case const cases[] = {
      {"a hang-up", SIGTERM, SIGHUP},
      {"the same SIGTERM again", SIGTERM, SIGTERM},
      {"Ctrl+C after Ctrl+C", SIGINT, SIGINT},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    auto const close_fails_once = [&c] {
      if (!catch_termination_signals()) return 2;
      int closes = 0;
      bool waited = false;
      close_on_termination_signals([&] {
        if (++closes > 1) return true;
        // As the main window's close that cannot store tells it.
        forget_termination_signals();
        when_shown("Luk", [&c](Fl_Window&) { std::raise(c.again); });
        Closed_after const bound(10.0, waited);
        alert(u8"Luk", u8"Kassekladden kunne ikke gemmes");
        return false;
      });
      std::raise(c.first);
      bool const closed = run_until([&] { return carry_out_requested_close() && closes > 1; }, 15.0);
      if (waited) std::fputs("the box waited for the user\n", stderr);
      if (closes != 2) std::fprintf(stderr, "%d closes: the signal during the box was forgotten\n", closes);
      return closed && !waited && closes == 2 ? 0 : 1;
    };
    EXPECT_EXIT(std::_Exit(close_fails_once()), testing::ExitedWithCode(0), "");
  }
}

// One signal's close showed its boxes as the close box's does: an alert of
// its automatic backup waited for the user, and a session's end killed the
// program there, and the report of a backup that went well held the
// program for its 10 seconds. Each now goes by itself after
// signal_close_box_time, long enough to be read, and the log keeps what it
// told.
TEST_F(Termination_request, TheBoxesOfOneSignalsCloseGoByThemselvesAndAreLogged)
{
  struct Box {
    std::u8string title;
    std::u8string text;
    double timeout_seconds;
    bool alerts;
  };
  std::vector<Box> const boxes{
      {u8"Ravnbok",
       u8"Følgende regnskaber blev automatisk sikkerhedskopierede:\n\nRavn ApS\n\ntil folderen:\n/hjem/kopier", 10.0,
       false},
      {u8"Fejl ved automatisk sikkerhedskopiering",
       u8"Regnskabet \"Ravn ApS\"\nkunne ikke sikkehedskopieres: Filen kan ikke læses", -1, true},
  };
  ASSERT_TRUE(catch_termination_signals());
  test_support::Log_capture log;
  bool closing = false;
  bool waited = false;
  std::vector<std::chrono::steady_clock::duration> shown_for;
  close_on_termination_signals(
      [&] {
        closing = true;
        for (auto const& box : boxes) {
          Closed_after const bound(15.0, waited);
          auto const shown = std::chrono::steady_clock::now();
          if (box.alerts)
            alert(box.title, box.text, box.timeout_seconds);
          else
            message(box.title, box.text, box.timeout_seconds);
          shown_for.push_back(std::chrono::steady_clock::now() - shown);
        }
        closing = false;
        return true;
      },
      [&] { return closing; });
  std::raise(SIGHUP);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() && shown_for.size() == boxes.size(); }, 45.0));
  EXPECT_FALSE(waited) << "a box waited for the user";
  for (auto const shown : shown_for) {
    EXPECT_GE(shown, signal_close_box_time - std::chrono::milliseconds(100));
    EXPECT_LT(shown, signal_close_box_time + std::chrono::seconds(2));
  }
  for (auto const& box : boxes) {
    auto told = u8string_to_string(box.title + u8"\": " + box.text);
    std::replace(told.begin(), told.end(), '\n', ' ');
    EXPECT_TRUE(log.contains("termination signal: the close shows \"" + told)) << told;
  }
}

// One signal's close waited for its automatic backup to the end, however
// long it took (a large book on a slow disk: half a minute and more). Once
// the close has taken work_stop_bound the backup is asked to stop, as
// "Afbryd" would, and the close goes on.
TEST_F(Termination_request, OneSignalsCloseAsksItsWorkToStopAtItsBound)
{
  ASSERT_TRUE(catch_termination_signals());
  bool closing = false;
  bool stopped = false;
  std::optional<std::chrono::steady_clock::time_point> ended;
  auto const signalled = std::chrono::steady_clock::now();
  // Unless asked to stop, it ends well past the bound, before the window
  // tests' watchdog would step in.
  auto const work = [signalled](std::atomic<bool> const* cancel) {
    while (!*cancel && std::chrono::steady_clock::now() - signalled < work_stop_bound + work_stop_grace)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    check_cancel(cancel);
  };
  close_on_termination_signals(
      [&] {
        closing = true;
        try {
          run_behind_wait_box(work, {u8"Sikkerhedskopiering af ændrede regnskaber", u8"", true},
                              [](auto const&) { return true; },
                              {u8"Ravnbok", u8"Sikkerhedskopiering afbrydes\n(kan tage lidt tid)", false});
        } catch (Stopped_by_the_close const&) {
          stopped = true;
        }
        ended = std::chrono::steady_clock::now();
        closing = false;
        return true;
      },
      [&] { return closing; });
  std::raise(SIGHUP);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || ended; }, 60.0));
  EXPECT_TRUE(stopped) << "the work ran to its end";
  ASSERT_TRUE(ended);
  EXPECT_GE(*ended - signalled, work_stop_bound);
  EXPECT_LT(*ended - signalled, work_stop_bound + std::chrono::seconds(2));
}

// Work under way behind a wait box when a signal comes: the close once hid
// the wait box, the backup's loop asked "Afbryd sikkerhedskopiering?", the
// close answered it as Escape and the box came again, ten times a second,
// until the work ended by itself. Now cancellable work stops as "Afbryd"
// and a yes would stop it, without the question, and other work (a
// restore) goes on with its box left up; the close follows either way, and
// a close under way goes on at once. The box is opened at most once more,
// as the box that waits for the work to stop.
TEST_F(Termination_request, StopsCancellableWorkAndWaitsForOtherWithoutFightingItsWaitBox)
{
  struct Case {
    std::string trace;
    bool cancellable;
    // The user had pressed "Afbryd", and the question is up.
    bool question_up = false;
    bool close_under_way = false;
  };
  Case const cases[] = {
      {"a backup", true},
      {"a backup with its question up", true, true},
      {"a restore", false},
      {"the close's automatic backup", true, false, true},
  };
  logging::set_log_level(logging::severity_level::debug);
  ASSERT_TRUE(catch_termination_signals());
  static auto* const look_at_the_box = +[](void* data) { *static_cast<bool*>(data) = shown_window("Arbejder"); };
  static auto* const release = +[](void* data) { *static_cast<std::atomic<bool>*>(data) = true; };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace);
    int closes = 0;
    close_on_termination_signals(
        [&] {
          ++closes;
          // The program goes on: the next case's signal closes again.
          return false;
        },
        [&] { return c.close_under_way; });
    test_support::Log_capture log;
    std::atomic<bool> released = false;
    std::atomic<bool> saw_cancel = false;
    auto const work = [&](std::atomic<bool> const* cancel) {
      while (!released && !*cancel) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      saw_cancel = cancel->load();
      check_cancel(cancel);
    };
    bool box_up_after_the_signal = false;
    auto const signal_and_look_later = [&] {
      std::raise(SIGHUP);
      // The box stays up for work that goes on, which then ends.
      Fl::add_timeout(0.5, look_at_the_box, &box_up_after_the_signal);
      Fl::add_timeout(0.7, release, &released);
    };
    when_shown("Arbejder", [&](Fl_Window& box) {
      if (!c.question_up) return signal_and_look_later();
      when_shown("Ravnbok", [&](Fl_Window&) { signal_and_look_later(); });
      click(*dynamic_cast<Choice_dialogue&>(box).first_button());
    });
    auto const stop_asked = [](auto const&) {
      return user_choice(u8"Afbryd sikkerhedskopiering?", u8"Nej (Esc)", u8"&Ja", u8"") == 2;
    };
    Wait_box const box{u8"Arbejder", u8"", c.cancellable};
    Wait_box const stopping{u8"Stopper", u8"", false};
    if (c.cancellable) {
      EXPECT_THROW(run_behind_wait_box(work, box, stop_asked, stopping), Stopped_by_the_close);
      EXPECT_TRUE(saw_cancel);
    } else {
      run_behind_wait_box(work, box);
      EXPECT_FALSE(saw_cancel);
      EXPECT_TRUE(box_up_after_the_signal) << "the box of work that goes on was closed";
    }
    auto const opened = [&](std::string const& title) {
      auto const lines = log.at(logging::severity_level::debug);
      return std::count_if(lines.begin(), lines.end(), [&](std::string const& line) {
        return line.find("] Modal window open \"" + title + "\"[$]") != std::string::npos;
      });
    };
    EXPECT_EQ(opened("Arbejder"), 1);
    EXPECT_LE(opened("Stopper"), c.cancellable ? 1 : 0);
    if (c.close_under_way) {
      pump();
      EXPECT_EQ(closes, 0) << "a close began inside the close under way";
    } else {
      EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
      EXPECT_EQ(closes, 1);
    }
    Fl::remove_timeout(look_at_the_box, &box_up_after_the_signal);
    Fl::remove_timeout(release, &released);
  }
  logging::set_log_level(logging::severity_level::info);
}

// The close's wait for the remote backup ends at a signal as at its
// "Afbryd (Esc)": the close goes on without what waits to be sent.
TEST_F(Termination_request, EndsTheClosesWaitForTheRemoteBackup)
{
  ASSERT_TRUE(catch_termination_signals());
  close_on_termination_signals([] { return true; }, [] { return true; });
  Wait_box const box{u8"Fjernsikkerhedskopiering afsluttes", u8"Vent et øjeblik", true};
  bool sent = false;
  Fl::add_timeout(0.2, [](void* data) { *static_cast<bool*>(data) = true; }, &sent);
  EXPECT_EQ(wait_behind_box([&] { return sent; }, box), Wait_outcome::ended)
      << "without a signal it waits until all is sent";
  when_shown("Fjernsikkerhedskopiering afsluttes", [](Fl_Window&) { std::raise(SIGHUP); });
  EXPECT_EQ(wait_behind_box([] { return false; }, box), Wait_outcome::stopped_by_the_close);
}

// A close that could not store the typed rows left the program half
// closed: every file chooser was cancelled from then on, as the flag they
// read was never cleared, and a later signal did nothing, its pipe no
// longer read. The same signal again from the same sender ended the
// process at once. Now the program goes on as before the signal.
TEST_F(Termination_request, AFailedCloseLeavesTheProgramAsBeforeTheSignal)
{
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return closes > 1;
  });
  EXPECT_FALSE(file_choosers_are_cancelled());
  std::raise(SIGTERM);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(file_choosers_are_cancelled()) << "the choosers stay cancelled";
  // From this process again, as the first: it would end the process at once
  // were the first still remembered.
  std::raise(SIGTERM);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 1; })) << "the next signal did nothing";
  EXPECT_EQ(closes, 2);
}

// A dialogue that asks before it closes, and stays open when the question
// is left unanswered, as the invoice dialogues do with an unposted invoice:
// the close once hid it, its question came, the close hid the question, the
// dialogue stayed, and so on for ever, and the program never ended.
class Dialogue_that_asks : public Dialogue_window {
public:
  Dialogue_that_asks() : Dialogue_window(u8"Faktura", false, 0.0) {}
  void hide() override
  {
    ++asked;
    if (user_choice(u8"Fakturaen er ikke bogført!", u8"Tilbage til fakturaen (Esc)", u8"&Slet fakturaen", u8"") == 2)
      Dialogue_window::hide();
  }
  int asked = 0;
};

TEST_F(Termination_request, ClosesADialogueThatStaysOpenWhenItsQuestionGoesUnanswered)
{
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return true;
  });
  std::raise(SIGHUP);
  Dialogue_that_asks dialogue;
  dialogue.end();
  dialogue.set_modal();
  dialogue.show();
  EXPECT_TRUE(run_until([&] { return !dialogue.shown(); })) << "the dialogue never closed";
  EXPECT_GE(dialogue.asked, 1);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  EXPECT_EQ(closes, 1);
}

// A menu open when the request comes (here a choice's list) is left as
// Escape leaves it, nothing picked, and the close follows. The close once
// waited for someone to close the menu: to FLTK a menu is a modal window,
// and hidden as a dialogue is it showed itself again.
TEST_F(Termination_request, LeavesAnOpenMenuAndCloses)
{
  auto& window = make_window<Fl_Window>(300, 100, "Vælg");
  auto* const choice = new Fl_Choice(100, 10, 150, 25, "Valg");
  choice->add("Et|To|Tre");
  choice->value(1);
  window.end();
  show(window);
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return true;
  });
  // Should the request leave the list open, it is closed after a while,
  // so that the test ends.
  bool waited_for = false;
  auto* const patience = +[](void* data) {
    if (close_open_menu()) *static_cast<bool*>(data) = true;
  };
  Fl::add_timeout(20.0, patience, &waited_for);
  std::raise(SIGHUP);
  choice->handle(FL_PUSH);
  Fl::remove_timeout(patience, &waited_for);
  EXPECT_FALSE(waited_for) << "the list stayed open";
  EXPECT_EQ(choice->value(), 1) << "nothing picked";
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));
  pump();
  EXPECT_EQ(closes, 1);
}

// The desktop's chooser runs GTK's loop, in which FLTK 1.3 runs none of
// its descriptors or time-outs: a termination signal did nothing while it
// was up, and the kill that followed took the typed rows. Now the chooser
// is cancelled, nothing chosen, and the close runs once it has returned.
// A close that leaves the program running (here each) lets the next signal
// cancel the next chooser and close again: the second and third once found
// the choosers cancelled and the signal's pipe no longer read.
class Termination_request_over_desktop_chooser : public Termination_request {
public:
  void TearDown() override
  {
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Termination_request::TearDown();
  }
};

TEST_F(Termination_request_over_desktop_chooser, CancelsTheChooserAndClosesOnceItHasReturned)
{
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
  // Even where the tests were started with them ignored.
  for (int const signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
  ASSERT_TRUE(catch_termination_signals());
  bool returned = false;
  int closes = 0;
  bool closed_inside_chooser = false;
  close_on_termination_signals([&] {
    ++closes;
    closed_inside_chooser = closed_inside_chooser || !returned;
    return false;
  });
  test_support::Temp_dir folder;
  test_support::write_file(folder / "kvittering.pdf", "%PDF-1.4\n");
  for (int const signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    returned = false;
    int const closes_before = closes;
    // Another process sends the signal once the chooser is shown and says
    // when. Should the chooser stay up, it closes it after 20 s so that the
    // test ends, and says so. A window that goes while xdotool looks ends
    // xdotool with an X error, as the chooser before this one does when
    // GTK builds the next: the sender then looks again. It once ended
    // there without sending, and the test hung in the chooser.
    std::string const title = "Bilag til kladden";
    test_support::Child_process sender(
        {"/bin/sh", "-c",
         "shown() {\n"
         "  for try in $(seq 20); do\n"
         "    error=$(xdotool search --onlyvisible --name \"^$1\\$\" 2>&1 >/dev/null) && return 0\n"
         "    [ -z \"$error\" ] && return 1\n"
         "    sleep 0.05\n"
         "  done\n"
         "  return 1\n"
         "}\n"
         "i=0; until shown \"$1\"; do i=$((i + 1)); [ $i -lt 200 ] || exit 3; sleep 0.1; done\n"
         "kill -$2 $3 || exit 3\n"
         "date +%s%N\n"
         "for i in $(seq 200); do shown \"$1\" || exit 0; sleep 0.1; done\n"
         "for i in $(seq 10); do\n"
         "  xdotool search --onlyvisible --name \"^$1\\$\" windowfocus --sync %1 key Escape\n"
         "  sleep 1\n"
         "  shown \"$1\" || break\n"
         "done\n"
         "exit 4\n",
         "sender", title, std::to_string(signal), std::to_string(::getpid())});
    auto const chosen = choose_multiple_files(string_to_u8string(title), folder.path());
    auto const back = std::chrono::system_clock::now();
    returned = true;
    ASSERT_NE(::dlsym(RTLD_DEFAULT, "gtk_init_check"), nullptr) << "no GTK: FLTK showed its own chooser";
    EXPECT_TRUE(chosen.empty()) << chosen.front();
    EXPECT_EQ(sender.wait(std::chrono::seconds(30)), 0) << "3: the signal was not sent; 4: the chooser stayed up "
                                                        << sender.error_output();
    if (auto const sent = sender.read_line(std::chrono::seconds(1))) {
      auto const since = back - std::chrono::system_clock::time_point(std::chrono::nanoseconds(std::stoll(*sent)));
      EXPECT_LT(since, std::chrono::seconds(5)) << "the chooser returned late";
    }
    EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > closes_before; }));
    pump();
    EXPECT_EQ(closes, closes_before + 1);
    EXPECT_FALSE(closed_inside_chooser) << "the close began before the chooser had returned";
  }
}

// The close never waits for the self-test's scratch books: they leave the
// process's folder at once, under a name a later start sweeps, and go in a
// child process.
TEST(ScratchRemoval, MovesWhatIsThereAsideAndRemovesItThere)
{
  test_support::Temp_dir base;
  auto const folder = base / "ravnbok-temp-0";
  std::filesystem::create_directories(folder / "bog" / "bilag");
  test_support::write_file(folder / "bog" / "bilag" / "a.pdf", "x");
  test_support::write_file(folder / "indeks", "x");

  Scratch_removal removal(folder, "ravnbok-temp-");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  auto const name = removal.aside().filename().string();
  EXPECT_EQ(removal.aside().parent_path(), base.path());
  EXPECT_TRUE(name.starts_with("ravnbok-temp-") && name.find_first_not_of("0123456789", 13) == std::string::npos)
      << name;
  test_support::write_file(folder / "senere", "x");
  // Reaped as it ends, not when the program does.
  EXPECT_TRUE(test_support::eventually([] { return test_support::unreaped_children().empty(); }));
  removal.wait();
  EXPECT_FALSE(std::filesystem::exists(removal.aside()));
  EXPECT_TRUE(std::filesystem::exists(folder / "senere"));

  std::filesystem::remove(folder / "senere");
  EXPECT_TRUE(Scratch_removal(folder, "ravnbok-temp-").aside().empty()) << "nothing to remove, no folder made";
}

}  // namespace
