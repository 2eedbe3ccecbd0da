#include "ravnbok_engine/invoice.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/danish_locale.hpp"
#include "quorix/u8string.hpp"

namespace quorix {

namespace {

bool larger_balance(Invoice_balance const& a, Invoice_balance const& b) { return b.balance < a.balance; }

// Moves each row once, into the order of the sorted entries, each of which
// names its row: a row holds texts, and a sort moves what it sorts many
// times over.
template <typename Entries, typename Row_of>
void move_into_order(std::vector<Invoice_balance>& rows, Entries const& order, Row_of const& row_of)
{
  std::vector<Invoice_balance> sorted;
  sorted.reserve(rows.size());
  for (auto const& entry : order) sorted.push_back(std::move(*row_of(entry)));
  rows = std::move(sorted);
}

// Sorts as std::sort(rows, less) does, into the same order, sorting pointers
// to the rows. The sort sees the same comparisons of the same order either
// way.
template <typename Less>
void sort_rows(std::vector<Invoice_balance>& rows, Less const& less)
{
  std::vector<Invoice_balance*> order;
  order.reserve(rows.size());
  for (auto& row : rows) order.push_back(&row);
  std::sort(order.begin(), order.end(),
            [&](Invoice_balance const* a, Invoice_balance const* b) { return less(*a, *b); });
  move_into_order(rows, order, [](Invoice_balance* row) { return row; });
}

// A key per row whose order is the rows' order, made once: the sort then
// compares two numbers where a less would look at dates and amounts again.
// The same comparisons come out, so the order is the same, ties included.
using Row_key = std::pair<std::uint64_t, std::uint64_t>;

template <typename Key_of>
void sort_rows_by_key(std::vector<Invoice_balance>& rows, Key_of const& key_of)
{
  std::vector<std::pair<Row_key, Invoice_balance*>> order;
  order.reserve(rows.size());
  for (auto& row : rows) order.emplace_back(key_of(row), &row);
  std::sort(order.begin(), order.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
  move_into_order(rows, order, [](auto const& entry) { return entry.second; });
}

// Year, month and day in rising order; the empty date 0-0-0 is 0.
std::uint64_t date_key(Simple_date const& date)
{
  return (static_cast<std::uint64_t>(date.year()) << 9) | (static_cast<std::uint64_t>(date.month()) << 5) |
         static_cast<std::uint64_t>(date.day());
}

// The larger balance first, as larger_balance orders: an empty amount is the
// least of all, empty amounts by their hundredths.
Row_key larger_balance_key(Money const& balance)
{
  auto const order = static_cast<std::uint64_t>(balance.hundredths()) ^ (std::uint64_t{1} << 63);
  return {balance.is_valid() ? 0 : 1, ~order};
}

}  // namespace

Invoice::Invoice(std::string const& customer_uuid, Invoice_number invoice_number, Simple_date invoice_date,
                 Simple_date due_date, Money total)
    : customer_uuid(customer_uuid), invoice_number(invoice_number), invoice_date(invoice_date), due_date(due_date),
      total(total)
{
}

Invoice::Invoice(std::vector<std::u8string> const& fields)
    : customer_uuid(u8string_to_string(csv::get_field(fields, 0))),
      invoice_number(csv::get_field(fields, 1)),
      invoice_date(csv::get_field(fields, 2)),
      due_date(csv::get_field(fields, 3), Simple_date::nothrow),
      total(std::u8string_view(csv::get_field(fields, 4)))
{
}

std::u8string Invoice::kind() const { return total.is_debit() ? u8"Faktura" : u8"Kreditnota"; }

std::vector<std::u8string> Invoice::heading()
{
  return {u8"kunde uuid", u8"fakturanummer", u8"fakturadato", u8"forfaldsdato", u8"fakturatotal"};
}

std::vector<std::u8string> Invoice::to_fields() const
{
  return {string_to_u8string(customer_uuid), invoice_number.to_u8string(), invoice_date.iso_u8string(),
          due_date.iso_u8string(), total.to_u8string(true)};
}

Invoice add_invoice(std::map<Invoice_number, Invoice>& invoices, Invoice const& invoice)
{
  auto const [stored, added] = invoices.emplace(invoice.invoice_number, invoice);
  if (!added)
    throw std::runtime_error(composer() << "Intern fejl: fakturanummer " << invoice.invoice_number.to_string()
                                        << " findes allerede");
  return stored->second;
}

Invoice get_invoice(std::map<Invoice_number, Invoice> const& invoices, Invoice_number const& number)
{
  auto const found = invoices.find(number);
  return found == invoices.end() ? Invoice() : found->second;
}

std::ostream& operator<<(std::ostream& out, std::map<Invoice_number, Invoice> const& invoices)
{
  write_invoices(out, invoices, invoices.begin());
  return out;
}

void write_invoices(std::ostream& out, std::map<Invoice_number, Invoice> const& invoices,
                    std::map<Invoice_number, Invoice>::const_iterator from)
{
  if (from == invoices.begin()) csv::Writer(out, Invoice::heading(), csv::danish_traits());
  csv::append_rows(out, from, invoices.end(), [](auto const& entry) { return entry.second.to_fields(); },
                   csv::danish_traits());
}

std::map<Invoice_number, Invoice> read_invoices(std::istream& in, int /*file_version*/, bool* as_written)
{
  std::map<Invoice_number, Invoice> invoices;
  csv::Reader reader(in, true, csv::auto_traits());
  std::optional<csv::Written_check> written;
  if (as_written) written.emplace(reader, Invoice::heading(), csv::danish_traits());
  csv::for_each_row(reader, "Læsefejl", [&](csv::Row const& row, int line) {
    auto const invoice = add_invoice(invoices, Invoice(row.to_strings()));
    if (!written) return;
    // The writer puts the rows in the order of their numbers.
    if (invoices.rbegin()->first != invoice.invoice_number) written->differs();
    written->row(line, [&] { return invoice.to_fields(); });
  });
  if (as_written) *as_written = written->holds();
  return invoices;
}

bool Invoice_balance::is_due() const { return Simple_date::today() >= due_date; }

void sort_by_invoice_number(std::vector<Invoice_balance>& rows)
{
  sort_rows(rows, [](auto const& a, auto const& b) { return a.invoice_number < b.invoice_number; });
}

void sort_by_due_date(std::vector<Invoice_balance>& rows)
{
  sort_rows_by_key(rows, [](Invoice_balance const& row) {
    auto const [empty, order] = larger_balance_key(row.balance);
    return Row_key{date_key(row.due_date) << 1 | empty, order};
  });
}

void sort_by_balance(std::vector<Invoice_balance>& rows)
{
  sort_rows_by_key(rows, [](Invoice_balance const& row) { return larger_balance_key(row.balance); });
}

void sort_by_customer_name(std::vector<Invoice_balance>& rows)
{
  danish_locale::u8comparator const before;
  sort_rows(rows, [&](auto const& a, auto const& b) {
    if (before(a.customer_name, b.customer_name)) return true;
    if (before(b.customer_name, a.customer_name)) return false;
    return larger_balance(a, b);
  });
}

void sort_by_priority(std::vector<Invoice_balance>& rows)
{
  // One today for the whole sort: a clock passing midnight halfway would
  // give the sort an inconsistent order.
  auto const today = Simple_date::today();
  // Open before settled, due before not due, then as sort_by_due_date.
  sort_rows_by_key(rows, [&](Invoice_balance const& row) {
    auto const [empty, order] = larger_balance_key(row.balance);
    std::uint64_t const settled = row.is_settled() ? 1 : 0;
    std::uint64_t const not_due = today >= row.due_date ? 0 : 1;
    return Row_key{settled << 40 | not_due << 39 | date_key(row.due_date) << 1 | empty, order};
  });
}

Invoice_number first_open_invoice_for_customer(std::vector<Invoice_balance> const& rows,
                                               std::string const& customer_uuid)
{
  auto const of_customer = [&](Invoice_balance const& row) { return row.customer_uuid == customer_uuid; };
  auto const open = std::find_if(rows.begin(), rows.end(),
                                 [&](auto const& row) { return of_customer(row) && !row.is_settled(); });
  if (open != rows.end()) return open->invoice_number;
  auto const any = std::find_if(rows.begin(), rows.end(), of_customer);
  return any != rows.end() ? any->invoice_number : Invoice_number();
}

}  // namespace quorix
