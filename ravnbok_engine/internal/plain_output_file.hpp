// A plain output file (no checksum sibling) whose failure to open or to be
// written is reported: the copies of master data and lineage that travel in
// upload jobs.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "quorix/composer.hpp"

namespace quorix::internal {

template <typename Write>
void write_plain_file(std::filesystem::path const& path, Write&& write)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) throw std::runtime_error(composer() << "Kunne ikke oprette filen \"" << path.native() << '"');
  write(out);
  out.close();
  if (out.fail()) throw std::runtime_error(composer() << "Fejl ved skrivning af filen \"" << path.native() << '"');
}

}  // namespace quorix::internal
