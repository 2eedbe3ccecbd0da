/*
 * Lists the installed chart files once, at construction, and throws when there is none, so an
 * object that exists has at least one name to offer.
 */
#include "ravnbok_gui/registers/available_layouts.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "quorix/u8path.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"

namespace quorix {
namespace {

bool has_csv_extension(std::filesystem::path const& file)
{
  // Lowers ASCII letters only, independent of the locale, so "PLAN.CSV" counts as well.
  auto extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension == ".csv";
}

}  // namespace

Available_layouts::Available_layouts(Ravnbok_installation_files const& installation_files)
    : folder_(installation_files.layout_dir_path())
{
  // With an error code a folder that cannot be opened gives an empty range instead of an
  // exception, and the Danish message below is thrown.
  std::error_code error;
  for (auto const& entry : std::filesystem::directory_iterator(folder_, error)) {
    if (entry.is_regular_file(error) && has_csv_extension(entry.path()))
      names_.push_back(entry.path().filename().u8string());
  }
  if (names_.empty()) throw std::runtime_error("Ravnbok er ikke korrekt installeret: kontoplaner ikke fundet");
  // Directory order is unspecified.
  std::sort(names_.begin(), names_.end());
}

std::filesystem::path Available_layouts::path_of(std::u8string const& name) const { return folder_ / u8path(name); }

}  // namespace quorix
