/*
 * Shows the table of books above a strip of buttons and turns clicks, keys and menu choices into
 * posted requests. The actions without a name read the table's selection at once and pass it to
 * their named counterparts, which go through post_with_name. Since only the request is posted, the
 * panel may be gone by the time it runs.
 */
#include "ravnbok_gui/shell/book_select_panel.hpp"

#include <utility>

#include <FL/Enumerations.H>

#include "quorix/logging.hpp"
#include "ravnbok_gui/shell/book_select_table.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/control_rows.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The lambda holds copies of both the function and the name, because the references lead into a
// panel that the request itself may remove. An empty name or an unset request is dropped here,
// since calling an empty std::function would throw.
void post_with_name(std::function<void(std::u8string const&)> const& request, std::u8string const& name)
{
  if (name.empty() || !request) return;
  Extended_dispatcher::post([request, name] { request(name); });
}

}  // namespace

Book_select_panel::Book_select_panel(Book_select_requests requests_, Book& book_,
                                     std::vector<std::u8string> book_names_)
    : requests(std::move(requests_)),
      book(book_),
      book_names(std::move(book_names_)),
      new_book_action([this] { new_book(); }),
      open_book_action([this] { open_book(); }),
      backup_book_action([this] { backup_book(); }),
      delete_book_action([this] { delete_book(); })
{
  logging::Log_trace() << "Book_select_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  // The table takes what the button strip leaves: with an inner height of 600 and a strip of 40,
  // the table is 560 high and the strip starts 560 below inner.y.
  table = factory.create<Book_select_table>(inner.x, inner.y, inner.w, inner.h - button_area, book_names,
                                            open_book_action, backup_book_action, delete_book_action);
  table->set_double_click_action(open_book_action);

  auto const buttons = factory.create<Control_rows>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  place_controls_below(buttons);
  Place place(buttons.get());
  factory.create<Button>(&place, factory.extra_wide(), factory.bh(), new_book_label, &new_book_action);
  // With no books there is nothing to open or delete, so those buttons are left out and a label of
  // zero size gives Enter to the creation of a new book.
  if (book_names.empty()) {
    factory.create<Active_label>(&place, 0, 0, u8"", &new_book_action, FL_Enter);
  } else {
    factory.create<Button>(&place, factory.extra_wide(), factory.bh(), delete_book_label, &delete_book_action,
                           FL_Delete);
    factory.create<Return_button>(&place, factory.extra_wide(), factory.bh(), open_book_label, &open_book_action);
  }
  // The strip must be ended before the panel, as FLTK adds new widgets to the group that is still
  // open.
  buttons->end();
  // Extra height goes to the table when the panel is resized.
  resizable(table);
  end();
  resize_to_fit_parent();
  set_print_headings();
}

Book_select_panel::~Book_select_panel() = default;

std::u8string Book_select_panel::selected_name() const { return table->get_result(); }

void Book_select_panel::set_print_headings()
{
  // Clearing first lets this be called again without the heading being printed twice.
  table->clear_print_headings();
  table->add_print_heading(u8"Ravnbok: regnskabsoversigt");
}

void Book_select_panel::print() const { table->print(); }

void Book_select_panel::new_book()
{
  if (requests.new_book) Extended_dispatcher::post(requests.new_book);
}

void Book_select_panel::open_book() { open_book(selected_name()); }
void Book_select_panel::backup_book() { backup_book(selected_name()); }
void Book_select_panel::delete_book() { delete_book(selected_name()); }

void Book_select_panel::open_book(std::u8string const& name) { post_with_name(requests.open_book, name); }
void Book_select_panel::backup_book(std::u8string const& name) { post_with_name(requests.backup_book, name); }
void Book_select_panel::delete_book(std::u8string const& name) { post_with_name(requests.delete_book, name); }

}  // namespace quorix
