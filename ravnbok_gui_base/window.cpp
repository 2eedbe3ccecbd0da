/*
 * Draws a window's background around its tables and keeps a modal window's timers. Window::draw
 * collects the boxes of the shown tables, cuts them out of the window's rectangle, fills what is
 * left and then draws the children; where that does not apply, FLTK draws it all.
 * Timed_modal_window arms its timers when constructed and removes them in hide() and the
 * destructor, because FLTK holds pointers to its action members.
 */
#include "ravnbok_gui_base/window.hpp"

#include <algorithm>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Scroll.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

constexpr double keepalive_seconds = 0.1;

// A window without a title has a null label, which must not be streamed.
char const* title_of(Fl_Window const& window) { return window.label() ? window.label() : ""; }

// The boxes of the tables the group shows, seen through groups that draw
// their children unclipped.
void add_shown_tables(Fl_Group& group, std::vector<Fill_rectangle>& boxes)
{
  for (int i = 0; i < group.children(); ++i) {
    Fl_Widget* const child = group.child(i);
    // A hidden table paints nothing, so its place still needs background; a child window has
    // coordinates and a background of its own.
    if (!child->visible() || child->as_window() != nullptr) continue;
    // A scroll clips its children, so a table inside it may paint less than its box; cutting out
    // that box would leave a gap.
    if (dynamic_cast<Expanding_input_table const*>(child) != nullptr)
      boxes.push_back({child->x(), child->y(), child->w(), child->h()});
    else if (child->as_group() != nullptr && dynamic_cast<Fl_Scroll const*>(child) == nullptr)
      add_shown_tables(*child->as_group(), boxes);
  }
}

// The parts of the area that no hole covers.
std::vector<Fill_rectangle> outside(Fill_rectangle area, std::vector<Fill_rectangle> const& holes)
{
  // Each hole is cut from the pieces the earlier ones left, so holes may overlap while the pieces
  // never do. Area {0, 0, 100, 80} with hole {10, 20, 30, 40} gives {0, 0, 100, 20} above, {0, 20,
  // 10, 40} left, {40, 20, 60, 40} right and {0, 60, 100, 20} below.
  std::vector<Fill_rectangle> parts{area};
  for (auto const& hole : holes) {
    std::vector<Fill_rectangle> left;
    for (auto const& p : parts) {
      int const top = std::max(p.y, hole.y);
      int const bottom = std::min(p.y + p.h, hole.y + hole.h);
      int const x0 = std::max(p.x, hole.x);
      int const x1 = std::min(p.x + p.w, hole.x + hole.w);
      // No overlap, a shared edge or an empty hole: the piece stays whole.
      if (top >= bottom || x0 >= x1) {
        left.push_back(p);
        continue;
      }
      if (p.y < top) left.push_back({p.x, p.y, p.w, top - p.y});
      if (p.x < x0) left.push_back({p.x, top, x0 - p.x, bottom - top});
      if (x1 < p.x + p.w) left.push_back({x1, top, p.x + p.w - x1, bottom - top});
      if (bottom < p.y + p.h) left.push_back({p.x, bottom, p.w, p.y + p.h - bottom});
    }
    parts = std::move(left);
  }
  return parts;
}

}  // namespace

void Window::draw()
{
  // Only a plain background of the window's own, as FLTK would fill it.
  bool const whole = (damage() & ~FL_DAMAGE_CHILD) != 0;
  // With child damage alone, FLTK redraws only the children that need it and no background.
  if (!whole || box() != FL_FLAT_BOX || !active_r() || (image() != nullptr && (align() & FL_ALIGN_INSIDE) != 0)) {
    Fl_Window::draw();
    return;
  }
  std::vector<Fill_rectangle> tables;
  add_shown_tables(*this, tables);
  // When fill_rectangles returns false, FLTK fills the whole background instead.
  if (tables.empty() || !fill_rectangles(outside({0, 0, w(), h()}, tables), color())) {
    Fl_Window::draw();
    return;
  }
  draw_children();
}

Window::Window(int w, int h, std::u8string_view title) : Fl_Window(w, h) { set_window_title(title); }

// A view need not end in a null character, so a std::string supplies one; copy_label copies it
// before the temporary dies.
void Window::set_window_title(std::u8string_view title) { copy_label(std::string(to_string_view(title)).c_str()); }

// The title must not be null: the view measures its length from it.
void Window::set_window_title(char8_t const* title) { set_window_title(std::u8string_view(title)); }

void Window::set_window_title(std::u8string const& title) { set_window_title(std::u8string_view(title)); }

Timed_modal_window::Timed_modal_window(int w, int h, std::u8string_view title, double timeout_seconds)
    : Window(w, h, title), close_action([this] { hide(); }), keepalive_action([this] { keepalive(); })
{
  logging::Log_debug() << "Modal window open \"" << title_of(*this) << "\"";
  set_modal();
  if (timeout_seconds > 0) Fl::add_timeout(timeout_seconds, common_callbacks::timer, &close_action);
  Fl::add_timeout(keepalive_seconds, common_callbacks::timer, &keepalive_action);
}

Timed_modal_window::~Timed_modal_window() { remove_timeouts(); }

void Timed_modal_window::hide()
{
  remove_timeouts();
  logging::Log_debug() << "Modal window close \"" << title_of(*this) << "\"";
  Fl_Window::hide();
}

// The expiry alone wakes the event loop. An override must arm the tick again, or call this one, to
// keep it going.
void Timed_modal_window::keepalive() { Fl::repeat_timeout(keepalive_seconds, common_callbacks::timer, &keepalive_action); }

void Timed_modal_window::remove_timeouts()
{
  Fl::remove_timeout(common_callbacks::timer, &keepalive_action);
  Fl::remove_timeout(common_callbacks::timer, &close_action);
}

}  // namespace quorix
