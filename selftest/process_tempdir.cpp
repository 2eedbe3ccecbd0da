/*
 * Makes one uniquely named folder under the system's temporary folder, shares its path through a
 * file-wide variable and deletes the whole tree on destruction.
 */
#include "selftest/process_tempdir.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "quorix/oops.hpp"

namespace quorix {

namespace {

std::filesystem::path dir;

}  // namespace

Process_tempdir::Process_tempdir(std::string_view prefix)
{
  oops::precondition(dir.empty(), "Process_tempdir::Process_tempdir", "dir.empty()");
  auto const pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  dir = name.data();
}

Process_tempdir::~Process_tempdir()
{
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  dir.clear();
}

std::filesystem::path const& Process_tempdir::get() { return dir; }

}  // namespace quorix
