#include "ravnbok_engine/journal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/oops.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/audit_stamp.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix {
namespace {

constexpr std::uint32_t invoice_bit = 0x8000'0000u;

std::runtime_error damaged_file(int line, std::string_view what)
{
  return std::runtime_error(composer() << "Fil med posteringer er beskadiget:\n"
                                       << "Linje " << line << ": " << what);
}

std::string unbalanced_run(Simple_date date, Money difference)
{
  return composer() << "Posteringerne dateret " << date << " balancerer ikke, difference " << difference;
}

// The chart's answer for each account, asked once per account while reading.
class Proper_accounts {
public:
  explicit Proper_accounts(Layout const& layout)
      : layout_(layout), known_(static_cast<std::size_t>(Journal::Account_number::highest_valid().get_value()) + 1)
  {
  }

  bool contains(Journal::Account_number number)
  {
    auto& known = known_[static_cast<std::size_t>(number.get_value())];
    if (known == unknown) known = layout_.get_account_description(number).is_proper_account() ? proper : other;
    return known == proper;
  }

private:
  static constexpr std::int8_t unknown = 0;
  static constexpr std::int8_t proper = 1;
  static constexpr std::int8_t other = 2;
  Layout const& layout_;
  std::vector<std::int8_t> known_;
};

// As the number types read their text, but from a view of it: "F" or "f"
// and a digit make an invoice number, anything else a plain one.
template <typename Number, typename Plain>
Number number_from(std::u8string_view text)
{
  auto const plain = as_string_view(text);
  if (has_invoice_number_prefix(plain)) {
    Invoice_number invoice;
    if (auto const value = read_leading_integer(plain.substr(1))) invoice = Invoice_number(*value);
    return Number(invoice);
  }
  Plain number;
  if (auto const value = read_leading_integer(plain)) number = Plain(*value);
  return Number(number);
}

// A line exactly as the writer writes a row, taken apart at once: each field
// is checked to be what the writer puts for its value, so that a row read
// here is read as the general reading would, and is as written. Anything
// else, errors included, is left to the general reading.
class Written_line {
public:
  explicit Written_line(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  // A field between quotes, or none before a separator or the end; the
  // writer puts no empty field between quotes.
  bool field(std::string_view& out)
  {
    if (at_ == end_ || *at_ != '"') {
      out = {};
      return true;
    }
    auto const* const close = quote_from(at_ + 1);
    if (close == end_ || close == at_ + 1) return false;
    out = std::string_view(at_ + 1, static_cast<std::size_t>(close - at_ - 1));
    at_ = close + 1;
    return true;
  }
  bool separator()
  {
    if (at_ == end_ || *at_ != ';') return false;
    ++at_;
    return true;
  }
  bool ended() const { return at_ == end_; }

private:
  // The first quote from `from`, or the end. Fields are short: eight bytes
  // at a time beat a call for each.
  char const* quote_from(char const* from) const
  {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    for (; end_ - from >= 8; from += 8) {
      std::uint64_t word;
      std::memcpy(&word, from, sizeof word);
      word ^= ones * '"';
      if (auto const zero = (word - ones) & ~word & (ones << 7))
        return from + (std::countr_zero(zero) >> 3);
    }
    while (from != end_ && *from != '"') ++from;
    return from;
  }

  char const* at_;
  char const* end_;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits without a leading zero, at most `most` of them; 0 when not.
std::uint32_t plain_number(std::string_view text, std::size_t most)
{
  if (text.empty() || text.size() > most || text.front() == '0') return 0;
  std::uint32_t value = 0;
  for (char const c : text) {
    if (!is_digit(c)) return 0;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// A number as write_packed_number writes it, within the ranges of a plain
// number of `plain_digits` and of an invoice number; 0 when not.
std::uint32_t packed_number(std::string_view text, std::size_t plain_digits)
{
  constexpr std::size_t invoice_digits = 7;
  if (text.starts_with('F')) {
    auto const value = plain_number(text.substr(1), invoice_digits);
    return value == 0 ? 0 : value | invoice_bit;
  }
  return plain_number(text, plain_digits);
}

// An amount as Money writes it: a sign for a negative one, digits in groups
// of three after a first of one to three without a leading zero (or a single
// 0), a comma and two decimals.
std::optional<std::int64_t> written_amount(std::string_view text)
{
  bool const negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  if (text.size() < 4 || text.size() > 20 || text[text.size() - 3] != ',') return std::nullopt;
  auto const whole = text.substr(0, text.size() - 3);
  auto const lead = whole.size() % 4;
  if (lead == 0 || (whole.front() == '0' && whole.size() > 1)) return std::nullopt;
  std::int64_t amount = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i >= lead && (i - lead) % 4 == 0) {
      if (whole[i] != '.') return std::nullopt;
      continue;
    }
    if (!is_digit(whole[i])) return std::nullopt;
    amount = amount * 10 + (whole[i] - '0');
  }
  for (char const c : text.substr(text.size() - 2)) {
    if (!is_digit(c)) return std::nullopt;
    amount = amount * 10 + (c - '0');
  }
  if (negative && amount == 0) return std::nullopt;
  return negative ? -amount : amount;
}

// A row of a line as written, in the journal's packed numbers.
struct Written_row {
  std::uint32_t sequence_number = 0;
  std::string_view stamp;
  std::uint32_t transaction_number = 0;
  Simple_date date;
  std::string_view text;
  std::uint32_t account = 0;
  std::optional<std::int64_t> amount;
};

// One row of the file, read field by field in the order that decides which
// error a bad row reports.
struct Row_reader {
  Proper_accounts proper_accounts;
  Simple_date first_day;
  Simple_date last_day;
  int version;
  // The date of the row before, which most rows repeat.
  std::array<char, 10> last_date_text{};
  Simple_date last_date;
  // The last stamp and text found as written.
  std::string last_stamp;
  std::string last_text;

  // The row of a line that is exactly as written, when the general reading
  // would take it as it is; nothing for any other line.
  std::optional<Written_row> read_written(std::string_view line, Sequence_number last_sequence_number)
  {
    // Version 1 amounts are turned on reading: no row is as written.
    if (version == 1) return std::nullopt;
    Written_line fields(line);
    std::string_view sequence, stamp, transaction, date, text, account, amount;
    if (!(fields.field(sequence) && fields.separator() && fields.field(stamp) && fields.separator() &&
          fields.field(transaction) && fields.separator() && fields.field(date) && fields.separator() &&
          fields.field(text) && fields.separator() && fields.field(account) && fields.separator() &&
          fields.field(amount) && fields.ended()))
      return std::nullopt;
    Written_row row;
    row.sequence_number = plain_number(sequence, 6);
    if (row.sequence_number == 0) return std::nullopt;
    if (last_sequence_number.is_valid() &&
        row.sequence_number != static_cast<std::uint32_t>(last_sequence_number.get_value()) + 1)
      return std::nullopt;
    if (!as_written(stamp, last_stamp)) return std::nullopt;
    row.stamp = stamp;
    if (account.empty() != amount.empty()) return std::nullopt;
    bool const comment = account.empty();
    if (!transaction.empty()) {
      row.transaction_number = packed_number(transaction, 8);
      if (row.transaction_number == 0) return std::nullopt;
    } else if (!comment) {
      return std::nullopt;
    }
    if (!read_date(date, row.date)) return std::nullopt;
    if (!text.empty() && !as_written(text, last_text)) return std::nullopt;
    row.text = text;
    if (comment) return row;
    row.account = packed_number(account, 5);
    row.amount = written_amount(amount);
    if (row.account == 0 || !row.amount || row.date < first_day || row.date > last_day) return std::nullopt;
    if (!(row.account & invoice_bit) &&
        !proper_accounts.contains(Journal::Account_number(static_cast<long long>(row.account))))
      return std::nullopt;
    return row;
  }

  // Whether a text field reads as written; most repeat the row before.
  static bool as_written(std::string_view field, std::string& last)
  {
    if (field == last) return true;
    if (!csv::reads_as_written(to_u8string_view(field))) return false;
    last.assign(field);
    return true;
  }

  // A date as the writer writes it.
  bool read_date(std::string_view text, Simple_date& date)
  {
    if (text.size() != last_date_text.size()) return false;
    if (!last_date.empty() && std::memcmp(text.data(), last_date_text.data(), text.size()) == 0) {
      date = last_date;
      return true;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
      if (i == 4 || i == 7 ? text[i] != '-' : !is_digit(text[i])) return false;
    Simple_date const read(text, Simple_date::nothrow);
    if (!read.is_valid()) return false;
    std::memcpy(last_date_text.data(), text.data(), text.size());
    last_date = read;
    date = read;
    return true;
  }

  Journal_entry read(csv::Row const& row, Sequence_number last_sequence_number)
  {
    Journal_entry entry;
    auto const sequence_text = row.field(0);
    if (auto const value = read_leading_integer(as_string_view(sequence_text)))
      entry.sequence_number = Sequence_number(*value);
    if (!entry.sequence_number.is_valid())
      throw std::runtime_error(composer() << "Ugyldigt sekvensnummer \"" << sequence_text << "\"");
    entry.date = Simple_date(as_string_view(row.field(3)));
    bool const comment = row.field(5).empty() && row.field(6).empty();
    entry.transaction_number = number_from<Transaction_or_invoice_number, Journal::Transaction_number>(row.field(2));
    if (!comment && !entry.transaction_number.is_valid())
      throw std::runtime_error(composer() << "Ugyldigt bilagsnummer \"" << row.field(2) << "\"");
    // A comment's number that is no number is written empty, so it is read as
    // the empty one whatever it looked like: "F0" would otherwise come back
    // as another kind of number after a save.
    if (!entry.transaction_number.is_valid()) entry.transaction_number = Transaction_or_invoice_number();
    if (!comment) {
      entry.account = number_from<Account_or_invoice_number, Journal::Account_number>(row.field(5));
      // The strict reading words the refusal.
      if (!entry.account.is_valid())
        entry.account = decode_account_or_invoice_number(std::string(as_string_view(row.field(5))));
      entry.amount = Money(row.field(6));
      if (version == 1) entry.amount = -entry.amount;
    }
    if (last_sequence_number.is_valid() && entry.sequence_number != last_sequence_number + 1)
      throw std::runtime_error(composer() << "Uventet sekvensnummer \"" << sequence_text << "\"");
    if (row.field(1).empty()) throw std::runtime_error("tidsstempel mangler");
    if (!comment && (entry.date < first_day || entry.date > last_day))
      throw std::runtime_error(composer() << "Datoen \"" << row.field(3) << "\" er udenfor regnskabsåret");
    if (!comment && entry.account.is_regular() &&
        !proper_accounts.contains(static_cast<Journal::Account_number>(entry.account)))
      throw std::runtime_error(composer() << "Ugyldig konto \"" << row.field(5) << "\"");
    return entry;
  }
};

Journal::Account_number account_number(Account_or_invoice_number number)
{
  return static_cast<Journal::Account_number>(number);
}

char* write_number(char* out, std::uint64_t value) { return std::to_chars(out, out + 20, value).ptr; }

char* write_two_digits(char* out, std::uint32_t value)
{
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

// A field of digits, "F" and digits, or nothing, as the writer puts it.
char* write_packed_number(char* out, std::uint32_t packed)
{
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

std::uint32_t Journal::pack(Transaction_or_invoice_number const& number)
{
  return (number.is_invoice() ? invoice_bit : 0) | static_cast<std::uint32_t>(number.get_value());
}

std::uint32_t Journal::pack(Account_or_invoice_number const& number)
{
  return (number.is_invoice() ? invoice_bit : 0) | static_cast<std::uint32_t>(number.get_value());
}

std::uint32_t Journal::pack(Simple_date date)
{
  if (date.empty()) return 0;
  return static_cast<std::uint32_t>(date.year()) << 9 | static_cast<std::uint32_t>(date.month()) << 5 |
         static_cast<std::uint32_t>(date.day());
}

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

Simple_date Journal::date_of(std::uint32_t packed)
{
  if (packed == 0) return {};
  return Simple_date(static_cast<int>(packed >> 9), static_cast<int>(packed >> 5 & 15), static_cast<int>(packed & 31));
}

Money Journal::amount_of(Stored_entry const& entry)
{
  return entry.amount_valid ? Money::of_hundredths(entry.amount) : Money();
}

std::u8string_view Journal::text_of(Stored_entry const& entry) const
{
  return std::u8string_view(texts).substr(entry.text, entry.text_size);
}

std::u8string_view Journal::stamp_of(Stored_entry const& entry) const { return stamps[entry.stamp]; }

Journal::Stored_entry Journal::stored(Journal_entry const& entry)
{
  Stored_entry stored{};
  stored.sequence_number = static_cast<std::uint32_t>(entry.sequence_number.get_value());
  stored.transaction_number = pack(entry.transaction_number);
  stored.account = pack(entry.account);
  stored.date = pack(entry.date);
  stored.amount_valid = entry.amount.is_valid();
  stored.amount = entry.amount.hundredths();
  return stored;
}

Journal_entry Journal::entry_of(Stored_entry const& entry) const
{
  return {Sequence_number(static_cast<long long>(entry.sequence_number)),
          std::u8string(stamp_of(entry)),
          transaction_number_of(entry.transaction_number),
          date_of(entry.date),
          std::u8string(text_of(entry)),
          account_of(entry.account),
          amount_of(entry)};
}

std::size_t Journal::row_room(Stored_entry const& entry) const
{
  return csv::field_room(stamp_of(entry)) + csv::field_room(text_of(entry)) + row_room_besides_texts;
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
  if (!valid) return out;
  *out++ = '"';
  out = Money::of_hundredths(hundredths).write_to(out);
  *out++ = '"';
  return out;
}

// Room for any one of them.
constexpr std::size_t numeric_field_room = 48;

}  // namespace

char* Journal::write_row(char* out, Stored_entry const& entry) const
{
  out = write_sequence_number(out, entry.sequence_number);
  *out++ = ';';
  out = csv::write_field(out, stamp_of(entry), csv::danish_traits());
  *out++ = ';';
  out = write_packed_number(out, entry.transaction_number);
  *out++ = ';';
  out = write_date(out, entry.date);
  *out++ = ';';
  out = csv::write_field(out, text_of(entry), csv::danish_traits());
  *out++ = ';';
  out = write_packed_number(out, entry.account);
  *out++ = ';';
  out = write_amount(out, entry.amount_valid, entry.amount);
  *out++ = '\n';
  return out;
}

bool Journal::is_as_written(std::string_view line, Stored_entry const& entry) const
{
  char field[numeric_field_room];
  auto const number = [&line, &field](char const* end) {
    std::string_view const written(field, static_cast<std::size_t>(end - field));
    if (!line.starts_with(written)) return false;
    line.remove_prefix(written.size());
    return true;
  };
  auto const text = [&line](std::u8string_view value) {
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
  return number(write_sequence_number(field, entry.sequence_number)) && separator() && text(stamp_of(entry)) &&
         separator() && number(write_packed_number(field, entry.transaction_number)) && separator() &&
         number(write_date(field, entry.date)) && separator() && text(text_of(entry)) && separator() &&
         number(write_packed_number(field, entry.account)) && separator() &&
         number(write_amount(field, entry.amount_valid, entry.amount)) && line.empty();
}

Journal::Journal(std::istream& in, Layout const& layout, Simple_date first_day, Simple_date last_day, int version,
                 bool* as_written)
{
  csv::Reader reader(in, true, csv::auto_traits());
  // Room for exactly the rows the file holds, and some to grow by: a
  // journal grows by appends alone.
  auto const rows = reader.lines_left();
  entries.reserve(rows + rows / 8);
  entries_by_transaction.reserve(rows + rows / 8);
  // No text holds more than the file does; the room never used costs nothing.
  texts.reserve(reader.bytes_left());
  Row_reader row_reader{Proper_accounts(layout), first_day, last_day, version, {}, {}, {}, {}};

  // As written while every line, the heading's included, is the one
  // operator<< writes for what was read from it.
  bool written = as_written != nullptr;
  std::string expected;
  if (written) {
    for (auto const& name : Journal_entry::heading()) {
      if (!expected.empty()) expected += ';';
      csv::append_field(expected, name, csv::danish_traits());
    }
    written = reader.line_ended() && reader.raw_line() == expected;
  }
  int previous_line = 1;
  // Each account's index is looked up once, not once a row, and its total
  // summed as it is read. Plain accounts are found in a table of zeroes
  // straight from the system, whose pages are touched only where accounts lie.
  struct Account_read {
    std::vector<Position>* positions;
    std::int64_t total;
    bool valid;
    bool overflowed;
    // Rows come in sequence: an account's index is in order unless a date
    // comes before one read earlier.
    std::uint32_t last_date;
    bool unordered;
  };
  auto const plain_accounts = static_cast<std::size_t>(Account_number::highest_valid().get_value()) + 1;
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<Account_read[], Free> plain_read(
      static_cast<Account_read*>(std::calloc(plain_accounts, sizeof(Account_read))));
  if (!plain_read) throw std::bad_alloc();
  std::map<std::uint32_t, Account_read> other_read;
  auto const read_of = [&](std::uint32_t account) -> Account_read& {
    auto& found = account < plain_accounts ? plain_read[account] : other_read[account];
    if (found.positions == nullptr) found.positions = &entries_by_account[account];
    return found;
  };
  // The line where the run of postings on one date last ended: an unbalanced
  // run is reported there, also when the file ends with it.
  int run_end_line = 0;
  auto const add_read = [&](Stored_entry const& entry, std::u8string_view stamp, std::u8string_view text, int line) {
    if (!entry.is_comment()) {
      if (entry.date != balance_date && !book_balance.is_null())
        throw damaged_file(run_end_line, unbalanced_run(date_of(balance_date), book_balance));
      run_end_line = line;
    }
    auto& account = read_of(entry.account);
    try {
      append(entry, stamp, text, false, account.positions);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    if (entry.date < account.last_date) account.unordered = true;
    account.last_date = std::max(account.last_date, entry.date);
    if (entry.amount_valid) {
      account.valid = true;
      account.overflowed = account.overflowed || __builtin_add_overflow(account.total, entry.amount, &account.total);
    }
    last_sequence_number = Sequence_number(static_cast<long long>(entry.sequence_number));
  };
  // Rows as the writer writes them, nearly all, are taken straight from
  // their bytes; any other line, and every refusal, is the general reading's.
  bool const semicolons = reader.separator() == u8';';
  while (auto const raw = reader.next_line()) {
    int const line = reader.line();
    if (semicolons && reader.line_ended()) {
      if (auto const row = row_reader.read_written(*raw, last_sequence_number)) {
        Stored_entry entry{};
        entry.sequence_number = row->sequence_number;
        entry.transaction_number = row->transaction_number;
        entry.account = row->account;
        entry.date = pack(row->date);
        entry.amount_valid = row->amount.has_value();
        entry.amount = row->amount.value_or(0);
        add_read(entry, to_u8string_view(row->stamp), to_u8string_view(row->text), line);
        if (written) {
          written = line == previous_line + 1;
          previous_line = line;
        }
        continue;
      }
    }
    auto const& row = reader.split_line();
    if (row.empty()) continue;
    Journal_entry entry;
    try {
      entry = row_reader.read(row, last_sequence_number);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    add_read(stored(entry), row.field(1), row.field(4), line);
    if (written) {
      written = reader.line_ended() && line == previous_line + 1 && is_as_written(reader.raw_line(), entries.back());
      previous_line = line;
    }
  }
  if (reader.bad()) throw std::runtime_error("Læsefejl");
  if (!book_balance.is_null())
    throw damaged_file(run_end_line, unbalanced_run(date_of(balance_date), book_balance));
  // An account whose total does not fit is summed when asked, as it was.
  std::vector<std::vector<Position>*> unordered;
  for (auto& [number, positions] : entries_by_account) {
    auto const& account = number < plain_accounts ? plain_read[number] : other_read[number];
    if (!account.overflowed)
      totals_read.emplace_hint(totals_read.end(), number,
                               account.valid ? Money::of_hundredths(account.total) : Money());
    if (account.unordered) unordered.push_back(&positions);
  }
  order_indexes(unordered);
  entries_totalled = entries.size();
  // A blank line after the last row is no row the writer writes either.
  if (as_written) *as_written = written && reader.line() == previous_line;
}

void Journal::add(Journal_entry const& entry) { append(stored(entry), entry.timestamp, entry.text, true); }

void Journal::append(Stored_entry entry, std::u8string_view stamp, std::u8string_view text, bool keep_indexes_ordered,
                     std::vector<Position>* account_positions)
{
  if (!entry.is_comment()) {
    Money balance = book_balance;
    if (entry.date != balance_date && !balance.is_null())
      internal_error((composer() << "Ubalance i posterinsjournal, dato: " << date_of(entry.date).iso() << ", index "
                                 << entries.size())
                         .to_string());
    balance += amount_of(entry);
    balance_date = entry.date;
    book_balance = balance;
  }

  if (stamps.empty() || stamps.back() != stamp) stamps.emplace_back(stamp);
  entry.stamp = static_cast<std::uint32_t>(stamps.size() - 1);
  if (!entries.empty() && text_of(entries.back()) == text) {
    entry.text = entries.back().text;
  } else {
    oops::consistency_check(texts.size() + text.size() <= UINT32_MAX, "append", "room for the text");
    entry.text = static_cast<std::uint32_t>(texts.size());
    texts.append(text);
  }
  entry.text_size = static_cast<std::uint32_t>(text.size());

  auto const position = static_cast<Position>(entries.size());
  entries.push_back(entry);
  auto const& added = entries.back();

  auto& by_account = account_positions != nullptr ? *account_positions : entries_by_account[added.account];
  if (keep_indexes_ordered && !by_account.empty() && earlier(added, entries[by_account.back()])) {
    auto const later = std::upper_bound(by_account.begin(), by_account.end(), position,
                                        [this](Position a, Position b) { return earlier(entries[a], entries[b]); });
    by_account.insert(later, position);
  } else {
    by_account.push_back(position);
  }
  auto const later_number = [this](Position a, Position b) {
    return entries[a].transaction_number < entries[b].transaction_number;
  };
  if (keep_indexes_ordered && !entries_by_transaction.empty() &&
      later_number(position, entries_by_transaction.back())) {
    entries_by_transaction.insert(std::upper_bound(entries_by_transaction.begin(), entries_by_transaction.end(),
                                                   position, later_number),
                                  position);
  } else {
    entries_by_transaction.push_back(position);
  }

  if (!added.is_comment() && added.date > latest_date) latest_date = added.date;
  if (added.account & invoice_bit) has_invoice_entries = true;
}

void Journal::order_indexes(std::vector<std::vector<Position>*> const& unordered_accounts)
{
  auto const order = [](auto& positions, auto before) {
    if (!std::is_sorted(positions.begin(), positions.end(), before))
      std::stable_sort(positions.begin(), positions.end(), before);
  };
  for (auto* positions : unordered_accounts)
    order(*positions, [this](Position a, Position b) { return earlier(entries[a], entries[b]); });
  order(entries_by_transaction, [this](Position a, Position b) {
    return entries[a].transaction_number < entries[b].transaction_number;
  });
}

Journal::Position_range Journal::transaction_range(std::uint32_t packed) const
{
  // Positions and packed numbers are both words: the number is wrapped.
  struct Number {
    std::uint32_t packed;
  };
  struct By_number {
    decltype(Journal::entries) const& entries;
    bool operator()(Position a, Number n) const { return entries[a].transaction_number < n.packed; }
    bool operator()(Number n, Position b) const { return n.packed < entries[b].transaction_number; }
  };
  return std::equal_range(entries_by_transaction.begin(), entries_by_transaction.end(), Number{packed},
                          By_number{entries});
}

Journal::Mark Journal::mark() const
{
  Mark mark;
  mark.entries = entries.size();
  mark.texts = texts.size();
  mark.stamps = stamps.size();
  mark.last_sequence_number = last_sequence_number;
  mark.latest_date = latest_date;
  mark.balance_date = balance_date;
  mark.book_balance = book_balance;
  mark.has_invoice_entries = has_invoice_entries;
  return mark;
}

void Journal::roll_back(Mark const& mark)
{
  oops::precondition(mark.entries <= entries.size(), "roll_back", "mark.entries <= entries.size()");
  // Totals over entries that go are no totals.
  if (mark.entries < entries_totalled) {
    totals_read.clear();
    entries_totalled = 0;
  }
  auto const first = static_cast<Position>(mark.entries);
  auto const appended = [first](Position position) { return position >= first; };
  std::vector<std::uint32_t> accounts;
  for (auto position = mark.entries; position < entries.size(); ++position)
    accounts.push_back(entries[position].account);
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());
  for (auto const account : accounts) {
    auto const found = entries_by_account.find(account);
    if (found == entries_by_account.end()) continue;
    std::erase_if(found->second, appended);
    if (found->second.empty()) entries_by_account.erase(found);
  }
  std::erase_if(entries_by_transaction, appended);
  entries.resize(mark.entries);
  texts.resize(mark.texts);
  stamps.resize(mark.stamps);
  last_sequence_number = mark.last_sequence_number;
  latest_date = mark.latest_date;
  balance_date = mark.balance_date;
  book_balance = mark.book_balance;
  has_invoice_entries = mark.has_invoice_entries;
}

std::vector<Journal_entry> Journal::get_all_entries() const
{
  std::vector<Journal_entry> all;
  all.reserve(entries.size());
  for (auto const& entry : entries) all.push_back(entry_of(entry));
  return all;
}

void Journal::write(std::ostream& out, std::size_t from) const
{
  if (!book_balance.is_null()) internal_error("Ubalance i posteringsjournal!");
  if (from == 0) csv::Writer(out, Journal_entry::heading(), csv::danish_traits());
  std::string piece;
  piece.reserve(write_piece + 4096);
  auto const write = [&out, &piece] {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!out) throw std::runtime_error("Skrivefejl");
    piece.clear();
  };
  for (auto entry = entries.begin() + static_cast<std::ptrdiff_t>(from); entry != entries.end(); ++entry) {
    auto const size = piece.size();
    piece.resize(size + row_room(*entry));
    piece.resize(static_cast<std::size_t>(write_row(piece.data() + size, *entry) - piece.data()));
    if (piece.size() >= write_piece) write();
  }
  if (!piece.empty()) write();
}

void Journal::check_room_for(long count) const
{
  long long const last = last_sequence_number.get_value();
  if (count > 0 && last + count > Sequence_number::highest_valid().get_value())
    throw std::runtime_error(composer() << "Der er ikke flere ledige sekvensnumre i posteringsjournalen (højst "
                                        << Sequence_number::highest_valid() << ")");
}

void Journal::add_numbered(Journal_entry&& entry)
{
  check_room_for(1);
  entry.sequence_number = last_sequence_number.is_valid() ? last_sequence_number + 1 : Sequence_number::lowest_valid();
  append(stored(entry), entry.timestamp, entry.text, true);
  last_sequence_number = entry.sequence_number;
}

void Journal::add(Accounting_entry const& entry, std::u8string const& stamp)
{
  add_stored(entry, internal::stored_text(stamp), internal::stored_text(entry.text));
}

void Journal::add_stored(Accounting_entry const& entry, std::u8string stamp, std::u8string text)
{
  add_numbered({Sequence_number(), std::move(stamp), entry.transaction_number, entry.date, std::move(text),
                entry.account, entry.amount});
}

void Journal::add_comment(Book const& book, std::u8string const& text, Transaction_or_invoice_number transaction_number)
{
  if (transaction_number.is_valid() && !transaction_number_used(transaction_number))
    internal_error("Tilføjelse af kommentar til ikke-eksisterende bilag!");
  add_numbered({Sequence_number(), timestamp_and_user_string(book), transaction_number, Simple_date::today(),
                internal::stored_text(text), Account_or_invoice_number(), Money()});
}

std::set<Transaction_or_invoice_number> Journal::get_used_transaction_numbers() const
{
  std::set<Transaction_or_invoice_number> used;
  std::uint32_t previous = 0;
  for (auto const position : entries_by_transaction) {
    auto const packed = entries[position].transaction_number;
    if ((packed & ~invoice_bit) == 0 || packed == previous) continue;
    used.insert(used.end(), transaction_number_of(packed));
    previous = packed;
  }
  return used;
}

std::set<Invoice_number> Journal::get_used_invoice_numbers() const
{
  std::set<Invoice_number> invoices;
  for (auto const& number : get_used_transaction_numbers())
    if (number.is_invoice()) invoices.insert(static_cast<Invoice_number>(number));
  return invoices;
}

bool Journal::transaction_number_used(Transaction_or_invoice_number number) const
{
  auto const [first, last] = transaction_range(pack(number));
  return first != last;
}

bool Journal::transaction_number_used(Invoice_number number) const
{
  return transaction_number_used(Transaction_or_invoice_number(number));
}

Journal::Transaction_number Journal::get_latest_transaction_number() const
{
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto const packed = entry->transaction_number;
    if (!(packed & invoice_bit) && packed != 0) return Transaction_number(static_cast<long long>(packed));
  }
  return {};
}

Simple_date Journal::date_of_latest_transaction() const
{
  return entries.empty() ? Simple_date() : date_of(entries.back().date);
}

int Journal::number_non_comment_entries() const
{
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](auto const& e) { return !e.is_comment(); }));
}

std::vector<Journal_entry> Journal::get_entries_for_transaction(Transaction_or_invoice_number number) const
{
  std::vector<Journal_entry> found;
  auto const [first, last] = transaction_range(pack(number));
  for (auto position = first; position != last; ++position) found.push_back(entry_of(entries[*position]));
  return found;
}

bool Journal::is_debtor_control_account(Book const& book, Account_or_invoice_number number) const
{
  return book.is_debtor_account(number);
}

template <typename F>
void Journal::for_each_own_account(Book const& book, Account_or_invoice_number number, F&& f) const
{
  if (!number.is_valid()) return;
  if (is_debtor_control_account(book, number)) {
    for (auto account = entries_by_account.lower_bound(invoice_bit); account != entries_by_account.end(); ++account)
      f(account->first, account->second);
    return;
  }
  if (auto const account = entries_by_account.find(pack(number)); account != entries_by_account.end())
    f(account->first, account->second);
}

template <typename F>
void Journal::for_each_account(Book const& book, Account_or_invoice_number number, F&& f) const
{
  if (!number.is_valid()) return;
  if (number.is_invoice()) {
    for_each_own_account(book, number, f);
    return;
  }
  auto const& accounts = book.cget_layout().cget_account_descriptions();
  auto const account = accounts.find(account_number(number));
  if (account == accounts.end()) return;
  if (account->second.is_proper_account()) {
    for_each_own_account(book, number, f);
  } else if (account->second.is_sum_account()) {
    auto const end = accounts.lower_bound(account->first);
    for (auto member = accounts.lower_bound(account->second.get_sum_from()); member != end; ++member)
      if (member->second.is_proper_account()) for_each_own_account(book, Account_or_invoice_number(member->first), f);
  }
}

template <typename F>
void Journal::for_each_own_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  for_each_own_account(book, number, [&](std::uint32_t, std::vector<Position> const& positions) {
    for (auto const position : positions) f(entries[position]);
  });
}

template <typename F>
void Journal::for_each_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  for_each_account(book, number, [&](std::uint32_t, std::vector<Position> const& positions) {
    for (auto const position : positions) f(entries[position]);
  });
}

Money Journal::balance_of(std::uint32_t account, std::vector<Position> const& positions) const
{
  Money balance;
  auto const total = totals_read.find(account);
  bool const totalled = total != totals_read.end();
  if (totalled) balance = total->second;
  // The positions are few words in a row; the entries they name lie far apart.
  for (auto const position : positions)
    if (!totalled || position >= entries_totalled) balance += amount_of(entries[position]);
  return balance;
}

std::set<Journal_entry> Journal::get_account_entries(Book const& book, Account_or_invoice_number number) const
{
  std::set<Journal_entry> found;
  for_each_own_entry(book, number, [&](Stored_entry const& e) { found.insert(found.end(), entry_of(e)); });
  return found;
}

std::set<Journal_entry> Journal::get_account_entries(Book const& book, Account_number number) const
{
  return get_account_entries(book, Account_or_invoice_number(number));
}

std::set<Journal_entry> Journal::get_account_entries(Book const& book, Invoice_number number) const
{
  return get_account_entries(book, Account_or_invoice_number(number));
}

bool Journal::account_has_transactions(Book const& book, Account_or_invoice_number number) const
{
  if (!number.is_valid()) return false;
  if (is_debtor_control_account(book, number)) return has_invoice_entries;
  auto const account = entries_by_account.find(pack(number));
  return account != entries_by_account.end() && !account->second.empty();
}

bool Journal::account_has_transactions(Book const& book, Account_number number) const
{
  return account_has_transactions(book, Account_or_invoice_number(number));
}

bool Journal::account_has_transactions(Book const& book, Account_or_invoice_number number, Simple_date date) const
{
  if (!number.is_valid()) return false;
  auto const on_or_before = pack(date);
  auto const earliest_on_or_before = [&](std::vector<Position> const& positions) {
    return !positions.empty() && entries[positions.front()].date <= on_or_before;
  };
  if (is_debtor_control_account(book, number)) {
    return std::any_of(entries_by_account.lower_bound(invoice_bit), entries_by_account.end(),
                       [&](auto const& account) { return earliest_on_or_before(account.second); });
  }
  auto const account = entries_by_account.find(pack(number));
  return account != entries_by_account.end() && earliest_on_or_before(account->second);
}

bool Journal::account_has_transactions(Book const& book, Account_number number, Simple_date date) const
{
  return account_has_transactions(book, Account_or_invoice_number(number), date);
}

Money Journal::get_balance(Book const& book, Account_or_invoice_number number) const
{
  Money balance;
  for_each_account(book, number, [&](std::uint32_t account, std::vector<Position> const& positions) {
    balance += balance_of(account, positions);
  });
  return balance;
}

Money Journal::get_balance(Book const& book, Account_number number) const
{
  return get_balance(book, Account_or_invoice_number(number));
}

Money Journal::get_balance(Book const& book, Invoice_number number) const
{
  return get_balance(book, Account_or_invoice_number(number));
}

void Journal::get_account_movement_and_balance(Book const& book, Account_or_invoice_number number, Simple_date from,
                                               Simple_date to, gsl::not_null<Money*> movement,
                                               gsl::not_null<Money*> balance) const
{
  *movement = Money();
  *balance = Money();
  auto const first = pack(from);
  auto const last = pack(to);
  for_each_account(book, number, [&](std::uint32_t account, std::vector<Position> const& positions) {
    // An account's positions are in date order: the entries of the balance
    // and of the movement are two runs of them, found by search. Only the
    // shorter side of each is summed; the account's total gives the other.
    auto const dated = [this](Position p) { return entries[p].date; };
    auto const begin = positions.begin();
    auto const end = std::partition_point(begin, positions.end(), [&](Position p) { return dated(p) <= last; });
    auto const start = std::partition_point(begin, end, [&](Position p) { return dated(p) < first; });
    auto const sum = [this](auto from_position, auto to_position) {
      Money total;
      for (auto p = from_position; p != to_position; ++p) total += amount_of(entries[*p]);
      return total;
    };
    if (begin == end) return;
    Money in_balance;
    if (positions.end() - end < end - begin)
      in_balance = balance_of(account, positions) - sum(end, positions.end());
    else
      in_balance = sum(begin, end);
    *balance += in_balance;
    if (start == end) return;
    *movement += start - begin < end - start ? in_balance - sum(begin, start) : sum(start, end);
  });
}

namespace {

template <typename Key>
std::vector<Journal_entry> sorted(std::vector<Journal_entry> entries, Key key)
{
  std::sort(entries.begin(), entries.end(), [&key](Journal_entry const& a, Journal_entry const& b) {
    return std::tuple(key(a), a.date, a.sequence_number) < std::tuple(key(b), b.date, b.sequence_number);
  });
  return entries;
}

}  // namespace

std::vector<std::uint32_t> Journal::positions(Order order) const
{
  std::vector<std::uint32_t> result(entries.size());
  std::iota(result.begin(), result.end(), Position{0});
  auto const sort = [&](auto key) {
    std::sort(result.begin(), result.end(), [&](Position a, Position b) {
      auto const& x = entries[a];
      auto const& y = entries[b];
      return std::tuple(key(x), x.date, x.sequence_number) < std::tuple(key(y), y.date, y.sequence_number);
    });
  };
  switch (order) {
  case Order::file: break;
  case Order::date: sort([](Stored_entry const&) { return 0; }); break;
  case Order::transaction_number: sort([](Stored_entry const& e) { return e.transaction_number; }); break;
  // Entries without an amount first, as an empty amount orders.
  case Order::amount:
    sort([](Stored_entry const& e) { return std::pair(e.amount_valid, e.amount_valid ? std::abs(e.amount) : 0); });
    break;
  case Order::account: sort([](Stored_entry const& e) { return e.account; }); break;
  }
  return result;
}

std::vector<std::uint32_t> Journal::account_positions(Book const& book, Account_or_invoice_number number) const
{
  std::vector<std::uint32_t> result;
  int accounts = 0;
  for_each_own_account(book, number, [&](std::uint32_t, std::vector<Position> const& positions) {
    result.insert(result.end(), positions.begin(), positions.end());
    ++accounts;
  });
  // Each account's positions are in order already.
  if (accounts > 1)
    std::sort(result.begin(), result.end(), [this](Position a, Position b) { return earlier(entries[a], entries[b]); });
  return result;
}

std::vector<std::uint32_t> Journal::account_positions(Book const& book, Account_or_invoice_number number,
                                                     Simple_date from, Simple_date to,
                                                     gsl::not_null<Money*> before) const
{
  auto all = account_positions(book, number);
  auto const first = pack(from);
  auto const last = to.empty() ? std::numeric_limits<std::uint32_t>::max() : pack(to);
  auto const start = std::partition_point(all.begin(), all.end(), [&](Position p) { return entries[p].date < first; });
  auto const end = std::partition_point(start, all.end(), [&](Position p) { return entries[p].date <= last; });
  *before = Money();
  for (auto p = all.begin(); p != start; ++p) *before += amount_of(entries[*p]);
  all.erase(end, all.end());
  all.erase(all.begin(), start);
  return all;
}

Journal_entry Journal::entry_at(std::size_t position) const { return entry_of(entries.at(position)); }

Sequence_number Journal::sequence_number_at(std::size_t position) const
{
  return Sequence_number(static_cast<long long>(entries.at(position).sequence_number));
}

Transaction_or_invoice_number Journal::transaction_number_at(std::size_t position) const
{
  return transaction_number_of(entries.at(position).transaction_number);
}

Simple_date Journal::date_at(std::size_t position) const { return date_of(entries.at(position).date); }

Money Journal::amount_at(std::size_t position) const { return amount_of(entries.at(position)); }

std::pair<Money, Money> Journal::amount_range() const
{
  bool any = false;
  std::int64_t least = 0;
  std::int64_t most = 0;
  for (auto const& entry : entries) {
    if (!entry.amount_valid) continue;
    least = any ? std::min(least, entry.amount) : entry.amount;
    most = any ? std::max(most, entry.amount) : entry.amount;
    any = true;
  }
  if (!any) return {};
  return {Money::of_hundredths(least), Money::of_hundredths(most)};
}

std::vector<std::u8string> Journal::longest_stamps(std::size_t n) const
{
  std::vector<std::u8string_view> all(stamps.begin(), stamps.end());
  n = std::min(n, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                    [](std::u8string_view a, std::u8string_view b) { return a.size() > b.size(); });
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::vector<Journal_entry> Journal::sort_by_date(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const&) { return 0; });
}

std::vector<Journal_entry> Journal::sort_by_transaction_number(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const& e) { return e.transaction_number; });
}

std::vector<Journal_entry> Journal::sort_by_amount(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const& e) { return e.amount.abs(); });
}

std::vector<Journal_entry> Journal::sort_by_account_number(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const& e) { return e.account; });
}

std::ostream& operator<<(std::ostream& out, Journal const& journal)
{
  journal.write(out, 0);
  return out;
}

}  // namespace quorix
