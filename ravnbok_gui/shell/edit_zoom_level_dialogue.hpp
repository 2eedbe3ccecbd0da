// The text size of the whole program, chosen among five zoom factors, each
// choice shown in the size it stands for. Saving changes the global look
// and feel only; storing the factor and rebuilding the window at the new
// size is the caller's, which run_zoom_level_dialogue helps with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <FL/Fl_Radio_Round_Button.H>

#include "quorix/non_negative_double.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"

namespace quorix {

class Ravnbok_user_files;

// Puts the global look and feel back as it was when the guard was made.
class Scoped_look_and_feel_change {
public:
  Scoped_look_and_feel_change() : saved(look_and_feel) {}
  ~Scoped_look_and_feel_change();
  Scoped_look_and_feel_change(Scoped_look_and_feel_change const&) = delete;
  Scoped_look_and_feel_change& operator=(Scoped_look_and_feel_change const&) = delete;

private:
  Look_and_feel saved;
};

class Edit_zoom_level_dialogue : public Dialogue_window {
public:
  struct Zoom_record {
    std::u8string label;
    non_negative_double zoom_factor;
    bool is_default = false;
    FLButton<Fl_Radio_Round_Button>* button = nullptr;
  };

  Edit_zoom_level_dialogue();
  ~Edit_zoom_level_dialogue() override;

  void save();
  void cancel();

  std::vector<Zoom_record> const& records() const { return items; }

private:
  std::function<void()> cancel_action;
  std::function<void()> save_action;
  std::vector<Zoom_record> items;
};

// Runs the dialogue; when the zoom changed, stores the new factor in the
// user's settings and returns true: the window must then be rebuilt.
bool run_zoom_level_dialogue(Ravnbok_user_files& user_files);

}  // namespace quorix
