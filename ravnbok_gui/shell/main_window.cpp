#include "ravnbok_gui/shell/main_window.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

#include <FL/Fl.H>
#include <FL/Fl_Menu_Bar.H>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/ravnbok_installation_files.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/uploader.hpp"
#include "ravnbok_gui/shell/folder_question.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/hourglass_cursor.hpp"
#include "ravnbok_gui/shell/operation_trace.hpp"
#include "ravnbok_gui/shell/start_up.hpp"
#include "ravnbok_gui/shell/worker_behind_wait_box.hpp"
#include "ravnbok_gui_base/choice_dialogue.hpp"
#include "ravnbok_gui_base/common_callbacks.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"
#include "ravnbok_gui_base/file_choosers.hpp"
#include "ravnbok_gui_base/look_and_feel.hpp"
#include "ravnbok_gui_base/select_account.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

constexpr double upload_message_interval_seconds = 2.0;
constexpr double upload_message_seconds = 10.0;
constexpr double options_summary_seconds = 10.0;

// Until the window's first expose has been drawn: FLTK draws a window only
// once the X server has exposed it.
void wait_until_drawn(Fl_Window& window)
{
  auto const give_up = std::chrono::steady_clock::now() + longest_wait_for_drawing;
  while (window.shown() && window.damage() && std::chrono::steady_clock::now() < give_up) Fl::wait(0.05);
}

}  // namespace

int find_menu_index(Fl_Menu_ const& menu, std::function<void()> const* handler)
{
  auto const* const items = menu.menu();
  // FLTK counts the items afresh at each call of size().
  int const count = items ? menu.size() : 0;
  for (int i = 0; i < count; ++i)
    if (items[i].user_data() == handler) return i;
  internal_error("find_menu_index");
}

Ravnbok_main_window::Ravnbok_main_window(Ravnbok_installation_files const& installation_files_,
                                         Ravnbok_user_files& user_files_, General_settings const& general_settings_,
                                         Temporary_settings& temporary_settings_, Uploader& uploader_,
                                         std::u8string const& options_summary, Start_checks start_checks)
    : Window(look_and_feel.panel_width, look_and_feel.panel_height + look_and_feel.menu_bar_height, u8"Ravnbok"),
      installation_files(installation_files_),
      general_settings(general_settings_),
      temporary_settings(temporary_settings_),
      user_files(user_files_),
      uploader(uploader_),
      before_book_work(std::move(start_checks.before_book_work)),
      file_close_handler_action([this] { file_close_handler(); }),
      upload_error_message_handler_action([this] { upload_error_message_handler(); })
{
  trace();
  // Before anything can show the window: the class is fixed when it first maps.
  xclass("ravnbok");
  bind_view_and_book_actions();
  bind_daybook_actions();
  bind_register_actions();
  bind_chart_actions();
  bind_report_actions();
  bind_customer_actions();
  bind_product_actions();
  bind_invoice_actions();
  // Dialogue, printing and help handlers; the year-end close; post-close
  // entries; the debtor activation. The invoice dialogues and the
  // account-sheet printout wait for their dialogues.
  edit_company_information_action =
      guarded_action(Menu_command::edit_company_information, [this] { edit_company_information(); });
  activate_debtor_accounting_action =
      guarded_action(Menu_command::activate_debtor_accounting, [this] { activate_debtor_accounting(); });
  temporary_settings_handler_action =
      guarded_action(Menu_command::temporary_settings, [this] { temporary_settings_handler(); });
  book_close_handler_action = guarded_action(Menu_command::book_close, [this] { book_close_handler(); });
  post_close_entries_export_handler_action =
      guarded_action(Menu_command::post_close_entries_export, [this] { post_close_entries_export_handler(); });
  daybook_entries_import_handler_action =
      guarded_action(Menu_command::daybook_entries_import, [this] { daybook_entries_import_handler(); });
  help_help_handler_action = guarded_action(Menu_command::help_help, [this] { help_help_handler(); });
  help_about_handler_action = guarded_action(Menu_command::help_about, [this] { help_about_handler(); });
  print_handler_action = guarded_action(Menu_command::print, [this] { print_handler(); });
  setup_autobackup_handler_action =
      guarded_action(Menu_command::setup_autobackup, [this] { setup_autobackup_handler(); });
  zoom_level_handler_action = guarded_action(Menu_command::zoom_level, [this] { zoom_level_handler(); });
  // Backups and restores.
  book_backup_handler_action = guarded_action(Menu_command::book_backup, [this] { book_backup_handler(); });
  system_backup_handler_action = guarded_action(Menu_command::system_backup, [this] { system_backup_handler(); });
  book_restore_handler_action = guarded_action(Menu_command::book_restore, [this] { book_restore_handler(); });
  book_restore_from_system_backup_handler_action = guarded_action(
      Menu_command::book_restore_from_system_backup, [this] { book_restore_from_system_backup_handler(); });
  system_restore_handler_action =
      guarded_action(Menu_command::system_restore, [this] { system_restore_handler(); });
  choose_backup_file = choose_output_file;
  book_name_chooser = [](std::u8string const& title, std::vector<std::u8string> const& names) {
    return Simple_select(title, {.items = names, .preselected = 0, .letter_select = true});
  };

  build_window();
  // As stored, without a look: the folder may lie on a share that has
  // stopped answering, and only the PDF chooser starts in it, which asks
  // whether it is there.
  Text_printer::pdf_output_directory = stored_folder(Ravnbok_user_files::latest_pdf_print_key);
  test_start_folders_behind_wait_box();
  show_book_select();
  show();
  // Mapped, yet no click or key has been handled: nothing has reached a book.
  if (start_checks.once_mapped) {
    // The map is sent now, not when the work is done; the work draws the
    // window once it is exposed.
    Fl::flush();
    if (!start_checks.once_mapped()) {
      hide();
      return;
    }
  }
  // The user sees the book list first; the rest of the start follows at once.
  wait_until_drawn(*this);
  // A close while the window was being drawn has already run the close sequence.
  if (!shown()) return;
  if (!options_summary.empty()) message(u8"Ravnbok", options_summary, options_summary_seconds);
  start_remote_backup();
}

Ravnbok_main_window::~Ravnbok_main_window()
{
  // A window that goes without its close sequence leaves no tick calling into it.
  Fl::remove_timeout(common_callbacks::timer, &upload_error_message_handler_action);
  test_start_folders_with({});
}

int Ravnbok_main_window::handle(int event)
{
  bool const key = event == FL_KEYBOARD || event == FL_SHORTCUT;
  // The key, not its text: X gives Ctrl+3, the chart's shortcut, the text ESC.
  if (key && Fl::event_key() == FL_Escape) {
    // Escape would otherwise close the window and end the run. A view opened
    // from the book selection never goes back to it this way.
    if (previous_showing != now_showing_type::book_select)
      run_guarded(u8"Ravnbok", [this] { show_previous(); }, [this] { recover_view(); });
    return 1;
  }
  return Window::handle(event);
}

void Ravnbok_main_window::hide()
{
  logging::Log_debug() << "Ravnbok_main_window::hide()";
  closing = true;
  // Typed rows that cannot be stored keep the program open, shown with the error.
  // The window goes: no pointer to reset, which would load the cursor theme.
  if (!run_guarded(u8"Ravnbok", [this] {
        try {
          put_away_current_view();
        } catch (std::exception const&) {
          // Before the box says why: a signal while it is up closes again.
          closing = false;
          forget_termination_signals();
          throw;
        }
      }))
    return;
  drop_current_book();
  if (uploader.is_started()) uploader.conclude();
  store_folder(Ravnbok_user_files::latest_pdf_print_key, Text_printer::pdf_output_directory);
  automatic_backup();
  try {
    if (uploader.is_started()) {
      uploader.conclude();
      // "Afbryd (Esc)", or a termination signal that comes meanwhile, stops
      // the uploader where it is: a server that never answers must not keep
      // the program from closing.
      if (!uploader.has_concluded() &&
          wait_behind_box([this] { return uploader.has_concluded(); },
                          {u8"Fjernsikkerhedskopiering afsluttes", u8"Vent et øjeblik", true}) != Wait_outcome::ended)
        logging::Log_info() << "remote backup stopped at close";
      uploader.stop();
    }
    Fl::remove_timeout(common_callbacks::timer, &upload_error_message_handler_action);
    show_upload_error_messages();
  } catch (std::exception const& e) {
    logging::Log_error() << "Fjernsikkerhedskopiering:" << e.what();
    alert(u8"Fejl ved fjernsikkerhedskopiering", e);
  }
  Fl_Window::hide();
}

void Ravnbok_main_window::close_without_display(std::chrono::steady_clock::time_point give_up,
                                                std::string_view cause)
{
  // Each step on its own: a daybook that cannot be stored still lets go of
  // the book.
  auto const step = [cause](char const* what, auto const& work) {
    try {
      work();
    } catch (std::exception const& e) {
      logging::Log_error() << cause << ": " << what << ": " << e.what();
    }
  };
  step("the daybook", [this, cause] {
    if (!save_shown_view_without_display) return;
    save_shown_view_without_display();
    logging::Log_info() << cause << ": daybook saved";
  });
  // A backup, restore or upload under way holds its books: it ends first, at
  // its next stop. Past the bound the program ends without it: its locks go
  // with the process, and a book it changed is whole, old or new.
  step("the work under way", [give_up, cause] {
    if (!stop_work_behind_wait_box(give_up)) logging::Log_error() << cause << ": the work under way did not stop";
  });
  step("the book", [this, cause] {
    if (!book.is_valid()) return;
    auto const name = book.get_book_name();
    book = Book();
    logging::Log_info() << cause << ": book let go: " << name;
  });
  step("the PDF folder",
       [this] { store_folder(Ravnbok_user_files::latest_pdf_print_key, Text_printer::pdf_output_directory); });
  step("the remote backup", [this, give_up, cause] {
    if (!uploader.is_started()) return;
    if (uploader.stop(give_up))
      logging::Log_info() << cause << ": remote backup stopped";
    else
      logging::Log_error() << cause << ": the remote backup did not stop";
  });
}

void Ravnbok_main_window::build_window()
{
  trace();
  clear();
  begin();
  fit_on_screen(look_and_feel.panel_width, look_and_feel.panel_height + look_and_feel.menu_bar_height);
  int const bar_height = look_and_feel.menu_bar_height;

  menu_bar = add_widget<Fl_Menu_Bar>(0, 0, w(), bar_height);
  menu_bar->box(FL_FLAT_BOX);
  for (auto const& entry : main_menu_entries()) {
    auto* const handler = handler_of(entry.command);
    menu_bar->add(entry.path.c_str(), entry.shortcut, common_callbacks::safe_menu_callback, handler,
                  *handler ? 0 : FL_MENU_INACTIVE);
  }
  logging::Log_trace() << "main menu textsize: " << menu_bar->textsize();

  client_area = add_widget<Tab_corrected_group>(0, bar_height, w(), h() - bar_height);
  client_area->end();
  resizable(client_area);
  end();
  keep_controls_whole();
  redraw();
}

void Ravnbok_main_window::fit_on_screen(int width, int height)
{
  // The largest text sizes make the window wider than a small screen: it
  // shrinks to the screen and moves onto it rather than lose its edges.
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, x(), y());
  width = std::min(width, sw);
  height = std::min(height, sh);
  resize(std::clamp(x(), sx, sx + sw - width), std::clamp(y(), sy, sy + sh - height), width, height);
}

void Ravnbok_main_window::start_remote_backup()
{
  // Without a configuration there is nothing to send to and nothing to tell
  // the user, at every start, in a box that swallows what they type.
  if (!uploader.is_configured()) {
    logging::Log_info() << "remote backup is off: no uploader configuration";
    return;
  }
  // The backup reads the books.
  if (before_book_work) before_book_work();
  remote_backup_in_use = true;
  Hourglass_cursor const hourglass;
  uploader.start();
  if (uploader.is_started()) {
    try {
      // Behind the wait box a lost display finds it, and waits for the books
      // it copies to be let go of.
      run_behind_wait_box([this](std::atomic<bool> const* cancel) { uploader.add_books_requiring_upload(cancel); },
                          {u8"Forbereder fjernsikkerhedskopiering", u8"", false});
    } catch (std::exception const& e) {
      internal_error((composer() << "forberedelse af fjernkopiering mislykkedes: " << e.what()).to_string());
    }
  }
  Fl::add_timeout(upload_message_interval_seconds, common_callbacks::timer, &upload_error_message_handler_action);
}

void Ravnbok_main_window::now_showing(now_showing_type kind)
{
  trace(to_string(kind));
  showing = kind;
  keep_controls_whole();
  adapt_menu(kind);
}

void Ravnbok_main_window::adapt_menu(now_showing_type kind)
{
  trace("now showing " + to_string(kind));
  conditionally_activate_menu_items();
  auto const entry = entry_of_view(kind);
  if (!entry) {
    logging::Log_error() << "Adapt menu: unexpected now_showing_type";
    return;
  }
  deactivate_menu_item(handler_of(*entry));
  if (auto const title = window_title(kind, book.get_book_name())) set_window_title(*title);
  trace("done");
}

void Ravnbok_main_window::conditionally_activate_menu_items()
{
  trace();
  deactivate_all_menu_items();
  auto const state = Book_state::of(book);
  for (auto const command : book_dependent_commands())
    if (switched_on(command, state)) activate_menu_item(handler_of(command));
  trace("done");
}

void Ravnbok_main_window::deactivate_all_menu_items()
{
  trace();
  for (auto const command : book_dependent_commands()) deactivate_menu_item(handler_of(command));
  trace("done");
}

void Ravnbok_main_window::activate_menu_item(std::function<void()>* handler)
{
  if (!*handler) return deactivate_menu_item(handler);
  int const index = find_menu_index(*menu_bar, handler);
  menu_bar->mode(index, menu_bar->mode(index) & ~FL_MENU_INACTIVE);
}

void Ravnbok_main_window::deactivate_menu_item(std::function<void()>* handler)
{
  int const index = find_menu_index(*menu_bar, handler);
  menu_bar->mode(index, menu_bar->mode(index) | FL_MENU_INACTIVE);
}

void Ravnbok_main_window::show_previous()
{
  trace();
  if (previous_showing == now_showing_type::none) return;
  auto const kind = previous_showing;
  previous_showing = now_showing_type::none;
  if (kind == now_showing_type::book_select) return show_book_select();
  auto const entry = entry_of_view(kind);
  auto const* const show = entry ? handler_of(*entry) : nullptr;
  if (!show || !*show) internal_error("Ravnbok_main_window::show_previous(): " + to_string(kind));
  (*show)();
}

void Ravnbok_main_window::leave_current_view()
{
  put_away_current_view();
  // The pointer a widget of the view set (an input's text cursor) goes with it.
  cursor(FL_CURSOR_DEFAULT);
  redraw();
}

void Ravnbok_main_window::put_away_current_view()
{
  trace(to_string(showing));
  // A failed save throws before anything changes: the view stays with its rows.
  if (save_shown_view) {
    save_shown_view();
    logging::Log_debug() << "Daybook saved";
  }
  previous_showing = showing;
  remove_client_area_widgets();
}

void Ravnbok_main_window::remove_client_area_widgets()
{
  // Before the widgets go: a display lost while they are destroyed must not
  // read them.
  save_shown_view_without_display = nullptr;
  client_area->clear();
  client_area->redraw();
  book_select_panel = nullptr;
  metadata_panel = nullptr;
  save_shown_view = nullptr;
  print_current_view = nullptr;
  set_window_title(u8"Ravnbok");
  showing = now_showing_type::none;
}

void Ravnbok_main_window::drop_current_book()
{
  trace();
  if (book.is_valid()) {
    if (book.changed()) {
      if (uploader.is_started()) uploader.add(book);
      changed_books.insert(book.get_book_name());
      logging::Log_debug() << "drop_current_book, added: " << book.get_book_name();
    } else {
      logging::Log_debug() << "drop_current_book, did NOT add " << book.get_book_name();
    }
  }
  book = Book();
  reset_view_contexts();
  previous_showing = now_showing_type::none;
}

void Ravnbok_main_window::reset_view_contexts()
{
  daybook_context = {};
  journal_context = {};
  account_sheet_context = {};
  balance_context = {};
  customer_account_sheet_context = {};
  journaled_daybook_entries_context = {};
  vouchers_context = {};
  layout_context = {};
  customers_context = {};
  products_context = {};
  invoices_context = {};
}

void Ravnbok_main_window::file_close_handler()
{
  trace();
  try {
    leave_current_view();
  } catch (std::exception const&) {
    // The program goes on, the rows on screen: before the box says why, so
    // that a signal while it is up closes again.
    forget_termination_signals();
    throw;
  }
  drop_current_book();
  hide();
}

void Ravnbok_main_window::upload_error_message_handler()
{
  show_upload_error_messages();
  Fl::add_timeout(upload_message_interval_seconds, common_callbacks::timer, &upload_error_message_handler_action);
}

void Ravnbok_main_window::show_upload_error_messages()
{
  auto messages = uploader.pull_error_messages();
  for (; !messages.empty(); messages.pop())
    alert(u8"Problem ved fjernsikkerhedskopiering", messages.front(), upload_message_seconds);
}

std::function<void()>* Ravnbok_main_window::handler_of(Menu_command command)
{
  switch (command) {
  case Menu_command::file_open: return &file_open_handler_action;
  case Menu_command::file_new: return &file_new_handler_action;
  case Menu_command::book_backup: return &book_backup_handler_action;
  case Menu_command::system_backup: return &system_backup_handler_action;
  case Menu_command::book_restore: return &book_restore_handler_action;
  case Menu_command::book_restore_from_system_backup: return &book_restore_from_system_backup_handler_action;
  case Menu_command::system_restore: return &system_restore_handler_action;
  case Menu_command::file_close: return &file_close_handler_action;
  case Menu_command::show_metadata: return &show_metadata_action;
  case Menu_command::show_daybook: return &show_daybook_action;
  case Menu_command::show_layout: return &show_layout_action;
  case Menu_command::show_account: return &show_account_action;
  case Menu_command::show_journal: return &show_journal_action;
  case Menu_command::show_balance: return &show_balance_action;
  case Menu_command::show_invoices: return &show_invoices_action;
  case Menu_command::show_all_vouchers: return &show_all_vouchers_action;
  case Menu_command::show_journaled_daybook_entries: return &show_journaled_daybook_entries_action;
  case Menu_command::show_vat_codes: return &show_vat_codes_action;
  case Menu_command::show_transaction_numbers: return &show_transaction_numbers_action;
  case Menu_command::book_close: return &book_close_handler_action;
  case Menu_command::post_close_entries_export: return &post_close_entries_export_handler_action;
  case Menu_command::daybook_entries_import: return &daybook_entries_import_handler_action;
  case Menu_command::activate_debtor_accounting: return &activate_debtor_accounting_action;
  case Menu_command::show_products: return &show_products_action;
  case Menu_command::show_customers: return &show_customers_action;
  case Menu_command::show_customer_account_sheet: return &show_customer_account_sheet_action;
  case Menu_command::issue_invoice: return &issue_invoice_action;
  case Menu_command::record_invoice: return &record_invoice_action;
  case Menu_command::edit_company_information: return &edit_company_information_action;
  case Menu_command::temporary_settings: return &temporary_settings_handler_action;
  case Menu_command::setup_autobackup: return &setup_autobackup_handler_action;
  case Menu_command::zoom_level: return &zoom_level_handler_action;
  case Menu_command::print: return &print_handler_action;
  case Menu_command::print_accounts: return &print_accounts_handler_action;
  case Menu_command::help_help: return &help_help_handler_action;
  case Menu_command::help_about: return &help_about_handler_action;
  }
  internal_error("handler_of");
}

}  // namespace quorix
