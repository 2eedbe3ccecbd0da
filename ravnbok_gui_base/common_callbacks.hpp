// The one callback of every button, check box, shortcut label and menu
// entry, its twin for time-outs, and the guard that holds menu actions
// while a chooser or another modal task is open. Actions are
// std::function<void()> objects owned by the view or dialogue; widgets and
// time-outs carry their address.
#pragma once

class Fl_Menu_;
class Fl_Widget;

namespace quorix {

namespace common_callbacks {

// Calls the std::function<void()> that data points to, when there is one and
// it is set.
void general(Fl_Widget* widget, void* data);
void timer(void* data);
// A menu entry's callback: as general, but no menu action reaches a book
// that a dialogue or a handler is working on. While a modal window is shown
// the choice is dropped, as FLTK drops the keys and clicks meant for the
// windows under it. Once the dialogue is hidden, before the handler that
// ran it has returned (the key that closed it and a choice in one wait), or
// while a drag runs, the choice is held, and run_held_menu_choices runs it.
void safe_menu_callback(Fl_Widget* widget, void* data);

// Runs the menu choices held so far, in the order they came, each only when
// its entry is still there and active; for the program's outermost loop,
// between its waits, where no handler is under way. Nothing runs while a
// modal window or menu is up, a drag runs or menu callbacks are blocked.
void run_held_menu_choices();
// Forgets the held choices: a close has come after them.
void drop_held_menu_choices();

// From now on a shortcut of `menu` pressed while a drag runs, which FLTK's
// loop of the drag drops with every key, is held as a choice of its entry.
// GUI thread only.
void hold_shortcuts_during_drags(Fl_Menu_* menu);
// For the event dispatch: true when the event was such a shortcut, now held.
bool held_as_a_shortcut_during_a_drag(int event);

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
