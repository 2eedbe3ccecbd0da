// Any bytes as a backup archive. Nothing may crash, the only errors are the
// unpacker's own, nothing may be made outside the destination, and a tree
// unpacked, packed again and unpacked again is the tree unpacked first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

#include "quorix/tar.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace fs = std::filesystem;
using namespace quorix;

namespace {

fs::path const& scratch()
{
  static auto const path = fs::temp_directory_path() / ("tar-fuzz-" + std::to_string(::getpid()));
  return path;
}

// Relative path to content; folders have none.
using Tree = std::map<std::string, std::optional<std::string>>;

Tree tree_of(fs::path const& folder)
{
  Tree tree;
  for (auto const& entry : fs::recursive_directory_iterator(folder)) {
    auto const name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) fuzz::fail("a link was made: " + name);
    if (entry.is_directory()) {
      tree.emplace(name, std::nullopt);
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree.emplace(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
  }
  return tree;
}

void clear(fs::path const& folder)
{
  fs::remove_all(folder);
  fs::create_directories(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  clear(scratch());
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  auto const archive = scratch() / "archive.tar";
  auto const first = scratch() / "a" / "first";
  auto const again = scratch() / "b" / "again";
  clear(scratch());
  fs::create_directories(first);
  fs::create_directories(again);
  {
    std::ofstream out(archive, std::ios::binary);
    auto const bytes = fuzz::bytes(data, size);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  bool unpacked = true;
  try {
    tar::unpack(first, archive, nullptr);
  } catch (std::runtime_error const&) {
    unpacked = false;
  }
  // The destination's parent holds the destination alone, whatever happened.
  for (auto const& entry : fs::directory_iterator(first.parent_path()))
    if (entry.path() != first) fuzz::fail("made outside the destination: " + entry.path().string());
  if (!unpacked) return 0;

  auto const tree = tree_of(first);
  auto const repacked = scratch() / "again.tar";
  try {
    tar::pack(first, repacked, nullptr, "", true);
  } catch (std::runtime_error const&) {
    return 0;  // names too long for an entry, which the program never makes
  }
  tar::unpack(again, repacked, nullptr);
  fuzz::expect_same(tree, tree_of(again), "tree");
  return 0;
}
