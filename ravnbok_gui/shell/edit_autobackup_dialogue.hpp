// The folder into which the books changed in a run are backed up when the
// program closes: chosen, cleared and shown here, stored in the user's
// settings at once. The backup itself is the main window's, at exit.
#pragma once

#include <functional>

#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

class Button;
class Label;
class Ravnbok_user_files;

class Edit_autobackup_dialogue : public Dialogue_window {
public:
  explicit Edit_autobackup_dialogue(Ravnbok_user_files& user_files);
  ~Edit_autobackup_dialogue() override;

  void activate_autobackup();
  void deactivate_autobackup();
  // What the settings hold now.
  void show_state();

  Label* state() const { return state_label; }
  Label* folder() const { return folder_label; }
  Button* activate_button() const { return activate; }
  Button* deactivate_button() const { return deactivate; }

private:
  Ravnbok_user_files& user_files;
  Label* state_label = nullptr;
  Label* folder_label = nullptr;
  Button* activate = nullptr;
  Button* deactivate = nullptr;
  std::function<void()> activate_action;
  std::function<void()> deactivate_action;
  std::function<void()> close_action;
};

}  // namespace quorix
