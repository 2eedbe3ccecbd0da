// What the journal answers: voucher numbers, balances, periods, the views'
// orders and the bounds of their texts.
#include "ravnbok_engine/journal.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ravnbok_engine/book.hpp"
#include "tests/ravnbok_engine/journal_fixture.hpp"

using namespace quorix;
using namespace quorix::journal_fixture;


// The one walk a sheet's balances come from: the amounts as amount_at gives
// them, one beyond 32 bits among them, summed as Money sums them.
TEST(Journal, RunningBalancesCountOnAsMoneyDoes)
{
  // 30,000,000 kroner are 3,000,000,000 hundredths, more than a signed 32-bit number holds. Each
  // posting also puts its opposite on the bank, so the account's entries lie at every other
  // position, 0, 2 and 4.
  auto const journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 5},
                                   {account(1000), Simple_date(2024, 1, 6), 30'000'000},
                                   {account(1000), Simple_date(2024, 1, 7), -2}});
  auto const book = book_with(Journal());
  auto const positions = journal.account_positions(book, account(1000));
  ASSERT_EQ(positions.size(), 3u);
  for (auto const before : {Money(), Money(-7)}) {
    SCOPED_TRACE(before.to_string(true));
    std::vector<std::pair<std::uint32_t, Money>> walked, expected;
    auto sum = before;
    // The expected list adds the amounts one by one: from -7 the balances are -2, 29,999,998 and
    // 29,999,996. From an empty start they are 5, 30,000,005 and 30,000,003.
    for (auto const position : positions) expected.emplace_back(position, sum += journal.amount_at(position));
    journal.for_each_running_balance(positions, before,
                                     [&](std::uint32_t position, Money after) { walked.emplace_back(position, after); });
    EXPECT_EQ(walked, expected);
  }
  auto const ignore = [](std::uint32_t, Money) {};
  // The start is 100 hundredths below the limit and the first posting adds 500, so the walk must
  // refuse the sum instead of wrapping.
  EXPECT_THROW(journal.for_each_running_balance(
                   positions, Money::of_hundredths(std::numeric_limits<std::int64_t>::max() - 100), ignore),
               std::range_error);
  // Positions count from 0, so the number of entries is one past the last.
  std::vector<std::uint32_t> const beyond{static_cast<std::uint32_t>(journal.get_all_entries().size())};
  EXPECT_THROW(journal.for_each_running_balance(beyond, Money(), ignore), std::out_of_range);
}

TEST(Journal, Balances)
{
  auto const book = book_with(journal_of({{account(1000), Simple_date(2024, 1, 5), 100},
                                          {account(1000), Simple_date(2024, 1, 6), -100},
                                          {account(1100), Simple_date(2024, 1, 6), 30},
                                          {invoice(17), Simple_date(2024, 2, 1), 250},
                                          {invoice(18), Simple_date(2024, 3, 1), -40}}));
  auto const& journal = book.cget_journal();
  // Postings that cancel leave a zero, nullvalue, while an account without postings has an empty
  // balance on the next line; callers can tell the two apart.
  EXPECT_EQ(journal.get_balance(book, Account(1000)), Money::nullvalue());
  EXPECT_TRUE(journal.get_balance(book, Account(6000)).empty());
  EXPECT_EQ(journal.get_balance(book, Account(1900)), Money(30));
  EXPECT_TRUE(journal.get_balance(book, Account(1500)).empty());
  EXPECT_TRUE(journal.get_balance(book, Account(4711)).empty());
  EXPECT_EQ(journal.get_balance(book, Invoice_number(17)), Money(250));
  EXPECT_EQ(book.get_balance(Invoice_number(18)), Money(-40));
  // The collective account 5600 has no postings of its own here; its balance is that of the
  // invoices, 250 - 40.
  EXPECT_EQ(journal.get_balance(book, Account(5600)), Money(210));
  // Every posting's opposite lands here: -100 + 100 - 30 - 250 + 40.
  EXPECT_EQ(journal.get_balance(book, Account(5820)), Money(-240));

  EXPECT_EQ(journal.get_account_entries(book, Account(5600)).size(), 2u);
  EXPECT_EQ(journal.get_account_entries(book, Invoice_number(17)).size(), 1u);
  EXPECT_TRUE(journal.get_account_entries(book, Account_or_invoice_number()).empty());
  EXPECT_TRUE(journal.account_has_transactions(book, Account(5600)));
  // The date is the last day that counts, itself included: the earliest invoice entry is from 1
  // February, so 31 January finds none and 1 February does.
  EXPECT_FALSE(journal.account_has_transactions(book, Account(5600), Simple_date(2024, 1, 31)));
  EXPECT_TRUE(journal.account_has_transactions(book, Account(5600), Simple_date(2024, 2, 1)));
  EXPECT_TRUE(journal.account_has_transactions(book, Account(1100), Simple_date(2024, 1, 6)));
  EXPECT_FALSE(journal.account_has_transactions(book, Account(1100), Simple_date(2024, 1, 5)));
  EXPECT_FALSE(journal.account_has_transactions(book, Account(6000)));

  // Without debtor accounting the collective account is an account like any other.
  auto const plain = book_with(journal_of({{invoice(17), Simple_date(2024, 2, 1), 250}}), false);
  // The entry on invoice 17 no longer reaches 5600, which has no entry of its own and so stays
  // empty.
  EXPECT_TRUE(plain.cget_journal().get_balance(plain, Account(5600)).empty());
  EXPECT_FALSE(plain.cget_journal().account_has_transactions(plain, Account(5600)));
}

// A journal read from its file sums each account while reading; balances
// must stay those of the entries, through appends and a roll back.
TEST(Journal, AReadJournalBalancesAsItsEntriesThroughAppendsAndRollBack)
{
  auto const book = book_with(Journal());
  // The same postings are held twice: made was built in memory, read comes from its written text
  // and carries sums from the reading. Comparing the two shows any sum that drifts from the
  // entries.
  auto made = journal_of({{account(1000), Simple_date(2024, 1, 5), 100},
                          {account(1100), Simple_date(2024, 1, 6), 30},
                          {invoice(17), Simple_date(2024, 2, 1), 250},
                          {invoice(18), Simple_date(2024, 3, 1), -40}});
  std::istringstream file(written(made));
  Journal read(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  std::vector<Account_or_invoice_number> const numbers{account(1000), account(1100), account(1900), account(5600),
                                                       account(5820), account(6000), invoice(17),  invoice(18)};
  auto const expect_alike = [&] {
    for (auto const& number : numbers) {
      SCOPED_TRACE(number.to_string());
      EXPECT_EQ(read.get_balance(book, number), made.get_balance(book, number));
    }
  };
  expect_alike();
  EXPECT_EQ(read.get_balance(book, account(5820)), Money(-340));

  auto const mark = read.mark();
  for (auto* journal : {&made, &read}) {
    // Earlier than what was read: its position lies inside the account's index.
    journal->add(posting(5, Simple_date(2024, 1, 2), account(1000), 7), u8"s");
    journal->add(posting(5, Simple_date(2024, 1, 2), invoice(17), -7), u8"s");
    // The first posting on 6000, whose balance was empty until now; after the roll back it must be
    // empty again, not zero.
    journal->add(posting(6, Simple_date(2024, 4, 1), account(6000), 5), u8"s");
    journal->add(posting(6, Simple_date(2024, 4, 1), account(5820), -5), u8"s");
  }
  expect_alike();
  EXPECT_EQ(read.get_balance(book, account(1000)), Money(107));
  EXPECT_EQ(read.get_balance(book, account(5600)), Money(203));

  // Only read is rolled back, so from here its balances are checked against plain amounts, not
  // against made.
  read.roll_back(mark);
  EXPECT_EQ(read.get_balance(book, account(1000)), Money(100));
  EXPECT_TRUE(read.get_balance(book, account(6000)).empty());
  EXPECT_EQ(read.get_balance(book, account(5600)), Money(210));
}

// Over every entry the debtor account's balance comes from the invoices'
// totals at reading. Totals whose sum does not fit must be refused as the
// walk over the invoices refuses them, not wrap round.
TEST(Journal_file, InvoiceTotalsWhoseSumDoesNotFitAreRefusedAsAWalkRefusesThem)
{
  auto const book = book_with(Journal());
  // In hundredths this is 5,000,000,000,000,000,000, which fits in 64 signed bits, whose limit
  // lies near 9.22 times 10 to the 18th; twice that amount does not.
  std::string const half = "50000000000000000";
  auto const journal = read(row(1, "F17", "2024-01-06", "F17", half) + row(2, "F17", "2024-01-06", "1000", "-" + half) +
                            row(3, "F18", "2024-01-07", "F18", half) + row(4, "F18", "2024-01-07", "1000", "-" + half));
  EXPECT_EQ(journal.get_balance(book, invoice(18)), Money(50000000000000000LL));
  Money movement, balance;
  EXPECT_THROW(journal.get_account_movement_and_balance(book, account(5600), Simple_date(2024, 1, 1),
                                                        Simple_date(2024, 12, 31), &movement, &balance),
               std::range_error);
  EXPECT_THROW(journal.get_balance(book, account(5600)), std::range_error);
}

TEST(Journal, MovementAndBalanceOfAPeriod)
{
  Journal journal;
  long long voucher = 0;
  // One day on each side of the year and its two edge days. For account 1000 the movement is 20 +
  // 30 = 50 and the balance adds the earlier 10 for 60; the 40 of 2025 counts in neither.
  for (auto const& [date, kroner] : {std::pair{Simple_date(2023, 12, 31), 10}, {Simple_date(2024, 1, 1), 20},
                                     {Simple_date(2024, 12, 31), 30}, {Simple_date(2025, 1, 1), 40}}) {
    // A braced list is evaluated from left to right, so the voucher gets the number the sequence
    // was just raised to.
    journal.add({Sequence_number(++voucher), u8"s", Transaction_or_invoice_number(Voucher(voucher)), date, u8"t",
                 account(1000), Money(kroner)});
    journal.add({Sequence_number(++voucher), u8"s", Transaction_or_invoice_number(Voucher(voucher)), date, u8"t",
                 account(1100), Money(-kroner)});
  }
  auto const book = book_with(std::move(journal));
  Money movement, balance;
  // 1900 sums 1000 and 1100, whose amounts are opposite, so it ends in zero, not empty, since
  // there were entries.
  for (auto const number : {1000, 1900}) {
    SCOPED_TRACE(number);
    book.cget_journal().get_account_movement_and_balance(book, account(number), Simple_date(2024, 1, 1),
                                                         Simple_date(2024, 12, 31), &movement, &balance);
    EXPECT_EQ(movement, number == 1000 ? Money(50) : Money::nullvalue());
    EXPECT_EQ(balance, number == 1000 ? Money(60) : Money::nullvalue());
  }
  // movement and balance still hold the results for 1900, so the call must clear them for an
  // account without entries.
  book.cget_journal().get_account_movement_and_balance(book, account(6000), Simple_date(2024, 1, 1),
                                                       Simple_date(2024, 12, 31), &movement, &balance);
  EXPECT_TRUE(movement.empty() && balance.empty());
}

// Movement, balance and a sheet's period are found by search over the
// account's dated positions and sum the shorter side, the read totals giving
// the other: every period must agree with a plain sum, the edges of the
// year and an appended entry included.
TEST(Journal, PeriodsOfAReadJournalAgreeWithAPlainSum)
{
  // The dates do not simply rise: with day 27 on 28 May, day 28 falls on 1 May, so the account's
  // positions must be put in date order before a search can work. No day of the month exceeds 28,
  // which keeps every date valid.
  std::vector<std::tuple<Account_or_invoice_number, Simple_date, int>> postings;
  for (int day = 0; day < 60; ++day)
    postings.emplace_back(account(day % 3 == 0 ? 1100 : 1000), Simple_date(2024, 1 + day / 6, 1 + day % 28), day + 1);
  std::istringstream file(written(journal_of(postings)));
  Journal journal(file, chart(), Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4);
  // Appended after the reading, so the totals cannot come from the file alone. No other entry is
  // dated 2 March, which makes that one-day period hold just this voucher.
  journal.add(posting(99, Simple_date(2024, 3, 2), account(1000), 1000), u8"s");
  journal.add(posting(99, Simple_date(2024, 3, 2), account(5820), -1000), u8"s");
  auto const book = book_with(Journal());
  auto const entries = journal.get_all_entries();
  for (auto const& number : {account(1000), account(5820), account(1900), account(6000)}) {
    for (auto const& [from, to] : {std::pair{Simple_date(2024, 1, 1), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 1, 1), Simple_date(2024, 1, 2)},
                                   {Simple_date(2024, 3, 2), Simple_date(2024, 3, 2)},
                                   {Simple_date(2024, 2, 10), Simple_date(2024, 9, 1)},
                                   {Simple_date(2024, 9, 1), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 12, 1), Simple_date(2024, 12, 31)},
                                   // A day short of the first entry's and of the last one's.
                                   {Simple_date(2024, 1, 2), Simple_date(2024, 12, 31)},
                                   {Simple_date(2024, 1, 1), Simple_date(2024, 10, 27)}}) {
      SCOPED_TRACE(number.to_string() + " " + from.iso() + ".." + to.iso());
      Money movement, balance, before, expected_movement, expected_balance, expected_before;
      std::vector<Journal_entry> expected_sheet;
      // Walking the entries by date lets expected_sheet collect them in the order the sheet must
      // show, so the comparison below covers order too.
      for (auto const& e : Journal::sort_by_date(entries)) {
        // The sum line is spelled out as 1000 and 1100, the accounts in its range with postings.
        bool const counts = number == account(1900) ? e.account == account(1000) || e.account == account(1100)
                                                    : e.account == number;
        if (!counts || e.date > to) continue;
        // The balance takes everything up to and including to, also what lies before from; the
        // movement and the sheet start at from.
        expected_balance += e.amount;
        // A sheet holds the account's own entries: none for a sum.
        bool const own = e.account == number;
        if (e.date < from) {
          if (own) expected_before += e.amount;
        } else {
          expected_movement += e.amount;
          if (own) expected_sheet.push_back(e);
        }
      }
      journal.get_account_movement_and_balance(book, number, from, to, &movement, &balance);
      EXPECT_EQ(movement, expected_movement);
      EXPECT_EQ(balance, expected_balance);
      std::vector<Journal_entry> sheet;
      for (auto const position : journal.account_positions(book, number, from, to, &before))
        sheet.push_back(journal.entry_at(position));
      EXPECT_EQ(sheet, expected_sheet);
      EXPECT_EQ(before, expected_before);
    }
  }
}

TEST(Journal, VoucherAndInvoiceNumbers)
{
  auto journal = journal_of({{account(1000), Simple_date(2024, 1, 5), 100}});
  journal.add({Transaction_or_invoice_number(Invoice_number(17)), Simple_date(2024, 1, 6), u8"faktura", invoice(17),
               Money(100)},
              u8"s");
  journal.add({Transaction_or_invoice_number(Invoice_number(17)), Simple_date(2024, 1, 6), u8"faktura",
               account(1000), Money(-100)},
              u8"s");
  // A comment line without a voucher number: it must neither become the latest number nor count
  // among the used ones.
  journal.add_comment(book_with(Journal()), u8"kommentar", Transaction_or_invoice_number());

  EXPECT_EQ(journal.get_latest_transaction_number(), Voucher(1));
  EXPECT_FALSE(Journal().get_latest_transaction_number().is_valid());
  EXPECT_TRUE(journal.transaction_number_used(Invoice_number(17)));
  EXPECT_FALSE(journal.transaction_number_used(Invoice_number(18)));
  EXPECT_TRUE(journal.transaction_number_used(Transaction_or_invoice_number(Voucher(1))));
  EXPECT_EQ(journal.get_used_invoice_numbers(), std::set<Invoice_number>{Invoice_number(17)});
  // Voucher 1 and invoice 17, each with two lines, counted once.
  EXPECT_EQ(journal.get_used_transaction_numbers().size(), 2u);
}

TEST(Journal, SortedCopies)
{
  auto journal = journal_of({{account(1000), Simple_date(2024, 1, 6), 1000}, {account(1100), Simple_date(2024, 1, 5), -500}});
  journal.add({Transaction_or_invoice_number(Invoice_number(3)), Simple_date(2024, 1, 4), u8"f", invoice(3), Money(100)},
              u8"s");
  journal.add({Transaction_or_invoice_number(Invoice_number(3)), Simple_date(2024, 1, 4), u8"f", account(1000),
               Money(-100)},
              u8"s");
  journal.add_comment(book_with(Journal()), u8"k", Transaction_or_invoice_number());
  auto const& entries = journal.get_all_entries();

  auto const sequence = [](std::vector<Journal_entry> const& sorted) {
    std::vector<long long> numbers;
    for (auto const& e : sorted) numbers.push_back(e.sequence_number.get_value());
    return numbers;
  };
  // Sequence numbers by entry: 1 and 2 are voucher 1, 3 and 4 voucher 2, 5 and 6 invoice 3, and 7
  // the comment. Lines with the same date keep their order.
  EXPECT_EQ(sequence(Journal::sort_by_date(entries)), (std::vector<long long>{5, 6, 3, 4, 1, 2, 7}));
  // The comment without a number comes first, then vouchers, then invoice numbers.
  EXPECT_EQ(sequence(Journal::sort_by_transaction_number(entries)), (std::vector<long long>{7, 1, 2, 3, 4, 5, 6}));
  // Amounts are ranked by size without sign: 100, 500, 1000. The two sides of a voucher tie and
  // stay in sequence, so -500 stands before 500.
  EXPECT_EQ(sequence(Journal::sort_by_amount(entries)), (std::vector<long long>{7, 5, 6, 3, 4, 1, 2}));
  // No account first, then accounts by number, invoices last. Within an account the earlier date
  // leads here: entry 6 of 4 January before entry 1 of 6 January.
  EXPECT_EQ(sequence(Journal::sort_by_account_number(entries)), (std::vector<long long>{7, 6, 1, 3, 4, 2, 5}));

  // The views' orders by position are the sorted copies' orders, and a
  // position gives the entry the copies hold.
  auto const by_position = [&journal](Journal::Order order) {
    std::vector<Journal_entry> sorted;
    for (auto const position : journal.positions(order)) sorted.push_back(journal.entry_at(position));
    return sorted;
  };
  EXPECT_EQ(by_position(Journal::Order::file), entries);
  EXPECT_EQ(by_position(Journal::Order::date), Journal::sort_by_date(entries));
  EXPECT_EQ(by_position(Journal::Order::transaction_number), Journal::sort_by_transaction_number(entries));
  EXPECT_EQ(by_position(Journal::Order::amount), Journal::sort_by_amount(entries));
  EXPECT_EQ(by_position(Journal::Order::account), Journal::sort_by_account_number(entries));
  for (std::size_t position = 0; position < entries.size(); ++position) {
    EXPECT_EQ(journal.sequence_number_at(position), entries[position].sequence_number);
    EXPECT_EQ(journal.transaction_number_at(position), entries[position].transaction_number);
    EXPECT_EQ(journal.date_at(position), entries[position].date);
    EXPECT_EQ(journal.amount_at(position), entries[position].amount);
  }

  // An account's positions in its sheet's order; the debtor account's from
  // every invoice, an earlier invoice posted later included.
  journal.add({Transaction_or_invoice_number(Invoice_number(4)), Simple_date(2024, 1, 2), u8"g", invoice(4), Money(50)},
              u8"t");
  journal.add({Transaction_or_invoice_number(Invoice_number(4)), Simple_date(2024, 1, 2), u8"g", account(1000),
               Money(-50)},
              u8"t");
  auto const book = book_with(journal);
  // The set drops repeats, so its size is compared with the number of positions to reveal an entry
  // listed twice.
  auto const account_entries = [&](Account_or_invoice_number number) {
    std::set<Journal_entry> sheet;
    for (auto const position : journal.account_positions(book, number)) sheet.insert(journal.entry_at(position));
    EXPECT_EQ(journal.account_positions(book, number).size(), sheet.size());
    return sheet;
  };
  // 5600 gathers invoices 3 and 4, and 4242 is not in the chart; both ways must agree there too.
  for (auto const& number : {account(1000), account(1100), invoice(3), account(5600), account(4242)})
    EXPECT_EQ(account_entries(number), journal.get_account_entries(book, number)) << number;
}

// A view measures its texts longest first and stops where no text after
// can be wider: a few longest are kept in order as they come, many are put
// in order at once by their sizes, and both must give the same order, each
// text once for every place it is stored, those of one size as stored.
TEST(Journal, LongestTextsAndStampsComeLongestFirstInEitherWay)
{
  Journal journal;
  std::vector<std::u8string> texts_stored, stamps_stored;
  std::vector<std::uint32_t> positions;
  // Text lengths run from 1 to 23 by voucher * 7 % 23 + 1: voucher 1 gives 8 letters, voucher 13
  // gives 23. No two neighbouring vouchers share a text, so the 90 vouchers store 90 texts, nine
  // of them Husleje.
  for (int voucher = 1; voucher <= 90; ++voucher) {
    // Sizes that repeat, a text met again after others, and a voucher's
    // two lines that share one text and one stamp.
    auto const repeated = [](int times, int letter) {
      return std::u8string(static_cast<std::size_t>(times), static_cast<char8_t>(u8'a' + letter));
    };
    auto const text = voucher % 10 == 0 ? std::u8string(u8"Husleje") : repeated(voucher * 7 % 23 + 1, voucher % 26);
    auto const stamp = u8"2024-01-05T10:00:00Z|" + repeated(voucher % 13, 1);
    for (int kroner : {voucher, -voucher})
      journal.add({Transaction_or_invoice_number(Voucher(voucher)), Simple_date(2024, 1, 5), text,
                   account(kroner > 0 ? 1000 : 5820), Money(kroner)},
                  stamp);
    texts_stored.push_back(text);
    stamps_stored.push_back(stamp);
  }
  // Backwards, a voucher's two lines after each other.
  for (auto p = static_cast<std::uint32_t>(journal.size()); p-- > 0;) positions.push_back(p);
  // The plain answer to compare with: a stable sort by size keeps texts of one size as stored. The
  // list is taken by value, so the caller's own stays in storage order.
  auto const longest_first = [](std::vector<std::u8string> stored, std::size_t n) {
    std::stable_sort(stored.begin(), stored.end(), [](auto const& a, auto const& b) { return a.size() > b.size(); });
    stored.resize(std::min(n, stored.size()));
    return stored;
  };
  auto const copied = [](std::vector<std::u8string_view> const& views) {
    return std::vector<std::u8string>(views.begin(), views.end());
  };
  // The positions run backwards, so texts of the same size are met in the opposite order.
  auto const reversed = std::vector<std::u8string>(texts_stored.rbegin(), texts_stored.rend());
  // 0 asks for none, 90 for all that is stored, and the largest value for more than that, which
  // must give the 90 and no more.
  for (std::size_t const n : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{65},
                              std::size_t{90}, std::numeric_limits<std::size_t>::max()}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(copied(journal.longest_texts(n)), longest_first(texts_stored, n));
    EXPECT_EQ(copied(journal.longest_stamps(n)), longest_first(stamps_stored, n));
    EXPECT_EQ(copied(journal.longest_texts(positions, n)), longest_first(reversed, n));
  }
  EXPECT_TRUE(Journal().longest_texts(32).empty());
}
