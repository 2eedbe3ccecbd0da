// Ravnbok: double-entry bookkeeping for small Danish businesses. main reads
// its own command line, checks its core, opens the user's folder and runs
// the main window until it is closed.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <fontconfig/fontconfig.h>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8path.hpp"
#include "quorix/u8string.hpp"
#include "quorix/user_notice.hpp"
#include "quorix/utf_convert.hpp"
#include "quorix/version_information.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/shell/command_line.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/start_up.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/error_reports.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "selftest/testalot.hpp"

namespace {

using namespace quorix;

// A fault of the program's own that reaches main: a failed core check, a
// damaged standard chart, or "--throw", which is there to show the report
// of an internal error.
class Program_fault : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Set once the main window runs: what ends the program after that did not
// keep it from starting.
bool main_window_ran = false;

// An error that reaches main ends the program with status 1. One that the
// user's setting or the disk caused (no HOME, a damaged index of the books,
// a configuration file that cannot be read) is told plainly, with no
// apology for a fault in the program; any other is an internal error.
template <typename Work>
void guarded(Work const& work)
{
  try {
    work();
  } catch (std::exception const& e) {
    fl_cursor(FL_CURSOR_DEFAULT);
    logging::Log_fatal() << "ravnbok main exception: " << e.what();
    if (!dynamic_cast<std::runtime_error const*>(&e)) internal_error(std::string_view(e.what()));
    auto const heading = main_window_ran ? "Ravnbok lukkes på grund af en fejl:\n\n" : "Ravnbok kan ikke starte:\n\n";
    user_notice((composer() << heading << e.what()).to_string());
    std::fflush(nullptr);
    std::_Exit(1);
  } catch (...) {
    fl_cursor(FL_CURSOR_DEFAULT);
    logging::Log_fatal() << "ravnbok main unknown exception";
    internal_error(std::u8string_view(u8"Noget gik helt galt (formentlig pointerfejl)...  Ravnbok lukkes"));
  }
}

std::string const process_tempdir_prefix = "ravnbok-temp-";

// The end-to-end tests hold the self-test back for the milliseconds that
// RAVNBOK_SELF_TEST_HOLD_MS names (at most a minute), to close the window
// before it ends: it is otherwise over before any close can come.
void hold_self_test_for_tests()
{
  auto const text = u8string_to_string(utf_convert::u8getenv("RAVNBOK_SELF_TEST_HOLD_MS"));
  int milliseconds = 0;
  auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), milliseconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, 60'000)));
}

void start_logging(Command_line const& command_line)
{
  logging::set_log_level(command_line.log_level.value_or(logging::severity_level::info));
  if (command_line.log_file) logging::open_log(*command_line.log_file, std::ios::out | std::ios::app);
}

}  // namespace

int main(int argc, char** argv)
{
  logging::logging_control const log_control;
  oops::precondition(Fl::lock() == 0, "main", "Fl::lock() == 0");

  std::vector<std::string> const arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto const command_line = read_command_line(arguments);
  // Before the first write, the log's included: a signal from here on asks
  // for the close, which leaves every file whole.
  bool const signals_caught = command_line.answer == Command_line::Answer::start && catch_termination_signals();
  start_logging(command_line);
  // Answered before anything opens the display, so they work without one.
  if (command_line.answer != Command_line::Answer::start) {
    std::cout << (command_line.answer == Command_line::Answer::help ? help_text() : version_text()) << std::flush;
    return 1;
  }

  set_standard_button_labels();
  install_error_dialogues();
  // Before the first window: the main window's constructor already runs
  // nested event loops.
  Fl::event_dispatch(Extended_dispatcher::dispatch);
  choose_file_chooser_from_environment();
  danish_file_chooser_texts();
  // The display is opened while the process has one thread. FLTK ends the
  // process here when there is no display, before any worker has started.
  open_display_with_input_method_later();
  // Until the main window exists nothing typed is lost with the display.
  end_when_the_display_is_lost();
  pass_on_closes_under_menus_and_drags();
  pass_on_keys_for_closed_dialogues();
  guard_clipboard_transfers();
  serve_fltk_copies();
  underline_shortcut_letters_exactly();

  General_settings const general_settings;
  Temporary_settings temporary_settings;
  Uploader::Parameters parameters;
  parameters.user_agent_string = as_charptr(Version_information::file_description()) + std::string("/") +
                                 as_charptr(Version_information::file_version());
  auto const long_version = Version_information::version_information_string();
  auto const short_version = Version_information::short_version_string();
  auto const program_path = string_to_u8string(argc > 0 ? argv[0] : "");
  auto options_summary = command_line.options_summary;

  int result = 1;
  {
    std::optional<Ravnbok_installation_files> installation_files;
    std::optional<Process_tempdir> process_tempdir;
    std::optional<Ravnbok_user_files> user_files;
    std::optional<Uploader> uploader;
    std::unique_ptr<Ravnbok_main_window> main_window;
    // A lost display stores what the close would, while the window lives.
    end_when_the_display_is_lost([&](std::chrono::steady_clock::time_point give_up, std::string_view cause) {
      if (main_window) main_window->close_without_display(give_up, cause);
    });
    On_scope_exit const window_gone([] { end_when_the_display_is_lost(); });

    // The worker fills in the removal: it goes before the removal does.
    std::optional<Scratch_removal> scratch_removal;
    std::optional<Background_work> self_test;

    // A core that fails its checks never touches a book: the check is
    // finished before the user's folder is opened when the opening would
    // change what it holds, and else on a worker once the main window is
    // mapped and drawn, finished before any action of the user's (typing in
    // the book list is none) and before the remote backup reads the books.
    // Its failure ends the program.
    auto const check_core = [&] {
      installation_files->sync_user_folder_name();
      process_tempdir->sweep();
      try {
        testalot::power_on_self_test(program_path);
        check_standard_charts(*installation_files);
      } catch (std::exception const& e) {
        throw Program_fault(e.what());
      }
      // The self-test's scratch books go beside the program, which never
      // waits for them: nothing else has used the temporary folder yet.
      scratch_removal.emplace(Process_tempdir::get(), process_tempdir_prefix);
    };
    bool core_checked = false;
    auto const finish_core_check = [&] {
      if (core_checked) return;
      if (self_test)
        self_test->finish();
      else
        check_core();
      core_checked = true;
    };

    // An error here is shown once the look and feel is built, as every
    // error of the start is.
    std::exception_ptr early_failure;
    try {
      logging::Log_info() << short_version;
      for (int i = 0; i < argc; ++i) logging::Log_info() << "command-line: '" << argv[i] << "'";
      logging::Log_debug() << "arg0: \"" << program_path << "\"";
      if (command_line.uploader_configuration) {
        parameters.read(*command_line.uploader_configuration);
        options_summary += uploader_parameters_summary(parameters);
      }
      install_abort_handler();
      if (!signals_caught)
        throw std::runtime_error("Initialiseringsfejl: opsætning af signal handler for SIGTERM fejlede");
      if (command_line.throw_requested) throw Program_fault("du bad selv om det!");
      auto const home = utf_convert::u8getenv("HOME");
      if (home.empty())
        throw std::runtime_error("Environment variabel 'HOME' er ikke defineret - skal pege på brugers hjemmebibliotek");
      installation_files.emplace(program_path, u8path(home) / ".ravnbok", long_version, short_version,
                                 Ravnbok_installation_files::running_program_file,
                                 Ravnbok_installation_files::New_folder_sync::later);
      process_tempdir.emplace(string_to_u8string(process_tempdir_prefix));
      // Before the fonts: the zoom it holds sizes them, measured once.
      auto const user_folder = installation_files->ravnbok_user_files_path();
      if (command_line.purge_upload_data || !Ravnbok_user_files::opening_touches_no_book(user_folder))
        finish_core_check();
      user_files.emplace(user_folder, long_version, short_version);
      logging::Log_info() << "user_agent_string is \"" << parameters.user_agent_string << "\"";
    } catch (...) {
      early_failure = std::current_exception();
    }

    // The font configuration, the first text measure's costliest part, is
    // read on this thread: overlapped on a worker it cost more than it
    // saved, as every page fault and memory release of a process with a
    // second thread costs more here.
    FcInit();
    use_system_default_for_helvetica();
    // The command line's size holds also for the box that tells why the
    // start was refused: only the stored one needs the user's folder.
    auto const zoom = command_line.zoom ? non_negative_double(command_line.zoom)
                      : user_files      ? user_files->get_zoom_factor()
                                        : non_negative_double(1.0, non_negative_double());
    look_and_feel = program_look_and_feel(zoom);
    look_and_feel.init_fltk_colours();
    logging::Log_trace() << "display open, fonts measured";

    // With the window mapped and the book list drawn, the input method is
    // opened while the process has one thread, and a worker starts the core
    // check: it syncs the user's folder's name in its parent, sweeps the
    // leftovers of ended processes and checks the core. It starts only now,
    // so that it takes no processor from the start on a busy machine nor
    // keeps the user from seeing the window, and it keeps no key from the
    // book list. A close ends the start without waiting for it: the check
    // has guarded nothing yet, and its scratch books go at a later start.
    bool core_check_left = false;
    auto const start_core_check = [&] {
      if (!draw_exposed_unless_closed(longest_wait_for_drawing)) {
        core_check_left = true;
        return false;
      }
      if (open_left_input_method_now()) logging::Log_trace() << "input method opened";
      // A failure is told as soon as the worker has ended, action or not.
      if (!core_checked)
        self_test.emplace(
            [&] {
              // Keys typed meanwhile come first on a busy processor.
              give_way_to_other_threads();
              hold_self_test_for_tests();
              check_core();
            },
            [&] { guarded(finish_core_check); });
      return true;
    };

    guarded([&] {
      if (early_failure) std::rethrow_exception(early_failure);
      if (command_line.purge_upload_data) Uploader::purge_upload_data(*user_files);
      uploader.emplace(*user_files, parameters, general_settings);
      main_window = std::make_unique<Ravnbok_main_window>(
          *installation_files, *user_files, general_settings, temporary_settings, *uploader, options_summary,
          Ravnbok_main_window::Start_checks{start_core_check, [&] { guarded(finish_core_check); }});
      if (core_check_left) {
        result = 0;
        return;
      }
      close_on_termination_signals(
          [&] {
            (*main_window->handler_of(Menu_command::file_close))();
            return !main_window->shown();
          },
          [&] { return main_window->is_closing(); });
      // The close box's close too runs where no handler is under way.
      main_window->callback([](Fl_Widget* window, void*) { close_between_waits([window] { window->hide(); }); });
      main_window_ran = true;
      result = run_event_loop();
      logging::Log_info() << "Fl::run() ended, retval " << result;
      // Closed before the check has ended: nothing was done that it guards.
      if (!core_checked && self_test && !self_test->ended_within(std::chrono::milliseconds(0)))
        core_check_left = true;
      else
        finish_core_check();
    });
    if (work_left_running()) {
      // A backup held where no flag reaches it (a share that has stopped
      // answering) was left running with what it uses: the window, the
      // user's folder and the settings stay until the process goes, and
      // with it the locks.
      if (self_test) self_test->abandon();
      logging::Log_warning() << "work left running: returning from main without letting go, retval " << result;
      end_the_process_now(result);
    }
    if (core_check_left) {
      // What holds the user's folder is let go as at every end; the check's
      // worker and the temporary folder it uses are left to the process's end.
      main_window.reset();
      uploader.reset();
      user_files.reset();
      // No book was made: the folder's name, if the worker had not synced
      // it yet, is synced by the next start before its check ends.
      if (self_test) self_test->abandon();
      logging::Log_info() << "closed before the self-test ended, returning from main, retval " << result;
      end_the_process_now(result);
    }
  }
  logging::Log_info() << "returning from main, retval " << result;
  return result;
}
