// What the vouchers view does with posted voucher files, without a display:
// copying a set of them into a folder, asking before a file there is
// replaced.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "ravnbok_engine/vouchers.hpp"
#include "ravnbok_gui/user_question.hpp"

namespace quorix {

struct Voucher_export_outcome {
  enum class Kind { finished, stopped, failed };

  Kind kind = Kind::finished;
  // For a failed copy: the stored name of the file and what went wrong.
  std::u8string file;
  std::u8string reason;

  friend bool operator==(Voucher_export_outcome const&, Voucher_export_outcome const&) = default;
};

// The buttons of the question about a file that is there already.
inline constexpr char8_t const* export_stop_label = u8"Afbryd (Esc)";
inline constexpr char8_t const* export_skip_label = u8"S&pring over";
inline constexpr char8_t const* export_overwrite_label = u8"Overs&kriv";

// "Filen \"<target>\" findes allerede".
std::u8string existing_file_question(std::filesystem::path const& target);

// Each record's file, in set order, into the folder under its stored name.
// A name there already is asked about: skipped, replaced, or the export
// stops. The first copy that fails stops it too. Files copied before a stop
// stay.
Voucher_export_outcome export_voucher_files(Vouchers const& vouchers, std::set<Voucher_record> const& records,
                                            std::filesystem::path const& folder, User_question const& ask);

}  // namespace quorix
