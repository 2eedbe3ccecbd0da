// Permissions the user grants for the current run only: all off at every
// start and never stored. Each lifts one refusal of posting or of changing
// the chart of accounts.
#pragma once

namespace quorix {

struct Temporary_settings {
  // Further postings on a voucher number that is already used.
  bool allow_transaction_number_reuse = false;
  bool allow_first_and_last_day = false;
  // Posting in a closed book and changing its chart of accounts.
  bool allow_closed_book_changes = false;
  // Vouchers dated more than General_settings::late_entry_days back.
  bool allow_late_entries = false;
  bool allow_account_type_change = false;
};

}  // namespace quorix
