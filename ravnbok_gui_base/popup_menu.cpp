/*
 * Collects menu items by value and turns them into an FLTK menu only when it is opened. Each item
 * carries a pointer to its action as user data, with a shared callback that receives it, so the
 * action must still exist when the item is picked. Opening builds a temporary array with display
 * labels and an end marker, lets FLTK run the popup, and then calls the picked item's callback.
 */
#include "ravnbok_gui_base/popup_menu.hpp"

#include <cstddef>

#include <FL/Fl_Menu_Item.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"

namespace quorix {
namespace {

// An item must carry FLTK's fields in FLTK's order and sizes.
static_assert(sizeof(Popup_menu_item) == sizeof(Fl_Menu_Item));
static_assert(offsetof(Popup_menu_item, label) == offsetof(Fl_Menu_Item, text));
static_assert(offsetof(Popup_menu_item, shortcut) == offsetof(Fl_Menu_Item, shortcut_));
static_assert(offsetof(Popup_menu_item, callback) == offsetof(Fl_Menu_Item, callback_));
static_assert(offsetof(Popup_menu_item, user_data) == offsetof(Fl_Menu_Item, user_data_));
static_assert(offsetof(Popup_menu_item, flags) == offsetof(Fl_Menu_Item, flags));
static_assert(offsetof(Popup_menu_item, label_type) == offsetof(Fl_Menu_Item, labeltype_));
static_assert(offsetof(Popup_menu_item, label_font) == offsetof(Fl_Menu_Item, labelfont_));
static_assert(offsetof(Popup_menu_item, label_size) == offsetof(Fl_Menu_Item, labelsize_));
static_assert(offsetof(Popup_menu_item, label_colour) == offsetof(Fl_Menu_Item, labelcolor_));

Fl_Menu_Item fltk_item(Popup_menu_item const& item)
{
  Fl_Menu_Item result{};
  result.text = item.label;
  result.shortcut_ = item.shortcut;
  result.callback_ = item.callback;
  result.user_data_ = item.user_data;
  result.flags = item.flags;
  result.labeltype_ = item.label_type;
  result.labelfont_ = item.label_font;
  result.labelsize_ = item.label_size;
  result.labelcolor_ = item.label_colour;
  return result;
}

}  // namespace

// Without an action the callback stays null, which execute checks before calling. Font, size and
// colour are read from look_and_feel now, so a later change there does not reach items already
// made.
Popup_menu_item::Popup_menu_item(char const* label_, std::function<void()>* action, int shortcut_, int flags_)
    : label(label_),
      shortcut(shortcut_),
      callback(action ? common_callbacks::general : nullptr),
      user_data(action),
      flags(flags_),
      label_font(look_and_feel.font),
      label_size(look_and_feel.scaled_font_size),
      label_colour(look_and_feel.foreground)
{
}

Popup_menu_item::Popup_menu_item(char const* label_, int shortcut_, std::function<void()>* action, int flags_)
    : Popup_menu_item(label_, action, shortcut_, flags_)
{
}

Popup_menu_item& Popup_menu_item::disable()
{
  flags |= FL_MENU_INACTIVE;
  return *this;
}

Popup_menu_item& Popup_menu_item::add_divider()
{
  // The flag is added with |=, so it combines with a disabled state or with flags given to the
  // constructor.
  flags |= FL_MENU_DIVIDER;
  return *this;
}

Popup_menu& Popup_menu::push_back(Popup_menu_item const& item)
{
  items.push_back(item);
  return *this;
}

Popup_menu& Popup_menu::push_back(Popup_menu const& menu)
{
  items.insert(items.end(), menu.items.begin(), menu.items.end());
  return *this;
}

Popup_menu& Popup_menu::add_divider()
{
  // The line belongs to the item that is last at this moment; items pushed later appear below it.
  if (!items.empty()) items.back().add_divider();
  return *this;
}

std::vector<std::string> Popup_menu::shown_labels() const
{
  std::vector<std::string> labels;
  // An item without a label still gets an empty string, so that labels[i] belongs to items[i] in
  // execute.
  for (auto const& item : items)
    labels.push_back(item.label ? u8string_to_string(label_beside_shortcut(to_u8string_view(item.label), item.shortcut))
                                : std::string());
  return labels;
}

void Popup_menu::execute(int x, int y) const
{
  if (items.empty()) return;
  // These strings own the text the FLTK items point into, so they must stay alive and unchanged
  // until the popup is over.
  auto const labels = shown_labels();
  std::vector<Fl_Menu_Item> menu;
  menu.reserve(items.size() + 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    menu.push_back(fltk_item(items[i]));
    // A null label must stay null, since FLTK reads it as the end of the menu; an empty string
    // would show as a blank item.
    if (items[i].label) menu.back().text = labels[i].c_str();
  }
  // The zeroed item ends the menu: FLTK is given no count and reads on until it meets a null text.
  menu.emplace_back();
  auto const* const picked = menu.front().popup(x, y, nullptr, &menu.front());
  // A dismissed popup returns null. The callback gets no widget, only the item's user data, so it
  // must not rely on the widget argument.
  if (picked && picked->callback()) picked->do_callback(nullptr);
}

}  // namespace quorix
