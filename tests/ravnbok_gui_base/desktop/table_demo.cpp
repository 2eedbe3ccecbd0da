// A window with one table for tests that drive it from outside with xdotool
// and xclip. Whenever what the table shows changes, it writes one line:
//   state: focus=<table|editor|other> cursor=<r>,<c> edit=<r>,<c>|- rows=<n>
//          sel=<selection> cells=<row>|<row>... windows=<id>:<title>,...
// with a row's cells joined by ";". The first argument names the style:
// expanding (the default), fixed or rows. The display is opened as the
// program opens it; the first line says whether that opened the input method
// and what XMODIFIERS holds after it:
//   display open: input method=<0|1> XMODIFIERS=<value|unset>
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quorix/money.hpp"
#include "quorix/non_negative_double.hpp"
#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/any_input_field.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"
#include "ravnbok_gui_base/interpreted_input_field.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

// FLTK's input context, not declared in its headers.
extern XIC fl_xim_ic;

using namespace quorix;

namespace {

Expanding_input_table* table = nullptr;
std::string last_state;

std::string focus_name()
{
  if (Fl::focus() == table) return "table";
  if (table->get_current_input_field() && table->get_current_input_field()->contains(Fl::focus())) return "editor";
  return "other";
}

std::string state()
{
  auto const cursor = table->get_cursor_position();
  auto const edit = table->get_editing_cell();
  std::string line = "state: focus=" + focus_name() + " cursor=" + std::to_string(cursor.row) + "," +
                     std::to_string(cursor.column) + " edit=" +
                     (table->editing() ? std::to_string(edit.row) + "," + std::to_string(edit.column) : "-") +
                     " rows=" + std::to_string(table->rows()) + " sel=" + table->get_selected_area().to_string() +
                     " cells=";
  for (long r = 0; r < table->rows(); ++r) {
    if (r > 0) line += "|";
    for (long c = 0; c < table->columns(); ++c) {
      if (c > 0) line += ";";
      line += u8string_to_string(table->get_canonical(r, c, false));
    }
  }
  line += " windows=";
  for (auto* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->shown()) line += std::to_string(fl_xid(w)) + ":" + (w->label() ? w->label() : "") + ",";
  return line;
}

void report(void*)
{
  auto const now = state();
  if (now != last_state) {
    std::printf("%s\n", now.c_str());
    std::fflush(stdout);
    last_state = now;
  }
  Fl::repeat_timeout(0.02, report);
}

Expanding_input_table::Style style_named(std::string_view name)
{
  if (name == "fixed") return Expanding_input_table::fixed_input;
  if (name == "rows") return Expanding_input_table::row_select;
  return Expanding_input_table::expanding_input;
}

}  // namespace

int main(int argc, char** argv)
{
  open_display_with_input_method_later();
  char const* const modifiers = std::getenv("XMODIFIERS");
  std::printf("display open: input method=%d XMODIFIERS=%s\n", fl_xim_ic != nullptr, modifiers ? modifiers : "unset");
  std::fflush(stdout);
  use_fltk_file_chooser();
  look_and_feel = Look_and_feel(0, 12, non_negative_double(screen_scaling(), non_negative_double()),
                                non_negative_double(1.0, non_negative_double()), colour::black,
                                Colour{212, 227, 247}, colour::white, {});
  look_and_feel.init_fltk_colours();

  Fl_Window window(640, 400, "Tabeltest");
  table = add_widget<Expanding_input_table>(10, 10, 620, 380, 4, style_named(argc > 1 ? argv[1] : "")).get();
  table->col_header(1);
  table->row_header(1);
  table->col_resize(1);
  table->col_resize_min(20);
  table->set_column_data(0, u8"Tekst", u8"", FL_ALIGN_LEFT, -20, add_widget<any_input_field>().get(), 0);
  table->set_column_data(1, u8"Beløb", u8"", FL_ALIGN_RIGHT, 13, add_widget<interpreted_input_field<Money>>().get(),
                         0);
  table->set_column_data(2, u8"Dato", u8"", FL_ALIGN_LEFT, 10,
                         add_widget<interpreted_input_field<Simple_date>>().get(), 0);
  table->set_column_data(3, u8"Note", u8"", FL_ALIGN_LEFT, 8, nullptr, 0);
  window.end();
  for (int r = 0; r < 6; ++r)
    table->add_row({u8"tekst " + to_u8string(r), to_u8string(r) + u8",5", u8"2024-01-0" + to_u8string(r + 1)});
  window.show();
  table->take_focus();
  Fl::add_timeout(0.02, report);
  return Fl::run();
}
