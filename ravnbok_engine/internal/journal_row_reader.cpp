#include "ravnbok_engine/internal/journal_row_reader.hpp"

#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/internal/journal_packing.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix::internal {
namespace {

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

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A row as the writer writes it is read straight from its bytes, each field
// checked as it is taken to be what the writer puts for its value: a row
// read so is read as the general reading would read it, and is as written.
// Anything else, errors included, is left to the general reading. Each
// reading step takes a field from `at`, the byte after its opening quote,
// to past its closing quote, and stops at its end at the latest.

// No row as written reaches this far beyond its first byte (two texts of a
// field's longest, numbers, date, amount and separators take some 600), and
// no reading step looks further than a byte past the longest field of its
// kind: where the bytes at hand reach this far, the steps need not look
// for their end at every byte.
constexpr std::ptrdiff_t row_reach = 1024;

// The end of the bytes at hand, looked for only when they end within a
// row's reach.
template <bool bounded>
struct Bytes {
  char const* end;
  bool ended(char const* at) const
  {
    if constexpr (bounded) return at == end;
    return false;
  }
  // Where a field of at most `most` bytes from `at` must end.
  char const* stop(char const* at, std::ptrdiff_t most) const
  {
    if constexpr (bounded) return end - at > most ? at + most : end;
    return at + most;
  }
};

// Digits without a leading zero, at most `most` of them (eight at the
// most), before a quote: their value, or 0 when they are not.
template <bool bounded>
std::uint32_t quoted_number(char const*& at, Bytes<bounded> bytes, std::ptrdiff_t most)
{
  if constexpr (!bounded) {
    // Up to eight digits at once, as eight bytes of one word.
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
      constexpr std::uint64_t ones = 0x0101010101010101u;
      // A byte's top bit is set where it is no digit, or where one below is not.
      auto const not_digit = ((word + 0x46 * ones) | (word - 0x30 * ones)) & (0x80 * ones);
      auto const digits = static_cast<std::ptrdiff_t>(not_digit == 0 ? 8 : std::countr_zero(not_digit) / 8);
      if (digits == 0 || digits > most || *at == '0' || at[digits] != '"') return 0;
      // The digits to the top of the word, then tens, hundreds and ten
      // thousands put together.
      auto value = (word - 0x30 * ones) << (8 * (8 - digits));
      value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FFu;
      value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFFu;
      value = (value * 10000 + (value >> 32)) & 0xFFFFFFFFu;
      at += digits + 1;
      return static_cast<std::uint32_t>(value);
    }
  }
  char const* p = at;
  auto const* const stop = bytes.stop(p, most);
  std::uint32_t value = 0;
  for (; p != stop && is_digit(*p); ++p) value = value * 10 + static_cast<std::uint32_t>(*p - '0');
  if (p == at || *at == '0' || bytes.ended(p) || *p != '"') return 0;
  at = p + 1;
  return value;
}

// A number as write_packed_number writes it, within the ranges of a plain
// number of `plain_digits` and of an invoice number; 0 when not.
template <bool bounded>
std::uint32_t quoted_packed_number(char const*& at, Bytes<bounded> bytes, std::ptrdiff_t plain_digits)
{
  constexpr std::ptrdiff_t invoice_digits = 7;
  if (bytes.ended(at) || *at != 'F') return quoted_number(at, bytes, plain_digits);
  char const* p = at + 1;
  auto const value = quoted_number(p, bytes, invoice_digits);
  if (value == 0) return 0;
  at = p;
  return value | invoice_bit;
}

// An amount as Money writes it, before a quote: a sign for a negative one,
// digits in groups of three after a first of one to three without a
// leading zero (or a single 0), a comma and two decimals.
template <bool bounded>
std::optional<std::int64_t> quoted_amount(char const*& at, Bytes<bounded> bytes)
{
  // The most a writer puts before the comma.
  constexpr std::ptrdiff_t most_whole = 17;
  auto const digit = [bytes](char const* p) { return !bytes.ended(p) && is_digit(*p); };
  char const* p = at;
  bool const negative = !bytes.ended(p) && *p == '-';
  if (negative) ++p;
  auto const* const first = p;
  std::int64_t amount = 0;
  for (; p - first < 3 && digit(p); ++p) amount = amount * 10 + (*p - '0');
  if (p == first) return std::nullopt;
  while (p - first < most_whole && !bytes.ended(p) && *p == '.') {
    if (!digit(p + 1) || !digit(p + 2) || !digit(p + 3)) return std::nullopt;
    amount = amount * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    p += 4;
  }
  if (p - first > most_whole || (*first == '0' && p - first > 1)) return std::nullopt;
  if (bytes.ended(p) || *p != ',' || !digit(p + 1) || !digit(p + 2) || bytes.ended(p + 3) || p[3] != '"')
    return std::nullopt;
  amount = amount * 100 + (p[1] - '0') * 10 + (p[2] - '0');
  if (negative && amount == 0) return std::nullopt;
  at = p + 4;
  return negative ? -amount : amount;
}


// A text field; most repeat the one before and are not looked at again.
template <bool bounded>
bool read_text(char const*& at, Bytes<bounded> bytes, std::string const& before, std::string_view& text, bool& same)
{
  auto const size = before.size();
  auto const left = static_cast<std::size_t>(bytes.end - at);
  if (size != 0 && (!bounded || left > size) && at[size] == '"' && std::memcmp(at, before.data(), size) == 0) {
    text = std::string_view(at, size);
    same = true;
    at += size + 1;
    return true;
  }
  auto const found = csv::written_quoted_field_size(std::string_view(at, left));
  if (found == std::string_view::npos) return false;
  text = std::string_view(at, found);
  same = false;
  at += found + 1;
  return true;
}

}  // namespace

Journal_row_reader::Proper_accounts::Proper_accounts(Layout const& layout)
    : layout_(layout), known_(static_cast<std::size_t>(Account_number::highest_valid().get_value()) + 1)
{
}

bool Journal_row_reader::Proper_accounts::contains(Account_number number)
{
  auto& known = known_[static_cast<std::size_t>(number.get_value())];
  if (known == unknown) known = layout_.get_account_description(number).is_proper_account() ? proper : other;
  return known == proper;
}

Journal_row_reader::Journal_row_reader(Layout const& layout, Simple_date first_day, Simple_date last_day, int version)
    : proper_accounts(layout),
      first_day(first_day),
      last_day(last_day),
      version(version),
      first_date(packed_date(first_day)),
      last_date(packed_date(last_day))
{
}

char const* Journal_row_reader::read_written(char const* at, char const* end, Sequence_number last_sequence_number,
                                             Written_row& row)
{
  // Version 1 amounts are turned on reading: no row is as written.
  if (version == 1) return nullptr;
  if (end - at >= row_reach) return read_within<false>(at, end, last_sequence_number, row);
  return read_within<true>(at, end, last_sequence_number, row);
}

template <bool bounded>
char const* Journal_row_reader::read_within(char const* at, char const* end, Sequence_number last_sequence_number,
                                            Written_row& row)
{
  Bytes<bounded> const bytes{end};
  auto const next = [&at, bytes](char c) {
    if (bytes.ended(at) || *at != c) return false;
    ++at;
    return true;
  };
  if (!next('"')) return nullptr;
  row.sequence_number = quoted_number(at, bytes, 6);
  if (row.sequence_number == 0) return nullptr;
  if (last_sequence_number.is_valid() &&
      row.sequence_number != static_cast<std::uint32_t>(last_sequence_number.get_value()) + 1)
    return nullptr;
  if (!next(';') || !next('"') || !read_text(at, bytes, stamp_before, row.stamp, row.same_stamp) || !next(';'))
    return nullptr;
  row.transaction_number = 0;
  if (next('"')) {
    row.transaction_number = quoted_packed_number(at, bytes, 8);
    if (row.transaction_number == 0) return nullptr;
  }
  if (!next(';') || !next('"') || !read_date<bounded>(at, end, row.date) || !next(';')) return nullptr;
  row.text = {};
  row.same_text = false;
  if (next('"') && !read_text(at, bytes, text_before, row.text, row.same_text)) return nullptr;
  if (!next(';')) return nullptr;
  row.account = 0;
  bool const comment = !next('"');
  if (!comment) {
    row.account = quoted_packed_number(at, bytes, 5);
    if (row.account == 0) return nullptr;
  }
  if (!next(';')) return nullptr;
  row.has_amount = next('"');
  if (row.has_amount == comment) return nullptr;
  if (comment) return at;
  auto const amount = quoted_amount(at, bytes);
  if (!amount || row.transaction_number == 0 || row.date < first_date || row.date > last_date) return nullptr;
  row.amount = *amount;
  if (!(row.account & invoice_bit) && !proper_accounts.contains(Account_number(static_cast<long long>(row.account))))
    return nullptr;
  return at;
}

template <bool bounded>
bool Journal_row_reader::read_date(char const*& at, char const* end, std::uint32_t& date)
{
  constexpr std::size_t size = std::tuple_size_v<decltype(date_before_text)>;
  if ((bounded && static_cast<std::size_t>(end - at) <= size) || at[size] != '"') return false;
  if (date_before != 0 && std::memcmp(at, date_before_text.data(), size) == 0) {
    date = date_before;
    at += size + 1;
    return true;
  }
  for (std::size_t i = 0; i < size; ++i)
    if (i == 4 || i == 7 ? at[i] != '-' : !is_digit(at[i])) return false;
  Simple_date const read(std::string_view(at, size), Simple_date::nothrow);
  if (!read.is_valid()) return false;
  std::memcpy(date_before_text.data(), at, size);
  date_before = packed_date(read);
  date = date_before;
  at += size + 1;
  return true;
}

Journal_entry Journal_row_reader::read(csv::Row const& row, Sequence_number last_sequence_number)
{
  Journal_entry entry;
  auto const sequence_text = row.field(0);
  if (auto const value = read_leading_integer(as_string_view(sequence_text)))
    entry.sequence_number = Sequence_number(*value);
  if (!entry.sequence_number.is_valid())
    throw std::runtime_error(composer() << "Ugyldigt sekvensnummer \"" << sequence_text << "\"");
  entry.date = Simple_date(as_string_view(row.field(3)));
  bool const comment = row.field(5).empty() && row.field(6).empty();
  entry.transaction_number = number_from<Transaction_or_invoice_number, Transaction_number>(row.field(2));
  if (!comment && !entry.transaction_number.is_valid())
    throw std::runtime_error(composer() << "Ugyldigt bilagsnummer \"" << row.field(2) << "\"");
  // A comment's number that is no number is written empty, so it is read as
  // the empty one whatever it looked like: "F0" would otherwise come back
  // as another kind of number after a save.
  if (!entry.transaction_number.is_valid()) entry.transaction_number = Transaction_or_invoice_number();
  if (!comment) {
    entry.account = number_from<Account_or_invoice_number, Account_number>(row.field(5));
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
      !proper_accounts.contains(static_cast<Account_number>(entry.account)))
    throw std::runtime_error(composer() << "Ugyldig konto \"" << row.field(5) << "\"");
  return entry;
}

}  // namespace quorix::internal
