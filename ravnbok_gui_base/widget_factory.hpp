// How every form makes its widgets: add_widget creates any widget in the
// current group with the look and feel's fonts and colour, and the factory
// creates one at the layout cursor with the standard sizes and moves the
// cursor on. The group owns what is made; the returned pointer is a handle
// for as long as the group lives.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include <FL/Fl_Group.H>
#include <gsl/pointers>

#include "quorix/oops.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/place.hpp"

namespace quorix {

void set_widget_labelfont_and_colour(gsl::not_null<Fl_Widget*> widget);

// Widgets that draw text of their own besides the label: inputs, choices,
// menu bars and text displays.
template <typename W>
concept has_textsize_member = requires(W& w) { w.textsize(); };

template <typename W>
void set_widget_textfont(gsl::not_null<W*>)
{
}

template <typename W>
  requires has_textsize_member<W>
void set_widget_textfont(gsl::not_null<W*> widget)
{
  widget->textfont(look_and_feel.font);
  widget->textsize(look_and_feel.scaled_font_size);
}

template <typename W, typename... Args>
  requires std::derived_from<W, Fl_Widget>
gsl::not_null<W*> add_widget(Args&&... args)
{
  oops::precondition(Fl_Group::current() != nullptr, "add_widget", "Fl_Group::current() != nullptr");
  // A constructor that throws leaves nothing behind: FLTK takes the half-made
  // widget out of its group again and the owner frees it.
  auto owner = std::make_unique<W>(std::forward<Args>(args)...);
  gsl::not_null<W*> const widget = owner.release();
  set_widget_labelfont_and_colour(widget);
  set_widget_textfont<W>(widget);
  return widget;
}

// Takes the widget out of its group before the group dies, deletes it and
// clears the handle.
template <typename O, typename W>
  requires std::derived_from<O, Fl_Group> && std::derived_from<W, Fl_Widget>
void remove_widget(O* owner, W** widget)
{
  oops::precondition(widget != nullptr, "remove_widget", "w != nullptr");
  oops::precondition(*widget != nullptr, "remove_widget", "*w != nullptr");
  oops::precondition(owner != nullptr, "remove_widget", "o != nullptr");
  owner->remove(*widget);
  delete *widget;
  *widget = nullptr;
}

class Widget_factory {
public:
  int bh() const { return look_and_feel.button_height; }
  int narrow() const { return look_and_feel.narrow_width; }
  int general() const { return look_and_feel.general_width; }
  int wide() const { return look_and_feel.wide_width; }
  int extra_wide() const { return look_and_feel.extra_wide_width; }
  int text() const { return look_and_feel.text_width; }
  int long_text() const { return look_and_feel.long_text_width; }
  int date() const { return look_and_feel.date_width; }

  // At the cursor, w wide and h high; the cursor moves right by w and a
  // spacing. Moving down is the form's own step.
  template <typename W, typename... Args>
  gsl::not_null<W*> create(Place* p, int w, int h, Args&&... args) const
  {
    oops::precondition(p != nullptr, "create", "p != nullptr");
    auto const widget = add_widget<W>(p->x, p->y, w, h, std::forward<Args>(args)...);
    p->right(w);
    return widget;
  }

  // At a rectangle the arguments begin with: x, y, w, h.
  template <typename W, typename X, typename... Args>
    requires std::integral<std::remove_cvref_t<X>>
  gsl::not_null<W*> create(X&& x, Args&&... args) const
  {
    return add_widget<W>(std::forward<X>(x), std::forward<Args>(args)...);
  }
};

}  // namespace quorix
