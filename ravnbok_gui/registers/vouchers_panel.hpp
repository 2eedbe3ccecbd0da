// The vouchers view ("Bilagsfiler"): every voucher file posted with the
// book, shown in the desktop's application for its type, given a new name,
// or copied out into a folder of the user's choice.
#pragma once

#include <functional>
#include <set>

#include "ravnbok_engine/number_or_invoice.hpp"
#include "ravnbok_engine/vouchers.hpp"
#include "ravnbok_gui/registers/vouchers_panel_context.hpp"
#include "ravnbok_gui_base/panel.hpp"

namespace quorix {

class Book;
class Vouchers_table;

class Vouchers_panel : public Panel {
public:
  static constexpr char8_t const* folder_prompt = u8"Vælg den mappe hvortil bilagsfilerne skal kopieres";

  // At the current group's top left, filling it. A valid number puts the
  // cursor on that voucher's first file.
  Vouchers_panel(Book& book, Vouchers_panel_context& context, Transaction_or_invoice_number number);
  ~Vouchers_panel() override;

  // The file of the cursor's row, copied into a folder of its own, in the
  // desktop's application: the stored file stays out of its reach.
  void show_files();
  void rename_file();
  void export_selected_files();
  void export_all_files();
  // Asks for the folder, then copies.
  void export_files(std::set<Voucher_record> const& records);
  void print() const override;

  Vouchers_table* get_table() const { return table; }

private:
  Book& book;
  Vouchers_panel_context& context;
  std::function<void()> show_files_action;
  std::function<void()> rename_file_action;
  std::function<void()> export_selected_files_action;
  std::function<void()> export_all_files_action;
  Vouchers_table* table = nullptr;
};

}  // namespace quorix
