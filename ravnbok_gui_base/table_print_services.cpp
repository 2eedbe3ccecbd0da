/*
 * Connects table printing to the program's own print dialogue and alert. The services are built on
 * the first call and shared by later ones.
 */
#include "ravnbok_gui_base/table_printing.hpp"

#include "ravnbok_gui_base/choice_dialogue.hpp"

namespace quorix {

Table_print_services const& program_print_services()
{
  static Table_print_services const services{
      [](int characters_per_line, Text_printer::Orientation orientation) {
        return Text_printer::user_select_pdf_or_printer(characters_per_line, orientation);
      },
      [](std::u8string const& title, std::u8string const& message) { alert(title, message); }};
  return services;
}

}  // namespace quorix
