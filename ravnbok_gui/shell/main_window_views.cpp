// The main window's switching between views and the guard around every
// menu action.
#include <algorithm>
#include <utility>

#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_gui/shell/book_select_panel.hpp"
#include "ravnbok_gui/shell/book_select_table.hpp"
#include "ravnbok_gui/shell/guarded_action.hpp"
#include "ravnbok_gui/shell/main_window.hpp"
#include "ravnbok_gui/shell/metadata_panel.hpp"
#include "ravnbok_gui/shell/place_view.hpp"
#include "ravnbok_gui_base/panel.hpp"
#include "ravnbok_gui_base/tab_corrected_group.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

std::u8string title_of(Menu_command command)
{
  for (auto const& entry : main_menu_entries()) {
    if (entry.command != command) continue;
    std::string_view path = entry.path;
    // The entry's own label: what follows the last unescaped "/".
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i] == '\\') ++i;
      else if (path[i] == '/') start = i + 1;
    }
    std::u8string label;
    for (std::size_t i = start; i < path.size(); ++i) {
      if (path[i] == '\\' && i + 1 < path.size()) ++i;
      label += static_cast<char8_t>(path[i]);
    }
    return action_title(label);
  }
  return u8"Ravnbok";
}

}  // namespace

void Ravnbok_main_window::bind_view_and_book_actions()
{
  // Showing the book selection again would only fail again.
  file_open_handler_action = guarded_action(Menu_command::file_open, [this] { file_open_handler(); }, false);
  file_new_handler_action = guarded_action(Menu_command::file_new, [this] { file_new_handler(); });
  file_close_handler_action = guarded_action(Menu_command::file_close, [this] { file_close_handler(); });
  show_metadata_action = guarded_action(Menu_command::show_metadata, [this] { show_metadata(); });
}

std::function<void()> Ravnbok_main_window::guarded_action(Menu_command command, std::function<void()> action,
                                                          bool fall_back)
{
  std::function<void()> recover;
  if (fall_back) recover = [this] { recover_view(); };
  return [this, title = title_of(command), action = std::move(action), recover = std::move(recover)] {
    if (before_book_work) before_book_work();
    run_guarded(title, action, recover);
  };
}

void Ravnbok_main_window::recover_view()
{
  // A view still shown failed to save on leaving: it stays, rows and all.
  if (showing != now_showing_type::none) return;
  show_book_select();
}

void Ravnbok_main_window::show_book_select()
{
  logging::Log_trace() << "show_book_select " << __FILE__ << ":" << __LINE__;
  leave_current_view();
  drop_current_book();
  // Without a book the view entries go off, even when the list cannot be read.
  conditionally_activate_menu_items();
  auto names = user_files.get_book_names();
  auto const guarded = [this](std::function<void()> request) {
    if (before_book_work) before_book_work();
    run_guarded(u8"Ravnbok", request, [this] { recover_view(); });
  };
  Book_select_requests requests{
      .new_book = [guarded, this] { guarded([this] { file_new_handler(); }); },
      .open_book = [guarded, this](std::u8string const& name) { guarded([this, name] { open_book(name); }); },
      .backup_book = [guarded, this](std::u8string const& name) { guarded([this, name] { backup_book(name); }); },
      .delete_book = [guarded, this](std::u8string const& name) { guarded([this, name] { delete_book(name); }); },
  };
  book_select_panel = place_view<Book_select_panel>(*client_area, std::move(requests), book, std::move(names));
  book_select_panel->get_table()->take_focus();
  print_current_view = [this] { book_select_panel->print(); };
  now_showing(now_showing_type::book_select);
}

void Ravnbok_main_window::show_metadata()
{
  logging::Log_trace() << "show_metadata " << __FILE__ << ":" << __LINE__;
  if (!book.is_valid()) {
    logging::Log_error() << "show_metadata: book not valid!";
    return;
  }
  leave_current_view();
  metadata_panel = place_view<Metadata_panel>(*client_area, book, remote_backup_in_use);
  print_current_view = [this] { metadata_panel->print(); };
  now_showing(now_showing_type::metadata);
}

Panel::Size Ravnbok_main_window::least_size() const
{
  // The bar's titles, laid out as FLTK lays them out, are controls too.
  int bar = 0;
  if (auto const* const items = menu_bar->menu()) {
    bar = 3;
    for (auto const* item = items->first(); item && item->label(); item = item->next())
      bar += item->measure(nullptr, menu_bar) + 16;
  }
  Panel::Size view{bar, 0};
  if (client_area->children() > 0)
    if (auto* const panel = dynamic_cast<Panel*>(client_area->child(0))) view = panel->least_size(bar);
  return {std::max(bar, view.w), view.h + menu_bar->h()};
}

void Ravnbok_main_window::keep_controls_whole()
{
  auto const least = least_size();
  size_range(least.w, least.h);
  // A window made smaller in another view grows as a window manager would
  // make it, as far as the screen allows.
  if (w() < least.w || h() < least.h) fit_on_screen(std::max(w(), least.w), std::max(h(), least.h));
}

void Ravnbok_main_window::show_opened_book()
{
  if (show_daybook_action) return show_daybook_action();
  show_metadata();
}

}  // namespace quorix
