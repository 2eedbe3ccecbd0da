// The few things that differ between desktop platforms: showing a file in
// the desktop's default application and the platform's name. On Linux the
// desktop's opener is xdg-open, started without a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quorix {

// What an opener that started but ended without success tells: called on
// the thread that waited for it, with the Danish reason, which is logged
// as well.
using opener_failure = std::function<void(std::string const& reason)>;

// Shows the file in the application the desktop chooses for its type and
// returns without waiting for it. A failing opener is logged, not reported.
void os_open_file(std::filesystem::path const& path);
// The same, but an opener that cannot be started throws std::runtime_error
// with the Danish reason, and one that ends without success calls
// on_failure, for callers that show it to the user.
void os_open_file_or_throw(std::filesystem::path const& path, opener_failure const& on_failure = {});

// Starts the opener on an absolute path, throwing std::runtime_error when it
// cannot. The default spawns xdg-open; tests install their own to see what
// would be opened.
using file_launcher = void (*)(std::filesystem::path const& absolute_path, opener_failure const& on_failure);

// Returns the launcher installed before; null installs the default again.
file_launcher set_file_launcher(file_launcher launcher);

std::string platform();

}  // namespace quorix
