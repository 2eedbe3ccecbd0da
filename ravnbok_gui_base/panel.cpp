#include "ravnbok_gui_base/panel.hpp"

#include <FL/Fl_Window.H>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/internal/group_area.hpp"

namespace quorix {
namespace {

Area current_group_origin()
{
  auto const* const group = Fl_Group::current();
  oops::precondition(group != nullptr, "Panel", "Fl_Group::current() != nullptr");
  return internal::own_area_of(*group);
}

}  // namespace

Panel::Panel(int x, int y, int w, int h)
    : Tab_corrected_group(x, y, w, h), inner(look_and_feel.inner_area_of_current_group())
{
}

Panel::Panel()
    : Panel(current_group_origin().x, current_group_origin().y, look_and_feel.panel_width, look_and_feel.panel_height)
{
}

void Panel::resize_to_fit_parent()
{
  if (auto const* const group = parent()) size(group->w(), group->h());
}

void Panel::set_window_title(std::u8string const& text)
{
  if (auto* const shown_in = window()) shown_in->copy_label(as_charptr(text.c_str()));
}

void Panel::set_window_title(composer const& text) { set_window_title(text.to_u8string()); }

}  // namespace quorix
