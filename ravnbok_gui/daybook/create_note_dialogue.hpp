// The small editor in which the user types a note to attach as a voucher
// file: saved, the text becomes "notat.pdf" in a fresh folder of the
// process's temporary folder, whose path the caller receives.
#pragma once

#include <filesystem>
#include <functional>

#include <FL/Fl_Text_Buffer.H>

#include "ravnbok_gui_base/dialogue_window.hpp"

class Fl_Text_Editor;

namespace quorix {

class Create_note_dialogue : public Dialogue_window {
public:
  // The path stays as given (empty) unless a note is written whole.
  explicit Create_note_dialogue(std::filesystem::path& note_file);
  ~Create_note_dialogue() override;

  // Writes the note, when there is any text, and closes.
  void save();
  // The editor lets go of the buffer, which goes before the editor does.
  void hide() override;

  Fl_Text_Editor& editor() const { return *text_editor; }

private:
  std::filesystem::path& note_file;
  Fl_Text_Buffer buffer{0, 1024};
  Fl_Text_Editor* text_editor = nullptr;
  std::function<void()> cancel_action;
  std::function<void()> save_action;
};

}  // namespace quorix
