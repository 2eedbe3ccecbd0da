// The read-only grid of the journal view: one row per posted entry in the
// order the view chooses, its amount signed or split into debit and credit.
// The cursor's entry is remembered in the view's context by its sequence
// number, and a fill puts the cursor back on it, or on the first row of a
// voucher the context asks for.
#pragma once

#include <functional>

#include "ravnbok_gui/registers/journal_model.hpp"
#include "ravnbok_gui_base/expanding_input_table.hpp"

namespace quorix {

class Journal;

class Journal_table : public General_display_table {
public:
  // The columns follow the context's amount layout and stay for the table's
  // life. The three actions are the view's jumps, offered in the
  // right-click menu.
  Journal_table(int x, int y, int w, int h, Layout const& layout, Vouchers const& vouchers,
                std::function<void()> show_vouchers, std::function<void()> show_account,
                std::function<void()> show_invoice, Journal_panel_context& context);

  // Every entry in the context's order; the cursor as the context says.
  void populate(Journal const& journal);

  // Empty where the selection has no row.
  Transaction_or_invoice_number get_top_selected_transaction_number() const;
  Account_or_invoice_number get_selected_account() const;
  Transaction_or_invoice_number get_selected_invoice() const;

  Popup_menu build_context_menu(rc_pair position, Selection selection) override;
  void resulting_cursor_position(long row, long column) override;

  Journal_columns const& get_columns() const { return columns; }

private:
  std::u8string cell(long row, long column) const;

  Layout const& layout;
  Vouchers const& vouchers;
  std::function<void()> show_vouchers_action;
  std::function<void()> show_account_action;
  std::function<void()> show_invoice_action;
  Journal_panel_context& context;
  Popup_menu_item vouchers_item;
  Popup_menu_item account_item;
  Popup_menu_item invoice_item;
  Journal_columns const columns;
};

}  // namespace quorix
