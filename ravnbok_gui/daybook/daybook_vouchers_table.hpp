// The grid of the voucher files dialogue: one row per file of a voucher
// store, where the user gives a file its voucher number or a new name,
// deletes files and drops files from the desktop. Every change goes to the
// store at once; the rows keep the record of their file in step with it.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_gui/daybook/daybook_voucher_store.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;

class Daybook_vouchers_table : public Expanding_input_table {
public:
  static constexpr int number_columns_normal = 3;
  static constexpr int number_columns_fixed_transaction = 2;

  // A null store is the book's own. With a valid fixed number every file
  // gets it and there is no voucher-number column.
  Daybook_vouchers_table(int x, int y, int w, int h, Book& book, Daybook_vouchers* store,
                         Transaction_or_invoice_number fixed_number, std::function<void()> show_action);
  ~Daybook_vouchers_table() override;

  // The rows anew from the store, in its order.
  void update_table();
  // An edit in progress is applied first; none when the store refused it.
  std::set<Daybook_voucher_record> get_selected();
  void delete_selected_files_handler();
  // Asks first; a file the store cannot delete stops the rest and is shown.
  void delete_vouchers(std::set<Daybook_voucher_record> const& records);
  void edit_transaction_number_handler();
  void rename_file_handler();
  // False, with the user told why, when the name cannot be a file's name.
  bool validate_filename(std::u8string const& name, std::u8string const& context) const;

  void file_drop(std::vector<std::filesystem::path>&& files) override;
  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void updated() override;
  bool local_print_handler() override;

  // The record of each row, in row order.
  std::vector<Daybook_voucher_record> const& row_records() const { return records; }
  long file_name_column() const { return name_column; }
  // -1 with a fixed number.
  long voucher_number_column() const { return number_column; }

private:
  bool has_number_column() const { return number_column >= 0; }
  void edit_cell_of_single_row(long column);
  // Returns whether the store refused.
  bool apply_number_edit(long row);
  bool apply_name_edit(long row);

  Book& book;
  Daybook_vouchers* store;
  Daybook_voucher_store files;
  Transaction_or_invoice_number fixed_number;
  long number_column = -1;
  long name_column = 0;
  long type_column = 1;
  std::vector<Daybook_voucher_record> records;
  bool updating = false;
  bool applying = false;
  long table_fills = 0;

  std::function<void()> show_action;
  std::function<void()> edit_number_action;
  std::function<void()> rename_action;
  std::function<void()> delete_action;
  Popup_menu_item show_item;
  Popup_menu_item edit_number_item;
  Popup_menu_item rename_item;
  Popup_menu_item delete_item;
  Popup_menu_item delete_selected_item;
};

}  // namespace quorix
