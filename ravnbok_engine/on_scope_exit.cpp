/*
 * Runs the guard's stored function through ignore_error when the guard is destroyed.
 */
#include "ravnbok_engine/on_scope_exit.hpp"

#include "quorix/ignore_error.hpp"

namespace quorix {

On_scope_exit::~On_scope_exit() { ignore_error(on_exit_); }

}  // namespace quorix
