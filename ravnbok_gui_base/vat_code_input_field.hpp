// A field for a VAT code of the book: "-" or a defined code, in any letter
// case; canonical is the code trimmed and in capitals.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_gui_base/any_input_field.hpp"

namespace quorix {

class Vat_codes;

class vat_code_input_field : public any_input_field {
public:
  // The codes must outlive the field.
  vat_code_input_field(int x, int y, int w, int h, Vat_codes const& codes, std::function<void()>* action = nullptr);
  // A table column's editor, placed by the table.
  explicit vat_code_input_field(Vat_codes const& codes, std::function<void()>* action = nullptr);

  using any_input_field::canonical;
  using any_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  std::u8string canonical(std::u8string const& text) const override;

private:
  Vat_codes const* vat_codes;
};

}  // namespace quorix
