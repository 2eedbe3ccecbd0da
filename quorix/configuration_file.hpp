// A small text format of "[section]" lines and key/value lines, with the
// separator between key and value chosen by the reader. Look-ups answer with
// the value, the line it came from, or the caller's default.
#pragma once

#include <filesystem>
#include <istream>
#include <map>
#include <string>

namespace quorix {

struct Configuration_file_item {
  std::u8string section;
  std::u8string key;
  int line = 0;  // 0: the caller's default
  std::u8string value;

  // The value as a number; throws std::runtime_error naming where it came from.
  template <typename T>
  T interpret() const;
};

template <>
unsigned long Configuration_file_item::interpret<unsigned long>() const;

class Configuration_file_section {
public:
  struct Item {
    int line = 0;
    std::u8string value;
  };

  Configuration_file_section() : Configuration_file_section(u8"", u8'=') {}
  Configuration_file_section(std::u8string const& name, char8_t separator);

  // The key is the text before the first separator, the value all after it;
  // a line without a key is ignored.
  void add(std::string const& line, int line_number);
  Configuration_file_item get(std::u8string const& key, std::u8string const& default_value) const;

  std::u8string const& name() const { return name_; }

private:
  char8_t separator_;
  std::u8string name_;
  std::map<std::u8string, Item> items_;
};

class Configuration_file {
public:
  Configuration_file(std::filesystem::path const& path, char8_t separator);
  // `name` stands for the stream in messages.
  Configuration_file(std::istream& in, std::u8string const& name, char8_t separator);

  Configuration_file_item get(std::u8string const& section, std::u8string const& key,
                              std::u8string const& default_value) const;
  Configuration_file_item get(std::u8string const& section, std::u8string const& key,
                              std::string const& default_value) const;

private:
  void init(std::istream& in);

  std::u8string name_;
  char8_t separator_;
  std::map<std::u8string, Configuration_file_section> sections_;
};

}  // namespace quorix
