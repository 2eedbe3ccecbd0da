// The charts of accounts installed with the program, by name: the ".csv"
// files of the installation's chart folder. A new book starts from one of
// them, and every start checks each against the standard chart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorix {

class Ravnbok_installation_files;

class Available_layouts {
public:
  // Throws std::runtime_error when the folder holds no chart.
  explicit Available_layouts(Ravnbok_installation_files const& installation_files);

  // File names with their extension, in byte order.
  std::vector<std::u8string> const& names() const { return names_; }
  std::filesystem::path path_of(std::u8string const& name) const;

private:
  std::filesystem::path folder_;
  std::vector<std::u8string> names_;
};

}  // namespace quorix
