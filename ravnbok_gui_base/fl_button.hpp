// Check boxes (FLButton<Fl_Check_Button>) and radio buttons
// (FLButton<Fl_Radio_Round_Button>) with a copied label and the program's
// one callback; like the buttons, they answer their key and the letter their
// label underlines.
#pragma once

#include <functional>
#include <string>

#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"

namespace quorix {

template <typename B>
class FLButton : public B {
public:
  FLButton(int x, int y, int w, int h, std::u8string const& label = {}, std::function<void()>* action = nullptr,
           int shortcut = 0)
      : B(x, y, w, h)
  {
    if (!label.empty()) this->copy_label(as_charptr(label.c_str()));
    if (action) this->callback(common_callbacks::general, action);
    if (shortcut != 0) this->shortcut(shortcut);
  }

  int handle(int event) override
  {
    return button_keys::answer_key_and_label_letter(*this, event, [this](int e) { return B::handle(e); });
  }
};

}  // namespace quorix
