// A book is busy for a moment while the uploader copies it for upload: work
// that must lock a book, or all books, tries again for about two seconds
// before it tells the user the book is in use. A book open elsewhere stays
// locked throughout, and nothing waits without bound.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "quorix/sentinel.hpp"
#include "quorix/user_cancel.hpp"

namespace quorix::internal {

inline constexpr int busy_book_attempts = 20;
inline constexpr auto busy_book_pause = std::chrono::milliseconds(100);

// What `lock` makes, once it no longer fails with Sentinel::lock_failed; the
// last failure goes on. Between attempts the cancel flag, when given, may
// end the wait with user_cancel.
template <typename Lock>
auto waiting_for_busy_book(Lock&& lock, std::atomic<bool> const* cancel)
{
  for (int attempt = 1;; ++attempt) {
    try {
      return lock();
    } catch (Sentinel::lock_failed const&) {
      if (attempt >= busy_book_attempts) throw;
    }
    check_cancel(cancel);
    std::this_thread::sleep_for(busy_book_pause);
  }
}

}  // namespace quorix::internal
