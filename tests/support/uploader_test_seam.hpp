// The uploader worker's steps, one at a time, without its thread: the one
// definition of the seam the uploader declares for its tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/uploader.hpp"

namespace quorix {

class Uploader::Test_seam {
public:
  explicit Test_seam(Uploader& uploader) : uploader_(uploader) {}

  void create_folders() { uploader_.create_folders(); }
  void push_error_message(std::u8string const& message) { uploader_.push_error_message(message); }
  void add(Book_owner const& owner, std::filesystem::path const& job_name) { uploader_.add(owner, job_name); }
  void killable_wait(std::chrono::duration<float> seconds, std::function<bool()> done)
  {
    uploader_.killable_wait(seconds, std::move(done));
  }
  void find_server_address() { uploader_.find_server_address(); }
  bool server_address_found() { return uploader_.server_address_found(); }
  void process_done_folder() { uploader_.process_done_folder(); }
  void cleanup_orphaned_files_in_temp() { uploader_.cleanup_orphaned_files_in_temp(); }
  void cleanup_old_version_jobs() { uploader_.cleanup_old_version_jobs(); }

private:
  Uploader& uploader_;
};

}  // namespace quorix
