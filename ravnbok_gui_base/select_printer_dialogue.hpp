// The small dialogue that asks on which of the set-up printers to print:
// a list with the default printer chosen, "Fortryd (Esc)" and "Udskriv
// (Enter)". Without printers only cancelling is possible.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_gui_base/dialogue_window.hpp"

class Fl_Choice;

namespace quorix {

class Return_button;

class Select_printer_dialogue : public Dialogue_window {
public:
  struct Result {
    std::string printer_name;  // empty when no printer was chosen
  };

  // Throws the printer listing's error.
  explicit Select_printer_dialogue(Result& result);

  void print_selected();

  Fl_Choice* choice() const { return printer_choice; }
  Return_button* print_button() const { return print; }

private:
  Result& result;
  Fl_Choice* printer_choice = nullptr;
  Return_button* print = nullptr;
  std::vector<std::string> printer_names;
  std::function<void()> print_action;
};

}  // namespace quorix
