// A bound on the waits of a program of window tests that nothing else
// bounds: a menu, a dialogue and a drag run event loops of their own, which
// sleep until an event comes, and a test whose answer never came hung until
// CTest's time-out and left its temporary folder behind.
//
// A menu, dialogue or drag that has waited for the limit fails the test,
// saying what it waited for, and the watchdog closes every menu, dialogue
// and drag, then and for as long as the test still runs, so that their
// loops return and the test ends as any failing test does. Until then it
// wakes no loop: one that sleeps on with nothing to wake it after its
// dialogue was closed sleeps on. A test still running a limit after the
// watchdog closed its loops, or the last resort after it began (one that
// never came back to FLTK's event loop, or slept in it), ends the program,
// saying what the test waited for last and when it last came round FLTK's
// event loop: its display's server and its temporary folder go first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

class Watchdog : public ::testing::EmptyTestEventListener {
public:
  // The last resort lies beyond any test's time on a slow machine: it only
  // ends the program before CTest's time-out would, which leaves the
  // temporary folder behind.
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(30),
                    std::chrono::seconds last_resort = std::chrono::seconds(240));

  void OnTestProgramStart(::testing::UnitTest const&) override;
  void OnTestStart(::testing::TestInfo const& test) override;
  void OnTestEnd(::testing::TestInfo const&) override;
};

// Names what the test waits for while it lives, for the watchdog's report.
class Awaiting {
public:
  explicit Awaiting(std::string what);
  ~Awaiting();
  Awaiting(Awaiting const&) = delete;
  Awaiting& operator=(Awaiting const&) = delete;

private:
  std::string what_;
};

// A bound of the running test's own, from now, in place of the last
// resort: a test that has not ended by then ends the program as the last
// resort would, saying that it waited for `waiting_for`. It wakes nothing,
// so a loop that sleeps on without end is caught, not hidden.
void bound_the_test(std::chrono::seconds within, std::string const& waiting_for);

// A process that the program's end by the watchdog ends first, as a
// signal asks (the display's server, which then takes its socket away).
void end_before_the_program(pid_t process);

}  // namespace test_support
