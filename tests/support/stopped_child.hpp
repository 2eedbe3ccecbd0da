// A change stopped as a crash stops it: a forked child makes it and ends with
// _exit at a chosen file-system call, so that none of its own clean-up runs;
// the parent then finds on disk what the next start would find.
#pragma once

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "ravnbok_engine/internal/system_calls.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Hands the address sanitizer's quarantine back to the system.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace test_support {

// A write, sync, rename, link, unlink or mkdir: opening, closing and
// looking at a file change nothing on disk.
inline bool changes_the_disk(quorix::system_calls::call call)
{
  using enum quorix::system_calls::call;
  return call != open && call != close && call != stat;
}

// Stops at the n-th call that changes the disk.
inline std::function<bool(quorix::system_calls::call)> at_call(int n)
{
  return [n, calls = 0](quorix::system_calls::call call) mutable { return changes_the_disk(call) && ++calls == n; };
}

namespace stopped_child_internal {

constexpr int stopped = 77;
constexpr int made_whole = 0;
constexpr int failed = 3;

// The work with the hook in place: how it went, unless the hook ends the
// process first.
inline int attempt(std::function<void()> const& work,
                   std::function<bool(quorix::system_calls::call)> const& stop_here)
{
  if (stop_here) {
    quorix::system_calls::hook() = [&stop_here](quorix::system_calls::call call) {
      if (stop_here(call)) ::_exit(stopped);
      return 0;
    };
  }
  int outcome = made_whole;
  try {
    work();
  } catch (std::exception const&) {
    outcome = failed;
  }
  quorix::system_calls::hook() = nullptr;
  return outcome;
}

// The child's end as one of the outcomes above, or -1 when it ended otherwise.
inline int outcome_of(pid_t child)
{
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether the child stopped; a child that failed or ended otherwise fails
// the test.
inline bool judged(int outcome)
{
  EXPECT_NE(outcome, -1) << "the child did not end by itself";
  EXPECT_TRUE(outcome == -1 || outcome == stopped || outcome == made_whole)
      << "the work failed in the child: " << outcome;
  return outcome == stopped;
}

}  // namespace stopped_child_internal

// Runs the work in a forked child that ends at the first call where
// `stop_here` says so: true when it ended there, false when the work was
// done first. Work that fails in the child fails the test.
inline bool stopped_in_child(std::function<void()> const& work,
                             std::function<bool(quorix::system_calls::call)> const& stop_here)
{
#if defined(__SANITIZE_ADDRESS__)
  // A child copies every page it touches: the fewer the cheaper.
  __sanitizer_purge_allocator();
#endif
  pid_t const child = ::fork();
  if (child == 0) ::_exit(stopped_child_internal::attempt(work, stop_here));
  if (child < 0) ADD_FAILURE() << "fork failed";
  return child > 0 && stopped_child_internal::judged(stopped_child_internal::outcome_of(child));
}

// A loop of stops split into parts, each a test case of its own, so that
// none runs for minutes: the first and the last of the stops 1 to `stops`
// that part `part` (0 to `parts` - 1) makes. Together the parts make every
// stop once.
inline std::pair<int, int> share_of_stops(int stops, int part, int parts)
{
  return {part * stops / parts + 1, (part + 1) * stops / parts};
}

// Names a loop's parts "part1of6" and so on, for INSTANTIATE_TEST_SUITE_P
// over testing::Range(0, parts).
inline auto part_names(int parts)
{
  return [parts](testing::TestParamInfo<int> const& info) {
    return "part" + std::to_string(info.param + 1) + "of" + std::to_string(parts);
  };
}

// One change stopped at each call in turn, cheaply. A forked process pays a
// page fault for every page it writes, and under the address sanitizer a
// change writes many (its allocator, its records of call stacks): a child
// forked from the test that also opened the book cost most of a second. So
// the test forks, once its set-up is done, a server that opens what the
// change needs once and then only forks the children that make the change.
// The server first makes the whole change itself, from the place the
// children make it, so that the sanitizer holds the records of its call
// stacks already and no child writes them again.
//
// `set_up` makes the folder the change runs in, at the same path and with
// the same bytes each time: before the rehearsal, before the opening and
// before each stop. `prepare` opens what the change needs there and returns
// the change. What was opened once must fit every copy, and a lock the
// server holds on one copy must not hold in the next (copy lock files, do
// not link them).
//
// A crash case uses it so:
//
//   Stop_server server([&] { copy_prepared_folder_to(work); },
//                      [&] { open what the change needs in work;
//                            return [=] { make the change; }; });
//   for (int n = 1; n <= server.calls() + 1; ++n) {
//     bool const stopped = server.stopped_at(n);  // false only past calls()
//     open work as the next start does and check it;
//   }
//
// `calls()` counts the calls that change the disk in the rehearsal; each
// `stopped_at(n)` sets the folder up afresh and stops a child at call n. The
// test checks the folder after each. An opening or a change that throws,
// and a child that ends other than stopped or made whole, fail the test.
// The change must make the same calls each time: the rehearsal's count is
// the children's. A loop made in parts runs its part's share of the stops,
// `share_of_stops(server.calls() + 1, part, parts)`, in place of them all.
class Stop_server {
public:
  using Prepare = std::function<std::function<void()>()>;

  Stop_server(std::function<void()> set_up, Prepare prepare) : set_up_(std::move(set_up))
  {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      ADD_FAILURE() << "no socket pair";
      return;
    }
    server_ = ::fork();
    if (server_ == 0) {
      // A test that dies leaves no server waiting for it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ends[0]);
      serve(prepare, ends[1]);
    }
    ::close(ends[1]);
    channel_ = ends[0];
    if (server_ < 0) {
      ADD_FAILURE() << "fork failed";
      return;
    }
    EXPECT_EQ(ask(rehearse), stopped_child_internal::made_whole) << "the change failed";
    if (::recv(channel_, &calls_, sizeof calls_, MSG_WAITALL) != sizeof calls_) calls_ = 0;
    EXPECT_EQ(ask(open_for_stops), stopped_child_internal::made_whole) << "the opening failed";
  }

  ~Stop_server()
  {
    if (server_ > 0) {
      // Not by closing the channel: whatever else the test forks holds its
      // end too.
      send(channel_, quit);
      stopped_child_internal::outcome_of(server_);
    }
    if (channel_ >= 0) ::close(channel_);
  }

  Stop_server(Stop_server const&) = delete;
  Stop_server& operator=(Stop_server const&) = delete;

  // The calls that change the disk, as the rehearsal made them: the places
  // there are to stop at.
  int calls() const { return calls_; }

  // Makes the change in a child stopped at the n-th call that changes the
  // disk: true when it stopped there, false when the change was made first.
  bool stopped_at(int n) { return stopped_child_internal::judged(ask(n)); }

private:
  static constexpr int rehearse = 0;
  static constexpr int open_for_stops = -1;
  static constexpr int quit = -2;

  [[noreturn]] static void serve(Prepare const& prepare, int channel)
  {
    std::function<void()> work;
    int n = rehearse;
    while (::recv(channel, &n, sizeof n, MSG_WAITALL) == sizeof n && n != quit) {
      if (n == rehearse || n == open_for_stops) {
        int const opened = open_with(prepare, work);
        if (n == open_for_stops || opened != stopped_child_internal::made_whole) {
#if defined(__SANITIZE_ADDRESS__)
          // The children write into fresh pages, not into copies of these.
          __sanitizer_purge_allocator();
#endif
          send(channel, opened);
          if (n == rehearse) send(channel, 0);  // no calls counted
          continue;
        }
      }
      // The rehearsal and the children make the change from this one place,
      // so that their call stacks are the same; the rehearsal counts the
      // calls where a child can stop.
      int calls = 0;
      std::function<bool(quorix::system_calls::call)> const counted = [&calls](quorix::system_calls::call call) {
        calls += changes_the_disk(call) ? 1 : 0;
        return false;
      };
      // Each stop's folder is set up anew, so each child makes the change on
      // a book opened from that folder: a book knows its files by their
      // identity on disk, and files appended to in place must be the ones
      // it read.
      if (n != rehearse && open_with(prepare, work) != stopped_child_internal::made_whole) {
        send(channel, stopped_child_internal::failed);
        continue;
      }
      pid_t const child = n == rehearse ? 0 : ::fork();
      if (child == 0) {
        int const outcome = stopped_child_internal::attempt(work, n == rehearse ? counted : at_call(n));
        if (n != rehearse) ::_exit(outcome);
        work = nullptr;
        send(channel, outcome);
        send(channel, calls);
        continue;
      }
      int const outcome = child < 0 ? -1 : stopped_child_internal::outcome_of(child);
      // The book's lock goes with it: the test opens the folder next.
      work = nullptr;
      send(channel, outcome);
    }
    ::_exit(0);
  }

  static int open_with(Prepare const& prepare, std::function<void()>& work)
  {
    work = nullptr;
    try {
      work = prepare();
      return stopped_child_internal::made_whole;
    } catch (std::exception const&) {
      return stopped_child_internal::failed;
    }
  }

  static bool send(int channel, int value)
  {
    return ::send(channel, &value, sizeof value, MSG_NOSIGNAL) == sizeof value;
  }

  // Sets up the folder and asks: the outcome, or -1 when the server is gone.
  int ask(int n)
  {
    set_up_();
    int outcome = -1;
    if (server_ <= 0 || !send(channel_, n) ||
        ::recv(channel_, &outcome, sizeof outcome, MSG_WAITALL) != sizeof outcome)
      return -1;
    return outcome;
  }

  std::function<void()> set_up_;
  pid_t server_ = -1;
  int channel_ = -1;
  int calls_ = 0;
};

}  // namespace test_support
