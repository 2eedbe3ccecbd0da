#include "ravnbok_gui_base/action_guard.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>

#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

// Each round of a loop but a menu's or a drag's: an event or an action begun
// in an earlier round is under way in a loop it started. FLTK runs its
// checks in each wait before it hands over the events it reads.
unsigned long round = 0;

void count_round(void*)
{
  if (!Fl::grab() && !drag_under_way()) ++round;
}

void count_rounds()
{
  static bool const counting = [] {
    Fl::add_check(count_round, nullptr);
    return true;
  }();
  (void)counting;
}

struct Frame {
  Fl_Window const* window;
  unsigned long round;
};

std::vector<Frame> frames;

// What FLTK tells its widgets of the event being handled.
struct Event_state {
  int number = 0;
  int x = 0, y = 0, x_root = 0, y_root = 0, dx = 0, dy = 0;
  int state = 0, clicks = 0, is_click = 0, key = 0, original_key = 0;
  char* text = nullptr;
  int length = 0;
};

Event_state event_state_now()
{
  return {Fl::e_number, Fl::e_x,      Fl::e_y,        Fl::e_x_root,  Fl::e_y_root,         Fl::e_dx,   Fl::e_dy,
          Fl::e_state,  Fl::e_clicks, Fl::e_is_click, Fl::e_keysym, Fl::e_original_keysym, Fl::e_text, Fl::e_length};
}

void put(Event_state const& s)
{
  Fl::e_number = s.number;
  Fl::e_x = s.x;
  Fl::e_y = s.y;
  Fl::e_x_root = s.x_root;
  Fl::e_y_root = s.y_root;
  Fl::e_dx = s.dx;
  Fl::e_dy = s.dy;
  Fl::e_state = s.state;
  Fl::e_clicks = s.clicks;
  Fl::e_is_click = s.is_click;
  Fl::e_keysym = s.key;
  Fl::e_original_keysym = s.original_key;
  Fl::e_text = s.text;
  Fl::e_length = s.length;
}

// An input event kept with its own copy of the text, which FLTK keeps in a
// buffer of its own until the next event.
struct Input {
  Event_state state;
  std::string text;
};

Input input_now(int event)
{
  Input input{event_state_now(), {}};
  input.state.number = event;
  if (Fl::e_text) input.text.assign(Fl::e_text, static_cast<std::size_t>(std::max(Fl::e_length, 0)));
  return input;
}

// What waits: an input event for `window`, or the action of `control` with
// its callback's data. `target` is the window whose earlier action it waits
// for: where the input goes, or the modal window FLTK hands it to.
struct Held {
  std::unique_ptr<Fl_Widget_Tracker> window;
  std::unique_ptr<Fl_Widget_Tracker> target;
  std::optional<Input> input;
  // For a press: the widget it was on, which must still be there.
  std::unique_ptr<Fl_Widget_Tracker> control;
  void* data = nullptr;
  // What a control was handed (the files of a drop), for it to take in.
  std::function<void()> call;
};

std::deque<Held> held;

// The window of a held press that was let go of unhandled: its release must
// not reach whatever is under the pointer then without it (a grid takes a
// release for a double click or its menu).
std::unique_ptr<Fl_Widget_Tracker> pressed_in_vain;

// Whether the event is the release of a press let go of unhandled; a new
// press ends the wait for it.
bool release_in_vain(int event, Fl_Window const* window)
{
  if ((event != FL_RELEASE && event != FL_PUSH) || !pressed_in_vain || pressed_in_vain->deleted() ||
      pressed_in_vain->widget() != window)
    return false;
  pressed_in_vain.reset();
  return event == FL_RELEASE;
}

void let_go(Held const& entry)
{
  if (!entry.input || !entry.window || entry.window->deleted()) return;
  auto const* const window = static_cast<Fl_Window const*>(entry.window->widget());
  if (entry.input->state.number == FL_PUSH)
    pressed_in_vain = std::make_unique<Fl_Widget_Tracker>(entry.window->widget());
  else
    release_in_vain(entry.input->state.number, window);
}

// The round in which a held input is handed over again: what else is held
// for its window no longer waits for it then.
std::optional<unsigned long> handing_over_in;

Fl_Window* alive(std::unique_ptr<Fl_Widget_Tracker> const& tracker)
{
  return tracker && !tracker->deleted() ? static_cast<Fl_Window*>(tracker->widget()) : nullptr;
}

bool holds_for(Fl_Window const* target)
{
  return std::any_of(held.begin(), held.end(), [&](Held const& h) { return alive(h.target) == target; });
}

// The widget that a press at (x, y) in the window's coordinates lands on,
// as FLTK's groups send it: the last child shown there, inside it.
Fl_Widget* widget_under(Fl_Widget* widget, int x, int y)
{
  auto* const group = widget->as_group();
  if (!group) return widget;
  for (int i = group->children(); i-- > 0;) {
    auto* const child = group->child(i);
    if (child->as_window() || !child->visible()) continue;
    if (x >= child->x() && x < child->x() + child->w() && y >= child->y() && y < child->y() + child->h())
      return widget_under(child, x, y);
  }
  return widget;
}

bool is_input(int event)
{
  switch (event) {
  case FL_PUSH:
  case FL_RELEASE:
  case FL_MOUSEWHEEL:
  case FL_MOVE:
  case FL_KEYDOWN:
  case FL_KEYUP:
    return true;
  default:
    return false;
  }
}

bool is_drop(int event) { return event == FL_DND_ENTER || event == FL_DND_DRAG || event == FL_DND_RELEASE; }

bool must_wait(Fl_Window const* target)
{
  return Fl::grab() || drag_under_way() || earlier_action_under_way(target);
}

// The entry may have gone inactive, or gone, since it was chosen: the
// action before it took the book away, or the menu was built anew.
bool still_offered(Fl_Widget const& control, void* data)
{
  if (!control.active_r() || !control.visible_r()) return false;
  auto const* const menu = dynamic_cast<Fl_Menu_ const*>(&control);
  // A drop-down list calls its own callback, whichever entry was picked.
  if (!menu || menu->user_data() == data) return true;
  if (!menu->menu()) return false;
  int const count = menu->size();
  for (int i = 0; i < count; ++i) {
    auto const& item = menu->menu()[i];
    if (item.user_data() == data) return item.active() != 0 && item.visible() != 0;
  }
  return false;
}

void hand_over_again(Held& entry, Fl_Window& window)
{
  auto& input = *entry.input;
  if (entry.control) {
    auto* const pressed = entry.control->deleted() ? nullptr : entry.control->widget();
    if (!pressed || !pressed->active_r() || widget_under(&window, input.state.x, input.state.y) != pressed) {
      let_go(entry);
      return;
    }
  }
  if (release_in_vain(input.state.number, &window)) return;
  auto const now = event_state_now();
  auto state = input.state;
  state.text = input.text.data();
  put(state);
  auto const outer = std::exchange(handing_over_in, round);
  Fl::handle(state.number, &window);
  handing_over_in = outer;
  put(now);
}

void run(Held& entry)
{
  if (entry.input) {
    if (auto* const window = alive(entry.window)) hand_over_again(entry, *window);
    return;
  }
  if (entry.control->deleted()) return;
  if (entry.call) {
    Under_way const running(entry.control->widget()->top_window());
    entry.call();
    return;
  }
  if (!still_offered(*entry.control->widget(), entry.data)) return;
  common_callbacks::general(entry.control->widget(), entry.data);
}

// One equal to an action already held is that action, pressed again or
// repeated by a key held down.
void hold_action(Fl_Widget& control, void* data, Fl_Window& window)
{
  bool const already = std::any_of(held.begin(), held.end(), [&](Held const& h) {
    return !h.input && !h.call && h.data == data && !h.control->deleted() && h.control->widget() == &control;
  });
  if (already) return;
  Held entry;
  entry.window = std::make_unique<Fl_Widget_Tracker>(&window);
  entry.target = std::make_unique<Fl_Widget_Tracker>(&window);
  entry.control = std::make_unique<Fl_Widget_Tracker>(&control);
  entry.data = data;
  held.push_back(std::move(entry));
}

}  // namespace

bool earlier_action_under_way(Fl_Window const* window)
{
  if (!window) return false;
  bool const in_its_loop =
      std::any_of(frames.begin(), frames.end(), [&](Frame const& f) { return f.window == window && f.round != round; });
  // A view posts its replacement as its action ends: until that has run, the
  // action has not ended for what the user does next, which FLTK may hand
  // over first, read with the key that posted it.
  return in_its_loop || (!window->modal() && (common_callbacks::block_menu_callbacks > 0 ||
                                              Extended_dispatcher::actions_pending()));
}

Under_way::Under_way(Fl_Window const* window)
{
  count_rounds();
  frames.push_back({window, round});
}

Under_way::~Under_way() { frames.pop_back(); }

Input_turn take_input_turn(int event, Fl_Window* window)
{
  count_rounds();
  // A menu's or a drag's loop takes every input itself.
  if (!window || Fl::grab() || drag_under_way()) return Input_turn::now;
  bool const drop = is_drop(event);
  if (!drop && !is_input(event)) return Input_turn::now;
  auto* const target = Fl::modal() ? Fl::modal() : window;
  bool const after_held = holds_for(target) && handing_over_in != round;
  if (!after_held && release_in_vain(event, window)) return Input_turn::held;
  // A drop cannot wait: its sender wants an answer at once. FLTK hands a
  // drop to a table of a modal dialogue under the dialogue's own alert too.
  if (drop)
    return earlier_action_under_way(target) || earlier_action_under_way(window) ? Input_turn::refused
                                                                                  : Input_turn::now;
  // The pointer's moves matter only between a held press and its release.
  if (event == FL_MOVE ? !after_held : !after_held && !earlier_action_under_way(target)) return Input_turn::now;
  Held entry;
  entry.window = std::make_unique<Fl_Widget_Tracker>(window);
  entry.target = std::make_unique<Fl_Widget_Tracker>(target);
  entry.input = input_now(event);
  if (event == FL_PUSH || event == FL_MOUSEWHEEL)
    entry.control = std::make_unique<Fl_Widget_Tracker>(widget_under(window, Fl::e_x, Fl::e_y));
  held.push_back(std::move(entry));
  return Input_turn::held;
}

bool action_may_run_now(Fl_Widget* widget, void* data)
{
  auto* const window = widget ? widget->top_window() : nullptr;
  if (!window) return true;
  // A modal window keeps the windows under it from the user.
  if (Fl::modal() && Fl::modal() != window) return false;
  if (!earlier_action_under_way(window) && !drag_under_way()) return true;
  hold_action(*widget, data, *window);
  return false;
}

void take_in_when_free(Fl_Widget& control, std::function<void()> take_in)
{
  auto* const window = control.top_window();
  if (!window || (!earlier_action_under_way(window) && !drag_under_way())) {
    Under_way const running(window);
    take_in();
    return;
  }
  Held entry;
  entry.window = std::make_unique<Fl_Widget_Tracker>(window);
  entry.target = std::make_unique<Fl_Widget_Tracker>(window);
  entry.control = std::make_unique<Fl_Widget_Tracker>(&control);
  entry.call = std::move(take_in);
  held.push_back(std::move(entry));
}

void hold_menu_choice(Fl_Widget& menu, void* data)
{
  if (auto* const window = menu.top_window()) hold_action(menu, data, *window);
}

void run_held_actions()
{
  // A close asked for from outside goes first: what came before it is the
  // close's to forget.
  if (file_choosers_are_cancelled()) held.clear();
  // Each window's entries run in the order they came: once one has to wait,
  // those after it wait too.
  std::vector<Fl_Window const*> waiting;
  for (std::size_t i = 0; i < held.size();) {
    auto* const target = alive(held[i].target);
    bool const under_a_modal_window = Fl::modal() && Fl::modal() != target;
    // A modal window that came up over the window since, as the earlier
    // action went on, would have kept the user's input and choices from it
    // then. What it was handed before (a drop's files) waits.
    if (!target || !target->shown() || (under_a_modal_window && !held[i].call)) {
      let_go(held[i]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (std::find(waiting.begin(), waiting.end(), target) != waiting.end() || under_a_modal_window ||
        must_wait(target)) {
      waiting.push_back(target);
      ++i;
      continue;
    }
    auto entry = std::move(held[i]);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    run(entry);
    // What ran may have held, run or dropped others meanwhile.
    i = 0;
    waiting.clear();
  }
}

void drop_held_actions() { held.clear(); }


}  // namespace quorix
