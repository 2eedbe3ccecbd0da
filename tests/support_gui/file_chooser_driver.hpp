// Drives FLTK's own file chooser, the one the tests switch to: types a name
// into its file name field and presses OK, picks files from its list, or
// closes it as the close box does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <FL/Fl_Window.H>

namespace test_support {

// What the file name field holds when the chooser comes up.
std::string chooser_file_name(Fl_Window& chooser);

void choose_in_chooser(Fl_Window& chooser, std::filesystem::path const& file);
// Types the name into the file name field and presses Enter there, where
// the chooser looks at whether the file is there.
void enter_in_chooser(Fl_Window& chooser, std::filesystem::path const& file);
// Names of entries in the folder the chooser shows.
void choose_listed_in_chooser(Fl_Window& chooser, std::vector<std::string> const& names);
void cancel_chooser(Fl_Window& chooser);

}  // namespace test_support
