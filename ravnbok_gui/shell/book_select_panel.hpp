// The book selection view: every book of the user folder in a list, with
// buttons to open, create and delete a book. The view never acts on a book
// itself: it posts the request to the main window, which removes this very
// view when it carries it out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Book_select_table;
class Button;

// What the view asks of the main window. Each request runs after the
// current event, with its own copy of the name.
struct Book_select_requests {
  std::function<void()> new_book;
  std::function<void(std::u8string const& name)> open_book;
  std::function<void(std::u8string const& name)> backup_book;
  std::function<void(std::u8string const& name)> delete_book;
};

class Book_select_panel : public Panel {
public:
  static constexpr char8_t const* new_book_label = u8"Opret &nyt regnskab";
  static constexpr char8_t const* delete_book_label = u8"Slet valgte regnskab (DEL)";
  static constexpr char8_t const* open_book_label = u8"Åbn valgte regnskab (Enter)";

  // At the current group's top left, filling it; the first book selected.
  Book_select_panel(Book_select_requests requests, Book& book, std::vector<std::u8string> book_names);
  ~Book_select_panel() override;

  // The buttons' and the list's actions, on the selected book. With no book
  // selected (an empty list) they post nothing.
  void new_book();
  void open_book();
  void backup_book();
  void delete_book();
  // The same on a named book.
  void open_book(std::u8string const& name);
  void backup_book(std::u8string const& name);
  void delete_book(std::u8string const& name);

  // Empty when no book is selected.
  std::u8string selected_name() const;
  std::vector<std::u8string> const& names() const { return book_names; }
  Book_select_table* get_table() const { return table; }

  // The list of books under the heading "Ravnbok: regnskabsoversigt".
  void set_print_headings();
  void print() const override;

private:
  Book_select_requests requests;
  Book& book;
  std::vector<std::u8string> book_names;
  Book_select_table* table = nullptr;
  std::function<void()> new_book_action;
  std::function<void()> open_book_action;
  std::function<void()> backup_book_action;
  std::function<void()> delete_book_action;
};

}  // namespace quorix
