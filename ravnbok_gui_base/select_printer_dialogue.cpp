#include "ravnbok_gui_base/select_printer_dialogue.hpp"

#include <algorithm>

#include <FL/Fl_Choice.H>

#include "quorix/logging.hpp"
#include "ravnbok_gui_base/available_cups_printers.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// A menu entry's text treats "/" as a submenu, "\" as an escape, a leading
// "_" as a divider, "&" as a shortcut mark and "@" as a symbol; a name is
// shown as it is.
std::string menu_text(std::string const& name)
{
  std::string text;
  for (char const c : name) {
    if (c == '/' || c == '\\' || c == '_') text += '\\';
    if (c == '&' || c == '@') text += c;
    text += c;
  }
  return text;
}

}  // namespace

Select_printer_dialogue::Select_printer_dialogue(Result& result_)
    : Dialogue_window(5, u8"Ravnbok - vælg printer", true, -1), result(result_),
      print_action([this] { print_selected(); })
{
  logging::Log_trace() << "Select_printer_dialogue " << __FILE__ << ":" << __LINE__;
  result = {};
  Available_CUPS_Printers const printers;
  printer_names.assign(printers.printer_names().begin(), printers.printer_names().end());

  Widget_factory const factory;
  Place place;
  place.space_down();
  if (!printer_names.empty()) {
    printer_choice = factory.create<Fl_Choice>(&place, 4 * factory.general(), factory.bh());
    // The one-argument add() would also split a name at "|".
    for (auto const& name : printer_names) printer_choice->add(menu_text(name).c_str(), 0, nullptr, nullptr, 0);
    auto const chosen = std::find(printer_names.begin(), printer_names.end(), printers.default_printer_name());
    printer_choice->value(chosen == printer_names.end() ? 0 : static_cast<int>(chosen - printer_names.begin()));
  }
  place.next_line();
  factory.create<Cancel_button>(&place, factory.general(), factory.bh(), &close_action);
  print = factory.create<Return_button>(&place, factory.general(), factory.bh(), u8"Udskriv (Enter)", &print_action);
  if (printer_names.empty()) print->deactivate();
}

void Select_printer_dialogue::print_selected()
{
  int const chosen = printer_choice ? printer_choice->value() : -1;
  if (chosen < 0 || chosen >= static_cast<int>(printer_names.size())) return;
  result.printer_name = printer_names[static_cast<std::size_t>(chosen)];
  hide();
}

}  // namespace quorix
