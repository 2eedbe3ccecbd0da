// A scope guard: runs its function once, when the scope is left by any road,
// unwinding included. What the function throws is swallowed, so it is only
// for clean-up whose failure the caller can live with.
#pragma once

#include <functional>

namespace quorix {

class On_scope_exit {
public:
  explicit On_scope_exit(std::function<void()> on_exit) : on_exit_(std::move(on_exit)) {}
  ~On_scope_exit();
  On_scope_exit(On_scope_exit const&) = delete;
  On_scope_exit& operator=(On_scope_exit const&) = delete;

private:
  std::function<void()> on_exit_;
};

}  // namespace quorix
