// A field that names a line of the public standard chart (ERST) by its
// number. Only lines that take accounts (without a tag) are valid, but the
// friendly form shows any line with that number.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_gui_base/selection_input_field.hpp"

namespace quorix {

class ERST_layout;

class erst_account_number_input_field : public selection_input_field {
public:
  erst_account_number_input_field(int x, int y, int w, int h, std::u8string const& title,
                                  std::function<void()>* action = nullptr);

  using selection_input_field::canonical;
  using selection_input_field::friendly;
  using selection_input_field::is_valid;
  bool is_valid(std::u8string const& text) const override;
  std::u8string canonical(std::u8string const& text) const override;
  std::u8string friendly(std::u8string const& text) const override;
  void show_selection_window() override;

  // The text read as a number, without looking it up in the chart.
  ERST_number get_interpreted_value() const;

private:
  ERST_layout const* erst_layout;
  std::u8string title;
};

}  // namespace quorix
