// The few things that differ between desktop platforms: showing a file in
// the desktop's default application and the platform's name. On Linux the
// desktop's opener is xdg-open, started without a shell.
#pragma once

#include <filesystem>
#include <string>

namespace quorix {

// Shows the file in the application the desktop chooses for its type and
// returns without waiting for it. A failing opener is logged, not reported.
void os_open_file(std::filesystem::path const& path);
// The same, but an opener that cannot be started throws std::runtime_error
// with the Danish reason, for callers that show it to the user.
void os_open_file_or_throw(std::filesystem::path const& path);

// Starts the opener on an absolute path, throwing std::runtime_error when it
// cannot. The default spawns xdg-open; tests install their own to see what
// would be opened.
using file_launcher = void (*)(std::filesystem::path const& absolute_path);

// Returns the launcher installed before; null installs the default again.
file_launcher set_file_launcher(file_launcher launcher);

std::string platform();

}  // namespace quorix
