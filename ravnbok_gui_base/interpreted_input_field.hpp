// A free-text field whose text means a value of type T: a date, an amount,
// a voucher or invoice number, either of those, or a non-negative number.
// Its text is valid when it reads as a valid T, and its canonical form is
// the T's own text ("2024-02-01", "1.234,50", "F117").
#pragma once

#include <functional>
#include <string>

#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/input_field_rules.hpp"

namespace quorix {

template <typename T>
class interpreted_input_field : public any_input_field {
public:
  interpreted_input_field(int x = 0, int y = 0, int w = 0, int h = 0, std::function<void()>* action = nullptr)
      : any_input_field(x, y, w, h, action)
  {
  }

  using any_input_field::canonical;
  using any_input_field::friendly;
  using any_input_field::is_valid;
  using any_input_field::raw;

  // Final: a table may keep the text as the raw form of a cell it has not
  // read yet.
  std::u8string raw(std::u8string const& text) const final { return text; }

  bool is_valid(std::u8string const& text) const override { return is_valid_field_text<T>(text); }
  // Final: display_element reads the text once for both.
  std::u8string canonical(std::u8string const& text) const final { return canonical_field_text<T>(text); }
  std::u8string friendly(std::u8string const& text) const final { return canonical(text); }
  Table_display_element display_element(std::u8string const& text, bool valid) const final
  {
    auto raw_form = raw(text);
    bool const empty = raw_form.empty();
    auto canonical_form = canonical(text);
    auto friendly_form = canonical_form;
    return {valid, empty, std::move(raw_form), std::move(canonical_form), std::move(friendly_form)};
  }

  // The T's reading is a function of the text, and the raw form is the text.
  bool reads_text_alone() const final { return true; }

  // The empty or invalid T when the text does not read.
  T get_interpreted_value() const { return interpret_field_text<T>(get_value()); }
};

}  // namespace quorix
