/*
 * Shows the postings that a set of daybook entries would give, in a table with buttons to close,
 * print or commit. The table turns the entries into simulated postings, formats them as rows and
 * measures their texts before showing them. The dialogue builds table and buttons, then grows its
 * window towards the content within the screen. It posts nothing itself: the commit button sets a
 * flag for the caller to act on and hides the window.
 */
#include "ravnbok_gui/daybook/accounting_entries_dialogue.hpp"

#include <algorithm>

#include <FL/Fl.H>

#include "quorix/logging.hpp"
#include "ravnbok_gui/daybook/accounting_entries_model.hpp"
#include "ravnbok_gui/table_rows.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/table_row_source.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {

Accounting_entries_table::Accounting_entries_table(int x, int y, int w, int h, Book const& book_,
                                                   std::vector<Accounting_entry> const& entries)
    : General_display_table(x, y, w, h, 8, row_select), book(book_)
{
  row_header(1);
  col_header(1);
  row_resize(0);
  col_resize(1);
  col_resize_min(20);
  auto const& width = look_and_feel.field_width;
  set_column_data(0, u8"", u8"bilagsnr", FL_ALIGN_RIGHT, width.voucher_number, nullptr, 0);
  set_column_data(1, u8"", u8"dato", FL_ALIGN_RIGHT, width.date, nullptr, 0);
  set_column_data(2, u8"", u8"tekst", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(3, u8"", u8"konto", FL_ALIGN_RIGHT, width.account, nullptr, 0);
  set_column_data(4, u8"", u8"kontonavn", FL_ALIGN_LEFT, width.text, nullptr, 0);
  set_column_data(5, u8"til", u8"(debet)", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_column_data(6, u8"fra", u8"(kredit)", FL_ALIGN_RIGHT, width.amount, nullptr, 0);
  set_column_data(7, u8"", u8"saldo", FL_ALIGN_RIGHT, width.balance, nullptr, 0);
  set_auto_fit_column(2);
  set_auto_fit_column(4);
  // The columns must be set up by now, as populate_table measures as many as columns() gives; the
  // cursor is placed once the rows are in.
  populate_table(entries);
  cursor_home();
}

void Accounting_entries_table::populate_table(std::vector<Accounting_entry> const& entries)
{
  // The formatter holds a reference to the book, not a copy, so the book must last as long as rows
  // are formatted.
  auto rows = formatted_rows(simulated_postings(book, entries),
                             [&book = book](Simulated_posting const& simulated, Table_row& cells) {
                               auto texts = simulated_posting_row(book, simulated).texts();
                               // Stops at the shorter of the two, so that neither is used past its
                               // end.
                               for (std::size_t c = 0; c < texts.size() && c < cells.size(); ++c)
                                 cells[c].text = std::move(texts[c]);
                             });
  // The postings of one daybook: read whole once, so that every column
  // knows its widest text.
  auto const widest = every_text(*rows, static_cast<std::size_t>(columns()));
  show_rows(std::move(rows), widest);
}

Accounting_entries_dialogue::Accounting_entries_dialogue(std::u8string const& title, Book const& book,
                                                         std::vector<Accounting_entry> const& entries, bool* commit_)
    // As wide as the main window's views, which fit the screen: the two
    // text columns keep their 25 characters beside the six others.
    : Dialogue_window(std::min(look_and_feel.panel_width, Fl::w()), look_and_feel.dialogue_height, title, true, -1),
      commit(commit_),
      close_action([this] { hide(); }),
      commit_action([this] { request_commit(); }),
      print_action([this] { print(); })
{
  logging::Log_trace() << "Accounting_entries_dialogue ctor";
  Widget_factory const factory;
  int const buttons_h = look_and_feel.button_area_height;
  table = factory.create<Accounting_entries_table>(inner.x, inner.y, inner.w, inner.h - buttons_h, book, entries).get();
  table->add_print_heading(title);
  auto const group = factory.create<Button_group>(inner.x, inner.y + inner.h - buttons_h, inner.w, buttons_h);
  Place place(group.get());
  // The buttons get the addresses of action members whose lambdas hold this, so the dialogue must
  // stay where it is in memory while they can be pressed.
  factory.create<Cancel_button>(&place, factory.wide(), factory.bh(), u8"Luk (Esc)", &close_action);
  factory.create<Print_button>(&place, factory.wide(), factory.bh(), &print_action);
  factory.create<Button>(&place, factory.wide(), factory.bh(), commit_label, &commit_action, FL_F + 10);
  group->end();
  // The table takes up the window's growth, which fit_to_content counts on: a window made 100
  // pixels higher gives a table 100 higher, while the button row keeps its height.
  resizable(table);
  fit_to_content();
  table->take_focus();
  logging::Log_debug() << "Accounting_entries_dialogue ctor done";
}

void Accounting_entries_dialogue::fit_to_content()
{
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh);
  // Never smaller than the standard dialogue, nor larger than the screen.
  auto const fit_height = [&] {
    int columns_w = table->row_header() ? table->row_header_width() : 0;
    for (long c = 0; c < table->columns(); ++c) columns_w += table->col_width(static_cast<int>(c));
    int const inside_w = table->w() - Fl::box_dw(table->box());
    // A sideways scrollbar takes its height from the rows, so it is added when the columns are
    // wider than the table's inside.
    int const scrollbar_h = columns_w > inside_w ? Fl::scrollbar_size() : 0;
    int const rows_h = static_cast<int>(table->rows()) * table->row_height();
    int const wanted = table->col_header_height() + rows_h + Fl::box_dh(table->box()) + scrollbar_h;
    // h() - table->h() is the height of all but the table: a window of 500 with a table of 440 and
    // 600 wanted gives 660, if the screen has room. The max keeps clamp's upper bound from falling
    // below the lower one on a low screen, which clamp does not allow.
    size(w(), std::clamp(h() - table->h() + wanted, h(), std::max(h(), sh)));
  };
  fit_height();
  size(std::clamp(w() - table->w() + table->width_for_whole_content(), w(), std::max(w(), sw)), h());
  // Wider, it may no longer scroll sideways.
  fit_height();
}

void Accounting_entries_dialogue::request_commit()
{
  logging::Log_trace() << "Accounting_entries_dialogue::request_commit";
  // The pointer may be null. The flag is set but never cleared here, so the caller must start it
  // at false to tell a commit from a plain close.
  if (commit) *commit = true;
  logging::Log_trace() << "Accounting_entries_dialogue::request_commit: hide";
  hide();
}

void Accounting_entries_dialogue::print() const { table->print(); }

}  // namespace quorix
