/*
 * Checks the list of invoices and the list of their balances. Invoices are kept in a map by
 * number, written as quoted fields and read back, with a flag that tells whether the bytes read
 * are just what the writer would give; duplicates and malformed rows are refused. Balances are
 * sorted in several orders, each compared with an expected row of invoice numbers, either written
 * out by hand or made by std::sort under a plain comparison. The last test picks one invoice for a
 * customer.
 */
#include "ravnbok_engine/invoice.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

std::map<Invoice_number, Invoice> read_text(std::string const& text)
{
  std::istringstream in(text);
  return read_invoices(in, 4);
}

Invoice_balance row(std::string uuid, std::u8string name, int number, Simple_date due, double balance)
{
  Invoice_balance r;
  r.customer_uuid = std::move(uuid);
  r.customer_name = std::move(name);
  r.invoice_number = Invoice_number(number);
  r.due_date = due;
  r.balance = Money(balance);
  return r;
}

std::vector<long long> numbers(std::vector<Invoice_balance> const& rows)
{
  std::vector<long long> result;
  for (auto const& r : rows) result.push_back(r.invoice_number.get_value());
  return result;
}

}  // namespace

TEST(Invoice, kind_follows_the_sign_of_the_total)
{
  EXPECT_EQ(Invoice("u", Invoice_number(1), Simple_date(2024, 1, 2), {}, Money(0.0)).kind(), u8"Faktura");
  EXPECT_EQ(Invoice("u", Invoice_number(1), Simple_date(2024, 1, 2), {}, Money(-0.01)).kind(), u8"Kreditnota");
}

TEST(Invoice, file_round_trip_and_format)
{
  std::map<Invoice_number, Invoice> invoices;
  // Added as 12 then 7 but written as 7 then 12, since the map orders by number.
  add_invoice(invoices, Invoice("c-2", Invoice_number(12), Simple_date(2024, 3, 1), {}, Money(-250.5)));
  add_invoice(invoices, Invoice("c-1", Invoice_number(7), Simple_date(2024, 1, 31), Simple_date(2024, 2, 14),
                                Money(1234.5)));
  // A number already present is refused and the stored invoice stays as it was: F7 still belongs
  // to c-1 below.
  EXPECT_THROW_MSG(add_invoice(invoices, Invoice("c-3", Invoice_number(7), Simple_date(2024, 1, 1), {}, Money(1))),
                   std::runtime_error, "Intern fejl: fakturanummer F7 findes allerede");
  EXPECT_EQ(get_invoice(invoices, Invoice_number(7)).customer_uuid, "c-1");
  // A number not found gives an invoice whose own number is invalid, not an exception.
  EXPECT_FALSE(get_invoice(invoices, Invoice_number(8)).invoice_number.is_valid());

  std::ostringstream out;
  out << invoices;
  EXPECT_EQ(out.str(),
            "\"kunde uuid\";\"fakturanummer\";\"fakturadato\";\"forfaldsdato\";\"fakturatotal\"\n"
            "\"c-1\";\"F7\";\"2024-01-31\";\"2024-02-14\";\"1.234,50\"\n"
            "\"c-2\";\"F12\";\"2024-03-01\";;\"-250,50\"\n");

  auto const read = read_text(out.str());
  ASSERT_EQ(read.size(), 2u);
  auto const credit = get_invoice(read, Invoice_number(12));
  EXPECT_TRUE(credit.due_date.empty());
  EXPECT_EQ(credit.total, Money(-250.5));
  std::ostringstream again;
  again << read;
  EXPECT_EQ(again.str(), out.str());
}

// A list read as exactly what the writer writes may be appended to; any
// other bytes, read alike, must be written whole again.
TEST(Invoice, only_the_writers_own_bytes_in_its_order_are_as_written)
{
  std::string const heading = "\"kunde uuid\";\"fakturanummer\";\"fakturadato\";\"forfaldsdato\";\"fakturatotal\"\n";
  std::string const f7 = "\"c-1\";\"F7\";\"2024-01-31\";\"2024-02-14\";\"1.234,50\"\n";
  std::string const f12 = "\"c-2\";\"F12\";\"2024-03-01\";;\"-250,50\"\n";
  struct Case {
    std::string_view what;
    std::string text;
    bool as_written;
  };
  Case const cases[] = {
      {"as written", heading + f7 + f12, true},
      {"the heading alone", heading, true},
      {"a field without its quotes", heading + "c-1;\"F7\";\"2024-01-31\";\"2024-02-14\";\"1.234,50\"\n" + f12, false},
      {"an amount written otherwise", heading + f7 + "\"c-2\";\"F12\";\"2024-03-01\";;\"-250,5\"\n", false},
      {"a heading of other words", "\"kunde\";\"fakturanummer\";\"fakturadato\";\"forfaldsdato\";\"fakturatotal\"\n" + f7 + f12, false},
      {"lines ended by CR LF", heading + f7.substr(0, f7.size() - 1) + "\r\n" + f12, false},
      {"a blank line between rows", heading + f7 + "\n" + f12, false},
      {"a blank line after the last", heading + f7 + f12 + "\n", false},
      {"no line feed after the last", heading + f7 + f12.substr(0, f12.size() - 1), false},
      {"rows out of their order", heading + f12 + f7, false},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    // Set to the opposite of what is expected, so the check fails if read_invoices leaves the flag
    // alone.
    bool as_written = !c.as_written;
    auto const read = read_invoices(in, 4, &as_written);
    EXPECT_EQ(as_written, c.as_written);
    std::ostringstream out;
    out << read;
    // True promises that writing the list again gives the same bytes, which appending to the file
    // relies on.
    if (as_written) {
      EXPECT_EQ(out.str(), c.text);
    }
  }
}

TEST(Invoice, bad_rows_are_refused)
{
  // A lower-case f reads as the same number, so the second row is a duplicate; the first line is
  // skipped as heading, whatever it says.
  EXPECT_THROW_MSG(read_text("h\nc;F7;2024-01-01;;1\nd;f7;2024-01-02;;2\n"), std::runtime_error,
                   "Intern fejl: fakturanummer F7 findes allerede");
  // An empty invoice date is refused, though an empty due date, as in the rows above, is accepted.
  EXPECT_THROW_MSG(read_text("h\nc;F7;;;1\n"), Simple_date::bad_date, "Datoen er ikke valid");
  EXPECT_THROW(read_text("h\nc;F7;2024-01-01;;tolv\n"), std::invalid_argument);
}

TEST(Invoice_balance, sorting)
{
  Simple_date const past(2020, 1, 1);
  Simple_date const later_past(2020, 6, 1);
  // Counted from today, so these rows stay undue whenever the test runs.
  Simple_date const future = Simple_date::today() + Simple_date::Years(1);
  std::vector<Invoice_balance> rows = {
      row("a", u8"Zebra", 1, future, 100),  row("b", u8"Ærø", 2, past, 0),      row("c", u8"Østerby", 3, later_past, 5),
      row("d", u8"Ærø", 4, later_past, 50), row("e", u8"Anders", 5, future, 300),
  };

  sort_by_priority(rows);
  // Open before settled, due before undue, then the earlier date and the larger balance: 4 and 3
  // share a date, and 50 goes before 5; invoice 2, settled, comes last despite its early date.
  EXPECT_EQ(numbers(rows), (std::vector<long long>{4, 3, 5, 1, 2}));
  sort_by_customer_name(rows);
  // Names follow the Danish alphabet, with Æ and Ø after Z.
  EXPECT_EQ(numbers(rows), (std::vector<long long>{5, 1, 4, 2, 3}));
  sort_by_due_date(rows);
  EXPECT_EQ(numbers(rows), (std::vector<long long>{2, 4, 3, 5, 1}));
  sort_by_balance(rows);
  EXPECT_EQ(numbers(rows), (std::vector<long long>{5, 1, 4, 3, 2}));
  sort_by_invoice_number(rows);
  EXPECT_EQ(numbers(rows), (std::vector<long long>{1, 2, 3, 4, 5}));

  // These rows are picked by place and rely on the sort by number just above: rows[1] is invoice
  // 2, rows[0] invoice 1.
  EXPECT_TRUE(rows[1].is_settled());
  EXPECT_TRUE(rows[1].is_due());
  EXPECT_FALSE(rows[0].is_due());
  // An empty due date counts as due.
  EXPECT_TRUE(Invoice_balance().is_due());
}

// Many rows with equal dates and balances, empty and negative ones among
// them: each sort must give the rows in exactly the order std::sort gives
// them under the order's plain comparison, ties included.
TEST(Invoice_balance, each_sort_orders_ties_as_the_plain_comparison_does)
{
  Simple_date const today = Simple_date::today();
  std::vector<Simple_date> const dates = {Simple_date(), Simple_date(2020, 1, 1), Simple_date(2020, 1, 2),
                                          Simple_date(2020, 2, 1), today, today + Simple_date::Days(1),
                                          Simple_date(2099, 12, 31)};
  std::vector<Money> const balances = {Money(),       Money::nullvalue(), Money(1),
                                       Money(-1),     Money(250.5),       Money::of_hundredths(INT64_MAX),
                                       Money::of_hundredths(INT64_MIN + 1)};
  std::vector<Invoice_balance> rows;
  // A fixed seed and unsigned arithmetic that wraps give the same rows on every run. The shifts
  // skip the low bits, which repeat quickly in such a generator. With 7 dates and 7 balances there
  // are 49 pairs, so 400 rows must hold many ties.
  unsigned seed = 7;
  for (int number = 1; number <= 400; ++number) {
    seed = seed * 1103515245 + 12345;
    auto r = row("u", u8"N", number, dates[(seed >> 8) % dates.size()], 0);
    // Set afterwards because row takes a double, which cannot hold an empty amount or INT64_MAX
    // exactly.
    r.balance = balances[(seed >> 16) % balances.size()];
    rows.push_back(r);
  }
  auto const larger_balance = [](Invoice_balance const& a, Invoice_balance const& b) { return b.balance < a.balance; };
  auto const due = [&](Invoice_balance const& r) { return today >= r.due_date; };
  struct Case {
    char const* what;
    void (*sort)(std::vector<Invoice_balance>&);
    std::function<bool(Invoice_balance const&, Invoice_balance const&)> less;
  };
  Case const cases[] = {
      {"priority", sort_by_priority,
       [&](auto const& a, auto const& b) {
         if (a.is_settled() != b.is_settled()) return !a.is_settled();
         if (due(a) != due(b)) return due(a);
         if (a.due_date != b.due_date) return a.due_date < b.due_date;
         return larger_balance(a, b);
       }},
      {"due date", sort_by_due_date,
       [&](auto const& a, auto const& b) {
         if (a.due_date != b.due_date) return a.due_date < b.due_date;
         return larger_balance(a, b);
       }},
      {"balance", sort_by_balance, larger_balance},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Invoice_balance const*> expected;
    for (auto const& r : rows) expected.push_back(&r);
    // std::sort promises no order among ties, but its moves depend on the comparisons' answers
    // alone, so sorting pointers ends in the same order as sorting the rows themselves from the
    // same start.
    std::sort(expected.begin(), expected.end(), [&](auto const* a, auto const* b) { return c.less(*a, *b); });
    std::vector<long long> expected_numbers;
    for (auto const* r : expected) expected_numbers.push_back(r->invoice_number.get_value());
    // Each case starts from the unsorted rows, as the expected order did, since the start decides
    // how ties fall.
    auto sorted = rows;
    c.sort(sorted);
    EXPECT_EQ(numbers(sorted), expected_numbers);
  }
}

TEST(Invoice_balance, first_open_invoice_for_customer)
{
  Simple_date const d(2024, 1, 1);
  std::vector<Invoice_balance> const rows = {row("a", u8"A", 3, d, 0), row("b", u8"B", 4, d, 10),
                                             row("a", u8"A", 5, d, 0), row("a", u8"A", 6, d, 20)};
  // The first open invoice is 6, because 3 and 5 are settled; with none open the customer's first
  // row answers, and an unknown customer gets an invalid number.
  EXPECT_EQ(first_open_invoice_for_customer(rows, "a"), Invoice_number(6));
  EXPECT_EQ(first_open_invoice_for_customer({rows[0], rows[2]}, "a"), Invoice_number(3));
  EXPECT_FALSE(first_open_invoice_for_customer(rows, "z").is_valid());
}
