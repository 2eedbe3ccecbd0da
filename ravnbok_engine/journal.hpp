// The journal: the book's append-only record of every posting line and of
// comments on what was done to the book, with the indexes that answer for
// accounts, invoices and vouchers, and its file "posteringer.csv". Checking
// and posting a daybook build on it; the book decides where the file lives.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gsl/pointers>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book_numbers.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/journal_entry.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book;
class Daybook_vouchers;
class Layout;
class Vat_codes;
struct Daybook_entry;
struct General_settings;
struct Invoice;
struct Journaled_daybook_entry;
struct Temporary_settings;

class Journal {
public:
  using Account_number = quorix::Account_number;
  using Transaction_number = quorix::Transaction_number;

  Journal() = default;
  // Reads "posteringer.csv". The period is the book's; files of data
  // version 1 hold amounts with the opposite sign.
  Journal(std::istream& in, Layout const& layout, Simple_date first_day, Simple_date last_day, int version);

  // Appends the entry as it is. A posting dated differently from the run
  // before it, while that run does not balance, is a programming error.
  void add(Journal_entry const& entry);
  // Appends the entry under the next sequence number.
  void add(Accounting_entry const& entry, std::u8string const& stamp);
  // An invalid transaction number makes a comment on no voucher; a valid
  // one must already have postings.
  void add_comment(Book const& book, std::u8string const& text, Transaction_or_invoice_number transaction_number);

  // The refusals of a daybook, defined in daybook_check.hpp.
  class daybook_error;
  class late_entry;
  class transaction_number_reused;
  class first_day_last_day_error;

  // The daybook check (daybook_check.hpp): the postings of the daybook's
  // lines, in daybook order, or the first refusal. Warnings for the user to
  // confirm go to the stream when there is one. Changes nothing.
  std::vector<Accounting_entry> check(Book const& book, std::vector<Daybook_entry> const& daybook,
                                      Daybook_vouchers const& vouchers,
                                      std::map<Invoice_number, Invoice> const& invoices, Invoice_number new_invoice,
                                      Vat_codes const& vat_codes, Simple_date first_day, Simple_date last_day,
                                      General_settings const& settings, Temporary_settings const& permissions,
                                      std::ostream* warnings) const;
  // Checks the daybook without warnings and appends its postings under one
  // audit stamp, and every line, empty ones too, to posted; a refused
  // daybook changes neither.
  void add(Book const& book, std::vector<Daybook_entry> const& daybook, Daybook_vouchers const& vouchers,
           std::vector<Journaled_daybook_entry>& posted, std::map<Invoice_number, Invoice> const& invoices,
           Invoice_number new_invoice, Vat_codes const& vat_codes, Simple_date first_day, Simple_date last_day,
           General_settings const& settings, Temporary_settings const& permissions);
  // Warns when a posting on an invoice number does not settle it exactly;
  // settled holds each invoice's balance after this daybook's earlier lines.
  void warn_if_dubious_settling_of_invoice(Book const& book, std::map<Invoice_number, Invoice> const& invoices,
                                           Transaction_number voucher, Invoice_number invoice, Money amount,
                                           std::map<Invoice_number, Money>& settled, int line,
                                           gsl::not_null<std::ostream*> warnings) const;

  // Refuses, with a Danish message, when fewer than count sequence numbers
  // are left; an operation that appends calls it before it changes anything.
  void check_room_for(long count) const;

  std::vector<Journal_entry> const& get_all_entries() const { return entries; }
  std::set<Transaction_or_invoice_number> const& get_used_transaction_numbers() const
  {
    return used_transaction_numbers;
  }
  std::set<Invoice_number> get_used_invoice_numbers() const;
  bool transaction_number_used(Transaction_or_invoice_number number) const;
  bool transaction_number_used(Invoice_number number) const;
  // The last plain voucher number, invalid when there is none.
  Transaction_number get_latest_transaction_number() const;
  // Of the last entry, comments included.
  Simple_date date_of_latest_transaction() const;
  // Of the latest posting, comments left out.
  Simple_date get_latest_date() const { return latest_date; }
  Money total_book_balance() const { return book_balance; }
  int number_non_comment_entries() const;
  std::vector<Journal_entry> get_entries_for_transaction(Transaction_or_invoice_number number) const;

  // The debtor control account answers for every entry on an invoice number.
  std::set<Journal_entry> get_account_entries(Book const& book, Account_or_invoice_number number) const;
  std::set<Journal_entry> get_account_entries(Book const& book, Account_number number) const;
  std::set<Journal_entry> get_account_entries(Book const& book, Invoice_number number) const;
  bool account_has_transactions(Book const& book, Account_or_invoice_number number) const;
  bool account_has_transactions(Book const& book, Account_number number) const;
  // Whether the account has an entry dated on or before the date.
  bool account_has_transactions(Book const& book, Account_or_invoice_number number, Simple_date date) const;
  bool account_has_transactions(Book const& book, Account_number number, Simple_date date) const;
  // Empty (not zero) for an account without entries and for anything that
  // cannot hold postings; a sum account totals its range.
  Money get_balance(Book const& book, Account_or_invoice_number number) const;
  Money get_balance(Book const& book, Account_number number) const;
  Money get_balance(Book const& book, Invoice_number number) const;
  // movement: the change from `from` to `to`, both included; balance: the
  // balance at the end of `to`.
  void get_account_movement_and_balance(Book const& book, Account_or_invoice_number number, Simple_date from,
                                        Simple_date to, gsl::not_null<Money*> movement,
                                        gsl::not_null<Money*> balance) const;

  // Sorted copies for the views; sequence numbers make each order total.
  static std::vector<Journal_entry> sort_by_date(std::vector<Journal_entry> const& entries);
  static std::vector<Journal_entry> sort_by_transaction_number(std::vector<Journal_entry> const& entries);
  static std::vector<Journal_entry> sort_by_amount(std::vector<Journal_entry> const& entries);
  static std::vector<Journal_entry> sort_by_account_number(std::vector<Journal_entry> const& entries);

  // Writes "posteringer.csv"; an unbalanced journal is a programming error.
  friend std::ostream& operator<<(std::ostream& out, Journal const& journal);

private:
  // Indexes into entries; a journal holds at most 999999 numbered entries.
  using Position = std::uint32_t;

  // While reading, the indexes are put in order once at the end.
  void append(Journal_entry&& entry, bool keep_indexes_ordered);
  void add_numbered(Journal_entry&& entry);
  // Puts both indexes in order once reading is done.
  void order_indexes();
  using Position_range = std::pair<std::vector<Position>::const_iterator, std::vector<Position>::const_iterator>;
  Position_range transaction_range(Transaction_or_invoice_number const& number) const;
  bool is_debtor_control_account(Book const& book, Account_or_invoice_number number) const;
  // Calls f for every entry that the number stands for: its own, those of
  // all invoices for the debtor control account, or those of the proper
  // accounts in a sum account's range. Nothing for anything else.
  template <typename F>
  void for_each_entry(Book const& book, Account_or_invoice_number number, F&& f) const;
  template <typename F>
  void for_each_own_entry(Book const& book, Account_or_invoice_number number, F&& f) const;

  Sequence_number last_sequence_number;
  std::vector<Journal_entry> entries;
  Simple_date latest_date;
  Simple_date balance_date;
  Money book_balance = Money::nullvalue();
  bool has_invoice_entries = false;
  // Each account's entries by position, in the order of Journal_entry's <.
  std::map<Account_or_invoice_number, std::vector<Position>> entries_by_account;
  // Every entry by position, ordered by transaction number and, within
  // one number, as appended.
  std::vector<Position> entries_by_transaction;
  std::set<Transaction_or_invoice_number> used_transaction_numbers;
};

}  // namespace quorix
