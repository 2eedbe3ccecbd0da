/*
 * Has the user choose a printer, lets the driver write the printout as a PDF in a private folder
 * and passes the finished file to lp. The Apple_printer constructor makes the folder, runs the
 * dialogue and installs an Apple_printer_driver only when a printer was chosen. Its destructor
 * flushes and closes the document, which leads to the driver's end_doc: that completes the PDF,
 * and print_file then runs lp and shows the outcome. The order matters, since lp must read a
 * complete file from a folder that still exists.
 */
#include "ravnbok_gui_base/apple_printer.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>

#include "quorix/ignore_error.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/run_program.hpp"
#include "quorix/sanitize.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/select_printer_dialogue.hpp"

namespace quorix {
namespace {

// The print file must never land in a shared or predictable place; without
// the process's own folder there is nowhere safe to put it.
std::filesystem::path private_temporary_folder()
{
  // This is called from the initialiser list of Apple_printer, so an empty folder is caught before
  // the printer dialogue is shown.
  auto const& folder = Process_tempdir::get();
  oops::precondition(!folder.empty(), "Apple_printer", "!Process_tempdir::get().empty()");
  return folder;
}

std::u8string readable(std::string const& output)
{
  // Output of nothing but blanks and line ends becomes empty, which failure_text relies on to
  // leave out its separating line.
  return sanitize::trim_trailing(sanitize::copy_valid_utf8(output, std::numeric_limits<int>::max()), u8" \t\r\n");
}

// Tells three outcomes apart: lp did not start (start_error is an errno value), a signal ended it,
// or it ended with an exit status. With the output "lp: fejl\n" and exit status 1 the text is "lp:
// fejl", a line break and "lp sluttede med fejlkode 1".
std::u8string failure_text(Program_run const& run)
{
  if (!run.started) {
    if (run.start_error == ENOENT) return u8"Udskriftsprogrammet \"lp\" findes ikke på denne computer";
    return u8"Udskriftsprogrammet \"lp\" kunne ikke startes: " + string_to_u8string(std::strerror(run.start_error));
  }
  auto text = readable(run.output);
  if (!text.empty()) text += u8"\n";
  if (run.signal != 0) return text + u8"lp blev afbrudt (signal " + to_u8string(run.signal) + u8")";
  return text + u8"lp sluttede med fejlkode " + to_u8string(run.exit_status);
}

}  // namespace

std::vector<std::string> lp_arguments(std::string const& printer_name, std::filesystem::path const& pdf_file,
                                      Text_printer::Orientation orientation)
{
  // With -c lp copies the file into the spool before it returns, so the temporary folder may be
  // removed while the job still waits in the queue.
  std::vector<std::string> argv = {"lp", "-c", "-d", printer_name, "-t", "Ravnbok", "-o", "media=a4"};
  if (orientation == Text_printer::landscape) {
    argv.push_back("-o");
    argv.push_back("orientation-requested=4");
  }
  argv.push_back("--");
  argv.push_back(pdf_file.native());
  return argv;
}

Apple_printer_driver::Apple_printer_driver(std::filesystem::path const& pdf_path_, std::string const& printer_name_,
                                           int characters_per_line, Text_printer::Orientation orientation_)
    : Pdf_driver(pdf_path_, characters_per_line, orientation_), pdf_path(pdf_path_), printer_name(printer_name_),
      orientation(orientation_)
{
}

void Apple_printer_driver::end_doc()
{
  logging::Log_debug() << "Apple_printer_driver::end_doc()";
  // One try only: a document whose finishing failed is never printed, not
  // even when the page control tries again on its way out.
  if (!is_open() || ended) return;
  // Set before the finishing, so that an exception from Pdf_driver::end_doc leaves it set and
  // print_file is not reached by a later call.
  ended = true;
  logging::Log_debug() << "Apple_printer_driver::end_doc() is open";
  Pdf_driver::end_doc();
  if (!printer_name.empty()) print_file();
  logging::Log_debug() << "Apple_printer_driver::end_doc() done";
}

void Apple_printer_driver::print_file() const
{
  auto const argv = lp_arguments(printer_name, pdf_path, orientation);
  std::string command;
  // The joined command is for the log only. lp is run from argv itself, so a blank in the printer
  // name needs no quoting.
  for (auto const& arg : argv) command += (command.empty() ? "" : " ") + arg;
  logging::Log_debug() << "Apple_printer_driver::end_doc() print command: \"" << command << "\"";
  auto const run = run_program(argv);
  if (run.succeeded()) {
    message(u8"Ravnbok", readable(run.output));
    return;
  }
  auto const text = failure_text(run);
  logging::Log_error() << "printing failed: " << to_string_view(text);
  alert(Text_printer::error_title, text);
}

Apple_printer::Apple_printer(int characters_per_line, Orientation orientation)
    : print_folder(private_temporary_folder(), "macprint")
{
  logging::Log_trace() << "Apple_printer " << __FILE__ << ":" << __LINE__;
  Select_printer_dialogue::Result chosen;
  run_dialogue<Select_printer_dialogue>(chosen);
  // Without a chosen printer init_pimpl is not called, which is why the destructor tests
  // implementation() for null.
  if (chosen.printer_name.empty()) return;
  auto const target = print_folder.get_path() / print_file_name;
  logging::Log_debug() << "Apple_printer ctor target file is " << target.native();
  init_pimpl(std::make_unique<Implementation>(
      std::make_unique<Apple_printer_driver>(target, chosen.printer_name, characters_per_line, orientation)));
}

Apple_printer::~Apple_printer()
{
  logging::Log_debug() << "~Apple_printer";
  // The document is finished and printed before its folder goes.
  ignore_error([this] {
    // print_folder is a member and is destroyed only after this body has ended, so the file is
    // still there for lp. An exception leaving a destructor would end the program, hence the catch
    // inside ignore_error.
    try {
      flush();
      if (auto* const implementation = this->implementation()) implementation->close();
    } catch (std::exception const& e) {
      logging::Log_debug() << "exception in ~Apple_printer(): " << e.what();
    }
  });
  logging::Log_debug() << "~Apple_printer done";
}

std::unique_ptr<Text_printer> Text_printer::platform_user_select(int characters_per_line, Orientation orientation)
{
  // The result is not null even when the dialogue was cancelled.
  return std::make_unique<Apple_printer>(characters_per_line, orientation);
}

}  // namespace quorix
