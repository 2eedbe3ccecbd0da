// The question every printout starts with: on paper or as a PDF file, and
// in which orientation. The dialogue makes the text printer the caller then
// writes into; none when the user cancels or making it failed (the failure
// is shown as "Fejl ved udskrift").
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/text_printer.hpp"

namespace quorix {

class Print_dialogue : public Dialogue_window {
public:
  struct Parameters {
    int characters_per_line = 80;
    Text_printer::Orientation orientation = Text_printer::portrait;  // the proposal; the choice comes back here
    std::filesystem::path* pdf_directory = nullptr;  // where the PDF chooser opens; the chosen file's folder after
    std::unique_ptr<Text_printer> printer;
  };

  explicit Print_dialogue(Parameters& parameters);

  void print_selected();
  void pdf_selected();

  FLButton<Fl_Check_Button>* portrait() const { return portrait_check; }

private:
  Text_printer::Orientation chosen_orientation() const;

  Parameters& parameters;
  FLButton<Fl_Check_Button>* portrait_check = nullptr;
  std::function<void()> print_action;
  std::function<void()> pdf_action;
};

}  // namespace quorix
