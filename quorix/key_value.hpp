// A dictionary of texts stored as a two-column CSV file: key, then value, one
// row per entry, no heading row. It adds nothing to the CSV dialect.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>

namespace quorix::key_value {

// Adds the file's entries; a key given twice keeps its last value, and
// entries the file does not mention stay.
std::istream& operator>>(std::istream& in, std::map<std::u8string, std::u8string>& entries);
std::ostream& operator<<(std::ostream& out, std::map<std::u8string, std::u8string> const& entries);

// The value, or an empty text when the key is absent.
std::u8string get(std::map<std::u8string, std::u8string> const& entries, std::u8string const& key);

}  // namespace quorix::key_value
