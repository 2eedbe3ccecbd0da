// A drop-down list of values of an enumeration: each entry's text is shown,
// its value is what the owner reads. The journal orders its rows by one,
// the invoice list by another.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Choice.H>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix {

template <typename T>
class Dropdown_selector : public Fl_Choice {
public:
  // Without entries. The action, when given, runs whenever the user picks an
  // entry and must outlive the selector.
  Dropdown_selector(int x, int y, int w, int h, std::u8string const& label = {},
                    std::function<void()>* action = nullptr)
      : Fl_Choice(x, y, w, h)
  {
    textfont(look_and_feel.font);
    textsize(look_and_feel.scaled_font_size);
    labelfont(look_and_feel.font);
    labelsize(look_and_feel.scaled_font_size);
    if (!label.empty()) copy_label(as_charptr(label.c_str()));
    if (action) callback(common_callbacks::general, action);
  }

  // The text is shown as it stands: FLTK's menu path and underline marks
  // in it are escaped.
  Dropdown_selector& add(std::u8string const& text, T value)
  {
    std::string entry;
    for (char8_t const c : text) {
      if (c == u8'/' || c == u8'\\' || c == u8'_') entry += '\\';
      if (c == u8'&') entry += '&';
      entry += static_cast<char>(c);
    }
    Fl_Choice::add(entry.c_str(), 0, nullptr, nullptr, 0);
    values.push_back(value);
    return *this;
  }

  // The first entry of the value; entry 0 when no entry has it.
  void set_value(T value)
  {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] == value) {
        Fl_Choice::value(static_cast<int>(i));
        return;
      }
    }
    Fl_Choice::value(0);
  }

  // The chosen entry's value; the enumeration's 0 when none is chosen.
  T value() const
  {
    int const chosen = Fl_Choice::value();
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= values.size()) return T{};
    return values[static_cast<std::size_t>(chosen)];
  }

private:
  std::vector<T> values;
};

}  // namespace quorix
