// The program's one top-level window: the menu bar, the view area below it
// that shows one view at a time, the open book (an empty book when none is
// open), the books changed during the run, and the remote backup's
// messages. Each menu entry calls one handler member; an entry whose handler
// is not set stays inactive. Closing the window ends the run.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/invoicing/customers_panel_context.hpp"
#include "ravnbok_gui/invoicing/products_panel_context.hpp"
#include "ravnbok_gui/registers/journal_model.hpp"
#include "ravnbok_gui/registers/journaled_daybook_entries_panel_context.hpp"
#include "ravnbok_gui/registers/layout_panel_context.hpp"
#include "ravnbok_gui/registers/vouchers_panel_context.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"
#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"
#include "ravnbok_gui/shell/book_name_chooser.hpp"
#include "ravnbok_gui/shell/main_menu.hpp"
#include "ravnbok_gui_base/invoices_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"
#include "ravnbok_gui_base/window.hpp"

class Fl_Menu_;
class Fl_Menu_Bar;

namespace quorix {

class Book_select_panel;
class Metadata_panel;
class Ravnbok_installation_files;
class Ravnbok_user_files;
class Tab_corrected_group;
class Uploader;
struct General_settings;
struct Wait_box;
struct Temporary_settings;

// The index of the first entry that carries the handler; a handler no entry
// carries is a programming error.
int find_menu_index(Fl_Menu_ const& menu, std::function<void()> const* handler);

class Ravnbok_main_window : public Window {
public:
  using now_showing_type = quorix::now_showing_type;

  // How the start checks its core around the window.
  struct Start_checks {
    // Runs once the window is mapped, before any event is handled: the start
    // draws the book list and sets its check going there, and what it throws
    // leaves the constructor. False when the user closed the window
    // meanwhile: the close sequence runs at once and the rest of the start
    // is left out.
    std::function<bool()> once_mapped;
    // Runs before every menu action and every action of the book selection,
    // and before the remote backup starts: the check is finished there, so
    // that no book is touched by a core that failed it. Typing in the book
    // list waits for nothing.
    std::function<void()> before_book_work;
  };

  // Shows the book selection, then shows the options summary and starts the
  // remote backup.
  Ravnbok_main_window(Ravnbok_installation_files const& installation_files, Ravnbok_user_files& user_files,
                      General_settings const& general_settings, Temporary_settings& temporary_settings,
                      Uploader& uploader, std::u8string const& options_summary, Start_checks start_checks = {});
  ~Ravnbok_main_window() override;

  // Escape goes back to the previous view.
  int handle(int event) override;
  // The close sequence: the book is let go of and the uploader stopped
  // before the window goes, which ends the event loop.
  void hide() override;
  // From the close's start until it ends, or until typed rows that cannot
  // be stored keep the program open.
  bool is_closing() const { return closing; }
  // The display is gone: the close stores what it would and lets go of the
  // book without a word to the X server, waiting for the work under way
  // (a backup, a restore, an upload) until `give_up` at most. The rest of
  // the close waits for the next run, as after a power cut. A termination
  // signal's close whose work outlasted its bound ends so too; `cause`
  // begins the log's lines.
  void close_without_display(std::chrono::steady_clock::time_point give_up,
                             std::string_view cause = "the display is lost");

  // Menu bar and view area, again after a zoom change.
  void build_window();

  static std::string to_string(now_showing_type kind) { return quorix::to_string(kind); }
  void now_showing(now_showing_type kind);
  void adapt_menu(now_showing_type kind);
  void conditionally_activate_menu_items();
  void deactivate_all_menu_items();
  // An entry whose handler is not set cannot be switched on.
  void activate_menu_item(std::function<void()>* handler);
  void deactivate_menu_item(std::function<void()>* handler);

  void show_book_select();
  void show_previous();
  void leave_current_view();
  // Stores the view shown and removes its widgets, leaving the window as it is otherwise.
  void put_away_current_view();
  void remove_client_area_widgets();

  void drop_current_book();
  void file_close_handler();

  void upload_error_message_handler();
  void show_upload_error_messages();

  // Backups and restores (main_window_backups.cpp, main_window_restores.cpp).
  using Output_file_chooser = std::function<std::filesystem::path(
      std::u8string const& title, std::u8string const& filter, std::u8string const& preset_name,
      std::u8string const& default_extension, std::filesystem::path const& start_folder)>;
  void book_backup_handler();
  // An empty name lets the user pick the book.
  void backup_book(std::u8string name);
  void system_backup_handler();
  void book_restore_handler();
  void book_restore_from_system_backup_handler();
  void system_restore_handler();
  // Where the user picks a book: until one is set, picking is cancelled.
  void set_book_name_chooser(Book_name_chooser chooser) { book_name_chooser = std::move(chooser); }
  // Where the backups' files are named; choose_output_file unless replaced.
  void set_backup_file_chooser(Output_file_chooser chooser) { choose_backup_file = std::move(chooser); }

  // The window's least size: the shown view's, below its menu bar, and
  // the bar's titles whole. Given to the window manager as the window's
  // size range each time a view is shown.
  Panel::Size least_size() const;
  Fl_Menu_Bar* get_menu_bar() const { return menu_bar; }
  now_showing_type get_showing() const { return showing; }
  // The handler member behind a menu entry.
  std::function<void()>* handler_of(Menu_command command);

  // View switching and the book's life in the window: opening, creating,
  // closing and deleting books (main_window_views.cpp, main_window_books.cpp).
  void show_metadata();
  void open_book(std::u8string const& name);
  void delete_book(std::u8string const& name);
  void file_open_handler();
  void file_new_handler();
  Book const& current_book() const { return book; }
  std::set<std::u8string> const& get_changed_books() const { return changed_books; }
  now_showing_type get_previous_showing() const { return previous_showing; }
  Book_select_panel* get_book_select_panel() const { return book_select_panel; }
  Metadata_panel* get_metadata_panel() const { return metadata_panel; }
  // Picks a book: the one to back up, to restore out of a system backup,
  // or whose chart a new book copies.
  Book_name_chooser book_name_chooser;
  // Set by a view that keeps typed rows (the daybook): leaving the view
  // saves them first, and a failed save keeps the view shown.
  std::function<void()> save_shown_view;
  // The same save without a display: it reads the rows and what is being
  // typed, and changes nothing on the screen.
  std::function<void()> save_shown_view_without_display;

  // The views of the book, one family to a file: each family binds the
  // menu actions of its views and defines their show_* there.

  // The daybook (main_window_daybook.cpp).
  void show_daybook();
private:
  void bind_daybook_actions();

  // The journal and the registers (main_window_registers.cpp).
public:
  // A valid number puts the journal on that voucher or invoice.
  void show_journal(Transaction_or_invoice_number number);
  void show_journaled_daybook_entries();
  void show_transaction_numbers();
  void show_vat_codes();
  void show_vouchers(Transaction_or_invoice_number number);
  void show_all_vouchers();
private:
  void bind_register_actions();
  Journaled_daybook_entries_panel_context journaled_daybook_entries_context;
  Vouchers_panel_context vouchers_context;

  // The chart of accounts (main_window_chart.cpp).
public:
  void show_layout();
private:
  void bind_chart_actions();
  Layout_panel_context layout_context;

  // Account sheets, result and balance (main_window_reports.cpp).
public:
  void show_account();
  void show_specific_account(Account_number account);
  void show_balance();
private:
  void bind_report_actions();

  // Customers and their account sheets (main_window_customers.cpp).
public:
  void show_customers();
  void show_customer(std::string const& uuid);
  void show_customer_account_sheet();
  void show_specific_customer_account_sheet(std::string uuid);
private:
  void bind_customer_actions();
  Customers_panel_context customers_context;

  // Products (main_window_products.cpp).
public:
  void show_products();
private:
  void bind_product_actions();
  Products_panel_context products_context;

  // The invoice list and the invoice dialogues (main_window_invoices.cpp,
  // main_window_invoice_dialogues.cpp).
public:
  void show_invoices();
  void show_specific_invoice(Invoice_number number);
  void show_invoices_customer(std::string const& uuid);
private:
  void bind_invoice_actions();
  Invoices_panel_context invoices_context;

private:
  void bind_view_and_book_actions();
  // The menu entry's action inside the guard; with `fall_back`, a view that
  // could not be built gives way to the book selection.
  std::function<void()> guarded_action(Menu_command command, std::function<void()> action, bool fall_back = true);
  void recover_view();
  // The daybook once it is built; until then the master data.
  void show_opened_book();
  Book_select_panel* book_select_panel = nullptr;
  Metadata_panel* metadata_panel = nullptr;

private:
  void start_remote_backup();
  void reset_view_contexts();

  // Backups and restores: the automatic backup of the close sequence, the
  // restore of one unpacked book, and the view after a restore.
  void automatic_backup();
  void restore_unpacked_book(std::filesystem::path const& folder, std::u8string const& name, bool replace,
                             std::filesystem::path const& file, Wait_box const& box);
  void show_restored_book();
  Output_file_chooser choose_backup_file;

  // The folders the user chose (main_window_folders.cpp), which may lie on a
  // share that has stopped answering: read and stored as text, without a
  // look. The folder stored under the key, for a chooser to start in, which
  // asks whether it is there on a worker. And `folder` stored under the key
  // as it was just chosen.
  std::filesystem::path stored_folder(std::u8string const& key) const;
  void store_folder(std::u8string const& key, std::filesystem::path const& folder);

  Ravnbok_installation_files const& installation_files;
  General_settings const& general_settings;
  Temporary_settings& temporary_settings;
  Ravnbok_user_files& user_files;
  bool remote_backup_in_use = false;
  bool closing = false;
  Book book;
  Fl_Menu_Bar* menu_bar = nullptr;
  Tab_corrected_group* client_area = nullptr;
  std::set<std::u8string> changed_books;
  Uploader& uploader;
  std::function<void()> before_book_work;

  Daybook_panel_context daybook_context;
  Journal_panel_context journal_context;
  Account_sheet_panel_context account_sheet_context;
  Balance_table_context balance_context;
  Customer_account_sheet_context customer_account_sheet_context;

  now_showing_type showing = now_showing_type::none;
  now_showing_type previous_showing = now_showing_type::none;
  std::function<void()> print_current_view;

  // Each calls the member function of its name without "_action".
  std::function<void()> file_open_handler_action;
  std::function<void()> file_close_handler_action;
  std::function<void()> file_new_handler_action;
  std::function<void()> book_backup_handler_action;
  std::function<void()> system_backup_handler_action;
  std::function<void()> book_restore_handler_action;
  std::function<void()> book_restore_from_system_backup_handler_action;
  std::function<void()> system_restore_handler_action;
  std::function<void()> show_metadata_action;
  std::function<void()> show_daybook_action;
  std::function<void()> show_layout_action;
  std::function<void()> show_account_action;
  std::function<void()> show_journal_action;
  std::function<void()> show_balance_action;
  std::function<void()> show_transaction_numbers_action;
  std::function<void()> show_all_vouchers_action;
  std::function<void()> show_vat_codes_action;
  std::function<void()> activate_debtor_accounting_action;
  std::function<void()> show_customers_action;
  std::function<void()> show_customer_account_sheet_action;
  std::function<void()> show_products_action;
  std::function<void()> show_invoices_action;
  std::function<void()> show_journaled_daybook_entries_action;
  std::function<void()> record_invoice_action;
  std::function<void()> edit_company_information_action;
  std::function<void()> issue_invoice_action;
  std::function<void()> temporary_settings_handler_action;
  std::function<void()> book_close_handler_action;
  std::function<void()> post_close_entries_export_handler_action;
  std::function<void()> daybook_entries_import_handler_action;
  std::function<void()> help_help_handler_action;
  std::function<void()> help_about_handler_action;
  std::function<void()> print_handler_action;
  std::function<void()> print_accounts_handler_action;
  std::function<void()> setup_autobackup_handler_action;
  std::function<void()> zoom_level_handler_action;
  std::function<void()> upload_error_message_handler_action;

  // The handlers that run a dialogue, print, show help, close the year and
  // carry post-close entries to the next year's book.
public:
  void record_invoice();
  void edit_company_information();
  void issue_invoice();
  void temporary_settings_handler();
  void zoom_level_handler();
  void setup_autobackup_handler();
  void help_about_handler();
  void print_accounts_handler();
  void print_handler();
  void help_help_handler();
  void book_close_handler();
  void post_close_entries_export_handler();
  void daybook_entries_import_handler();
  void activate_debtor_accounting();

private:
  void fit_on_screen(int width, int height);
  void keep_controls_whole();
  // The steps the debtor module's dialogues share: a write-protected or
  // closed book gets its alert instead of the dialogue.
  void run_debtor_dialogue(std::string_view handler, std::u8string const& closed_text,
                           std::function<void()> const& dialogue);
  friend struct Main_window_test_access;
};

}  // namespace quorix
