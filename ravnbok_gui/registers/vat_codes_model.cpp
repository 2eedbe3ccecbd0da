/*
 * Turns VAT rules into text lines, which the full text puts under a title.
 */
#include "ravnbok_gui/registers/vat_codes_model.hpp"

#include "ravnbok_engine/vat_codes.hpp"

namespace quorix {

std::vector<std::u8string> vat_code_lines(Vat_codes const& codes)
{
  std::vector<std::u8string> lines;
  // A code with three rules gives three lines, and a code without rules gives none.
  for (auto const& [code, rules] : codes.all_specs())
    for (auto const& rule : rules) lines.push_back(to_u8string(rule));
  return lines;
}

std::u8string vat_codes_text(std::u8string const& book_name, Vat_codes const& codes)
{
  std::u8string text = u8"Momskoder for regnskabet " + book_name + u8"\n\n";
  for (auto const& line : vat_code_lines(codes)) {
    text += line;
    text += u8'\n';
  }
  return text;
}

}  // namespace quorix
