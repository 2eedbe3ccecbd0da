/*
 * Turns the argument list into a Command_line in one pass from left to right, and words the
 * answers and summaries. Settings are only recorded here; carrying them out is left to the caller.
 */
#include "ravnbok_gui/shell/command_line.hpp"

#include "quorix/composer.hpp"
#include "quorix/u8path.hpp"
#include "quorix/version_information.hpp"

namespace quorix {

// A later option overrides an earlier one of its kind: "--large --tiny" gives a zoom of 0.8, and
// "--debug --trace" gives trace. The summary still gets a line for each of the latter two.
Command_line read_command_line(std::vector<std::string> const& arguments)
{
  Command_line line;
  composer summary;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    auto const& argument = arguments[i];
    bool const has_value = i + 1 < arguments.size();
    if (argument == "--log") {
      // An option that lacks its value because it stands last is skipped like an unknown argument.
      if (!has_value) continue;
      // The next argument is taken as the file whatever it looks like, and the index moves past it
      // so that it is not read as an option too.
      auto const& file = arguments[++i];
      line.log_file = u8path(file);
      summary << "--log " << file << "\n";
    } else if (argument == "--trace") {
      line.log_level = logging::severity_level::trace;
      summary << "--trace\n";
    } else if (argument == "--debug") {
      line.log_level = logging::severity_level::debug;
      summary << "--debug\n";
    } else if (argument == "--help") {
      line.answer = Command_line::Answer::help;
      // Leaves the loop but not the function, so what came before still counts: "--debug --help
      // --large" keeps the debug level and its summary line, while the zoom stays at its default.
      break;
    } else if (argument == "--version") {
      line.answer = Command_line::Answer::version;
      break;
    } else if (argument == "--normal") {
      line.zoom = 1.0;
    } else if (argument == "--tiny") {
      line.zoom = 0.8;
    } else if (argument == "--small") {
      line.zoom = 0.9;
    } else if (argument == "--large") {
      line.zoom = 1.2;
    } else if (argument == "--very_large") {
      line.zoom = 1.4;
    } else if (argument == "--throw") {
      line.throw_requested = true;
    } else if (argument == "--trap") {
      line.trap_requested = true;
    } else if (argument == "--purge-upload-data") {
      line.purge_upload_data = true;
      summary << "--purge-upload-data\n";
    } else if (argument == "--uploader-config") {
      if (!has_value) continue;
      auto const& file = arguments[++i];
      line.uploader_configuration = u8path(file);
      summary << "--uploader-config " << file << "\n";
    }
  }
  line.options_summary = summary.to_u8string();
  return line;
}

std::string version_text() { return Version_information::as_string(); }

std::string help_text() { return version_text() + "\nusage: ravnbok {--large} {--log <logfile>} {--debug|--trace}\n"; }

// The fields are listed by hand, so a new parameter stays out of the summary until it is added
// here.
std::u8string uploader_parameters_summary(Uploader::Parameters const& parameters)
{
  return composer() << "website_ip_target " << parameters.website_ip_target << "\n"
                    << "website_name " << parameters.website_name << "\n"
                    << "resource_path " << parameters.resource_path << "\n"
                    << "user_agent_string " << parameters.user_agent_string << "\n"
                    << "target_override " << parameters.target_override << "\n"
                    << "port_override " << parameters.port_override << "\n";
}

}  // namespace quorix
