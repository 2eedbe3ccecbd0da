/*
 * Decides which texts the field takes and how a code is written, on top of any_input_field. The
 * codes are looked up through a pointer to the caller's table at each check, so a code defined
 * later counts too.
 */
#include "ravnbok_gui_base/vat_code_input_field.hpp"

#include "quorix/normalize.hpp"
#include "ravnbok_engine/vat_codes.hpp"

namespace quorix {

vat_code_input_field::vat_code_input_field(int x, int y, int w, int h, Vat_codes const& codes,
                                           std::function<void()>* action)
    : any_input_field(x, y, w, h, action), vat_codes(&codes)
{
}

vat_code_input_field::vat_code_input_field(Vat_codes const& codes, std::function<void()>* action)
    : vat_code_input_field(0, 0, 0, 0, codes, action)
{
}

bool vat_code_input_field::is_valid(std::u8string const& text) const
{
  // "-" needs no entry in the table.
  return text == u8"-" || vat_codes->code_exists(text);
}

std::u8string vat_code_input_field::canonical(std::u8string const& text) const
{
  return normalize::trimmed_uppercase(text);
}

}  // namespace quorix
