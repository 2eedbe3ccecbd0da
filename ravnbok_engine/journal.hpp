// The journal: the book's append-only record of every posting line and of
// comments on what was done to the book, with the indexes that answer for
// accounts, invoices and vouchers, and its file "posteringer.csv". Checking
// and posting a daybook build on it; the book decides where the file lives.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gsl/pointers>

#include "quorix/bounded_int.hpp"
#include "quorix/large_allocator.hpp"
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
  // version 1 hold amounts with the opposite sign. as_written, when given,
  // tells whether the file holds exactly the bytes that operator<< writes
  // for the journal read.
  Journal(std::istream& in, Layout const& layout, Simple_date first_day, Simple_date last_day, int version,
          bool* as_written = nullptr);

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

  // How far the journal reached at one moment; roll_back() takes it back
  // there. A change appends to the book's own journal and rolls back when
  // it fails, instead of copying a journal that may be long.
  class Mark;
  Mark mark() const;
  // Every entry appended since the mark goes, as if it had never come.
  void roll_back(Mark const& mark);

  std::size_t size() const { return entries.size(); }
  // The entries in file order, made from the journal's compact form.
  std::vector<Journal_entry> get_all_entries() const;
  // Writes "posteringer.csv" as operator<< does, or, with `from` above 0,
  // only its rows from the entry at `from` on: the file holds the others.
  void write(std::ostream& out, std::size_t from) const;
  std::set<Transaction_or_invoice_number> get_used_transaction_numbers() const;
  std::set<Invoice_number> get_used_invoice_numbers() const;
  bool transaction_number_used(Transaction_or_invoice_number number) const;
  bool transaction_number_used(Invoice_number number) const;
  // The last plain voucher number, invalid when there is none.
  Transaction_number get_latest_transaction_number() const;
  // Of the last entry, comments included.
  Simple_date date_of_latest_transaction() const;
  // Of the latest posting, comments left out.
  Simple_date get_latest_date() const { return date_of(latest_date); }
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
  // Each invoice's balance as get_balance gives it, in the map's order: one
  // walk over both, as both rise.
  std::vector<Money> get_invoice_balances(std::map<Invoice_number, Invoice> const& invoices) const;
  // movement: the change from `from` to `to`, both included; balance: the
  // balance at the end of `to`.
  void get_account_movement_and_balance(Book const& book, Account_or_invoice_number number, Simple_date from,
                                        Simple_date to, gsl::not_null<Money*> movement,
                                        gsl::not_null<Money*> balance) const;

  // The views' orders of the entries, by position (an index in file order,
  // as entry_at takes it), sorted without copying an entry: file order, or
  // the sorted copies' orders below.
  enum class Order { file, date, transaction_number, amount, account };
  std::vector<std::uint32_t> positions(Order order) const;
  // The positions of the entries get_account_entries gives, in its order.
  std::vector<std::uint32_t> account_positions(Book const& book, Account_or_invoice_number number) const;
  // Those dated from `from` to `to`, an empty date no bound; before gets the
  // sum of the entries dated before `from`, empty when there are none.
  std::vector<std::uint32_t> account_positions(Book const& book, Account_or_invoice_number number, Simple_date from,
                                               Simple_date to, gsl::not_null<Money*> before) const;
  Journal_entry entry_at(std::size_t position) const;
  Sequence_number sequence_number_at(std::size_t position) const;
  Transaction_or_invoice_number transaction_number_at(std::size_t position) const;
  Simple_date date_at(std::size_t position) const;
  Money amount_at(std::size_t position) const;
  // Calls f(position, balance) for the positions in turn, with the balance
  // after the position's amount, counted on from `balance`: a sheet's
  // running balance in one walk, without a call per entry.
  template <typename F>
  void for_each_running_balance(std::span<std::uint32_t const> positions, Money balance, F&& f) const;
  // What bounds the texts of a view without formatting every entry: the
  // smallest and the largest amount (empty without amounts), the n longest
  // audit stamps and the n longest texts of all entries or of those at the
  // positions, longest in bytes first, each once for every place it is
  // stored (a text is stored once for a row of entries that share it), and
  // the largest numbers. The texts hold while the journal is unchanged.
  std::pair<Money, Money> amount_range() const;
  std::vector<std::u8string_view> longest_stamps(std::size_t n) const;
  std::vector<std::u8string_view> longest_texts(std::size_t n) const;
  std::vector<std::u8string_view> longest_texts(std::span<std::uint32_t const> positions, std::size_t n) const;
  // The largest voucher number and the largest invoice number among the
  // entries (empty when there is none), and the largest sequence number.
  struct Largest_numbers {
    Transaction_or_invoice_number voucher;
    Transaction_or_invoice_number invoice;
    Sequence_number sequence;
  };
  Largest_numbers largest_numbers() const;
  // The accounts (not invoices) that have entries, in the order of their
  // numbers.
  std::vector<Account_number> accounts_with_entries() const;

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

  // An entry as the journal holds it, in 20 bytes: numbers, date and amount
  // packed into words that order as the values do, its text in storage of
  // the journal's own. What runs of entries share, their sequence numbers
  // counting on by one and their audit stamp, is held once for the run.
  // Every fresh page costs the system zeroing it, and a byte more for each
  // entry is a megabyte more for a long journal. Entries never change once
  // appended.
  struct Stored_entry {
    // In hundredths; for an amount beyond 32 bits, its place in
    // large_amounts.
    std::int32_t amount;
    // An invoice number has the top bit set; 0 below it is invalid.
    std::uint32_t transaction_number;
    std::uint32_t account;
    // Year, month and day in bits from 9, 5 and 0; 0 for the empty date.
    std::uint32_t date;
    // Where the text lies in texts, its size in front of it.
    std::uint32_t text : 30;
    std::uint32_t amount_valid : 1;
    std::uint32_t amount_large : 1;

    bool is_comment() const { return !amount_valid && (account & 0x7FFF'FFFFu) == 0; }
  };

  static std::uint32_t pack(Transaction_or_invoice_number const& number);
  static std::uint32_t pack(Account_or_invoice_number const& number);
  static std::uint32_t pack(Simple_date date);
  static Transaction_or_invoice_number transaction_number_of(std::uint32_t packed);
  static Account_or_invoice_number account_of(std::uint32_t packed);
  static Simple_date date_of(std::uint32_t packed);
  std::int64_t hundredths_of(Stored_entry const& entry) const;
  Money amount_of(Stored_entry const& entry) const;
  std::u8string_view text_of(Stored_entry const& entry) const;
  // Of the entry at the position.
  std::uint32_t sequence_of(Position position) const;
  std::u8string_view stamp_of(Position position) const;
  Journal_entry entry_of(Position position) const;
  // The entry's row of the file as operator<< writes it, line feed included,
  // put at out, which has room for row_room() bytes; returns where it ends.
  std::size_t row_room(Position position) const;
  char* write_row(char* out, Position position) const;
  // Whether the line, without its line feed, is the row write_row writes
  // for the entry; told field by field as the line stands.
  bool is_as_written(std::string_view line, Position position) const;
  // Sets by date and sequence number, as Journal_entry's < does.
  bool earlier(Position a, Position b) const
  {
    auto const first = entries[a].date;
    auto const second = entries[b].date;
    return first != second ? first < second : sequence_of(a) < sequence_of(b);
  }

  // The entry with its amount in hundredths, sequence number and texts, in
  // order in every index.
  void append(Stored_entry entry, std::int64_t hundredths, std::uint32_t sequence_number, std::u8string_view stamp,
              std::u8string_view text);
  // Only the balance of the run, the numbering, the texts and the entry
  // itself: reading makes the indexes once at the end. A stamp or text told
  // as the one of the entry before is not compared again.
  void append_read(Stored_entry entry, std::int64_t hundredths, std::uint32_t sequence_number,
                   std::u8string_view stamp, bool same_stamp, std::u8string_view text, bool same_text);
  static Stored_entry stored(Journal_entry const& entry);
  void add_numbered(Journal_entry&& entry);
  // The entry numbered, with its stamp and text in stored form already.
  void add_stored(Accounting_entry const& entry, std::u8string stamp, std::u8string text);
  using Positions = std::vector<Position, Large_allocator<Position>>;
  // An account's entries by position, in the order of Journal_entry's <:
  // those read from the file lie in one array for all accounts, until the
  // account's first change gives it a list of its own.
  struct Account_entries {
    std::uint32_t first_read = 0;
    std::uint32_t read_count = 0;
    bool owns = false;
    std::vector<Position> own;
    // The account's total over the first entries_totalled entries, summed
    // while the file was read: a balance then reads only the entries after.
    // Kept beside the positions, so that a walk over the accounts finds it
    // without walking a second map.
    bool has_total_read = false;
    Money total_read;
  };
  std::span<Position const> positions_of(Account_entries const& account) const;
  std::vector<Position>& own_positions(Account_entries& account);
  class Index_builder;
  using Position_range = std::pair<Positions::const_iterator, Positions::const_iterator>;
  Position_range transaction_range(std::uint32_t packed) const;
  bool is_debtor_control_account(Book const& book, Account_or_invoice_number number) const;
  // Calls f for every entry that the number stands for: its own, those of
  // all invoices for the debtor control account, or those of the proper
  // accounts in a sum account's range. Nothing for anything else.
  template <typename F>
  void for_each_entry(Book const& book, Account_or_invoice_number number, F&& f) const;
  template <typename F>
  void for_each_own_entry(Book const& book, Account_or_invoice_number number, F&& f) const;
  // The same by account: f(the account's entries).
  template <typename F>
  void for_each_account(Book const& book, Account_or_invoice_number number, F&& f) const;
  template <typename F>
  void for_each_own_account(Book const& book, Account_or_invoice_number number, F&& f) const;
  // The sum of the account's entries, from its total at reading where there
  // is one.
  Money balance_of(Account_entries const& account) const;
  // The number is the debtor account, whose entries are all the invoices'.
  bool stands_for_the_invoices(Book const& book, Account_or_invoice_number number) const;

  Sequence_number last_sequence_number;
  std::vector<Stored_entry, Large_allocator<Stored_entry>> entries;
  // The amounts of entries beyond 32 bits of hundredths, few or none.
  std::vector<std::int64_t> large_amounts;
  // From the entry at `first` on, entries are numbered on by one from
  // `number`, up to the next run: for a journal read or numbered, one run.
  struct Numbered_run {
    Position first;
    std::uint32_t number;
  };
  std::vector<Numbered_run> numbered_runs;
  // Every text once in a row, after its size: the two lines of a voucher
  // mostly share one.
  std::basic_string<char8_t, std::char_traits<char8_t>, Large_allocator<char8_t>> texts;
  // Every audit stamp, once for each row of entries that share it, with the
  // first of them.
  struct Stamp_run {
    Position first;
    std::u8string stamp;
  };
  std::vector<Stamp_run> stamps;
  // Packed as in Stored_entry.
  std::uint32_t latest_date = 0;
  // The earliest date of an entry of an account, as latest_date the latest:
  // a period that holds both holds every entry.
  std::uint32_t earliest_date = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t balance_date = 0;
  Money book_balance = Money::nullvalue();
  bool has_invoice_entries = false;
  // The smallest and the largest amount so far, kept as entries come: a
  // view sizes its amount columns by them at every showing.
  std::int64_t least_amount = 0;
  std::int64_t most_amount = 0;
  bool any_amount = false;
  // Each account's entries under the account's packed number.
  std::map<std::uint32_t, Account_entries> entries_by_account;
  // The positions of the entries read, account after account.
  Positions read_by_account;
  // The first entry of every run of entries of one transaction number, by
  // position, ordered by the number and, within one number, as appended:
  // the lines of a voucher, one after the other, take one place.
  Positions entries_by_transaction;
  // The entries the accounts' totals at reading hold.
  std::size_t entries_totalled = 0;
  // The sum of the invoices' totals at reading, added in number order, while
  // no invoice has been given an entry since; none where a total or the sum
  // does not fit. The debtor account's balance over every entry is then
  // this, with thousands of invoices not walked.
  std::optional<Money> invoices_total_read;
};

template <typename F>
void Journal::for_each_running_balance(std::span<std::uint32_t const> positions, Money balance, F&& f) const
{
  std::int64_t hundredths = balance.hundredths();
  bool valid = balance.is_valid();
  // Held here: what f writes might be the journal's, as far as the compiler
  // knows, and it would read them again for every entry.
  auto const* const stored = entries.data();
  auto const stored_size = entries.size();
  auto const* const large = large_amounts.data();
  for (auto const position : positions) {
    if (position >= stored_size) throw std::out_of_range("Journal::for_each_running_balance");
    auto const& entry = stored[position];
    if (entry.amount_valid) {
      auto const amount = entry.amount_large ? large[static_cast<std::size_t>(entry.amount)] : entry.amount;
      std::int64_t sum;
      if (__builtin_add_overflow(hundredths, amount, &sum)) {
        // Refused as every sum of amounts is: Money's own sum throws.
        auto refused = Money::of_hundredths(hundredths);
        refused += Money::of_hundredths(amount);
      }
      hundredths = sum;
      valid = true;
    }
    f(position, valid ? Money::of_hundredths(hundredths) : Money());
  }
}

class Journal::Mark {
private:
  friend class Journal;
  std::size_t entries = 0;
  std::size_t texts = 0;
  std::size_t stamps = 0;
  std::size_t large_amounts = 0;
  Sequence_number last_sequence_number;
  std::uint32_t latest_date = 0;
  std::uint32_t earliest_date = 0;
  std::uint32_t balance_date = 0;
  Money book_balance;
  bool has_invoice_entries = false;
  std::int64_t least_amount = 0;
  std::int64_t most_amount = 0;
  bool any_amount = false;
};

}  // namespace quorix
