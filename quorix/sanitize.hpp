// Cleaning of untrusted text (file contents, typed input, names that become
// file names) into UTF-8 without control characters, bounded in length and
// trimmed. Lengths are code points unless a name says bytes; trimming removes
// spaces and TABs only. Canonical forms for comparison are normalize's job.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorix::sanitize {

// Control bytes (below 0x20, and 0x7F) dropped, cut to the maximum, trimmed;
// the cut comes first, so leading blanks count against the maximum.
std::u8string general(std::u8string_view text, int max_code_points);
std::u8string general(std::u8string const& text, int max_code_points);
std::u8string general(char8_t const* text, int max_code_points);
// The same as a view: of the text itself when no control byte had to go, else
// of storage, which must not hold the text.
std::u8string_view general(std::u8string_view text, int max_code_points, std::u8string& storage);

std::u8string trim(std::u8string_view text);

// Removes code points of the set from the end of the text.
std::u8string trim_trailing(std::u8string_view text, std::u8string_view set);

// Every malformed piece as U+FFFD, then cut to the maximum.
std::u8string copy_valid_utf8(std::string_view text, int max_code_points);
// The same as a view: of the text itself when it needed no repair, else of
// storage.
std::u8string_view copy_valid_utf8(std::string_view text, int max_code_points, std::u8string& storage);

// The cut falls between characters only.
std::u8string length_limit(std::u8string_view text, int max_code_points);
std::u8string length_limit(std::u8string const& text, int max_code_points);
std::u8string length_limit(char8_t const* text, int max_code_points);
std::string length_limit(std::string_view text, int max_code_points);

// The longest prefix of whole characters within the maximum number of bytes.
std::u8string byte_length_limit(std::u8string_view text, int max_bytes);

// Lines at any kind of line end, each cleaned as general() without a limit;
// a final line end makes no further line.
std::vector<std::u8string> line_split_general(std::u8string_view text);
std::vector<std::string> line_split_general(std::string_view text);

// Only characters that are safe in a file name on every system the books
// travel to; may be empty, and is never "." or "..".
std::u8string for_filename(std::u8string_view text);
std::u8string for_filename(std::u8string const& text);
std::u8string for_filename(char8_t const* text);
std::string for_filename(std::string_view text);

}  // namespace quorix::sanitize
