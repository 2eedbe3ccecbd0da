// What the two voucher stores share when they open: the names in their folder
// and their checked list, read row by row with each fault named by its line.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/quoted_path.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/known_file.hpp"

namespace quorix::internal {

// Built by appending: a literal added to a temporary string draws a false
// -Wrestrict warning from g++ 12 in optimised builds.
inline std::u8string in_quotes(std::u8string_view text)
{
  std::u8string quoted;
  quoted.reserve(text.size() + 2);
  return quoted.append(1, u8'"').append(text).append(1, u8'"');
}

// The last components of the folder's entries; the listing's error passes
// through, so a missing folder stops the opening.
inline std::set<std::u8string> folder_names(std::filesystem::path const& folder)
{
  std::set<std::u8string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().u8string());
  return names;
}

// For a store that appends to its list: the heading its writer writes;
// while the rows are read, the check that handle_row gives what the writer
// writes for each; afterwards whether the list is as written, and the file.
struct Listed_as_written {
  std::vector<std::u8string> heading;
  std::optional<csv::Written_check> check;
  bool holds = false;
  Known_file file;
};

// Hands every non-empty row after the header to handle_row(row, line);
// what it throws becomes line_prefix, the row's line in the file, ": " and
// its text.
template <typename Handle_row>
void read_voucher_list(std::filesystem::path const& list_file, std::string_view line_prefix,
                       std::string_view read_error, Handle_row&& handle_row, Listed_as_written* written = nullptr)
{
  fingerprint_protected_ifile in(list_file, std::ios::binary, false);
  csv::Reader reader(in, true, csv::auto_traits());
  if (written) written->check.emplace(reader, written->heading, csv::danish_traits());
  std::string const read_failure = composer() << read_error << quoted_path(list_file);
  csv::for_each_row(reader, read_failure, {line_prefix}, handle_row);
  if (!written) return;
  written->holds = written->check->holds();
  // It holds the reader, which ends here.
  written->check.reset();
  written->file = in.known();
}

}  // namespace quorix::internal
