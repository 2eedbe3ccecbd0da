// The daybook's grid of eight columns, where every posting is typed: voucher
// number, date, text, account or invoice, VAT code, debit, credit and bank
// or cash account. It fills a new row at the end with the next voucher
// number and date, gives a typed account its VAT code, keeps the running
// balances of the balance line, colours cells that need a look, takes
// voucher files dropped on a row, and hands its rows back as daybook
// entries. The rules it follows live in daybook_rules, daybook_key_rules and
// running_balances; this class only moves cells between them and the screen.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_gui/daybook/daybook_rules.hpp"
#include "ravnbok_gui/daybook/running_balances.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Book;
struct Daybook_panel_context;

class Daybook_table : public Expanding_input_table {
public:
  // The voucher number of the row the files were dropped on (invalid below
  // the rows or on a row without one) and the files, as delivered.
  struct filedrop {
    Transaction_number transaction_number;
    std::vector<std::filesystem::path> files;
  };
  // Asks for an account's sheet; the grid calls it after its own event.
  using Show_account = std::function<void(Account_number)>;

  static constexpr char8_t const* show_account_label = u8"Vis &Konto";

  // A read-only grid shows the daybook and lets nothing change it.
  Daybook_table(int x, int y, int w, int h, Show_account show_specific_account, Book const& book, bool read_only,
                Daybook_panel_context& context);
  ~Daybook_table() override;

  // The entries, ending in an empty row to type into; the cursor where the
  // context remembers it.
  void populate_table(std::vector<Daybook_entry> const& entries);
  // Shows the rows just posted while they are printed, the text after them,
  // then the book's daybook again. Meanwhile they count as stored: the book
  // holds them.
  void populate_table_and_print(std::vector<Daybook_entry> const& posted, std::u8string const& extra_text);

  // The rows as entries, an edit in progress included: without empty rows
  // at the end, and with drop_insignificant also without rows at the end
  // that hold only a voucher number and a date.
  std::vector<Daybook_entry> get_result(bool drop_insignificant);
  // Ends an edit in progress as leaving the cell does: the typed text joins
  // the rows, their balances and the changes not yet stored.
  void finish_editing();
  // The rows get_result(false) would give once the edit in progress had
  // ended, read without ending it: nothing on the screen changes, for the
  // display may be gone. Empty when nothing changed since they were stored.
  std::optional<std::vector<Daybook_entry>> unstored_rows() const;
  bool is_dirty() const { return dirty; }
  void clear_dirty_flag() { dirty = false; }

  Money get_daybook_balance() const { return balances.get_daybook_balance(); }
  Running_balances::Records const& get_balance_record_map() const { return balances.get_balance_record_map(); }

  // Called after every change of the cells.
  void set_updated_callback(std::function<void()> callback) { updated_callback = std::move(callback); }
  // Called after files were dropped; the grid takes drops from then on.
  void set_file_drop_callback(std::function<void()> callback);
  // The last drop, moved out.
  filedrop get_filedrop();

  // "Vis Konto" on a single account or bank/cash cell naming an account.
  void show_account();
  Transaction_number step_up_to_unused_transaction_number(Transaction_number number) const;

  // The framework's hooks.
  bool clear_selection() override;
  void file_drop(std::vector<std::filesystem::path>&& files) override;
  Colour_set determine_cell_colour(long row, long column, bool is_cursor, bool is_selected,
                                   Table_display_element const& element) override;
  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  int handle_keyboard_event() override;
  void updated() override;
  void resulting_cursor_position(long row, long column) override;
  // Every write of a cell passes here: an account written resets the row's
  // VAT code to the account's own.
  using Expanding_input_table::set_display_data;
  void set_display_data(long row, long column, Table_display_element const& element) override;

private:
  Daybook_entry row_at(long row, bool raw) const;
  void add_rows_of(std::vector<Daybook_entry> const& entries);
  // The cursor's row and the one above it, as the key rules take them.
  std::vector<Daybook_entry> rows_up_to(long row, long first, bool raw) const;
  void write_cells(std::vector<Cell_write> const& writes, long first_row);
  int function_key(int key, bool shift, rc_pair cursor);
  // Ctrl+Z: the daybook as last stored, after asking when rows would be lost.
  void undo_changes();
  void mark_changed(long row);
  // What the text and the account columns need, from every row.
  void measure_columns();
  // What they need now that the rows' cells changed, where no text that
  // gave a column its width went.
  void grow_columns(std::vector<std::size_t> const& rows_changed);
  // A cell is about to hold the text.
  void note_replaced(long row, long column, std::u8string const& text);

  Show_account show_specific_account;
  Book const& book;
  Daybook_panel_context& context;
  Running_balances balances;
  filedrop drop;
  std::function<void()> updated_callback;
  std::function<void()> file_drop_callback;
  std::function<void()> show_account_action;
  bool dirty = false;
  Popup_menu_item show_account_item;
  // Rows whose cells changed since the balances were last brought up to date.
  std::vector<std::size_t> changed_rows;
  // Set by a fill, whose rows updated() then need not measure again.
  bool columns_fitted = false;
  // A text that gave its column its width was replaced: measured again.
  bool narrower = false;
  // The rows when the columns were last measured: fewer may need less.
  long rows_measured = 0;
};

}  // namespace quorix
