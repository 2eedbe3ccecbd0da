// Any bytes as a configuration file: the uploader's configuration ("="), the
// downloaded server address ("=") and HTTP response headers (":"). Nothing
// may crash, the only errors are the reader's own, and every value found is
// cleaned like every stored text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

#include "quorix/configuration_file.hpp"
#include "quorix/sanitize.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace fs = std::filesystem;
using namespace quorix;

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file.
fs::path const& scratch_file()
{
  static auto const path = fs::temp_directory_path() / ("configuration-fuzz-" + std::to_string(::getpid()));
  return path;
}

constexpr char8_t const* keys[] = {u8"website_ip_target", u8"website_name", u8"resource_path", u8"user_agent_string",
                                   u8"target_override",   u8"port_override", u8"target",       u8"port",
                                   u8"Content-Length",    u8"Transfer-Encoding"};

void look_up(Configuration_file const& file)
{
  for (auto const* key : keys) {
    auto const item = file.get(u8"", key, u8"0");
    // Cleaning the value again must change nothing, so one that `general` would still alter or
    // shorten at 256 fails the run.
    if (item.value != sanitize::general(item.value, 256)) fuzz::fail("a value is not cleaned");
    try {
      // The number is dropped: text that is no number may throw a `runtime_error`, while any other
      // exception escapes and ends the run.
      item.interpret<unsigned long>();
    } catch (std::runtime_error const&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // Builds the static path before the handler is registered, so that at exit it is destroyed only
  // after the handler has used it.
  scratch_file();
  std::atexit([] {
    std::error_code ignored;
    fs::remove(scratch_file(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  auto const bytes = fuzz::bytes(data, size);
  // The `try` sits inside the loop, so bytes refused with "=" are still read with ":".
  for (char8_t const separator : {u8'=', u8':'}) {
    try {
      auto in = fuzz::stream(bytes);
      look_up(Configuration_file(in, u8"fuzz.cfg", separator));
    } catch (std::runtime_error const&) {
    }
  }
  {
    // The block closes the stream, and so flushes it, before `read` opens the path; `trunc` drops
    // the rest of a longer earlier input.
    std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  try {
    Uploader::Parameters parameters;
    parameters.read(scratch_file());
  } catch (std::runtime_error const&) {
  }
  return 0;
}
