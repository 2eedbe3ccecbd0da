// The run's temporary permissions as five check boxes. They change only
// when the user saves and last until the program ends; nothing is stored.
#pragma once

#include <array>
#include <functional>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"

namespace quorix {

struct General_settings;
struct Temporary_settings;

class Edit_settings_dialogue : public Dialogue_window {
public:
  Edit_settings_dialogue(General_settings const& general_settings, Temporary_settings& temporary_settings);
  ~Edit_settings_dialogue() override;

  void save();
  // Ticks every box and saves: F12 grants everything in one key press.
  void set_all();
  void cancel();

  // In the order of the permissions.
  std::array<FLButton<Fl_Check_Button>*, 5> const& check_boxes() const { return boxes; }

private:
  Temporary_settings& temporary_settings;
  std::array<FLButton<Fl_Check_Button>*, 5> boxes{};
  std::function<void()> cancel_action;
  std::function<void()> save_action;
  std::function<void()> set_all_action;
};

}  // namespace quorix
