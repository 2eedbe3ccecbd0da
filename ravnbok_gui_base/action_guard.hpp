// One action of the user's at a time. What the user starts in a window (a
// menu choice, a button, a check box, a shortcut, a key or click the grid
// acts on) while an earlier action of that window is still under way, in
// the loop of a dialogue, wait box or chooser it showed, never runs inside
// it. While a modal window is up over the window it is dropped, as FLTK
// drops what is meant for the windows under one. Otherwise (the wait in
// which the dialogue is hidden, before the handler that ran it has
// returned) it is held, and runs once the earlier action has ended, in the
// order it came, only if its control is still there and active and no modal
// window has come up over its window meanwhile (the earlier action's next
// question): then it is dropped, as it would have been had it come then.
#pragma once

#include <functional>

class Fl_Widget;
class Fl_Window;

namespace quorix {

// Whether an earlier action of the window is under way: an event or action
// of the window is being handled, and a loop (a dialogue's, a wait box's, a
// chooser's) has come round since; for a window that is not modal, the main
// window, also while a Menu_callbacks_blocker lives or an action posted
// with Extended_dispatcher::post waits to run. Menus and drags run loops of
// their own that are part of the event they came with.
bool earlier_action_under_way(Fl_Window const* window);

// While it lives, an event or an action of the window is being handled.
class Under_way {
public:
  explicit Under_way(Fl_Window const* window);
  ~Under_way();
  Under_way(Under_way const&) = delete;
  Under_way& operator=(Under_way const&) = delete;
};

// For the event dispatch, before the event is handled: an input of the
// user's (a key, a mouse button or wheel, the pointer's moves while one is
// held) meant for a window whose earlier action is under way waits for it,
// and so does everything after it for that window; a drop is refused. Such
// an event is handled again, as if it came then, once the window is free.
enum class Input_turn { now, held, refused };
Input_turn take_input_turn(int event, Fl_Window* window);

// For the controls' callback: true when the action of the control (the
// widget and its callback's data) may run now. Otherwise it has been held
// or dropped. The widget may be null: such an action runs now.
bool action_may_run_now(Fl_Widget* widget, void* data);

// What a control is handed outside the dispatch (the files of a drop, which
// FLTK delivers once the drop was taken) is taken in now when its window is
// free, else once it is, as a held action is.
void take_in_when_free(Fl_Widget& control, std::function<void()> take_in);

// Holds the choice of the menu's entry whose callback data is `data`, as
// a choice in the wait that hides a dialogue is. An action equal to one
// already held is that action: it runs once.
void hold_menu_choice(Fl_Widget& menu, void* data);

// Runs what is held, in the order it came, each window's as soon as it is
// free; for the program's loops, between their waits. Once a close has been asked for from outside, what is held is
// forgotten.
void run_held_actions();

// Forgets what is held: a close has come after it.
void drop_held_actions();

}  // namespace quorix
