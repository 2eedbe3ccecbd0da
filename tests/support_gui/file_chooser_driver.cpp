/*
 * Works an open FLTK chooser by searching its widget tree for the child of the wanted class,
 * setting its value or selection, then running the OK button's callback or sending Return as a
 * key. A widget that is not there fails the test and ends the helper early.
 */
#include "tests/support_gui/file_chooser_driver.hpp"

#include <gtest/gtest.h>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>

#include "tests/support_gui/gui_test.hpp"

namespace test_support {
namespace {

// Depth first, the widget itself before its children; the first match wins, and null means none.
template <typename W>
W* find_widget(Fl_Widget* widget)
{
  if (auto* const found = dynamic_cast<W*>(widget)) return found;
  if (auto* const group = widget->as_group())
    for (int i = 0; i < group->children(); ++i)
      if (auto* const found = find_widget<W>(group->child(i))) return found;
  return nullptr;
}

void press_ok(Fl_Window& chooser)
{
  auto* const ok = find_widget<Fl_Return_Button>(&chooser);
  ASSERT_NE(ok, nullptr);
  ok->do_callback();
}

}  // namespace

std::string chooser_file_name(Fl_Window& chooser)
{
  auto* const input = find_widget<Fl_File_Input>(&chooser);
  return input && input->value() ? input->value() : "";
}

void choose_in_chooser(Fl_Window& chooser, std::filesystem::path const& file)
{
  auto* const input = find_widget<Fl_File_Input>(&chooser);
  ASSERT_NE(input, nullptr);
  input->value(file.c_str());
  press_ok(chooser);
}

void enter_in_chooser(Fl_Window& chooser, std::filesystem::path const& file)
{
  auto* const input = find_widget<Fl_File_Input>(&chooser);
  ASSERT_NE(input, nullptr);
  input->value(file.c_str());
  // Key events go to the focus widget, so without this Return would reach whichever child had the
  // focus.
  input->take_focus();
  Gui_test::press_return(chooser);
}

void choose_listed_in_chooser(Fl_Window& chooser, std::vector<std::string> const& names)
{
  auto* const list = find_widget<Fl_File_Browser>(&chooser);
  ASSERT_NE(list, nullptr);
  for (auto const& name : names) {
    bool found = false;
    // Browser lines count from 1, and a line's text can be null.
    for (int line = 1; line <= list->size(); ++line)
      if (list->text(line) && name == list->text(line)) {
        list->select(line, 1);
        found = true;
      }
    EXPECT_TRUE(found) << name << " is not listed";
  }
  press_ok(chooser);
}

void cancel_chooser(Fl_Window& chooser) { chooser.do_callback(); }

}  // namespace test_support
