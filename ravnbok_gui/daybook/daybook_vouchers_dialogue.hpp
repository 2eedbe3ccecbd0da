// The modal dialogue of the voucher files attached to daybook lines before
// they are posted, or to an invoice being written: show, add, annotate,
// rename, renumber, delete and export them. Every change goes to the store
// at once; closing saves nothing further.
#pragma once

#include <functional>
#include <string>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/daybook/daybook_voucher_store.hpp"
#include "ravnbok_gui_base/dialogue_window.hpp"

namespace quorix {

class Book;
class Daybook_vouchers;
class Daybook_vouchers_table;

class Daybook_vouchers_dialogue : public Dialogue_window {
public:
  // The book's own daybook voucher store.
  explicit Daybook_vouchers_dialogue(Book& book);
  // A null store is the book's own; a valid number is given to every file
  // added, and the help line is the caller's way back.
  Daybook_vouchers_dialogue(Book& book, Daybook_vouchers* store, std::u8string title,
                            Transaction_or_invoice_number number, std::u8string help);
  ~Daybook_vouchers_dialogue() override;

  void add_file_handler();
  void add_note_handler();
  // Each selected file is copied out under its own name and opened in the
  // desktop's viewer; the first that cannot be shown stops the rest.
  void show_file_handler();
  void export_files_handler();

  Daybook_vouchers_table& table() const { return *files_table; }

private:
  void make_buttons(std::u8string const& help);

  Book& book;
  Daybook_vouchers* store;
  Daybook_voucher_store files;
  Transaction_or_invoice_number fixed_number;
  Daybook_vouchers_table* files_table = nullptr;

  std::function<void()> add_file_action;
  std::function<void()> add_note_action;
  std::function<void()> show_file_action;
  std::function<void()> delete_files_action;
  std::function<void()> export_files_action;
  std::function<void()> reread_action;
};

}  // namespace quorix
