// A change stopped as a crash stops it: a forked child makes it and ends with
// _exit at a chosen file-system call, so that none of its own clean-up runs;
// the parent then finds on disk what the next start would find.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>

#include <gtest/gtest.h>

#include "ravnbok_engine/internal/system_calls.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Hands the address sanitizer's quarantine back to the system.
extern "C" void __sanitizer_purge_allocator();
#endif

namespace test_support {

// A write, sync, rename, link, unlink or mkdir: opening and closing a file
// change nothing on disk.
inline bool changes_the_disk(quorix::system_calls::call call)
{
  using enum quorix::system_calls::call;
  return call != open && call != close;
}

// Stops at the n-th call that changes the disk.
inline std::function<bool(quorix::system_calls::call)> at_call(int n)
{
  return [n, calls = 0](quorix::system_calls::call call) mutable { return changes_the_disk(call) && ++calls == n; };
}

// Runs the work in a forked child that ends at the first call where
// `stop_here` says so: true when it ended there, false when the work was
// done first. Work that fails in the child fails the test.
inline bool stopped_in_child(std::function<void()> const& work,
                             std::function<bool(quorix::system_calls::call)> const& stop_here)
{
  constexpr int stopped = 77;
  constexpr int made_whole = 0;
  constexpr int failed = 3;
#if defined(__SANITIZE_ADDRESS__)
  // A child copies every page it touches: the fewer the cheaper.
  __sanitizer_purge_allocator();
#endif
  pid_t const child = ::fork();
  if (child == 0) {
    quorix::system_calls::hook() = [&stop_here](quorix::system_calls::call call) {
      if (stop_here(call)) ::_exit(stopped);
      return 0;
    };
    int outcome = made_whole;
    try {
      work();
    } catch (std::exception const&) {
      outcome = failed;
    }
    ::_exit(outcome);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the child did not end by itself";
  EXPECT_TRUE(WEXITSTATUS(status) == stopped || WEXITSTATUS(status) == made_whole)
      << "the work failed in the child: " << WEXITSTATUS(status);
  return WIFEXITED(status) && WEXITSTATUS(status) == stopped;
}

}  // namespace test_support
