// The main window's menu without its widgets: the entries in order with the
// FLTK menu path and shortcut of each, which entries the open book lets the
// user choose, and the kinds of view the window shows with the title each
// gives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class Book;

// 0 while no view is shown.
enum class now_showing_type : int {
  none = 0,
  book_select = 1,
  metadata = 2,
  daybook = 3,
  layout = 4,
  journal = 5,
  account = 6,
  vat_codes = 7,
  balance = 8,
  transaction_numbers = 9,
  vouchers = 10,
  customers = 11,
  customer_account_sheet = 12,
  products = 13,
  invoices = 14,
  journaled_daybook_entries = 15,
};

// For log lines: "book select", "daybook", …; "undefined" for any other value.
std::string to_string(now_showing_type kind);
bool is_view_kind(now_showing_type kind);

enum class Menu_command {
  file_open,
  file_new,
  book_backup,
  system_backup,
  book_restore,
  book_restore_from_system_backup,
  system_restore,
  file_close,
  show_metadata,
  show_daybook,
  show_layout,
  show_account,
  show_journal,
  show_balance,
  show_invoices,
  show_all_vouchers,
  show_journaled_daybook_entries,
  show_vat_codes,
  show_transaction_numbers,
  book_close,
  post_close_entries_export,
  daybook_entries_import,
  activate_debtor_accounting,
  show_products,
  show_customers,
  show_customer_account_sheet,
  issue_invoice,
  record_invoice,
  edit_company_information,
  temporary_settings,
  setup_autobackup,
  zoom_level,
  print,
  print_accounts,
  help_help,
  help_about,
};

struct Main_menu_entry {
  // Submenus and entry joined by "/" as FLTK's Fl_Menu_::add() takes them;
  // a "/" inside a label is escaped so it stays in the label.
  std::string path;
  int shortcut = 0;
  Menu_command command;
};

// Every entry of the menu bar in menu order, labels in their Linux form and
// without the shortcut that the menu shows beside them ("Kassekladde", Ctrl+2).
std::vector<Main_menu_entry> const& main_menu_entries();

// A label as one step of an FLTK menu path.
std::string menu_path_label(std::u8string_view label);

struct Book_state {
  bool open = false;
  bool debtor_accounting = false;
  bool closed = false;
  bool read_only = false;
  bool post_close_entries = false;

  static Book_state of(Book const& book);
};

// The entries whose state follows the open book, in the order they are
// switched on.
std::vector<Menu_command> const& book_dependent_commands();

// Whether the book lets the user choose the entry. Entries no book governs
// (closing, the settings, help) always may.
bool switched_on(Menu_command command, Book_state const& book);

// The entry that shows this kind of view; it is switched off while the view
// is shown. Nothing for a value that is no view.
std::optional<Menu_command> entry_of_view(now_showing_type kind);

// The window's title while the view is shown; nothing where the view sets
// its own title (journal, account sheet, result and balance) or the value
// is no view.
std::optional<std::u8string> window_title(now_showing_type kind, std::u8string const& book_name);

}  // namespace quorix
