// The daybook view: the grid where postings are typed, the balance line
// under it, and the buttons for the daybook's voucher files (F4), the check
// with its simulated posting (F8) and the posting (F10). It warns when the
// book cannot take postings, attaches files dropped on the grid, and hands
// the typed rows to the book when the main window leaves it. The view never
// replaces itself: it asks the main window through its requests, which run
// after the view's own event.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <FL/Fl_Check_Button.H>

#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_gui/daybook/running_balances.hpp"
#include "ravnbok_gui_base/fl_button.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Daybook_table;
class Line_display;
struct Daybook_panel_context;
struct Daybook_voucher_record;
struct Temporary_settings;

// What the view asks of the main window.
struct Daybook_requests {
  // The daybook view built anew.
  std::function<void()> show_daybook;
  std::function<void(Account_number)> show_specific_account;
};

class Daybook_panel : public Panel {
public:
  static constexpr char8_t const* post_error_title = u8"Kassekladden kunne ikke bogføres";
  static constexpr char8_t const* check_error_title = u8"Kassekladden kunne ikke posteres";

  // At the current group's top left, filling it. A read-only or closed
  // book (unless the run permits postings in a closed book) shows its
  // daybook in a read-only grid without buttons.
  Daybook_panel(Daybook_requests requests, Book& book, Temporary_settings const& permissions,
                Daybook_panel_context& context);
  // Stores the typed rows in the book when they may and must be; a failure
  // throws and leaves the rows on screen.
  void save();
  // The same without a display: the rows and the text being typed are read
  // and stored, and nothing on the screen changes.
  void save_without_display();
  void print() const override;
  void set_print_headings();

  // The grid's callbacks.
  void daybook_updated_handler();
  void file_drop_handler();
  // The buttons' actions.
  void add_vouchers_handler();
  void suggest_contra_account_onoff();
  void show_accounting_entries_handler();
  void commit_handler_warn();
  void commit_handler_nowarn();
  void commit_handler(bool without_warnings);
  // What follows a posting that the book holds: the grid shows the book's
  // daybook, a voucher file that failed is told, and the posted rows are
  // offered for print.
  void show_posted(std::vector<Daybook_entry> const& posted, std::string const& posting_time,
                   std::set<Daybook_voucher_record> const& moved_files, std::string const& voucher_failure);

  // The book's check of the entries; a refusal that a run permission lifts
  // is explained.
  std::vector<Accounting_entry> check(std::vector<Daybook_entry> entries, std::ostream* warnings) const;

  Daybook_table* get_table() const { return table; }
  Line_display* balance_display() const { return balance_area; }
  FLButton<Fl_Check_Button>* suggestion_check_box() const { return suggest_check; }

private:
  void warn_on_opening(bool read_only_grid) const;
  void make_buttons(int x, int y, int w, int h, bool read_only_grid);
  // Shows the warnings, when there are any, and asks whether to go on.
  bool warnings_accepted(std::string const& warnings) const;

  Daybook_requests requests;
  Book& book;
  Temporary_settings const& permissions;
  Daybook_panel_context& context;
  Daybook_table* table = nullptr;
  Line_display* balance_area = nullptr;
  Balance_line balance_line;
  FLButton<Fl_Check_Button>* suggest_check = nullptr;
  std::function<void()> show_accounting_entries_action;
  std::function<void()> add_vouchers_action;
  std::function<void()> commit_action;
  std::function<void()> suggest_contra_account_action;
};

}  // namespace quorix
