// The steps of the program's start that touch FLTK or the process, for main
// in ravnbok.cpp: the Danish button labels of FLTK's own boxes, the font
// report of a debug log and the SIGABRT handler.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace quorix {

// FLTK's standard button labels: "Afbryd", "Luk", "Nej", "OK", "Ja".
void set_standard_button_labels();

// Logs font 0's name and the sizes the display has of it, at debug level;
// changes nothing.
void use_system_default_for_helvetica();

// An abort() shows the internal-error report and ends the process with
// status 1; a second one ends it at once. Throws std::runtime_error when the
// handler cannot be installed.
void install_abort_handler();

// Work started on a worker thread at construction: the start-up checks its
// core this way while the GUI thread opens the display and measures the
// fonts. finish() waits for it and rethrows what it threw; the destructor
// waits for work that was not finished, so the work never outlives what it
// uses.
class Background_work {
public:
  explicit Background_work(std::function<void()> work);
  ~Background_work();
  Background_work(Background_work const&) = delete;
  Background_work& operator=(Background_work const&) = delete;

  void finish();

private:
  std::future<void> result;
  std::thread worker;
};

// The work of removing what the folder holds now, for a Background_work:
// what comes into the folder later stays. Errors are ignored; the folder's
// owner removes what is left.
std::function<void()> removal_of_present_entries(std::filesystem::path const& folder);

}  // namespace quorix
