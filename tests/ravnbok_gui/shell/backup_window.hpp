// What the tests of the main window's backups, restores and close sequence
// share: the window over a user folder of the test's own, books as the
// program makes them, a process temporary folder for unpacking, GNU tar's
// view of an archive, and the texts of the boxes that come up.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <FL/Fl.H>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/process_tempdir.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/wait_indicator_dialogue.hpp"
#include "tests/ravnbok_engine/book_folders.hpp"
#include "tests/ravnbok_gui/shell/shell_test_support.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support_gui/gui_test.hpp"

namespace backup_window {

using namespace quorix;
namespace fs = std::filesystem;
using book_folders::tree;
using test_support::read_file;
using test_support::Temp_dir;

// GNU tar's names for a backup archive behind its 128-byte preamble.
inline std::vector<std::string> tar_listing(fs::path const& archive)
{
  int status = -1;
  auto const text = test_support::run_command("tail -c +129 '" + archive.string() + "' | tar -tf -", &status);
  EXPECT_EQ(status, 0) << text;
  std::vector<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

// The names of the files in the folder.
inline std::vector<std::string> files_in(fs::path const& folder)
{
  std::vector<std::string> names;
  for (auto const& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Box_step {
  std::string title;
  std::string* text;
  std::function<void(Fl_Window&)> step;
  std::chrono::steady_clock::time_point deadline;
};

inline void try_box_step(void* data)
{
  std::unique_ptr<Box_step> pending(static_cast<Box_step*>(data));
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->shown() && window->label() && pending->title == window->label() &&
        dynamic_cast<Choice_dialogue*>(window)) {
      if (pending->text) *pending->text = shell_test::shown_text(*window);
      pending->step(*window);
      return;
    }
  if (std::chrono::steady_clock::now() > pending->deadline) {
    ADD_FAILURE() << "no box titled " << pending->title;
    for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
      if (window->modal()) window->hide();
    return;
  }
  Fl::repeat_timeout(0.02, try_box_step, pending.release());
}

struct Boxes_step {
  // True once the script is through.
  std::function<bool(Fl_Window&)> handle;
  std::chrono::steady_clock::time_point deadline;
};

// Every message box that comes up, whatever its title, until the script
// says it is through; wait boxes are left alone.
inline void try_boxes_step(void* data)
{
  std::unique_ptr<Boxes_step> pending(static_cast<Boxes_step*>(data));
  for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->shown() && dynamic_cast<Choice_dialogue*>(window) && !dynamic_cast<Wait_indicator_dialogue*>(window)) {
      if (pending->handle(*window)) return;
      break;
    }
  if (std::chrono::steady_clock::now() > pending->deadline) {
    ADD_FAILURE() << "the boxes did not come";
    for (auto* window = Fl::first_window(); window; window = Fl::next_window(window))
      if (window->modal()) window->hide();
    return;
  }
  Fl::repeat_timeout(0.02, try_boxes_step, pending.release());
}

class Backup_window_test : public test_support::Gui_test {
protected:
  Backup_window_test() { fs::create_directory(files); }

  // Without an uploader configuration the remote backup stays off.
  Ravnbok_main_window& open()
  {
    auto& window = make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings,
                                                    uploader, u8"");
    pump();
    return window;
  }

  // A book as the program creates it; let go of at once.
  fs::path make_book(std::u8string const& name)
  {
    std::istringstream chart("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;"
                             "ERST kontonummer\n1000;Salg;i\n5820;Bank;a;b\n");
    std::istringstream vat("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n");
    Book const book(user_files, general_settings, temporary_settings, name, Simple_date(2024, 1, 1),
                    Simple_date(2024, 12, 31), Layout(chart), Vat_codes(vat), {}, Customers(), {}, {}, {}, {});
    return book.cget_owner().get_book_folder();
  }

  // Runs the step on the next message box with the title, keeping its text.
  // Only a message box will do: the main window may carry the same title.
  static void on_box(std::string const& title, std::string* text, std::function<void(Fl_Window&)> step)
  {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Fl::add_timeout(0.02, try_box_step, new Box_step{title, text, std::move(step), deadline});
  }
  // Answers the next box with the title with Enter, keeping its text.
  static void answer(std::string const& title, std::string* text)
  {
    on_box(title, text, [](Fl_Window& box) { press_return(box); });
  }
  static void on_boxes(std::function<bool(Fl_Window&)> handle)
  {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Fl::add_timeout(0.02, try_boxes_step, new Boxes_step{std::move(handle), deadline});
  }
  static void press_button(Fl_Window& box, int number)
  {
    auto& choice = dynamic_cast<Choice_dialogue&>(box);
    Fl_Widget* const buttons[] = {choice.first_button(), choice.second_button(), choice.third_button()};
    ASSERT_NE(buttons[number - 1], nullptr);
    click(*buttons[number - 1]);
  }

  Temp_dir home;
  // Books sync every file they write; in memory that costs nothing.
  test_support::Scoped_env tmpdir{"TMPDIR", [this] {
                                    fs::create_directory(home / "tmp");
                                    return (home / "tmp").string();
                                  }()};
  Process_tempdir process_tempdir{u8"ravnbok-temp-"};
  fs::path const files = home / "filer";
  Ravnbok_installation_files installation{u8"ravnbok", home / ".ravnbok", u8"Ravnbok version 1.0.22, Linux\n",
                                          u8"Ravnbok version 1.0.22, Linux"};
  Ravnbok_user_files user_files{home / ".ravnbok", u8"Ravnbok version 1.0.22, Linux\n",
                                u8"Ravnbok version 1.0.22, Linux"};
  fs::path const user_dir = home / ".ravnbok";
  General_settings const general_settings;
  Temporary_settings temporary_settings;
  Uploader::Parameters parameters;
  Uploader uploader{user_files, parameters, general_settings};
};

}  // namespace backup_window
