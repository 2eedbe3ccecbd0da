#include "ravnbok_gui_base/action_guard.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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

bool is_key(int event) { return event == FL_KEYDOWN || event == FL_KEYUP; }

// An input event kept with its own copy of the text, which FLTK keeps in a
// buffer of its own until the next event; a key with when X made it.
struct Input {
  Event_state state;
  std::string text;
  Key_stamp made;
};

Input input_now(int event)
{
  Input input{event_state_now(), {}, {}};
  input.state.number = event;
  if (Fl::e_text) input.text.assign(Fl::e_text, static_cast<std::size_t>(std::max(Fl::e_length, 0)));
  if (is_key(event)) input.made = key_event_stamp();
  return input;
}

// A widget that may go meanwhile: null once FLTK has deleted it.
class Tracked {
public:
  Tracked() = default;
  explicit Tracked(Fl_Widget* widget) : tracker_(std::make_unique<Fl_Widget_Tracker>(widget)) {}
  Fl_Widget* widget() const { return tracker_ && !tracker_->deleted() ? tracker_->widget() : nullptr; }
  Fl_Window* window() const
  {
    auto* const w = widget();
    return w ? w->as_window() : nullptr;
  }

private:
  std::unique_ptr<Fl_Widget_Tracker> tracker_;
};

// A key, a mouse button, the wheel, or a move between a held press and its
// release, for `window`, waiting for the earlier action of `target` (the
// window itself, or the modal window FLTK would hand it to).
struct Held_input {
  Tracked window;
  Tracked target;
  Input input;
  // For a press or the wheel: the widget it was on, which must still be
  // there.
  Tracked control;
  // Typed while a drag ran, whose loop would have dropped it.
  bool in_a_drag = false;
};

// The action of a control (a button, a menu entry), with its callback's
// data, chosen while its window was busy.
struct Held_choice {
  Tracked control;
  void* data = nullptr;
};

// What a control was handed (the files of a drop), for it to take in.
struct Held_delivery {
  Tracked control;
  std::function<void()> take_in;
};

using Held = std::variant<Held_input, Held_choice, Held_delivery>;

std::deque<Held> held;

Held_input const* as_input(Held const& entry) { return std::get_if<Held_input>(&entry); }

bool is_held_key(Held const& entry)
{
  auto const* const input = as_input(entry);
  return input && is_key(input->input.state.number);
}

// The window of a held press that was let go of unhandled: its release must
// not reach whatever is under the pointer then without it (a grid takes a
// release for a double click or its menu).
Tracked pressed_in_vain;

// Takes the release of a press let go of unhandled, which goes nowhere:
// true when the event is that release. A new press ends the wait for it.
bool take_release_in_vain(int event, Fl_Window const* window)
{
  if ((event != FL_RELEASE && event != FL_PUSH) || pressed_in_vain.widget() != window || !window) return false;
  pressed_in_vain = {};
  return event == FL_RELEASE;
}

void let_go(Held_input const& input)
{
  auto* const window = input.window.window();
  if (!window) return;
  if (input.input.state.number == FL_PUSH)
    pressed_in_vain = Tracked(window);
  else
    take_release_in_vain(input.input.state.number, window);
}

// Windows shown while work runs that have no use for text (a wait box):
// each with the number of the request that stamped its showing.
struct Keyless_window {
  Tracked window;
  unsigned long shown_at;
};

std::vector<Keyless_window> keyless_windows;

Keyless_window const* keyless(Fl_Window const* window)
{
  std::erase_if(keyless_windows, [](Keyless_window const& k) { return !k.window.widget(); });
  auto const found = std::find_if(keyless_windows.begin(), keyless_windows.end(),
                                  [&](Keyless_window const& k) { return k.window.widget() == window; });
  return found != keyless_windows.end() && found->window.window()->shown() ? &*found : nullptr;
}

// A person presses a key at such a window once it has been on the screen
// long enough to be seen, and after a pause in typing: a key typed faster
// was typed for the window after it, whenever the program reads it.
constexpr std::int32_t time_to_see_it_ms = 500;
constexpr std::int32_t pause_in_typing_ms = 500;

bool aimed_at(Keyless_window const& k, Key_stamp const& made)
{
  if (made.requests_done < k.shown_at) return false;
  auto const shown = time_of_the_showing(*k.window.window());
  return shown && server_time_between(*shown, made.time) >= time_to_see_it_ms && made.pause >= pause_in_typing_ms;
}

// The keys whose press went to such a window: their releases go there too.
std::vector<int> keys_down_at_a_keyless_window;

// Whether the key event reaches the keyless window now: a press aimed at
// it, or the release of one.
bool reaches(Keyless_window const& k, int event, int key)
{
  if (event == FL_KEYUP) return std::erase(keys_down_at_a_keyless_window, key) > 0;
  if (!aimed_at(k, key_event_stamp())) return false;
  if (std::find(keys_down_at_a_keyless_window.begin(), keys_down_at_a_keyless_window.end(), key) ==
      keys_down_at_a_keyless_window.end())
    keys_down_at_a_keyless_window.push_back(key);
  return true;
}

// Set while a held input is handed over again: its own dispatch lets it
// through, though other input waits for its window.
bool handing_over = false;

// The window FLTK hands a key to now: the modal window up, else the window
// it was typed in while that is shown, else the one that has the keyboard.
Fl_Window* keyboard_window_for(Fl_Window* typed_in)
{
  if (Fl::modal()) return Fl::modal();
  if (typed_in && typed_in->shown()) return typed_in;
  return window_with_the_keyboard();
}

Fl_Window* own_window(Held const& entry);

// Whether input for the window must come after what is held for it.
bool holds_for(Fl_Window const* window)
{
  return std::any_of(held.begin(), held.end(), [&](Held const& h) {
    auto const* const input = as_input(h);
    return input ? input->target.window() == window : own_window(h) == window;
  });
}

bool holds_keys() { return std::any_of(held.begin(), held.end(), is_held_key); }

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

bool must_wait(Fl_Window const* window)
{
  return Fl::grab() || drag_under_way() || earlier_action_under_way(window);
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

enum class Step { go, wait, drop };

// What becomes of a held entry now, and the window it goes to.
struct Turn {
  Step step = Step::drop;
  Fl_Window* to = nullptr;
};

Turn turn_of(Held_input const& input)
{
  if (is_key(input.input.state.number)) {
    auto* const to = keyboard_window_for(input.window.window());
    if (!to) return {};
    // A held key was typed for the window after a wait box, never for it.
    return {must_wait(to) || keyless(to) ? Step::wait : Step::go, to};
  }
  auto* const window = input.window.window();
  auto* const target = input.target.window();
  // A modal window that came up over it since, as the earlier action went
  // on, would have kept the user's pointer from it then.
  if (!window || !window->shown() || !target || !target->shown() || (Fl::modal() && Fl::modal() != target))
    return {};
  return {must_wait(target) ? Step::wait : Step::go, window};
}

Turn turn_of(Held_choice const& choice)
{
  auto* const control = choice.control.widget();
  auto* const window = control ? control->top_window() : nullptr;
  if (!window || (Fl::modal() && Fl::modal() != window)) return {};
  return {must_wait(window) ? Step::wait : Step::go, window};
}

Turn turn_of(Held_delivery const& delivery)
{
  auto* const control = delivery.control.widget();
  auto* const window = control ? control->top_window() : nullptr;
  if (!window || !window->shown()) return {};
  // What it was handed before a modal window came up waits for it.
  return {Fl::modal() && Fl::modal() != window ? Step::wait : must_wait(window) ? Step::wait : Step::go, window};
}

Fl_Window* own_window(Held const& entry)
{
  if (auto const* const input = as_input(entry)) return input->window.window();
  auto* const control = std::visit([](auto const& h) { return h.control.widget(); }, entry);
  return control ? control->top_window() : nullptr;
}

struct Next {
  std::size_t index;
  Turn turn;
};

// The first held entry that can go or must be dropped now. Each window's
// entries go in the order they came, and keys in the order they were
// typed: once one has to wait, those after it wait too.
std::optional<Next> next_turn()
{
  std::vector<Fl_Window const*> waiting;
  bool keys_wait = false;
  for (std::size_t i = 0; i < held.size(); ++i) {
    auto const turn = std::visit([](auto const& h) { return turn_of(h); }, held[i]);
    if (turn.step == Step::drop) return Next{i, turn};
    bool const key = is_held_key(held[i]);
    auto const* const own = own_window(held[i]);
    bool const behind = (key && keys_wait) || std::find(waiting.begin(), waiting.end(), turn.to) != waiting.end() ||
                        std::find(waiting.begin(), waiting.end(), own) != waiting.end();
    if (turn.step == Step::go && !behind) return Next{i, turn};
    waiting.push_back(turn.to);
    waiting.push_back(own);
    keys_wait = keys_wait || key;
  }
  return std::nullopt;
}

void hand_over_again(Held_input& entry, Fl_Window& window)
{
  auto const& input = entry.input;
  int const event = input.state.number;
  if (event == FL_PUSH || event == FL_MOUSEWHEEL) {
    auto* const pressed = entry.control.widget();
    if (!pressed || !pressed->active_r() || widget_under(&window, input.state.x, input.state.y) != pressed) {
      let_go(entry);
      return;
    }
  }
  if (take_release_in_vain(event, &window)) return;
  auto const now = event_state_now();
  auto state = input.state;
  state.text = entry.input.text.data();
  put(state);
  handing_over = true;
  Fl::handle(event, &window);
  handing_over = false;
  put(now);
}

void run(Held& entry, Fl_Window& to)
{
  std::visit(
      [&](auto& h) {
        using Kind = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<Kind, Held_input>) {
          // A key goes to the window X addressed it to, while that is up, as
          // X delivers it: FLTK hands it to the modal window's focus then.
          auto* const addressed = h.window.window();
          bool const key = is_key(h.input.state.number);
          hand_over_again(h, key && addressed && addressed->shown() ? *addressed : to);
        } else if constexpr (std::is_same_v<Kind, Held_choice>) {
          if (auto* const control = h.control.widget(); control && still_offered(*control, h.data))
            common_callbacks::general(control, h.data);
        } else {
          Under_way const running(&to);
          h.take_in();
        }
      },
      entry);
}

// One equal to an action already held is that action, pressed again or
// repeated by a key held down.
void hold_action(Fl_Widget& control, void* data)
{
  bool const already = std::any_of(held.begin(), held.end(), [&](Held const& h) {
    auto const* const choice = std::get_if<Held_choice>(&h);
    return choice && choice->data == data && choice->control.widget() == &control;
  });
  if (!already) held.emplace_back(Held_choice{Tracked(&control), data});
}

Held_input held_input(int event, Fl_Window* window, Fl_Window* target)
{
  Held_input entry{Tracked(window), Tracked(target), input_now(event), {}, false};
  if (event == FL_PUSH || event == FL_MOUSEWHEEL) entry.control = Tracked(widget_under(window, Fl::e_x, Fl::e_y));
  return entry;
}

// A key held down during a drag, which runs while the button is held,
// counts once, as its menu choice would: its repeats come as presses with
// no release between. Separate presses count each. Where X cannot tell
// them apart, it sends each repeat as a release and a press of one moment,
// and such a pair takes the release back; FLTK 1.3 drops the release of a
// pair it reads together, and X's own count of real releases tells it.
bool repeat_in_the_drag(Input const& key)
{
  if (key.state.number != FL_KEYDOWN) return false;
  auto const last = std::find_if(held.rbegin(), held.rend(), [&](Held const& h) {
    auto const* const input = as_input(h);
    return input && input->in_a_drag && is_key(input->input.state.number) && input->input.state.key == key.state.key;
  });
  if (last == held.rend()) return false;
  auto const& before = as_input(*last)->input;
  if (key_repeats_told_apart())
    return before.state.number == FL_KEYDOWN && before.made.keycode == key.made.keycode &&
           before.made.releases_of_its_key == key.made.releases_of_its_key;
  if (before.state.number == FL_KEYDOWN) return true;
  if (before.made.time != key.made.time) return false;
  held.erase(std::next(last).base());
  return true;
}

Input_turn hold_key_in_a_drag(int event, Fl_Window* window)
{
  auto entry = held_input(event, window, Fl::modal() ? Fl::modal() : window);
  if (repeat_in_the_drag(entry.input)) return Input_turn::held;
  entry.in_a_drag = true;
  held.emplace_back(std::move(entry));
  return Input_turn::held;
}

std::function<bool()> forget_when;

unsigned long keys_forgotten_before = 0;

// Every wait of every loop, a menu's too.
unsigned long waits = 0;

// FLTK 1.3's menu reads one key at a time: a key that opens a submenu
// (Alt+F, then "i" for "Opret sikkerhedskopi") shows it only once the wait
// that read the key has returned, and a key read after it in the same wait
// ("r" for "Enkelt regnskab") was looked for in the menus already up, not
// found there, and lost, or found in another menu. While a menu is up, a
// key after the first of a wait waits for the next, and those after it too.
std::deque<Held_input> menu_keys;
std::optional<unsigned long> menu_key_read_in;

Input_turn menu_key_turn(int event, Fl_Window* window)
{
  if (!is_key(event)) return Input_turn::now;
  if (menu_keys.empty() && menu_key_read_in != waits) {
    if (event == FL_KEYDOWN) menu_key_read_in = waits;
    return Input_turn::now;
  }
  menu_keys.push_back(held_input(event, window, window));
  return Input_turn::held;
}

// Once the menu has closed, what it did not take is held as any key is.
void take_back_keys_from_a_closed_menu()
{
  if (Fl::grab()) return;
  for (auto& key : menu_keys) held.emplace_back(std::move(key));
  menu_keys.clear();
}

// From the check of the next wait, before it reads more: the first key and
// the releases before it go to the menu, which shows by now what the key
// before opened.
void hand_a_key_to_the_menu()
{
  take_back_keys_from_a_closed_menu();
  while (!menu_keys.empty()) {
    auto key = std::move(menu_keys.front());
    menu_keys.pop_front();
    auto* const window = key.window.window();
    if (!window) continue;
    bool const press = key.input.state.number == FL_KEYDOWN;
    hand_over_again(key, *window);
    if (press) break;
  }
  menu_key_read_in = waits;
  // Handed over from the check, the key would wait with the menu's loop
  // until some other event came, where it did nothing to draw (a key the
  // menu has no use for, the Escape that closes it): the wait returns at
  // once, and the loop sees what the key did.
  Fl::add_timeout(0.0, [](void*) {});
  // The key may have closed the menu.
  take_back_keys_from_a_closed_menu();
}

// Held input goes as soon as its window is free, whichever loop waits then:
// a loop of FLTK's own (its file chooser's) runs nothing of the program's
// between its waits. A time-out, not this check: checks do not run in the
// waits of a loop started from one.
bool run_armed = false;

void run_held_when_armed(void*)
{
  run_armed = false;
  run_held_actions();
}

void count_round(void*)
{
  ++waits;
  if (!menu_keys.empty()) hand_a_key_to_the_menu();
  if (Fl::grab() || drag_under_way()) return;
  ++round;
  if (!run_armed && !held.empty() && next_turn()) {
    run_armed = true;
    Fl::add_timeout(0.0, run_held_when_armed);
  }
}

void count_rounds()
{
  static bool const counting = [] {
    Fl::add_check(count_round, nullptr);
    keep_key_stamps();
    return true;
  }();
  (void)counting;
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
  if (std::exchange(handing_over, false) || !window) return Input_turn::now;
  if (is_key(event) && key_event_stamp().requests_done < keys_forgotten_before) return Input_turn::held;
  // A menu's loop takes every input itself.
  if (Fl::grab()) return menu_key_turn(event, window);
  take_back_keys_from_a_closed_menu();
  // A drag's loop takes the pointer; the keys it would drop wait for it.
  if (drag_under_way()) return is_key(event) ? hold_key_in_a_drag(event, window) : Input_turn::now;
  bool const drop = is_drop(event);
  if (!drop && !is_input(event)) return Input_turn::now;
  auto* const target = Fl::modal() ? Fl::modal() : window;
  // Only a key a person aimed at a wait box may stop its work, whatever
  // waits for the windows after it; one typed ahead waits for them.
  if (is_key(event)) {
    if (auto const* const k = keyless(target)) {
      if (reaches(*k, event, Fl::e_keysym)) return Input_turn::now;
      held.emplace_back(held_input(event, window, target));
      return Input_turn::held;
    }
    if (event == FL_KEYUP) std::erase(keys_down_at_a_keyless_window, Fl::e_keysym);
  }
  bool const after_held = is_key(event) ? holds_keys() || holds_for(target) : holds_for(target);
  if (!after_held && take_release_in_vain(event, window)) return Input_turn::held;
  // A drop cannot wait: its sender wants an answer at once. FLTK hands a
  // drop to a table of a modal dialogue under the dialogue's own alert too.
  if (drop)
    return earlier_action_under_way(target) || earlier_action_under_way(window) ? Input_turn::refused
                                                                                  : Input_turn::now;
  // The pointer's moves matter only between a held press and its release.
  if (event == FL_MOVE ? !after_held : !after_held && !earlier_action_under_way(target)) return Input_turn::now;
  held.emplace_back(held_input(event, window, target));
  return Input_turn::held;
}

bool action_may_run_now(Fl_Widget* widget, void* data)
{
  auto* const window = widget ? widget->top_window() : nullptr;
  if (!window) return true;
  // A modal window keeps the windows under it from the user.
  if (Fl::modal() && Fl::modal() != window) return false;
  if (!earlier_action_under_way(window) && !drag_under_way()) return true;
  hold_action(*widget, data);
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
  held.emplace_back(Held_delivery{Tracked(&control), std::move(take_in)});
}

void run_held_actions()
{
  // Called between a loop's waits: whatever is being handled now waits in
  // that loop.
  count_rounds();
  if (!Fl::grab() && !drag_under_way()) ++round;
  if (forget_when && forget_when()) {
    held.clear();
    menu_keys.clear();
    return;
  }
  take_back_keys_from_a_closed_menu();
  while (auto const next = next_turn()) {
    auto entry = std::move(held[next->index]);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(next->index));
    if (next->turn.step == Step::drop) {
      if (auto const* const input = as_input(entry)) let_go(*input);
    } else {
      run(entry, *next->turn.to);
    }
  }
}

void takes_only_keys_aimed_at_it(Fl_Window& window)
{
  std::erase_if(keyless_windows, [&](Keyless_window const& k) { return k.window.widget() == &window; });
  keyless_windows.push_back({Tracked(&window), stamp_the_showing(window)});
}

void forget_keys_made_before(unsigned long request_number)
{
  keys_forgotten_before = std::max(keys_forgotten_before, request_number);
  std::erase_if(held, [&](Held const& h) { return is_held_key(h) && as_input(h)->input.made.requests_done < request_number; });
  menu_keys.clear();
}

void drop_held_actions()
{
  held.clear();
  menu_keys.clear();
}

void forget_held_actions_when(std::function<bool()> close_asked) { forget_when = std::move(close_asked); }

}  // namespace quorix
