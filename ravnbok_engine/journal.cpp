#include "ravnbok_engine/journal.hpp"

#include <algorithm>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/csv.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/audit_stamp.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_decoders.hpp"

namespace quorix {
namespace {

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
  explicit Proper_accounts(Layout const& layout) : layout_(layout) {}

  bool contains(Journal::Account_number number)
  {
    auto [it, added] = known_.try_emplace(number.get_value(), false);
    if (added) it->second = layout_.get_account_description(number).is_proper_account();
    return it->second;
  }

private:
  Layout const& layout_;
  std::map<long long, bool> known_;
};

// One row of the file as an entry, or the first error in it.
struct Row_reader {
  Proper_accounts proper_accounts;
  Simple_date first_day;
  Simple_date last_day;
  int version;

  Journal_entry read(std::vector<std::u8string>& row, Sequence_number last_sequence_number)
  {
    auto field = [&row](std::size_t i) -> std::u8string& {
      if (row.size() <= i) row.resize(i + 1);
      return row[i];
    };
    Journal_entry entry;
    entry.sequence_number = Sequence_number(field(0));
    if (!entry.sequence_number.is_valid())
      throw std::runtime_error(composer() << "Ugyldigt sekvensnummer \"" << field(0) << "\"");
    entry.date = Simple_date(field(3));
    bool const comment = field(5).empty() && field(6).empty();
    entry.transaction_number = Transaction_or_invoice_number(field(2));
    if (!comment && !entry.transaction_number.is_valid())
      throw std::runtime_error(composer() << "Ugyldigt bilagsnummer \"" << field(2) << "\"");
    // A comment's number that is no number is written empty, so it is read as
    // the empty one whatever it looked like: "F0" would otherwise come back
    // as another kind of number after a save.
    if (!entry.transaction_number.is_valid()) entry.transaction_number = Transaction_or_invoice_number();
    if (!comment) {
      entry.account = decode_account_or_invoice_number(field(5));
      entry.amount = Money(std::u8string_view(field(6)));
      if (version == 1) entry.amount = -entry.amount;
    }
    if (last_sequence_number.is_valid() && entry.sequence_number != last_sequence_number + 1)
      throw std::runtime_error(composer() << "Uventet sekvensnummer \"" << field(0) << "\"");
    if (field(1).empty()) throw std::runtime_error("tidsstempel mangler");
    if (!comment && (entry.date < first_day || entry.date > last_day))
      throw std::runtime_error(composer() << "Datoen \"" << field(3) << "\" er udenfor regnskabsåret");
    if (!comment && entry.account.is_regular() &&
        !proper_accounts.contains(static_cast<Journal::Account_number>(entry.account)))
      throw std::runtime_error(composer() << "Ugyldig konto \"" << field(5) << "\"");
    entry.timestamp = std::move(field(1));
    entry.text = std::move(field(4));
    return entry;
  }
};

Journal::Account_number account_number(Account_or_invoice_number number)
{
  return static_cast<Journal::Account_number>(number);
}

constexpr std::size_t shortest_usual_row = 48;
constexpr std::size_t max_entries = 1'000'000;

// What is left of a stream that can tell; 0 for one that cannot.
std::size_t remaining_bytes(std::istream& in)
{
  if (!in) return 0;
  auto const here = in.tellg();
  if (here < 0 || !in.seekg(0, std::ios::end)) {
    in.clear();
    return 0;
  }
  auto const end = in.tellg();
  in.seekg(here);
  return end > here ? static_cast<std::size_t>(end - here) : 0;
}

// The first key of the map that is an invoice number: all account numbers
// sort before the invoices.
template <typename Map>
auto first_invoice(Map const& map)
{
  return map.lower_bound(Account_or_invoice_number(Invoice_number()));
}

}  // namespace

Journal::Journal(std::istream& in, Layout const& layout, Simple_date first_day, Simple_date last_day, int version)
{
  // Room for the rows the file can hold spares the copies of a growing
  // vector; capacity that is never written costs no memory.
  entries.reserve(std::min<std::size_t>(remaining_bytes(in) / shortest_usual_row, max_entries));
  csv::Reader reader(in, true, csv::auto_traits());
  Row_reader rows{Proper_accounts(layout), first_day, last_day, version};
  int line = 1;
  // The line where the run of postings on one date last ended: an unbalanced
  // run is reported there, also when the file ends with it.
  int run_end_line = 0;
  for (std::vector<std::u8string> row; reader.get(row);) {
    ++line;
    if (row.empty()) continue;
    Journal_entry entry;
    try {
      entry = rows.read(row, last_sequence_number);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    if (!entry.is_comment()) {
      if (entry.date != balance_date && !book_balance.is_null())
        throw damaged_file(run_end_line, unbalanced_run(balance_date, book_balance));
      run_end_line = line;
    }
    auto const sequence_number = entry.sequence_number;
    try {
      append(std::move(entry), false);
    } catch (std::exception const& e) {
      throw damaged_file(line, e.what());
    }
    last_sequence_number = sequence_number;
  }
  if (reader.bad()) throw std::runtime_error("Læsefejl");
  if (!book_balance.is_null()) throw damaged_file(run_end_line, unbalanced_run(balance_date, book_balance));
  order_indexes();
}

void Journal::add(Journal_entry const& entry) { append(Journal_entry(entry), true); }

void Journal::append(Journal_entry&& entry, bool keep_indexes_ordered)
{
  if (!entry.is_comment()) {
    Money balance = book_balance;
    if (entry.date != balance_date) {
      if (!balance.is_null())
        internal_error((composer() << "Ubalance i posterinsjournal, dato: " << entry.date.iso() << ", index "
                                   << entries.size())
                           .to_string());
    }
    balance += entry.amount;
    balance_date = entry.date;
    book_balance = balance;
  }

  auto const position = static_cast<Position>(entries.size());
  entries.push_back(std::move(entry));
  auto const& added = entries.back();

  auto& by_account = entries_by_account[added.account];
  if (keep_indexes_ordered && !by_account.empty() && added < entries[by_account.back()]) {
    auto const later = std::upper_bound(by_account.begin(), by_account.end(), position,
                                        [this](Position a, Position b) { return entries[a] < entries[b]; });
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
  // Vouchers mostly come in ascending order, several entries each.
  auto const& number = added.transaction_number;
  if (number.is_valid() && (used_transaction_numbers.empty() || !(*used_transaction_numbers.rbegin() == number)))
    used_transaction_numbers.insert(used_transaction_numbers.end(), number);
  if (added.account.is_invoice()) has_invoice_entries = true;
}

void Journal::order_indexes()
{
  auto const order = [](std::vector<Position>& positions, auto before) {
    if (!std::is_sorted(positions.begin(), positions.end(), before))
      std::stable_sort(positions.begin(), positions.end(), before);
  };
  for (auto& [account, positions] : entries_by_account)
    order(positions, [this](Position a, Position b) { return entries[a] < entries[b]; });
  order(entries_by_transaction, [this](Position a, Position b) {
    return entries[a].transaction_number < entries[b].transaction_number;
  });
}

Journal::Position_range Journal::transaction_range(Transaction_or_invoice_number const& number) const
{
  struct By_number {
    std::vector<Journal_entry> const& entries;
    bool operator()(Position a, Transaction_or_invoice_number const& n) const { return entries[a].transaction_number < n; }
    bool operator()(Transaction_or_invoice_number const& n, Position b) const { return n < entries[b].transaction_number; }
  };
  return std::equal_range(entries_by_transaction.begin(), entries_by_transaction.end(), number, By_number{entries});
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
  auto const sequence_number = entry.sequence_number;
  append(std::move(entry), true);
  last_sequence_number = sequence_number;
}

void Journal::add(Accounting_entry const& entry, std::u8string const& stamp)
{
  add_numbered({Sequence_number(), internal::stored_text(stamp), entry.transaction_number, entry.date,
                internal::stored_text(entry.text), entry.account, entry.amount});
}

void Journal::add_comment(Book const& book, std::u8string const& text, Transaction_or_invoice_number transaction_number)
{
  if (transaction_number.is_valid() && !transaction_number_used(transaction_number))
    internal_error("Tilføjelse af kommentar til ikke-eksisterende bilag!");
  add_numbered({Sequence_number(), timestamp_and_user_string(book), transaction_number, Simple_date::today(),
                internal::stored_text(text), Account_or_invoice_number(), Money()});
}

std::set<Invoice_number> Journal::get_used_invoice_numbers() const
{
  std::set<Invoice_number> invoices;
  for (auto const& number : used_transaction_numbers)
    if (number.is_invoice()) invoices.insert(static_cast<Invoice_number>(number));
  return invoices;
}

bool Journal::transaction_number_used(Transaction_or_invoice_number number) const
{
  auto const [first, last] = transaction_range(number);
  return first != last;
}

bool Journal::transaction_number_used(Invoice_number number) const
{
  return transaction_number_used(Transaction_or_invoice_number(number));
}

Journal::Transaction_number Journal::get_latest_transaction_number() const
{
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    auto const& number = entry->transaction_number;
    if (number.is_regular() && number.is_valid()) return static_cast<Transaction_number>(number);
  }
  return {};
}

Simple_date Journal::date_of_latest_transaction() const { return entries.empty() ? Simple_date() : entries.back().date; }

int Journal::number_non_comment_entries() const
{
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](auto const& e) { return !e.is_comment(); }));
}

std::vector<Journal_entry> Journal::get_entries_for_transaction(Transaction_or_invoice_number number) const
{
  std::vector<Journal_entry> found;
  auto const [first, last] = transaction_range(number);
  for (auto position = first; position != last; ++position) found.push_back(entries[*position]);
  return found;
}

bool Journal::is_debtor_control_account(Book const& book, Account_or_invoice_number number) const
{
  return book.is_debtor_account(number);
}

template <typename F>
void Journal::for_each_own_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  if (!number.is_valid()) return;
  if (is_debtor_control_account(book, number)) {
    for (auto account = first_invoice(entries_by_account); account != entries_by_account.end(); ++account)
      for (auto const position : account->second) f(entries[position]);
    return;
  }
  if (auto const account = entries_by_account.find(number); account != entries_by_account.end())
    for (auto const position : account->second) f(entries[position]);
}

template <typename F>
void Journal::for_each_entry(Book const& book, Account_or_invoice_number number, F&& f) const
{
  if (!number.is_valid()) return;
  if (number.is_invoice()) {
    for_each_own_entry(book, number, f);
    return;
  }
  auto const& accounts = book.cget_layout().cget_account_descriptions();
  auto const account = accounts.find(account_number(number));
  if (account == accounts.end()) return;
  if (account->second.is_proper_account()) {
    for_each_own_entry(book, number, f);
  } else if (account->second.is_sum_account()) {
    auto const end = accounts.lower_bound(account->first);
    for (auto member = accounts.lower_bound(account->second.get_sum_from()); member != end; ++member)
      if (member->second.is_proper_account()) for_each_own_entry(book, Account_or_invoice_number(member->first), f);
  }
}

std::set<Journal_entry> Journal::get_account_entries(Book const& book, Account_or_invoice_number number) const
{
  std::set<Journal_entry> found;
  for_each_own_entry(book, number, [&found](Journal_entry const& e) { found.insert(found.end(), e); });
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
  auto const account = entries_by_account.find(number);
  return account != entries_by_account.end() && !account->second.empty();
}

bool Journal::account_has_transactions(Book const& book, Account_number number) const
{
  return account_has_transactions(book, Account_or_invoice_number(number));
}

bool Journal::account_has_transactions(Book const& book, Account_or_invoice_number number, Simple_date date) const
{
  if (!number.is_valid()) return false;
  auto const earliest_on_or_before = [&](std::vector<Position> const& positions) {
    return !positions.empty() && entries[positions.front()].date <= date;
  };
  if (is_debtor_control_account(book, number)) {
    return std::any_of(first_invoice(entries_by_account), entries_by_account.end(),
                       [&](auto const& account) { return earliest_on_or_before(account.second); });
  }
  auto const account = entries_by_account.find(number);
  return account != entries_by_account.end() && earliest_on_or_before(account->second);
}

bool Journal::account_has_transactions(Book const& book, Account_number number, Simple_date date) const
{
  return account_has_transactions(book, Account_or_invoice_number(number), date);
}

Money Journal::get_balance(Book const& book, Account_or_invoice_number number) const
{
  Money balance;
  for_each_entry(book, number, [&balance](Journal_entry const& e) { balance += e.amount; });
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
  for_each_entry(book, number, [&](Journal_entry const& e) {
    if (e.date > to) return;
    if (e.date >= from) *movement += e.amount;
    *balance += e.amount;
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
  if (!journal.book_balance.is_null()) internal_error("Ubalance i posteringsjournal!");
  csv::Writer writer(out, Journal_entry::heading(), csv::danish_traits());
  for (auto const& entry : journal.entries) {
    writer.put(entry.to_fields());
    if (!writer) throw std::runtime_error("Skrivefejl");
  }
  return out;
}

}  // namespace quorix
