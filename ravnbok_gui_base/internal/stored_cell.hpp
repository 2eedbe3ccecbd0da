// A table cell as the model keeps it: its forms one after the other in one
// text, each form that equals the one before it left out. Most cells have
// one form only, so a long list costs one text per cell, not three. A cell
// of a long list may wait unread: its text is its raw form, and its field
// gives the other forms when the cell is first read.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gsl/narrow>

#include "ravnbok_gui_base/table_display_element.hpp"

namespace quorix::internal {

class Stored_cell {
public:
  Stored_cell() = default;
  explicit Stored_cell(Table_display_element element)
      : raw_size(gsl::narrow<std::uint32_t>(element.raw.size())),
        canonical_size(packed_size(element.canonical.size())),
        valid(element.valid),
        empty(element.empty),
        canonical_is_raw(element.canonical == element.raw),
        friendly_is_canonical(element.friendly == element.canonical)
  {
    // Long lists build a cell from a fresh element: its raw text becomes
    // the stored one without a copy, grown once for the other forms.
    forms = std::move(element.raw);
    auto const more = (canonical_is_raw ? 0 : element.canonical.size()) +
                      (friendly_is_canonical ? 0 : element.friendly.size());
    if (more == 0) return;
    forms.reserve(forms.size() + more);
    if (!canonical_is_raw) forms += element.canonical;
    if (!friendly_is_canonical) forms += element.friendly;
  }
  // A text that means itself in every form.
  Stored_cell(std::u8string_view text, bool valid)
      : forms(text), raw_size(gsl::narrow<std::uint32_t>(text.size())), valid(valid),
        empty(text.empty())
  {
  }

  static Stored_cell unread(std::u8string_view text, bool valid)
  {
    Stored_cell cell(text, valid);
    cell.waits_unread = true;
    return cell;
  }
  bool is_unread() const { return waits_unread; }
  bool is_valid() const { return valid; }

  Table_display_element element() const
  {
    return {valid, empty, std::u8string(raw()), std::u8string(canonical()), std::u8string(friendly())};
  }
  std::u8string_view raw() const { return std::u8string_view(forms).substr(0, raw_size); }
  std::u8string_view canonical() const
  {
    return canonical_is_raw ? raw() : std::u8string_view(forms).substr(raw_size, canonical_size);
  }
  std::u8string_view friendly() const
  {
    if (friendly_is_canonical) return canonical();
    return std::u8string_view(forms).substr(raw_size + (canonical_is_raw ? 0 : canonical_size));
  }

private:
  static std::uint32_t packed_size(std::size_t size)
  {
    if (size >= std::size_t{1} << 27) throw std::length_error("Stored_cell: a form of 128 MiB or more");
    return static_cast<std::uint32_t>(size);
  }

  std::u8string forms;
  std::uint32_t raw_size = 0;
  // Packed with the flags: a cell of a long list takes 40 bytes, not 48.
  std::uint32_t canonical_size : 27 = 0;
  bool valid : 1 = false;
  bool empty : 1 = true;
  bool canonical_is_raw : 1 = true;
  bool friendly_is_canonical : 1 = true;
  bool waits_unread : 1 = false;
};

static_assert(sizeof(Stored_cell) <= sizeof(std::u8string) + 8);

}  // namespace quorix::internal
