#include "ravnbok_gui/shell/book_select_panel.hpp"

#include <utility>

#include <FL/Fl.H>
#include <FL/Fl_Hold_Browser.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_gui_base/button.hpp"
#include "ravnbok_gui_base/button_group.hpp"
#include "ravnbok_gui_base/extended_dispatcher.hpp"
#include "ravnbok_gui_base/label.hpp"
#include "ravnbok_gui_base/place.hpp"
#include "ravnbok_gui_base/widget_factory.hpp"

namespace quorix {
namespace {

// The list of books: Enter and a double click open the selected one.
class Book_list : public Fl_Hold_Browser {
public:
  Book_list(int x, int y, int w, int h, std::function<void()>* open) : Fl_Hold_Browser(x, y, w, h), open_(open)
  {
    // Book names are shown as they are, never read as formatting.
    format_char(0);
    column_char(0);
  }

  int handle(int event) override
  {
    bool const enter = event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    // An empty list leaves Enter to the window: it creates a book then.
    if (enter) return value() > 0 ? open() : 0;
    int const used = Fl_Hold_Browser::handle(event);
    if (event == FL_PUSH && Fl::event_clicks() > 0 && value() > 0) return open();
    return used;
  }

private:
  int open()
  {
    if (*open_) (*open_)();
    return 1;
  }

  std::function<void()>* open_;
};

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
      delete_book_action([this] { delete_book(); })
{
  logging::Log_trace() << "Book_select_panel " << __FILE__ << ":" << __LINE__;
  Widget_factory const factory;
  int const button_area = look_and_feel.button_area_height;
  book_list = factory.create<Book_list>(inner.x, inner.y, inner.w, inner.h - button_area, &open_book_action);
  for (auto const& name : book_names) book_list->add(u8string_to_string(name).c_str());
  if (!book_names.empty()) book_list->value(1);

  auto const buttons = factory.create<Button_group>(inner.x, inner.y + inner.h - button_area, inner.w, button_area);
  Place place(buttons->x(), buttons->y());
  factory.create<Button>(&place, factory.extra_wide(), factory.bh(), new_book_label, &new_book_action);
  if (book_names.empty()) {
    factory.create<Active_label>(&place, 0, 0, u8"", &new_book_action, FL_Enter);
  } else {
    factory.create<Button>(&place, factory.extra_wide(), factory.bh(), delete_book_label, &delete_book_action,
                           FL_Delete);
    factory.create<Return_button>(&place, factory.extra_wide(), factory.bh(), open_book_label, &open_book_action);
  }
  buttons->end();
  resizable(book_list);
  end();
  resize_to_fit_parent();
}

Book_select_panel::~Book_select_panel() = default;

std::u8string Book_select_panel::selected_name() const
{
  int const row = book_list->value();
  if (row < 1 || row > static_cast<int>(book_names.size())) return {};
  return book_names[static_cast<std::size_t>(row - 1)];
}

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
