#include "quorix/key_value.hpp"

#include <vector>

#include "quorix/csv.hpp"

namespace quorix::key_value {

std::istream& operator>>(std::istream& in, std::map<std::u8string, std::u8string>& entries)
{
  csv::Reader reader(in, false, csv::auto_traits());
  // The stream's own state tells of a read error: the caller tests it.
  while (auto const* row = reader.next()) {
    // An entry whose value is empty is written as the key alone.
    if (row->size() < 2) continue;
    entries[std::u8string((*row)[0])] = (*row)[1];
  }
  return in;
}

std::ostream& operator<<(std::ostream& out, std::map<std::u8string, std::u8string> const& entries)
{
  csv::Writer writer(out, {}, csv::danish_traits());
  for (auto const& [key, value] : entries) writer.put({key, value});
  return out;
}

std::u8string get(std::map<std::u8string, std::u8string> const& entries, std::u8string const& key)
{
  auto const found = entries.find(key);
  return found == entries.end() ? std::u8string() : found->second;
}

}  // namespace quorix::key_value
