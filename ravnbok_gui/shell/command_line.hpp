// The program's own command line, read before anything opens the display so
// that --help and --version work without one. FLTK is given no option.
// Unknown arguments are ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorix/command_line_scaling.hpp"
#include "quorix/logging.hpp"
#include "ravnbok_engine/uploader.hpp"

namespace quorix {

struct Command_line {
  enum class Answer { start, help, version };

  // help and version end the reading: what follows them is not read.
  Answer answer = Answer::start;
  // The last "--log" wins; the file is appended to.
  std::optional<std::filesystem::path> log_file;
  std::optional<logging::severity_level> log_level;
  Command_line_scaling zoom;
  bool purge_upload_data = false;
  // Raises an error at start to show the internal-error path.
  bool throw_requested = false;
  // Accepted and without effect.
  bool trap_requested = false;
  std::optional<std::filesystem::path> uploader_configuration;
  // One line per option worth telling the user about; shown at start when
  // not empty.
  std::u8string options_summary;
};

// The arguments after the program's name.
Command_line read_command_line(std::vector<std::string> const& arguments);

// What "--version" prints, and "--help" before its usage line.
std::string version_text();
std::string help_text();

// The summary's lines for the uploader's parameters as read from its
// configuration file. The shared secret is never among them.
std::u8string uploader_parameters_summary(Uploader::Parameters const& parameters);

}  // namespace quorix
