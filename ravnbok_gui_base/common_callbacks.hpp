// The one callback of every button, check box, shortcut label and menu
// entry, its twin for time-outs, and the guard that silences menu actions
// while a chooser or another modal task is open. Actions are
// std::function<void()> objects owned by the view or dialogue; widgets and
// time-outs carry their address.
#pragma once

class Fl_Widget;

namespace quorix {

namespace common_callbacks {

// Calls the std::function<void()> that data points to, when there is one and
// it is set.
void general(Fl_Widget* widget, void* data);
void timer(void* data);
// A menu entry's callback: as general, but the choice is dropped while a
// modal window is shown or menu callbacks are blocked, so that no menu
// action reaches a book a dialogue is working on.
void safe_menu_callback(Fl_Widget* widget, void* data);

// Above 0 while some Menu_callbacks_blocker lives; the main window's menu
// ignores choices then. GUI thread only.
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
