#include "ravnbok_gui_base/table_printing.hpp"

namespace quorix {

// Wired to the print dialogue and the alert once they exist.
Table_print_services const& program_print_services()
{
  static Table_print_services const services{
      [](int, Text_printer::Orientation) { return std::unique_ptr<Text_printer>(); },
      [](std::u8string const&, std::u8string const&) {}};
  return services;
}

}  // namespace quorix
