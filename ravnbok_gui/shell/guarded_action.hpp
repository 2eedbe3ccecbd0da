// The one guard around every menu action and posted action of the main
// window: an error the user can cause is shown in an alert under the
// action's title and the program goes on. Only internal errors end a run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorix {

// Runs the action; a std::exception it throws is logged and shown with the
// title, then `recover` runs (itself guarded: its own error is shown too).
// Returns whether the action succeeded.
bool run_guarded(std::u8string const& title, std::function<void()> const& action,
                 std::function<void()> const& recover = {});

// A menu entry's label as an alert title: without the "&" marks and without
// the shortcut in brackets ("Kassekladde (Ctrl+2)" gives "Kassekladde").
std::u8string action_title(std::u8string_view label);

}  // namespace quorix
