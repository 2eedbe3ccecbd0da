/*
 * Exchanges everything with the caller through one Parameters object: the constructor takes the
 * proposed orientation from it, and either button's action writes the chosen one back, tries to
 * make a printer and closes the window. The static function at the end wraps this for callers who
 * only want the printer. A null printer is the only result that tells them nothing was made.
 */
#include "ravnbok_gui_base/print_dialogue.hpp"

#include <exception>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

// The parameters are held by reference and must outlive the dialogue. The buttons are given the
// addresses of the action members, so those must stay in place as long as the buttons can be
// pressed.
Print_dialogue::Print_dialogue(Parameters& parameters_)
    : Dialogue_window(5, u8"Ravnbok - udskrift", true, -1), parameters(parameters_),
      print_action([this] { print_selected(); }), pdf_action([this] { pdf_selected(); })
{
  logging::Log_trace() << "Print_dialogue " << __FILE__ << ":" << __LINE__;
  // A printer left from an earlier run would otherwise look like the result when the user cancels.
  parameters.printer.reset();
  Widget_factory const factory;
  Place place;
  place.space_down();
  // Wide enough that a click on any of the label's words ticks it.
  portrait_check = factory.create<FLButton<Fl_Check_Button>>(&place, factory.wide(), factory.bh(),
                                                             u8"Stående papirorientering");
  portrait_check->value(parameters.orientation == Text_printer::portrait ? 1 : 0);
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &close_action);
  factory.create<Button>(&place, factory.general(), factory.bh(), u8"&Udskriv", &print_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), u8"Gem som PDF (Enter)", &pdf_action, 13);
}

Text_printer::Orientation Print_dialogue::chosen_orientation() const
{
  return portrait_check->value() ? Text_printer::portrait : Text_printer::landscape;
}

void Print_dialogue::print_selected()
{
  // Stored before the printer is made, so the choice is kept even if that throws.
  parameters.orientation = chosen_orientation();
  try {
    parameters.printer = Text_printer::platform_user_select(parameters.characters_per_line, parameters.orientation);
  } catch (std::exception const& e) {
    logging::Log_error() << "print_selected exception " << e.what();
    parameters.printer.reset();
    alert(Text_printer::error_title, e);
  }
  // Reached after success and failure alike: once the alert is closed the dialogue goes too, and a
  // new attempt means opening it again.
  hide();
}

void Print_dialogue::pdf_selected()
{
  parameters.orientation = chosen_orientation();
  try {
    // With no directory to remember, the chooser is given an empty path.
    auto const start_folder = parameters.pdf_directory ? *parameters.pdf_directory : std::filesystem::path();
    auto const file = choose_output_file(u8"Vælg destinationsfil", u8"pdf-fil\t*.pdf", u8"", u8".pdf", start_folder);
    if (!file.empty()) {
      // The folder is updated before the printer is made, so it is remembered even when making the
      // PDF fails.
      if (parameters.pdf_directory) *parameters.pdf_directory = file.parent_path();
      parameters.printer =
          Text_printer::get_pdf_text_printer(file, parameters.characters_per_line, parameters.orientation);
    }
  } catch (std::exception const& e) {
    logging::Log_error() << "pdf_selected exception " << e.what();
    parameters.printer.reset();
    alert(Text_printer::error_title, e);
  }
  hide();
}

std::unique_ptr<Text_printer> Text_printer::user_select_pdf_or_printer(int characters_per_line,
                                                                       Orientation orientation)
{
  // The PDF folder points at a static member, so the next dialogue starts where this one ended.
  // The orientation is a copy, and the caller's own value does not change.
  Print_dialogue::Parameters parameters{characters_per_line, orientation, &Text_printer::pdf_output_directory, {}};
  run_dialogue<Print_dialogue>(parameters);
  // A member is not moved from implicitly on return, and a unique_ptr cannot be copied, so the
  // move must be written out.
  return std::move(parameters.printer);
}

}  // namespace quorix
