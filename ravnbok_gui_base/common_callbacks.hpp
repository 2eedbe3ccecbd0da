// The one callback of every button, check box, shortcut label and menu
// entry, its twin for time-outs, and the guard that holds menu actions
// while a chooser or another modal task is open. Actions are
// std::function<void()> objects owned by the view or dialogue; widgets and
// time-outs carry their address. An action never runs inside another of its
// window (action_guard.hpp).
#pragma once

class Fl_Widget;

namespace quorix {

namespace common_callbacks {

// Calls the std::function<void()> that data points to, when there is one and
// it is set. The action of a control (a button, check box, shortcut label,
// menu or drop-down list) whose window has an earlier action under way is
// held or dropped (action_guard.hpp); a field's notice of an edit is no
// action and runs at once.
void general(Fl_Widget* widget, void* data);
void timer(void* data);
// A menu entry's callback: general. No menu action reaches a book that a
// dialogue or a handler is working on: while a modal window is shown the
// choice is dropped, and once the dialogue is hidden, before the handler
// that ran it has returned (the key that closed it and a choice in one
// wait), or while a drag runs, the choice is held, and run_held_actions
// runs it.
void safe_menu_callback(Fl_Widget* widget, void* data);

// Above 0 while some Menu_callbacks_blocker lives; the main window's menu
// holds choices then. GUI thread only.
extern int block_menu_callbacks;

}  // namespace common_callbacks

class Menu_callbacks_blocker {
public:
  Menu_callbacks_blocker() { ++common_callbacks::block_menu_callbacks; }
  ~Menu_callbacks_blocker() { --common_callbacks::block_menu_callbacks; }
  Menu_callbacks_blocker(Menu_callbacks_blocker const&) = delete;
  Menu_callbacks_blocker& operator=(Menu_callbacks_blocker const&) = delete;
};

}  // namespace quorix
