// One action of the user's at a time, and no key lost. What the user starts
// in a window (a menu choice, a button, a check box, a shortcut, a key or
// click the grid acts on) while an earlier action of that window is still
// under way, in the loop of a dialogue, wait box or chooser it showed, never
// runs inside it: it is held, and handed on once the window is free, in the
// order it came. A held key reaches the window that has the keyboard when
// its turn comes: the dialogue the earlier action showed next (the question
// it was typed to answer), else the window it was typed in, else the one
// that has the keyboard once that has closed; never a wait box, which only
// keys a person aimed at it reach. A click or the wheel meant for a window
// that a modal window has come over since is dropped, as FLTK drops it; so
// is a control's action held for such a window, and a key typed for the
// desktop's file chooser, whose loop is not the program's.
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
// and so does everything after it for that window, and every key after a
// key that waits; a drop is refused. Keys that come while a drag runs,
// whose loop would drop them, wait for its end, a key held down once. A
// held event is handled again, as if it came then, once its turn comes.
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

// For a window shown while work runs that has no use for text (a wait box,
// whose Escape stops the work), right after its show: it takes only a key a
// person can have aimed at it, pressed once it has been on the screen for
// half a second and after half a second without a key, judged by when X
// made the key, and that key's release. Every other key is typed ahead: it
// waits for the next window that takes keys, in the order typed.
void takes_only_keys_aimed_at_it(Fl_Window& window);

// Runs what is held, in the order it came, as soon as its window is free;
// for the program's loops, between their waits. Every loop's wait, FLTK's
// own too (its file chooser's), runs it as well once something held can
// go. Once a close has been asked for (forget_held_actions_when), forgets
// what is held instead.
void run_held_actions();

// Keys made before the X server got to this request were typed for a window
// that has gone without taking them (the desktop's file chooser, whose loop
// is not the program's): held ones are forgotten, and those still to be
// read are dropped as they come, so that none acts on a window after it.
void forget_keys_made_before(unsigned long request_number);

// Forgets what is held: a close has come after it.
void drop_held_actions();

// From here on, what is held is forgotten as soon as `close_asked` holds: a
// close asked for from outside goes first, and what came before it is the
// close's to forget.
void forget_held_actions_when(std::function<bool()> close_asked);

}  // namespace quorix
