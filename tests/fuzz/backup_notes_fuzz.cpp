// Any name in the user folder and a backup's folder, and any text in it, as
// what a stopped backup leaves: its archive and its note. The sweeps that
// every start and every backup run may crash on none, and may remove only
// names that a backup gives. "@" in the input stands for a process that has
// ended, so that the sweeps take such names for their own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "ravnbok_engine/archive_file.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace fs = std::filesystem;

namespace {

fs::path const& scratch()
{
  static auto const path = fs::temp_directory_path() / ("backup-notes-fuzz-" + std::to_string(::getpid()));
  return path;
}

std::string gone;

std::string with_gone(std::string_view text)
{
  std::string out;
  for (char const c : text) out += c == '@' ? gone : std::string(1, c);
  return out;
}

void write(fs::path const& file, std::string_view bytes)
{
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool holds(fs::path const& file, std::string_view bytes)
{
  std::ifstream in(file, std::ios::binary);
  std::string const read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return read == bytes;
}

// A name the folder can hold: no slash, no NUL, not "." or "..".
bool usable(std::string_view name)
{
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  pid_t const child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  gone = std::to_string(child);
  // Made before the removal is registered, so that it is still there then.
  scratch();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
  });
  return 0;
}

// The first line is a name, the rest the text of the file of that name, in
// the user folder and in the backup's folder alike.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  auto const input = fuzz::bytes(data, size);
  auto const end = input.find('\n');
  auto const name = with_gone(input.substr(0, end));
  auto const text = end == std::string_view::npos ? std::string() : with_gone(input.substr(end + 1));
  if (!usable(name)) return 0;
  auto const user = scratch() / "bruger";
  auto const archives = scratch() / "kopier";
  std::error_code ignored;
  fs::remove_all(scratch(), ignored);
  fs::create_directories(user);
  fs::create_directories(archives);
  // What no sweep may touch.
  write(scratch() / "udenfor", "udenfor");
  write(user / "stamdata.csv", "stamdata");
  write(archives / "a.ravbak", "kopi");
  write(user / name, text);
  write(archives / name, text);
  quorix::Archive_file::sweep(archives);
  quorix::Archive_file::sweep_noted(user);
  if (!holds(scratch() / "udenfor", "udenfor") || !holds(user / "stamdata.csv", "stamdata") ||
      !holds(archives / "a.ravbak", "kopi"))
    fuzz::fail("a sweep removed a file that no backup names");
  // Only the names a backup gives go.
  bool const archive_name = name.starts_with("~ravnbok-sikkerhedskopi.") && name.ends_with(".tmp");
  bool const note_name = name.starts_with("~ravnbok-sikkerhedskopi.") && name.ends_with(".note");
  if (!archive_name && !fs::exists(fs::symlink_status(archives / name))) fuzz::fail("the sweep removed " + name);
  if (!note_name && !fs::exists(fs::symlink_status(user / name))) fuzz::fail("the sweep of notes removed " + name);
  return 0;
}
