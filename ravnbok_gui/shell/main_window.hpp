// The program's one top-level window: the menu bar, the view area below it
// that shows one view at a time, the open book (an empty book when none is
// open), the books changed during the run, and the remote backup's
// messages. Each menu entry calls one handler member; an entry whose handler
// is not set stays inactive. Closing the window ends the run.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/daybook/daybook_panel_context.hpp"
#include "ravnbok_gui/registers/journal_model.hpp"
#include "ravnbok_gui/reports/account_sheet_model.hpp"
#include "ravnbok_gui/reports/balance_model.hpp"
#include "ravnbok_gui/reports/customer_account_sheet_model.hpp"
#include "ravnbok_gui/shell/main_menu.hpp"
#include "ravnbok_gui_base/window.hpp"

class Fl_Menu_;
class Fl_Menu_Bar;

namespace quorix {

class Ravnbok_installation_files;
class Ravnbok_user_files;
class Tab_corrected_group;
class Uploader;
struct General_settings;
struct Temporary_settings;

// The index of the first entry that carries the handler; a handler no entry
// carries is a programming error.
int find_menu_index(Fl_Menu_ const& menu, std::function<void()> const* handler);

class Ravnbok_main_window : public Window {
public:
  using now_showing_type = quorix::now_showing_type;

  // Checks every installed chart of accounts against the standard chart,
  // shows the book selection and the options summary, and starts the
  // remote backup.
  Ravnbok_main_window(Ravnbok_installation_files const& installation_files, Ravnbok_user_files& user_files,
                      General_settings const& general_settings, Temporary_settings& temporary_settings,
                      Uploader& uploader, std::u8string const& options_summary);
  ~Ravnbok_main_window() override;

  // Escape goes back to the previous view.
  int handle(int event) override;
  // The close sequence: the book is let go of and the uploader stopped
  // before the window goes, which ends the event loop.
  void hide() override;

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
  void remove_client_area_widgets();

  void drop_current_book();
  void file_close_handler();

  void upload_error_message_handler();
  void show_upload_error_messages();

  Fl_Menu_Bar* get_menu_bar() const { return menu_bar; }
  now_showing_type get_showing() const { return showing; }
  // The handler member behind a menu entry.
  std::function<void()>* handler_of(Menu_command command);

private:
  void check_standard_charts() const;
  void start_remote_backup();
  void reset_view_contexts();

  Ravnbok_installation_files const& installation_files;
  General_settings const& general_settings;
  Temporary_settings& temporary_settings;
  Ravnbok_user_files& user_files;
  bool remote_backup_in_use = false;
  Book book;
  Fl_Menu_Bar* menu_bar = nullptr;
  Tab_corrected_group* client_area = nullptr;
  std::set<std::u8string> changed_books;
  Uploader& uploader;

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
};

}  // namespace quorix
