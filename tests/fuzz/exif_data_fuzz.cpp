// Any bytes as a voucher file, through every reader of image files. Nothing
// may crash or read out of bounds, no error but "no time stamp" may come out,
// and setting the date may change no more than one date-time string.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "quorix/exif_data.hpp"
#include "quorix/filetype.hpp"
#include "quorix/logging.hpp"

namespace {

void discard(std::string const&, quorix::logging::severity_level) {}

std::filesystem::path const& scratch_file()
{
  static auto const path = std::filesystem::temp_directory_path() / ("exif-fuzz-" + std::to_string(::getpid()));
  return path;
}

std::string contents(std::filesystem::path const& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  scratch_file();  // made first, so that it still exists when the handler runs
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove(scratch_file(), ignored);
  });
  // Every log line is composed, so its texts are exercised too.
  quorix::logging::logging_control::control.add_log_function(discard);
  quorix::logging::set_log_level(quorix::logging::severity_level::debug);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::string_view const bytes(reinterpret_cast<char const*>(data), size);
  auto const& path = scratch_file();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  quorix::get_filetype(path);
  quorix::Exif_data const record(path);
  if (record.file_size != size || record.orientation < 1 || record.orientation > 8) std::abort();
  try {
    quorix::set_exif_original_date_time(path, quorix::Simple_date_time(2024, 3, 7, 9, 5, 0));
  } catch (std::runtime_error const& e) {
    if (std::string_view(e.what()).rfind("No exif timestamp found in file ", 0) != 0) std::abort();
    return 0;
  }
  auto const after = contents(path);
  if (after.size() != size) std::abort();
  std::size_t changed = 0;
  for (std::size_t i = 0; i < size; ++i) changed += after[i] != bytes[i];
  if (changed > 19) std::abort();
  return 0;
}
