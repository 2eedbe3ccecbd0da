#include "ravnbok_engine/scratch_folder.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <vector>

namespace quorix {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::string> folders;
  // Read without the lock: a run with no scratch folder never takes it.
  std::atomic<int> count{0};
};

Registry& registry()
{
  static Registry instance;
  return instance;
}

// Whether the text has a part that lexically_normal would change: an
// empty one inside, ".", or "..".
bool needs_normalising(std::string_view text)
{
  return text == "." || text == ".." || text.starts_with("./") || text.starts_with("../") ||
         text.ends_with("/.") || text.ends_with("/..") || text.find("//") != text.npos ||
         text.find("/./") != text.npos || text.find("/../") != text.npos;
}

// The folder's path with one "/" at its end, so that "/a/bc" is not below "/a/b".
std::string as_prefix(std::filesystem::path const& folder)
{
  // Asked of every file a change writes: most paths are normal already.
  auto text = needs_normalising(folder.native()) ? folder.lexically_normal().native() : folder.native();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

Scratch_folder::Scratch_folder(std::filesystem::path const& folder) : folder_(as_prefix(folder))
{
  auto& r = registry();
  std::lock_guard const lock(r.mutex);
  r.folders.push_back(folder_);
  ++r.count;
}

Scratch_folder::~Scratch_folder()
{
  auto& r = registry();
  std::lock_guard const lock(r.mutex);
  if (auto const found = std::find(r.folders.begin(), r.folders.end(), folder_); found != r.folders.end()) {
    r.folders.erase(found);
    --r.count;
  }
}

bool Scratch_folder::holds(std::filesystem::path const& path)
{
  auto& r = registry();
  if (r.count.load() == 0) return false;
  auto const text = as_prefix(path);
  std::lock_guard const lock(r.mutex);
  return std::any_of(r.folders.begin(), r.folders.end(),
                     [&text](std::string const& folder) { return text.starts_with(folder); });
}

}  // namespace quorix
