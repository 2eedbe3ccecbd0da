// What the journal answers: the voucher and invoice numbers it holds, the
// entries and balances of accounts, invoices and periods, and what the views
// show of it (its entries in their orders, what bounds their texts, sorted
// copies).
#include "ravnbok_engine/journal.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

#include "quorix/longest_texts.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/journal_packing.hpp"
#include "ravnbok_engine/internal/journal_text.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {
namespace {

using internal::invoice_bit;
using internal::journal_text::stored_text;

// Both callers rule out invalid and invoice numbers first; the conversion is meant for proper
// account numbers.
Journal::Account_number account_number(Account_or_invoice_number number)
{
  return static_cast<Journal::Account_number>(number);
}

}  // namespace

// Reads the numbers off the index of runs. It is ordered by number, so equal numbers are
// neighbours and comparing with the previous one is enough to take each once.
std::set<Transaction_or_invoice_number> Journal::get_used_transaction_numbers() const
{
  std::set<Transaction_or_invoice_number> used;
  std::uint32_t previous = 0;
  for (auto const position : entries_by_transaction) {
    auto const packed = entries[position].transaction_number;
    // An invalid number is 0 below the invoice bit and names no voucher or invoice. A voucher
    // whose lines lie in two separate runs has two places in the index, and the second is skipped
    // here.
    if ((packed & ~invoice_bit) == 0 || packed == previous) continue;
    // The numbers come in rising order, so the end is the right hint and the tree is not searched
    // for each insertion.
    used.insert(used.end(), transaction_number_of(packed));
    previous = packed;
  }
  return used;
}

std::set<Invoice_number> Journal::get_used_invoice_numbers() const
{
  // Invoice numbers sort after every voucher number: only the index's tail
  // is read, where the set of all numbers took a node for every voucher.
  auto const first = std::partition_point(entries_by_transaction.begin(), entries_by_transaction.end(),
                                          [this](Position position) {
                                            // This takes in the vouchers, whose top bit is clear,
                                            // and the bare bit with no number below it; what
                                            // follows are valid invoice numbers.
                                            return entries[position].transaction_number <= invoice_bit;
                                          });
  std::set<Invoice_number> invoices;
  std::uint32_t previous = 0;
  for (auto position = first; position != entries_by_transaction.end(); ++position) {
    auto const packed = entries[*position].transaction_number;
    if (packed == previous) continue;
    // Masking the bit off gives the plain number back: invoice_bit | 1042 becomes 1042.
    invoices.insert(invoices.end(), Invoice_number(static_cast<long long>(packed & ~invoice_bit)));
    previous = packed;
  }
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

// Walks back from the end past invoice numbers and entries without a number. The answer is the
// voucher appended last, not the largest: after 12, 15 and 13 it is 13.
Journal::Transaction_number Journal::get_latest_transaction_number() const
{
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto const packed = entry->transaction_number;
    if (!(packed & invoice_bit) && packed != 0) return Transaction_number(static_cast<long long>(packed));
  }
  return {};
}

// Goes by file order, so an entry appended late with an old date gives that old date;
// get_latest_date answers for the greatest date instead.
Simple_date Journal::date_of_latest_transaction() const
{
  return entries.empty() ? Simple_date() : date_of(entries.back().date);
}

int Journal::number_non_comment_entries() const
{
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](auto const& e) { return !e.is_comment(); }));
}

// The index names just the first entry of each run, so the inner loop reads on while the number
// stays the same. With voucher 7 at positions 4, 5 and 9 the index holds 4 and 9: the first pass
// takes 4 and 5 and stops at 6, the second takes 9.
std::vector<Journal_entry> Journal::get_entries_for_transaction(Transaction_or_invoice_number number) const
{
  std::vector<Journal_entry> found;
  auto const packed = pack(number);
  auto const [first, last] = transaction_range(packed);
  for (auto voucher = first; voucher != last; ++voucher)
    for (auto position = *voucher; position < entries.size() && entries[position].transaction_number == packed; ++position)
      found.push_back(entry_of(position));
  return found;
}

bool Journal::is_debtor_control_account(Book const& book, Account_or_invoice_number number) const
{
  return book.is_debtor_account(number);
}

// Guards the use of invoices_total_read: it may answer only where for_each_account would reach the
// invoices. A debtor number that the chart lacks, or has as something other than a proper account,
// reaches nothing there and must not get the invoices' total.
bool Journal::stands_for_the_invoices(Book const& book, Account_or_invoice_number number) const
{
  // As for_each_account reaches the invoices: a proper account of the chart.
  if (!number.is_valid() || number.is_invoice() || !is_debtor_control_account(book, number)) return false;
  auto const& accounts = book.cget_layout().cget_account_descriptions();
  auto const account = accounts.find(account_number(number));
  return account != accounts.end() && account->second.is_proper_account();
}

// Goes by the number alone and does not ask the chart, so a sum account's range is not followed
// here. for_each_account adds that step and calls this for each proper account.
template <typename F>
void Journal::for_each_own_account(Book const& book, Account_or_invoice_number number, F&& f) const
{
  if (!number.is_valid()) return;
  if (is_debtor_control_account(book, number)) {
    // Invoices are kept under keys with the top bit set, which puts them after the ordinary
    // accounts: from invoice_bit to the end of the map are the invoices.
    for (auto account = entries_by_account.lower_bound(invoice_bit); account != entries_by_account.end(); ++account)
      f(account->second);
    return;
  }
  if (auto const account = entries_by_account.find(pack(number)); account != entries_by_account.end())
    f(account->second);
}

// An invoice is not in the chart and goes straight to its own entries. Other numbers must be in
// the chart, so an account with entries but no place there gives nothing, though
// for_each_own_account would find it.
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
    // The range stops before the sum account itself. The loop relies on get_sum_from not lying
    // above the sum account's own number.
    auto const end = accounts.lower_bound(account->first);
    // Sum accounts inside the range are passed over, or their members would count twice. A debtor
    // account inside it brings in the entries of the invoices.
    for (auto member = accounts.lower_bound(account->second.get_sum_from()); member != end; ++member)
      if (member->second.is_proper_account()) for_each_own_account(book, Account_or_invoice_number(member->first), f);
  }
}

template <typename F>
void Journal::for_each_own_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  for_each_own_account(book, number, [&](Account_entries const& account) {
    for (auto const position : positions_of(account)) f(position);
  });
}

template <typename F>
void Journal::for_each_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  for_each_account(book, number, [&](Account_entries const& account) {
    for (auto const position : positions_of(account)) f(position);
  });
}

// Adds to the total from reading what has come since. With entries_totalled at 1000 and positions
// 3, 1002 and 400, the total already holds 3 and 400, and only the amount at 1002 is added.
Money Journal::balance_of(Account_entries const& account) const
{
  // An account given no entry since the reading still has its read
  // positions only, all of them in its total.
  if (account.has_total_read && !account.owns) return account.total_read;
  // The account's own list is in date order, so a newly appended entry may stand between read
  // ones. That is why the loop tests each position instead of summing a tail of the list.
  Money balance;
  if (account.has_total_read) balance = account.total_read;
  // The positions are few words in a row; the entries they name lie far apart.
  for (auto const position : positions_of(account))
    if (!account.has_total_read || position >= entries_totalled) balance += amount_of(entries[position]);
  return balance;
}

// Uses the number's own entries, so a sum account gives an empty set here although get_balance
// totals its range. Within one account the end is the right hint; for the debtor account the
// invoices' entries interleave by date and the set finds their places.
std::set<Journal_entry> Journal::get_account_entries(Book const& book, Account_or_invoice_number number) const
{
  std::set<Journal_entry> found;
  for_each_own_entry(book, number, [&](Position position) { found.insert(found.end(), entry_of(position)); });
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
  // A flag kept as entries come answers for the debtor account, so the invoices need not be
  // searched.
  if (is_debtor_control_account(book, number)) return has_invoice_entries;
  // Being in the map is not enough: the account must also have positions.
  auto const account = entries_by_account.find(pack(number));
  return account != entries_by_account.end() && !positions_of(account->second).empty();
}

bool Journal::account_has_transactions(Book const& book, Account_number number) const
{
  return account_has_transactions(book, Account_or_invoice_number(number));
}

// Does not ask the chart: a sum account is looked up under its own number, not by its range.
bool Journal::account_has_transactions(Book const& book, Account_or_invoice_number number, Simple_date date) const
{
  if (!number.is_valid()) return false;
  // Packed dates compare as the dates do. An empty date packs to 0, which lies before every dated
  // entry.
  auto const on_or_before = pack(date);
  auto const earliest_on_or_before = [&](Account_entries const& account) {
    auto const positions = positions_of(account);
    // An account's positions are in date order, so the first one tells whether anything lies on or
    // before the date.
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

// Starts from an empty amount, which stays when no account is visited; a sum account adds up one
// balance for each proper account in its range.
Money Journal::get_balance(Book const& book, Account_or_invoice_number number) const
{
  Money balance;
  for_each_account(book, number, [&](Account_entries const& account) { balance += balance_of(account); });
  return balance;
}

std::vector<Money> Journal::get_invoice_balances(std::map<Invoice_number, Invoice> const& invoices) const
{
  std::vector<Money> balances;
  balances.reserve(invoices.size());
  // Both maps are ordered by the packed number, which rises with the
  // invoice number.
  auto account = entries_by_account.end();
  bool placed = false;
  for (auto const& [number, invoice] : invoices) {
    Money balance;
    // An invalid invoice number still gets an empty balance, as the result must have one element
    // for each element of the map, in its order.
    if (number.is_valid()) {
      auto const packed = pack(Account_or_invoice_number(number));
      // The first looks its place up past the ordinary accounts; the rest step on.
      if (!placed) account = entries_by_account.lower_bound(packed);
      placed = true;
      while (account != entries_by_account.end() && account->first < packed) ++account;
      // An invoice without entries has no match: it keeps the empty balance, and the walk stays
      // where it is for the next number.
      if (account != entries_by_account.end() && account->first == packed)
        balance = balance_of(account->second);
    }
    balances.push_back(balance);
  }
  return balances;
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
  // An empty `from` packs to 0 and so sets no lower bound. An empty `to` packs to 0 as well and is
  // no open end here, unlike in account_positions.
  auto const first = pack(from);
  auto const last = pack(to);
  // Over a period that holds every entry each account's balance and
  // movement are its total, with no entry looked at.
  bool const every_entry = first <= earliest_date && latest_date <= last;
  // The sum kept from reading is there only while no invoice has been given an entry since, so it
  // needs no adding to. When it is gone, the walk below gives the same answer account by account.
  if (every_entry && invoices_total_read && stands_for_the_invoices(book, number)) {
    *balance = *invoices_total_read;
    *movement = *invoices_total_read;
    return;
  }
  for_each_account(book, number, [&](Account_entries const& account) {
    auto const positions = positions_of(account);
    // With nothing before `from` and nothing after `to`, movement and balance are the same sum.
    if (every_entry) {
      if (positions.empty()) return;
      auto const total = balance_of(account);
      *balance += total;
      *movement += total;
      return;
    }
    // An account's positions are in date order: the entries of the balance
    // and of the movement are two runs of them, found by search. Only the
    // shorter side of each is summed; the account's total gives the other.
    auto const dated = [this](Position p) { return entries[p].date; };
    auto const begin = positions.begin();
    // The positions fall in three parts: from begin to start lie before the period, from start to
    // end within it, and from end on after it. The balance needs the first two, the movement the
    // second.
    auto const end = std::partition_point(begin, positions.end(), [&](Position p) { return dated(p) <= last; });
    auto const start = std::partition_point(begin, end, [&](Position p) { return dated(p) < first; });
    auto const sum = [this](auto from_position, auto to_position) {
      Money total;
      for (auto p = from_position; p != to_position; ++p) total += amount_of(entries[*p]);
      return total;
    };
    // All of the account's entries are dated after `to`, so it adds to neither result.
    if (begin == end) return;
    Money in_balance;
    // With 10 entries of which 8 are dated up to `to`, the 2 after it are summed and taken from
    // the account's total, instead of summing the 8.
    if (positions.end() - end < end - begin)
      in_balance = balance_of(account) - sum(end, positions.end());
    else
      in_balance = sum(begin, end);
    *balance += in_balance;
    // Without entries in the period the account still counts in the balance but not in the
    // movement. Otherwise the shorter side is summed again: of 8 entries up to `to` with 3 before
    // `from`, those 3 are taken from the balance rather than the other 5 added.
    if (start == end) return;
    *movement += start - begin < end - start ? in_balance - sum(begin, start) : sum(start, end);
  });
}

namespace {

// Takes its own copy of the entries, sorts and returns it, so the caller's list is untouched.
// std::sort does not keep the order of equal elements; date and sequence number after the key
// settle every tie as long as sequence numbers are unique.
template <typename Key>
std::vector<Journal_entry> sorted(std::vector<Journal_entry> entries, Key key)
{
  std::sort(entries.begin(), entries.end(), [&key](Journal_entry const& a, Journal_entry const& b) {
    return std::tuple(key(a), a.date, a.sequence_number) < std::tuple(key(b), b.date, b.sequence_number);
  });
  return entries;
}

}  // namespace

// Sorts positions with the same keys as the sort_by functions use on copies of entries, but on the
// packed words. A change to a key in one place must be made in the other, or the two will
// disagree.
std::vector<std::uint32_t> Journal::positions(Order order) const
{
  std::vector<std::uint32_t> result(entries.size());
  std::iota(result.begin(), result.end(), Position{0});
  if (order == Order::file) return result;
  // The sequence numbers once, run by run, rather than a search for each
  // comparison.
  std::vector<std::uint32_t> sequence(entries.size());
  for (std::size_t r = 0; r < numbered_runs.size(); ++r) {
    // A run ends where the next begins, and the last one at the end of the entries.
    auto const end = r + 1 < numbered_runs.size() ? numbered_runs[r + 1].first : static_cast<Position>(entries.size());
    // A run with first 3 and number 10, followed by a run with first 5, gives positions 3 and 4
    // the sequence numbers 10 and 11.
    for (auto p = numbered_runs[r].first; p < end; ++p) sequence[p] = numbered_runs[r].number + (p - numbered_runs[r].first);
  }
  auto const sort = [&](auto key) {
    std::sort(result.begin(), result.end(), [&](Position a, Position b) {
      auto const& x = entries[a];
      auto const& y = entries[b];
      return std::tuple(key(x), x.date, sequence[a]) < std::tuple(key(y), y.date, sequence[b]);
    });
  };
  switch (order) {
  // Answered before the sort; named here so that the switch covers the whole enumeration.
  case Order::file: break;
  // A constant key leaves the order to the date and then the sequence number.
  case Order::date: sort([](Stored_entry const&) { return 0; }); break;
  // Entries without a number, packed as 0, come first, then vouchers, then invoices with their top
  // bit set.
  case Order::transaction_number: sort([](Stored_entry const& e) { return e.transaction_number; }); break;
  // Entries without an amount first, as an empty amount orders.
  case Order::amount:
    // Sorts by size without the sign, so a debit and a credit of the same amount come together.
    // Amounts of -300, none and 200 come out as none, 200, -300. The validity flag comes first in
    // the key to keep an entry without an amount apart from one of zero.
    sort([this](Stored_entry const& e) {
      auto const hundredths = e.amount_valid ? hundredths_of(e) : 0;
      return std::pair(e.amount_valid, hundredths < 0 ? -hundredths : hundredths);
    });
    break;
  case Order::account: sort([](Stored_entry const& e) { return e.account; }); break;
  }
  return result;
}

// Gives one account's list as it stands; for the debtor account it joins the lists of all invoices
// and then sorts them by date and sequence number.
std::vector<std::uint32_t> Journal::account_positions(Book const& book, Account_or_invoice_number number) const
{
  std::vector<std::uint32_t> result;
  int accounts = 0;
  // Counting the lists tells whether a sort is needed: each is sorted, but several put end to end
  // are not.
  for_each_own_account(book, number, [&](Account_entries const& account) {
    auto const positions = positions_of(account);
    result.insert(result.end(), positions.begin(), positions.end());
    ++accounts;
  });
  // Each account's positions are in order already.
  if (accounts > 1)
    std::sort(result.begin(), result.end(), [this](Position a, Position b) { return earlier(a, b); });
  return result;
}

std::vector<std::uint32_t> Journal::account_positions(Book const& book, Account_or_invoice_number number,
                                                     Simple_date from, Simple_date to,
                                                     gsl::not_null<Money*> before) const
{
  // The list is in date order whether it came from one account or from many invoices, and both
  // searches below depend on that.
  auto all = account_positions(book, number);
  auto const first = pack(from);
  // An empty `to` would pack to 0 and shut out every dated entry, so the largest value stands for
  // no upper bound.
  auto const last = to.empty() ? std::numeric_limits<std::uint32_t>::max() : pack(to);
  auto const start = std::partition_point(all.begin(), all.end(), [&](Position p) { return entries[p].date < first; });
  auto const end = std::partition_point(start, all.end(), [&](Position p) { return entries[p].date <= last; });
  *before = Money();
  // With an empty `from` nothing is dated earlier: start is the beginning and the sum stays empty.
  for (auto p = all.begin(); p != start; ++p) *before += amount_of(entries[*p]);
  // The tail goes first: erasing the front moves the elements and would leave `end` invalid.
  all.erase(end, all.end());
  all.erase(all.begin(), start);
  return all;
}

Journal_entry Journal::entry_at(std::size_t position) const
{
  // Checked before the cast, which would cut a position beyond 32 bits down to one that may exist.
  oops::precondition(position < entries.size(), "Journal::entry_at", "position < entries.size()");
  return entry_of(static_cast<Position>(position));
}

Sequence_number Journal::sequence_number_at(std::size_t position) const
{
  oops::precondition(position < entries.size(), "Journal::sequence_number_at", "position < entries.size()");
  return Sequence_number(static_cast<long long>(sequence_of(static_cast<Position>(position))));
}

Transaction_or_invoice_number Journal::transaction_number_at(std::size_t position) const
{
  // The at() here, as in date_at and amount_at, throws std::out_of_range for a position past the
  // end.
  return transaction_number_of(entries.at(position).transaction_number);
}

Simple_date Journal::date_at(std::size_t position) const { return date_of(entries.at(position).date); }

Money Journal::amount_at(std::size_t position) const { return amount_of(entries.at(position)); }

std::pair<Money, Money> Journal::amount_range() const
{
  // The bounds start at 0, so they alone cannot tell a journal without amounts from one whose
  // amounts are all zero; the flag does.
  if (!any_amount) return {};
  return {Money::of_hundredths(least_amount), Money::of_hundredths(most_amount)};
}

std::vector<std::u8string_view> Journal::longest_stamps(std::size_t n) const
{
  return longest_of(n, [this](auto const& offer) {
    // The run is taken by reference because the views returned point into its stamp; a copy would
    // be gone when the loop moves on.
    for (auto const& run : stamps) offer(run.stamp);
  });
}

std::vector<std::u8string_view> Journal::longest_texts(std::size_t n) const
{
  // Every text is stored with the entry that brought it, once for the
  // entries after it that share it: walked in storage, from size to size.
  return longest_of(n, [this](auto const& offer) {
    // A text's last byte is followed at once by the size of the next, so each step must land on a
    // size or on the end of the storage.
    for (auto const* at = texts.data(); at != texts.data() + texts.size();) {
      auto const text = stored_text(at);
      offer(text);
      at = text.data() + text.size();
    }
  });
}

std::vector<std::u8string_view> Journal::longest_texts(std::span<std::uint32_t const> positions, std::size_t n) const
{
  // The entries of a voucher mostly share the text stored once for them.
  return longest_of(n, [this, positions](auto const& offer) {
    char8_t const* last = nullptr;
    for (auto const position : positions) {
      auto const text = text_of(entries.at(position));
      // Compares where the text is stored, not what it says, which is enough to pass over
      // neighbours that share one. An equal text stored elsewhere, or met again after another, is
      // offered again.
      if (text.data() != last) offer(text);
      last = text.data();
    }
  });
}

Journal::Largest_numbers Journal::largest_numbers() const
{
  Largest_numbers largest;
  // By number, invoices after vouchers: the last of each is the largest.
  auto const vouchers_end =
      std::partition_point(entries_by_transaction.begin(), entries_by_transaction.end(),
                           [this](Position p) { return (entries[p].transaction_number & invoice_bit) == 0; });
  // Where the index has no vouchers or no invoices, that side keeps its empty number; reading
  // before the beginning or at the end of the index is avoided.
  if (vouchers_end != entries_by_transaction.begin())
    largest.voucher = transaction_number_of(entries[*(vouchers_end - 1)].transaction_number);
  if (vouchers_end != entries_by_transaction.end())
    largest.invoice = transaction_number_of(entries[entries_by_transaction.back()].transaction_number);
  if (!entries.empty()) {
    auto const last = static_cast<Position>(entries.size() - 1);
    // Takes the last entry's number as the largest, which holds because sequence numbers rise in
    // file order.
    largest.sequence = Sequence_number(static_cast<long long>(sequence_of(last)));
  }
  return largest;
}

std::vector<Journal::Account_number> Journal::accounts_with_entries() const
{
  std::vector<Account_number> accounts;
  // Invoices share this map and are told apart by their top bit. The map's own order gives rising
  // account numbers, so the result needs no sort.
  for (auto const& [packed, account] : entries_by_account)
    if ((packed & invoice_bit) == 0 && !positions_of(account).empty())
      accounts.emplace_back(static_cast<long long>(packed));
  return accounts;
}

std::vector<Journal_entry> Journal::sort_by_date(std::vector<Journal_entry> const& entries)
{
  // The same for every entry, so date and sequence number alone decide.
  return sorted(entries, [](Journal_entry const&) { return 0; });
}

std::vector<Journal_entry> Journal::sort_by_transaction_number(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const& e) { return e.transaction_number; });
}

std::vector<Journal_entry> Journal::sort_by_amount(std::vector<Journal_entry> const& entries)
{
  // The sign is dropped, as in positions() for Order::amount, so that the two sides of a posting
  // with the same amount stand near each other.
  return sorted(entries, [](Journal_entry const& e) { return e.amount.abs(); });
}

std::vector<Journal_entry> Journal::sort_by_account_number(std::vector<Journal_entry> const& entries)
{
  return sorted(entries, [](Journal_entry const& e) { return e.account; });
}

}  // namespace quorix
