/*
 * Keeps the postings of a journal in memory as small packed entries, and reads and writes them as
 * semicolon-separated rows. Texts, time stamps, sequence numbers and large amounts lie in side
 * tables that the entries or their positions lead to. Reading passes each row to append_read and
 * builds the indexes by account and by voucher number at the end; later additions go through
 * append, which calls append_read and then keeps both indexes sorted. Postings of one date must
 * balance before another date begins, and before anything is written. mark and roll_back take
 * appended entries off again, from the tables and the indexes alike.
 */
#include "ravnbok_engine/journal.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/audit_stamp.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/journal_packing.hpp"
#include "ravnbok_engine/internal/journal_row_reader.hpp"
#include "ravnbok_engine/internal/journal_text.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {
namespace {

using internal::invoice_bit;
using internal::packed_date;
using internal::journal_text::stored_text;

std::runtime_error damaged_file(int line, std::string_view what)
{
  return std::runtime_error(composer() << "Fil med posteringer er beskadiget:\n"
                                       << "Linje " << line << ": " << what);
}

std::string unbalanced_run(Simple_date date, Money difference)
{
  return composer() << "Posteringerne dateret " << date << " balancerer ikke, difference " << difference;
}

// The caller must have 20 bytes free, which is what the largest 64-bit value,
// 18446744073709551615, takes; with that room to_chars cannot fail.
char* write_number(char* out, std::uint64_t value) { return std::to_chars(out, out + 20, value).ptr; }

// The value must be below 100; 7 gives "07".
char* write_two_digits(char* out, std::uint32_t value)
{
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// A field of digits, "F" and digits, or nothing, as the writer puts it.
char* write_packed_number(char* out, std::uint32_t packed)
{
  // The invoice bit tells the kind and the other bits hold the value. A value of 0 leaves the
  // field empty, whatever the bit says.
  auto const value = packed & ~invoice_bit;
  if (value == 0) return out;
  *out++ = '"';
  if (packed & invoice_bit) *out++ = 'F';
  out = write_number(out, value);
  *out++ = '"';
  return out;
}

// A row's room beyond its two texts: numbers, date, amount, quotes,
// separators and the line feed.
constexpr std::size_t row_room_besides_texts = 128;

// Rows are written in pieces of about this size.
constexpr std::size_t write_piece = 64 * 1024;

}  // namespace

// The value must leave the invoice bit clear, or a plain number would read back as an invoice
// number. Packed numbers are compared as they are, in the indexes and in transaction_range.
std::uint32_t Journal::pack(Transaction_or_invoice_number const& number)
{
  return (number.is_invoice() ? invoice_bit : 0) | static_cast<std::uint32_t>(number.get_value());
}

std::uint32_t Journal::pack(Account_or_invoice_number const& number)
{
  return (number.is_invoice() ? invoice_bit : 0) | static_cast<std::uint32_t>(number.get_value());
}

std::uint32_t Journal::pack(Simple_date date) { return packed_date(date); }

// Undoes pack: the bit chooses the kind, the remaining bits are the value.
Transaction_or_invoice_number Journal::transaction_number_of(std::uint32_t packed)
{
  auto const value = static_cast<long long>(packed & ~invoice_bit);
  if (packed & invoice_bit) return Transaction_or_invoice_number(Invoice_number(value));
  return Transaction_or_invoice_number(Transaction_number(value));
}

Account_or_invoice_number Journal::account_of(std::uint32_t packed)
{
  auto const value = static_cast<long long>(packed & ~invoice_bit);
  if (packed & invoice_bit) return Account_or_invoice_number(Invoice_number(value));
  return Account_or_invoice_number(Account_number(value));
}

// The day takes the lowest 5 bits, the month the next 4 and the year the rest, so packed dates
// compare as the dates do. 15 March 2024 is 2024 * 512 + 3 * 32 + 15 = 1036399. 0 stands for no
// date.
Simple_date Journal::date_of(std::uint32_t packed)
{
  if (packed == 0) return {};
  return Simple_date(static_cast<int>(packed >> 9), static_cast<int>(packed >> 5 & 15), static_cast<int>(packed & 31));
}

// entry.amount is the amount itself or, when amount_large is set, an index into large_amounts.
// Code that needs the amount must come through here or amount_of.
std::int64_t Journal::hundredths_of(Stored_entry const& entry) const
{
  return entry.amount_large ? large_amounts[static_cast<std::size_t>(entry.amount)] : entry.amount;
}

// An entry without an amount gives a default Money, so that it stays different from an amount of
// zero.
Money Journal::amount_of(Stored_entry const& entry) const
{
  return entry.amount_valid ? Money::of_hundredths(hundredths_of(entry)) : Money();
}

// The view points into texts, at the bytes after the size that append_read put in front. It does
// not outlast a change of texts, so copy it before anything is appended or rolled back.
std::u8string_view Journal::text_of(Stored_entry const& entry) const { return stored_text(texts.data() + entry.text); }

// Sequence numbers are not kept per entry: a run holds its first position and that entry's number.
// With the runs {0, 1} and {5, 10}, position 7 has number 10 + (7 - 5) = 12. There must be at
// least one run; the first entry appended makes it.
std::uint32_t Journal::sequence_of(Position position) const
{
  auto run = numbered_runs.end() - 1;
  // With a single run there is nothing to search. Otherwise the run wanted is the one before the
  // first that starts after the position.
  if (numbered_runs.size() > 1)
    run = std::upper_bound(numbered_runs.begin(), numbered_runs.end(), position,
                           [](Position p, Numbered_run const& r) { return p < r.first; }) -
          1;
  return run->number + (position - run->first);
}

// Finds the last stamp run that starts at or before the position. The first entry must have
// brought a stamp run at position 0, or there would be nothing to step back to.
std::u8string_view Journal::stamp_of(Position position) const
{
  auto const run = std::upper_bound(stamps.begin(), stamps.end(), position,
                                    [](Position p, Stamp_run const& r) { return p < r.first; });
  return (run - 1)->stamp;
}

// Fills only what comes straight from the entry. The text offset and the amount stay zero until
// append_read sets them, since they depend on the journal's side tables.
Journal::Stored_entry Journal::stored(Journal_entry const& entry)
{
  Stored_entry stored{};
  stored.transaction_number = pack(entry.transaction_number);
  stored.account = pack(entry.account);
  stored.date = pack(entry.date);
  stored.amount_valid = entry.amount.is_valid();
  return stored;
}

// Unpacks an entry into one that owns copies of its stamp and text, so it stays valid when the
// journal changes.
Journal_entry Journal::entry_of(Position position) const
{
  auto const& entry = entries[position];
  return {Sequence_number(static_cast<long long>(sequence_of(position))),
          std::u8string(stamp_of(position)),
          transaction_number_of(entry.transaction_number),
          date_of(entry.date),
          std::u8string(text_of(entry)),
          account_of(entry.account),
          amount_of(entry)};
}

// An upper bound for what write_row writes at this position. write_row checks no bounds, so a new
// or longer field must be allowed for here or in row_room_besides_texts.
std::size_t Journal::row_room(Position position) const
{
  return csv::field_room(stamp_of(position)) + csv::field_room(text_of(entries[position])) + row_room_besides_texts;
}

namespace {

// The numeric fields as the writer puts them: between quotes, or nothing.
char* write_sequence_number(char* out, std::uint32_t number)
{
  if (number == 0) return out;
  *out++ = '"';
  out = write_number(out, number);
  *out++ = '"';
  return out;
}

char* write_date(char* out, std::uint32_t packed)
{
  // The packed date taken apart as in date_of: 1036399 is written as "2024-03-15", quotes
  // included. Only month and day are padded with a zero.
  if (packed == 0) return out;
  *out++ = '"';
  out = write_number(out, packed >> 9);
  *out++ = '-';
  out = write_two_digits(out, packed >> 5 & 15);
  *out++ = '-';
  out = write_two_digits(out, packed & 31);
  *out++ = '"';
  return out;
}

char* write_amount(char* out, bool valid, std::int64_t hundredths)
{
  // No amount gives an empty field, while an amount of zero still gets its quotes, so the two stay
  // apart in the file.
  if (!valid) return out;
  *out++ = '"';
  out = Money::of_hundredths(hundredths).write_to(out);
  *out++ = '"';
  return out;
}

// Room for any one of them.
constexpr std::size_t numeric_field_room = 48;

}  // namespace

// Writes one row with its line feed and returns the end of it. The room at out must be at least
// row_room(position). is_as_written compares the same fields in the same order, so the two must be
// changed together.
char* Journal::write_row(char* out, Position position) const
{
  auto const& entry = entries[position];
  out = write_sequence_number(out, sequence_of(position));
  *out++ = ';';
  out = csv::write_field(out, stamp_of(position), csv::danish_traits());
  *out++ = ';';
  out = write_packed_number(out, entry.transaction_number);
  *out++ = ';';
  out = write_date(out, entry.date);
  *out++ = ';';
  out = csv::write_field(out, text_of(entry), csv::danish_traits());
  *out++ = ';';
  out = write_packed_number(out, entry.account);
  *out++ = ';';
  out = write_amount(out, entry.amount_valid, hundredths_of(entry));
  *out++ = '\n';
  return out;
}

// Compares the line, without its line feed, with what write_row would write, but builds no whole
// row: each field is matched at the front of the line and cut off, and the first difference ends
// it. After the last field nothing may be left.
bool Journal::is_as_written(std::string_view line, Position position) const
{
  auto const& entry = entries[position];
  char field[numeric_field_room];
  // An empty number matches anywhere and takes nothing from the line; the separator or the end of
  // line asked for next then refuses a value that should not be there.
  auto const number = [&line, &field](char const* end) {
    std::string_view const written(field, static_cast<std::size_t>(end - field));
    if (!line.starts_with(written)) return false;
    line.remove_prefix(written.size());
    return true;
  };
  auto const text = [&line](std::u8string_view value) {
    // Matches the text at the front of the line and gives the size its written form takes there,
    // quoting included; npos means that it differs.
    auto const size = csv::written_field_size(line, value, csv::danish_traits());
    if (size == line.npos) return false;
    line.remove_prefix(size);
    return true;
  };
  auto const separator = [&line] {
    if (!line.starts_with(';')) return false;
    line.remove_prefix(1);
    return true;
  };
  return number(write_sequence_number(field, sequence_of(position))) && separator() && text(stamp_of(position)) &&
         separator() && number(write_packed_number(field, entry.transaction_number)) && separator() &&
         number(write_date(field, entry.date)) && separator() && text(text_of(entry)) && separator() &&
         number(write_packed_number(field, entry.account)) && separator() &&
         number(write_amount(field, entry.amount_valid, hundredths_of(entry))) && line.empty();
}

// What reading learns of the accounts and the voucher numbers row by row,
// so that the indexes are made at the end in one pass over the entries, each
// in one piece of the size it needs.
class Journal::Index_builder {
public:
  explicit Index_builder(Journal& journal) : journal_(journal), plain_slots_(plain_accounts()) {}

  // The entry just read, and its amount in hundredths.
  void add(Stored_entry const& entry, std::int64_t hundredths)
  {
    // The reference holds only until the next slot is added, as accounts_ may then move.
    auto& account = accounts_[slot_of(entry.account, true)];
    ++account.count;
    // Rows come in sequence: an account's entries are in order unless a
    // date comes before one read earlier.
    if (entry.date < account.last_date) account.unordered = true;
    account.last_date = std::max(account.last_date, entry.date);
    if (entry.amount_valid) {
      account.valid = true;
      // Once a total has overflowed the flag stays and adding stops; the wrapped total is not used
      // after that.
      account.overflowed = account.overflowed || __builtin_add_overflow(account.total, hundredths, &account.total);
    }
    // A voucher's lines come one after the other: one place in the index
    // stands for them all.
    if (vouchers_ > 0 && entry.transaction_number == number_before_) return;
    number_before_ = entry.transaction_number;
    ++vouchers_;
    // Order is judged within each kind. 5, F3, 6, F4 counts as ordered, since plain and invoice
    // numbers each rise; 5, 7, 6 does not, and makes build sort.
    auto const kind = kind_of(entry.transaction_number);
    ++kind_counts_[kind];
    numbers_unordered_ = numbers_unordered_ || entry.transaction_number < last_number_[kind];
    last_number_[kind] = entry.transaction_number;
  }

  // To be called once, after the last add. It gives each account its stretch of read_by_account
  // from the counts, drops every position into place in one pass, and sorts only what add found
  // out of order.
  void build()
  {
    auto& journal = journal_;
    auto const count = journal.entries.size();
    std::vector<std::uint32_t> by_number(accounts_.size());
    for (std::uint32_t slot = 0; slot < by_number.size(); ++slot) by_number[slot] = slot;
    // Order by account number serves three steps below: the layout of the stretches, the hint at
    // the end of the map, and the order in which invoices_total adds.
    std::sort(by_number.begin(), by_number.end(),
              [this](std::uint32_t a, std::uint32_t b) { return accounts_[a].number < accounts_[b].number; });
    std::uint32_t first = 0;
    // Each account starts where the one before ends: the counts 3, 1 and 2 give the starts 0, 3
    // and 4. next begins there too and moves on as positions are filled in.
    for (auto const slot : by_number) {
      accounts_[slot].first = accounts_[slot].next = first;
      first += accounts_[slot].count;
    }
    // Voucher numbers of one kind, no number, plain and invoice numbers, are
    // nearly always read in order: the vouchers of each kind then follow each
    // other as read, which is their order by number.
    std::array<std::uint32_t, kinds> next_of_kind{0, kind_counts_[0], kind_counts_[0] + kind_counts_[1]};
    // Used instead of next_of_kind when the numbers are out of order: the vouchers are then laid
    // down as read, and the sort below orders them.
    std::uint32_t next_voucher = 0;
    // Both are written whole below: their pages come in one call each.
    auto const filled = [](Positions& index, std::size_t size) {
      // Reserving first settles the address that fault_in is given; resize then stays within the
      // same room.
      index.reserve(size);
      fault_in(index.data(), size * sizeof(Position));
      index.resize(size);
    };
    filled(journal.read_by_account, count);
    filled(journal.entries_by_transaction, vouchers_);
    for (Position position = 0; position < count; ++position) {
      // Positions rise, so an account's stretch is in reading order when the loop ends. Only
      // accounts flagged as unordered need the sort further down.
      auto const& entry = journal.entries[position];
      journal.read_by_account[accounts_[slot_of(entry.account, false)].next++] = position;
      // The same test for a repeated voucher number as in add. The two must agree, or the
      // positions filled in here would not match the vouchers_ places made above.
      if (position > 0 && entry.transaction_number == journal.entries[position - 1].transaction_number) continue;
      journal.entries_by_transaction[numbers_unordered_ ? next_voucher++
                                                        : next_of_kind[kind_of(entry.transaction_number)]++] = position;
    }
    auto const earlier = [&journal](Position a, Position b) { return journal.earlier(a, b); };
    for (auto const slot : by_number) {
      auto const& account = accounts_[slot];
      // One account's stretch is sorted by itself; the other accounts keep theirs as filled.
      if (account.unordered) {
        auto const begin = journal.read_by_account.begin() + account.first;
        std::stable_sort(begin, begin + account.count, earlier);
      }
      // An account whose total does not fit is summed when asked, as it was.
      journal.entries_by_account.emplace_hint(
          journal.entries_by_account.end(), account.number,
          Account_entries{account.first, account.count, false, {}, !account.overflowed,
                          account.valid && !account.overflowed ? Money::of_hundredths(account.total) : Money()});
    }
    journal.invoices_total_read = invoices_total(by_number);
    // The sort is stable, so runs that share a number stay in the order they were read.
    // transaction_range searches this index and depends on the order by packed number.
    if (numbers_unordered_)
      std::stable_sort(journal.entries_by_transaction.begin(), journal.entries_by_transaction.end(),
                       [&journal](Position a, Position b) {
                         return journal.entries[a].transaction_number < journal.entries[b].transaction_number;
                       });
    // The totals just stored cover this many entries; roll_back drops them when it goes below
    // that.
    journal.entries_totalled = count;
  }

private:
  // In the order a walk over the invoices adds them, so that a sum that does
  // not fit is left to the walk, which reports it.
  std::optional<Money> invoices_total(std::vector<std::uint32_t> const& by_number) const
  {
    // Without any invoice amounts the result is the default Money. The empty optional is kept for
    // a sum that does not fit, in one account or in all of them together.
    Money sum;
    for (auto const slot : by_number) {
      auto const& account = accounts_[slot];
      if ((account.number & invoice_bit) == 0) continue;
      if (account.overflowed) return std::nullopt;
      if (!account.valid) continue;
      std::int64_t added;
      if (__builtin_add_overflow(sum.hundredths(), account.total, &added)) return std::nullopt;
      sum = Money::of_hundredths(added);
    }
    return sum;
  }

  // Plain account numbers, and 0 for comments.
  static std::size_t plain_accounts() { return static_cast<std::size_t>(Account_number::highest_valid().get_value()) + 1; }
  static constexpr std::size_t kinds = 3;

  // The tally of one account while rows are read. number comes first because slot_of makes a new
  // one from the number alone.
  struct Account {
    std::uint32_t number = 0;
    std::uint32_t count = 0;
    // Means something only while overflowed is false.
    std::int64_t total = 0;
    // At least one entry had an amount; without that the account gets a default Money as its
    // total.
    bool valid = false;
    bool overflowed = false;
    std::uint32_t last_date = 0;
    bool unordered = false;
    // Where its positions go in the index of all accounts.
    std::uint32_t first = 0;
    // The next free place within the account's stretch; it ends at first + count.
    std::uint32_t next = 0;
  };

  // No number, plain numbers and invoice numbers, in the order of their
  // packed values.
  static std::size_t kind_of(std::uint32_t packed) { return packed == 0 ? 0 : packed & invoice_bit ? 2 : 1; }

  // Gives the account's place in accounts_. With add false the number must have been met before: a
  // plain number not yet met has 0 in the table, and 0 - 1 wraps to the highest 32-bit value.
  std::uint32_t slot_of(std::uint32_t number, bool add)
  {
    auto const slot = static_cast<std::uint32_t>(accounts_.size());
    if (number < plain_accounts()) {
      auto& found = plain_slots_[number];
      // Slots are stored one higher because a fresh table is all zero: the first account met has
      // slot 0 and is stored as 1.
      if (found == 0 && add) {
        accounts_.push_back({number});
        found = slot + 1;
      }
      return found - 1;
    }
    // The slot offered is the size of accounts_ before the push, so a new number gets the place
    // where its tally is then put. A number already known keeps its slot.
    auto const [found, added] = other_slots_.try_emplace(number, slot);
    if (added) accounts_.push_back({number});
    return found->second;
  }

  Journal& journal_;
  std::vector<Account> accounts_;
  // Each plain account's slot in accounts_ and one more; 0 for none yet.
  Zeroed_table<std::uint32_t> plain_slots_;
  // Slots of the numbers outside the plain range, stored as they are and not one higher.
  std::unordered_map<std::uint32_t, std::uint32_t> other_slots_;
  // Runs of entries of one voucher number.
  std::uint32_t vouchers_ = 0;
  // 0 is also the packed form of no number. A first entry without one would pass for a repeat,
  // which is why add looks at vouchers_ as well.
  std::uint32_t number_before_ = 0;
  std::array<std::uint32_t, kinds> kind_counts_{};
  // The last number met of each kind, for the check of order in add.
  std::array<std::uint32_t, kinds> last_number_{};
  bool numbers_unordered_ = false;
};

// Reads a whole journal or throws; a refused row is reported with its line. Rows in the writer's
// own form take a short path through read_written, others are split and read field by field, and
// both end in add_read. as_written may be null; it is set only when everything has been read, so a
// throw leaves it untouched.
Journal::Journal(std::istream& in, Layout const& layout, Simple_date first_day, Simple_date last_day, int version,
                 bool* as_written)
{
  csv::Reader reader(in, true, csv::auto_traits());
  // Room for every row the file can hold, so that reading does not move the
  // entries to room of twice the size: no row the writer writes is shorter
  // than this (a file of shorter rows only costs the move), and no journal
  // holds more rows than there are sequence numbers. Room never touched
  // costs nothing.
  constexpr std::size_t shortest_row = 24;
  // Caps the reservation: 2,400,000 bytes left would ask for 100,001 entries, but never for more
  // than there are sequence numbers.
  auto const most_rows = static_cast<std::size_t>(Sequence_number::highest_valid().get_value());
  entries.reserve(std::min(reader.bytes_left() / shortest_row + 1, most_rows));
  // No text holds more than the file does; the room never used costs nothing.
  texts.reserve(reader.bytes_left());
  internal::Journal_row_reader row_reader(layout, first_day, last_day, version);
  Index_builder indexes(*this);

  // As written while every line, the heading's included, is the one
  // operator<< writes for what was read from it.
  bool written = as_written != nullptr;
  std::string expected;
  if (written) {
    for (auto const& name : Journal_entry::heading()) {
      if (!expected.empty()) expected += ';';
      csv::append_field(expected, name, csv::danish_traits());
    }
    // The heading must also end with a line feed, as it does when written.
    written = reader.line_ended() && reader.raw_line() == expected;
  }
  int previous_line = 1;
  // The line where the run of postings on one date last ended: an unbalanced
  // run is reported there, also when the file ends with it.
  int run_end_line = 0;
  // Both ways of reading end here. The balance is checked before append_read because that treats
  // an unbalanced date as an internal error, while here it is damage in the file and is reported
  // with a line.
  auto const add_read = [&](Stored_entry const& entry, std::int64_t hundredths, std::uint32_t sequence_number,
                            std::u8string_view stamp, bool same_stamp, std::u8string_view text, bool same_text,
                            int line) {
    // Comments neither end a run of postings nor move the line at which one is reported.
    if (!entry.is_comment()) {
      if (entry.date != balance_date && !book_balance.is_null())
        throw damaged_file(run_end_line, unbalanced_run(date_of(balance_date), book_balance));
      run_end_line = line;
    }
    // Whatever append_read throws is passed on with the line of the row that caused it.
    try {
      append_read(entry, hundredths, sequence_number, stamp, same_stamp, text, same_text);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    indexes.add(entry, hundredths);
    // Set once the row is stored; the next row is read against this number.
    last_sequence_number = Sequence_number(static_cast<long long>(sequence_number));
  };
  internal::Written_row row;
  // Takes over a row that read_written accepted. Its form needs no further check, so for the
  // written flag only the line number counts: a line skipped in between makes a gap.
  auto const add_written = [&](int line) {
    row_reader.taken(row);
    Stored_entry entry{};
    entry.transaction_number = row.transaction_number;
    entry.account = row.account;
    entry.date = row.date;
    entry.amount_valid = row.has_amount;
    add_read(entry, row.amount, row.sequence_number, to_u8string_view(row.stamp), row.same_stamp, to_u8string_view(row.text),
             row.same_text, line);
    if (written) {
      written = line == previous_line + 1;
      previous_line = line;
    }
  };
  // Rows as the writer writes them, nearly all, are taken straight from
  // their bytes, held or line by line; any other line, and every refusal,
  // is the general reading's.
  bool const semicolons = reader.separator() == u8';';
  // Each round first takes as many rows as it can from the bytes the reader holds, then lets
  // next_line fetch the one line that stopped it.
  for (;;) {
    for (auto held = reader.held(); semicolons && !held.empty(); held = reader.held()) {
      // at marks the start of the first row not yet taken; it moves only past rows that are
      // complete and accepted.
      auto const* const begin = held.data();
      auto const* const end = begin + held.size();
      auto const* at = begin;
      int lines = 0;
      for (;;) {
        // A row must be followed by its line feed within the bytes held. One that reaches their
        // end may go on in bytes still to come, so it is left for later.
        auto const* const row_end = row_reader.read_written(at, end, last_sequence_number, row);
        if (row_end == nullptr || row_end == end || *row_end != '\n') break;
        add_written(reader.line() + lines + 1);
        ++lines;
        at = row_end + 1;
      }
      // Tells the reader what was used, rows and bytes together, before it is asked for more bytes
      // or for the next line.
      reader.take(static_cast<std::size_t>(at - begin), lines);
      // A line that runs past the bytes held is read when they are more.
      auto const whole_line_held = std::memchr(at, '\n', static_cast<std::size_t>(end - at)) != nullptr;
      // A complete line that was refused is left to the general reading. Without a line feed more
      // bytes are fetched and the row is tried again, until there are no more.
      if (whole_line_held || !reader.hold_more()) break;
    }
    auto const raw = reader.next_line();
    if (!raw) break;
    int const line = reader.line();
    if (semicolons && reader.line_ended()) {
      auto const* const end = raw->data() + raw->size();
      // Here the row must take up the whole line; anything left over sends it to the general
      // reading.
      if (row_reader.read_written(raw->data(), end, last_sequence_number, row) == end) {
        add_written(line);
        continue;
      }
    }
    // same_stamp and same_text spare append_read a comparison, so they must refer to the entry
    // appended last. The row read below does not pass through taken, so the texts remembered from
    // earlier rows no longer fit.
    row_reader.forget_texts_before();
    auto const& fields = reader.split_line();
    // A blank line is skipped without moving previous_line, so the next row shows a gap and the
    // file no longer counts as written.
    if (fields.empty()) continue;
    Journal_entry entry;
    try {
      entry = row_reader.read(fields, last_sequence_number);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    // Fields 1 and 4 are the stamp and the text, counted from 0 as write_row puts them. Both flags
    // are false, so append_read compares the texts itself.
    add_read(stored(entry), entry.amount.hundredths(), static_cast<std::uint32_t>(entry.sequence_number.get_value()),
             fields.field(1), false, fields.field(4), false, line);
    // Comes after add_read, since the comparison needs the row as the last entry stored.
    if (written) {
      written = reader.line_ended() && line == previous_line + 1 &&
                is_as_written(reader.raw_line(), static_cast<Position>(entries.size() - 1));
      previous_line = line;
    }
  }
  // Checked before the balance, so that a failed read is not reported as postings that do not
  // balance.
  if (reader.bad()) throw std::runtime_error("Læsefejl");
  // The last date has no later row to set off the check in add_read.
  if (!book_balance.is_null())
    throw damaged_file(run_end_line, unbalanced_run(date_of(balance_date), book_balance));
  indexes.build();
  // A blank line after the last row is no row the writer writes either.
  if (as_written) *as_written = written && reader.line() == previous_line;
}

// Stores the entry under the sequence number it brings and leaves last_sequence_number alone;
// add_numbered is the one that gives out numbers.
void Journal::add(Journal_entry const& entry)
{
  append(stored(entry), entry.amount.hundredths(), static_cast<std::uint32_t>(entry.sequence_number.get_value()),
         entry.timestamp, entry.text);
}

// The part of adding that reading and append share: balance, dates, side tables and the entry
// itself, but not the two indexes. same_stamp and same_text may be true only if the value equals
// that of the entry before.
void Journal::append_read(Stored_entry entry, std::int64_t hundredths, std::uint32_t sequence_number,
                          std::u8string_view stamp, bool same_stamp, std::u8string_view text, bool same_text)
{
  static_assert(sizeof(Stored_entry) == 20);
  if (!entry.is_comment()) {
    // The sum is made in a copy, so balance_date and book_balance change together and only after
    // the addition went well.
    Money balance = book_balance;
    // 100.00 and -100.00 on one date let the next date begin; 100.00 and -99.00 do not.
    if (entry.date != balance_date && !balance.is_null())
      internal_error((composer() << "Ubalance i posterinsjournal, dato: " << date_of(entry.date).iso() << ", index "
                                 << entries.size())
                         .to_string());
    if (entry.amount_valid) balance += Money::of_hundredths(hundredths);
    balance_date = entry.date;
    book_balance = balance;
    // Only postings move these two dates; comments are left out with the rest of this block.
    if (entry.date > latest_date) latest_date = entry.date;
    if (entry.date < earliest_date) earliest_date = entry.date;
  }
  // The sequence numbers 1, 2, 3, 7 make two runs, {0, 1} and {3, 7}: for the fourth entry the
  // first run would give 1 + (3 - 0) = 4, not 7.
  auto const position = static_cast<Position>(entries.size());
  // The last run reaches to the entry before.
  if (numbered_runs.empty() || numbered_runs.back().number + (position - numbered_runs.back().first) != sequence_number)
    numbered_runs.push_back({position, sequence_number});
  // A stamp is stored only where it changes; stamp_of finds it again for the entries that follow.
  if (!same_stamp && (stamps.empty() || stamps.back().stamp != stamp)) stamps.push_back({position, std::u8string(stamp)});
  if (!entries.empty() && (same_text || text_of(entries.back()) == text)) {
    // Equal texts in a row share one copy. Only the entry just before is compared, so a text that
    // comes back later is stored again.
    entry.text = entries.back().text;
  } else {
    // The size goes in front, seven bits a byte.
    constexpr std::size_t size_room = 5;
    // Far beyond the texts of the most entries a journal holds, each of the
    // longest a text is stored.
    constexpr std::size_t most_texts = (std::size_t{1} << 30) - 1;
    // Made before the offset is taken: it keeps the offset below 2^30, so the mask in the next
    // line loses nothing.
    oops::consistency_check(texts.size() + size_room + text.size() <= most_texts, "append", "room for the text");
    entry.text = static_cast<std::uint32_t>(texts.size()) & most_texts;
    // Lowest seven bits first, with the high bit set on all bytes but the last. A size of 300
    // becomes 0xAC 0x02: 300 & 0x7f is 44, with the high bit 0xAC, and 300 >> 7 is 2.
    auto size = text.size();
    for (; size >= 0x80; size >>= 7) texts.push_back(static_cast<char8_t>((size & 0x7f) | 0x80));
    texts.push_back(static_cast<char8_t>(size));
    texts.append(text);
  }
  entry.amount_large = hundredths < std::numeric_limits<std::int32_t>::min() ||
                       hundredths > std::numeric_limits<std::int32_t>::max();
  // 30,000,000.00 is 3,000,000,000 hundredths, above the 32-bit limit of 2,147,483,647: it goes
  // into large_amounts and the entry keeps its index there.
  if (entry.amount_large) {
    entry.amount = static_cast<std::int32_t>(large_amounts.size());
    large_amounts.push_back(hundredths);
  } else {
    entry.amount = static_cast<std::int32_t>(hundredths);
  }
  if (entry.account & invoice_bit) has_invoice_entries = true;
  if (entry.amount_valid) {
    // Before the first amount the two limits hold nothing to compare with, so any_amount decides
    // whether the amount replaces them or is compared.
    least_amount = any_amount ? std::min(least_amount, hundredths) : hundredths;
    most_amount = any_amount ? std::max(most_amount, hundredths) : hundredths;
    any_amount = true;
  }
  // Last, because the steps above use entries.size() as the new position and entries.back() as the
  // entry before.
  entries.push_back(entry);
}

// Adds an entry when the indexes already exist and must stay sorted. While reading, append_read is
// used alone and Index_builder makes the indexes afterwards.
void Journal::append(Stored_entry entry, std::int64_t hundredths, std::uint32_t sequence_number,
                     std::u8string_view stamp, std::u8string_view text)
{
  append_read(entry, hundredths, sequence_number, stamp, false, text, false);
  auto const position = static_cast<Position>(entries.size() - 1);
  // The stored total does not include the new invoice posting, so it is dropped.
  if ((entries.back().account & invoice_bit) != 0) invoices_total_read.reset();
  // The account gets a list of its own first, since its stretch in read_by_account has no room to
  // grow. An account not met before is created here.
  auto& by_account = own_positions(entries_by_account[entries.back().account]);
  auto const earlier_entry = [this](Position a, Position b) { return earlier(a, b); };
  // Normally the entry belongs at the end. One that comes earlier is inserted, after any that rank
  // equal to it.
  if (!by_account.empty() && earlier(position, by_account.back())) {
    by_account.insert(std::upper_bound(by_account.begin(), by_account.end(), position, earlier_entry), position);
  } else {
    by_account.push_back(position);
  }
  // In spite of its name this is true when a has the lower number; it is the order of the index.
  auto const later_number = [this](Position a, Position b) {
    return entries[a].transaction_number < entries[b].transaction_number;
  };
  // The next line of the voucher before needs no place of its own.
  if (position > 0 && entries[position - 1].transaction_number == entries[position].transaction_number) return;
  // With the numbers 5 and 7 in the index, a new 6 goes between them. A number already there gets
  // its new run after the old ones.
  if (!entries_by_transaction.empty() && later_number(position, entries_by_transaction.back())) {
    entries_by_transaction.insert(std::upper_bound(entries_by_transaction.begin(), entries_by_transaction.end(),
                                                   position, later_number),
                                  position);
  } else {
    entries_by_transaction.push_back(position);
  }
}

// The span is either the account's own list or its stretch of the shared index. Changing that list
// ends the use of the span.
std::span<Journal::Position const> Journal::positions_of(Account_entries const& account) const
{
  if (account.owns) return account.own;
  return std::span<Position const>(read_by_account.data() + account.first_read, account.read_count);
}

std::vector<Journal::Position>& Journal::own_positions(Account_entries& account)
{
  // The positions must be fetched before owns is set: after that, positions_of would return the
  // still empty list. The stretch in read_by_account stays behind unused.
  if (!account.owns) {
    auto const read = positions_of(account);
    account.own.assign(read.begin(), read.end());
    account.owns = true;
  }
  return account.own;
}

// Gives one position per run of entries with this number: its first line. The further lines follow
// it in entries, and a number used in several places has several runs.
Journal::Position_range Journal::transaction_range(std::uint32_t packed) const
{
  // Positions and packed numbers are both words: the number is wrapped.
  struct Number {
    std::uint32_t packed;
  };
  // equal_range compares both ways round, position with number and number with position, so both
  // forms are needed.
  struct By_number {
    decltype(Journal::entries) const& entries;
    bool operator()(Position a, Number n) const { return entries[a].transaction_number < n.packed; }
    bool operator()(Number n, Position b) const { return n.packed < entries[b].transaction_number; }
  };
  return std::equal_range(entries_by_transaction.begin(), entries_by_transaction.end(), Number{packed},
                          By_number{entries});
}

// Notes sizes and running values only. The indexes and numbered_runs are not noted, as roll_back
// can tell from the positions what to remove.
Journal::Mark Journal::mark() const
{
  Mark mark;
  mark.entries = entries.size();
  mark.texts = texts.size();
  mark.stamps = stamps.size();
  mark.large_amounts = large_amounts.size();
  mark.last_sequence_number = last_sequence_number;
  mark.latest_date = latest_date;
  mark.earliest_date = earliest_date;
  mark.balance_date = balance_date;
  mark.book_balance = book_balance;
  mark.has_invoice_entries = has_invoice_entries;
  mark.least_amount = least_amount;
  mark.most_amount = most_amount;
  mark.any_amount = any_amount;
  return mark;
}

// Takes the journal back to the mark. The mark must be of this journal, and nothing before it may
// have been removed since; only the number of entries is checked.
void Journal::roll_back(Mark const& mark)
{
  oops::precondition(mark.entries <= entries.size(), "roll_back", "mark.entries <= entries.size()");
  // Totals over entries that go are no totals.
  if (mark.entries < entries_totalled) {
    for (auto& [number, account] : entries_by_account) account.has_total_read = false;
    entries_totalled = 0;
    invoices_total_read.reset();
  }
  auto const first = static_cast<Position>(mark.entries);
  auto const appended = [first](Position position) { return position >= first; };
  // Collected while the entries still exist, and freed of repeats so that each account is gone
  // through once.
  std::vector<std::uint32_t> accounts;
  for (auto position = mark.entries; position < entries.size(); ++position)
    accounts.push_back(entries[position].account);
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  for (auto const account : accounts) {
    auto const found = entries_by_account.find(account);
    if (found == entries_by_account.end()) continue;
    // The whole list is searched, not just its end, because append may have inserted an entry
    // among older ones.
    auto& positions = own_positions(found->second);
    std::erase_if(positions, appended);
    // An account left without entries goes too, as if it had never been posted to.
    if (positions.empty()) entries_by_account.erase(found);
  }
  // A run that began before the mark keeps its place although later lines of it go, since its
  // first line stands for it.
  std::erase_if(entries_by_transaction, appended);
  entries.resize(mark.entries);
  while (!numbered_runs.empty() && numbered_runs.back().first >= mark.entries) numbered_runs.pop_back();
  // New texts, stamps and large amounts are put at the end, so the entries that stay refer only to
  // what lies below the old sizes.
  texts.resize(mark.texts);
  stamps.resize(mark.stamps);
  large_amounts.resize(mark.large_amounts);
  last_sequence_number = mark.last_sequence_number;
  latest_date = mark.latest_date;
  earliest_date = mark.earliest_date;
  balance_date = mark.balance_date;
  book_balance = mark.book_balance;
  has_invoice_entries = mark.has_invoice_entries;
  least_amount = mark.least_amount;
  most_amount = mark.most_amount;
  any_amount = mark.any_amount;
}

std::vector<Journal_entry> Journal::get_all_entries() const
{
  std::vector<Journal_entry> all;
  all.reserve(entries.size());
  for (Position position = 0; position < entries.size(); ++position) all.push_back(entry_of(position));
  return all;
}

// Writes the rows from position from onwards. The heading comes only with from 0, so any other
// start gives rows to follow those already written. An unbalanced last date is refused before
// anything is written.
void Journal::write(std::ostream& out, std::size_t from) const
{
  if (!book_balance.is_null()) internal_error("Ubalance i posteringsjournal!");
  if (from == 0) csv::Writer(out, Journal_entry::heading(), csv::danish_traits());
  std::string piece;
  piece.reserve(write_piece + 4096);
  // The stream is checked after each piece, so a failed write ends the work there. clear leaves
  // the buffer's room for the next piece.
  auto const write = [&out, &piece] {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) throw std::runtime_error("Skrivefejl");
    piece.clear();
  };
  for (auto position = static_cast<Position>(from); position < entries.size(); ++position) {
    // The buffer is grown by the row's upper bound, the row is written in place, and the buffer is
    // cut to the end that write_row returns. The address is taken after growing, which may have
    // moved the bytes.
    auto const size = piece.size();
    piece.resize(size + row_room(position));
    piece.resize(static_cast<std::size_t>(write_row(piece.data() + size, position) - piece.data()));
    if (piece.size() >= write_piece) write();
  }
  if (!piece.empty()) write();
}

void Journal::check_room_for(long count) const
{
  long long const last = last_sequence_number.get_value();
  // If the highest number were 100 and the last one 98, a count of 2 would pass and 3 would throw.
  // A count of 0 passes even when the journal is full.
  if (count > 0 && last + count > Sequence_number::highest_valid().get_value())
    throw std::runtime_error(composer() << "Der er ikke flere ledige sekvensnumre i posteringsjournalen (højst "
                                        << Sequence_number::highest_valid() << ")");
}

// Gives the entry the number after the last one, or the lowest valid number in an empty journal.
// The last number moves on only once append has succeeded, so a throw uses up no number.
void Journal::add_numbered(Journal_entry&& entry)
{
  check_room_for(1);
  entry.sequence_number = last_sequence_number.is_valid() ? last_sequence_number + 1 : Sequence_number::lowest_valid();
  append(stored(entry), entry.amount.hundredths(), static_cast<std::uint32_t>(entry.sequence_number.get_value()),
         entry.timestamp, entry.text);
  last_sequence_number = entry.sequence_number;
}

void Journal::add(Accounting_entry const& entry, std::u8string const& stamp)
{
  add_stored(entry, internal::stored_text(stamp), internal::stored_text(entry.text));
}

// stamp and text must already have been through internal::stored_text, as add does it; they are
// stored here as they come.
void Journal::add_stored(Accounting_entry const& entry, std::u8string stamp, std::u8string text)
{
  add_numbered({Sequence_number(), std::move(stamp), entry.transaction_number, entry.date, std::move(text),
                entry.account, entry.amount});
}

void Journal::add_comment(Book const& book, std::u8string const& text, Transaction_or_invoice_number transaction_number)
{
  // A comment may stand without a voucher number, but a valid one must belong to a voucher already
  // in the journal.
  if (transaction_number.is_valid() && !transaction_number_used(transaction_number))
    internal_error("Tilføjelse af kommentar til ikke-eksisterende bilag!");
  // Takes today's date but has neither account nor amount.
  add_numbered({Sequence_number(), timestamp_and_user_string(book), transaction_number, Simple_date::today(),
                internal::stored_text(text), Account_or_invoice_number(), Money()});
}

// The whole journal with its heading, in the form the reading constructor compares with for
// as_written.
std::ostream& operator<<(std::ostream& out, Journal const& journal)
{
  journal.write(out, 0);
  return out;
}

}  // namespace quorix
