// The modal window around a selection table: the table above, a row of
// buttons below (print when asked for, cancel, OK). OK, Enter and a double
// click write the table's pick into the caller's variable and close the
// window, but only when the table holds a pick; cancel and Escape leave the
// variable as it was.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

struct Selection_print_control {
  bool printable = false;
  // The print headings of the table.
  std::vector<std::u8string> headings;
};

template <typename T>
class Selection_window : public Dialogue_window {
public:
  using Result = decltype(std::declval<T const&>().get_result());
  using Print_control = Selection_print_control;

  Selection_window(std::u8string const& title, typename T::parameter_type p, Result& result_,
                   Print_control pc = Print_control())
      : Dialogue_window(title, true, -1),
        result(&result_),
        print_action([this] { print_button_handler(); }),
        cancel_action([this] { cancel_button_handler(); }),
        ok_action([this] { ok_button_handler(); })
  {
    int const buttons_h = look_and_feel.button_area_height;
    table = add_widget<T>(inner.x, inner.y, inner.w, inner.h - buttons_h, std::move(p)).get();
    table->set_double_click_action(ok_action);
    auto const group = add_widget<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
    {
      Widget_factory const factory;
      Place place(group.get());
      place.space_down();
      if (pc.printable) factory.create<Print_button>(&place, factory.general(), factory.bh(), &print_action);
      factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &cancel_action);
      factory.create<OK_button>(&place, factory.general(), factory.bh(), &ok_action);
      group->end();
    }
    resizable(table);
    for (auto const& heading : pc.headings) table->add_print_heading(heading);
    table->take_focus();
  }

  T& get_table() { return *table; }

  virtual void print_button_handler() { table->print(); }
  virtual void cancel_button_handler() { hide(); }
  virtual void ok_button_handler()
  {
    // Enter gave the OK button the focus: the list takes it back, so that
    // the arrow keys go on moving its cursor.
    if (!table->has_result()) {
      table->take_focus();
      return;
    }
    *result = table->get_result();
    hide();
  }

protected:
  Result* result;
  T* table = nullptr;
  std::function<void()> print_action;
  std::function<void()> cancel_action;
  std::function<void()> ok_action;
};

}  // namespace quorix
