#include "ravnbok_gui/reports/account_sheet_model.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_gui/reports/dk.hpp"

namespace quorix {

namespace {

using Entries = std::set<Journal_entry>;
using Positions = std::vector<std::uint32_t>;
using Voucher_day = std::pair<Simple_date, Transaction_or_invoice_number>;

// One row of a sheet with a compare account as the model keeps it.
struct Line {
  enum class Kind : std::uint8_t { opening, entry, compare };
  static constexpr std::uint32_t none = 0xFFFF'FFFFu;

  Kind kind = Kind::entry;
  // The journal position of the row's entry: the sheet's own, or on a
  // compare row the compare account's.
  std::uint32_t position = none;
  // On an entry row, the compare entry shown beside it.
  std::uint32_t beside = none;
  // After the row's entry; on the opening row, the balance before the period.
  Money balance;
};

// Calls f for each entry of the day with the voucher number; the set is
// ordered by date, so the day is found by search instead of a walk from
// the start.
template <typename F>
void for_each_on_day(Entries const& entries, Simple_date date, Transaction_or_invoice_number number, F&& f)
{
  Journal_entry first_of_day;
  first_of_day.date = date;
  for (auto entry = entries.lower_bound(first_of_day); entry != entries.end() && entry->date == date; ++entry)
    if (entry->transaction_number == number) f(*entry);
}

// Pairs each shown posting with the compare entries of its date and voucher
// so that no compare entry is shown twice, however many postings of the
// sheet share that date and voucher. Entries are journal positions, ordered
// by date.
class Compare_matcher {
public:
  // The sheet's entries are those of the period.
  Compare_matcher(Journal const& journal, Positions const& sheet, Positions compare)
      : journal_(journal), compare_(std::move(compare))
  {
    // Only the days and vouchers the compare account has are counted.
    for (auto const position : compare_) postings_left_.emplace(day_of(position), 0);
    for (auto const position : sheet) {
      auto const day = postings_left_.find(day_of(position));
      if (day != postings_left_.end()) ++day->second;
    }
  }

  // The compare entry beside the posting, if any, then those to show in
  // rows of their own after it.
  std::pair<std::uint32_t, Positions> take(std::uint32_t posting)
  {
    auto const voucher_day = day_of(posting);
    auto const day = postings_left_.find(voucher_day);
    if (day == postings_left_.end()) return {Line::none, {}};
    Positions open;
    auto const first = std::partition_point(compare_.begin(), compare_.end(), [&](std::uint32_t position) {
      return journal_.date_at(position) < voucher_day.first;
    });
    for (auto match = first; match != compare_.end() && journal_.date_at(*match) == voucher_day.first; ++match)
      if (journal_.transaction_number_at(*match) == voucher_day.second && !used_.contains(*match))
        open.push_back(*match);
    // Later postings of the day and voucher get the rest, one each.
    bool const last = --day->second == 0;
    std::uint32_t beside = Line::none;
    Positions own_rows;
    for (auto const match : open) {
      if (beside == Line::none) {
        beside = match;
      } else if (last) {
        own_rows.push_back(match);
      } else {
        break;
      }
      used_.insert(match);
    }
    return {beside, std::move(own_rows)};
  }

  std::size_t compare_entries() const { return compare_.size(); }

private:
  Voucher_day day_of(std::uint32_t position) const
  {
    return {journal_.date_at(position), journal_.transaction_number_at(position)};
  }

  Journal const& journal_;
  Positions compare_;
  std::map<Voucher_day, int> postings_left_;
  std::set<std::uint32_t> used_;
};

void put_split(Table_row& row, long debit_column, long credit_column, DK const& split)
{
  put_text(row, debit_column, split.debit);
  put_text(row, credit_column, split.credit);
}

void put_identity(Table_row& row, Account_sheet_columns const& columns, Journal_entry const& entry)
{
  put_text(row, columns.transaction_number_column, entry.transaction_number.to_u8string());
  put_text(row, columns.date_column, entry.date.iso_u8string());
  put_text(row, columns.text_column, entry.text);
  put_text(row, columns.sequence_number_column, entry.sequence_number.to_u8string());
  put_text(row, columns.posting_time_column, entry.timestamp);
}

}  // namespace

Account_sheet_panel_context::Account_sheet_panel_context(Account_or_invoice_number number)
    : account(static_cast<Account_number>(number))
{
}

bool Account_sheet_panel_context::same_as(Account_sheet_panel_context const& other) const
{
  return account == other.account && date_from == other.date_from && date_to == other.date_to;
}

Account_sheet_columns::Account_sheet_columns(Account_sheet_panel_context const& context)
{
  oops::precondition(!(context.use_compare_account && !context.signed_amounts), "Account_sheet_columns",
                     "!(context.use_compare_account && !context.signed_amounts)");
  auto const add = [this](long& position, std::u8string top, std::u8string bottom, Column_alignment alignment,
                          int width) {
    position = static_cast<long>(formats.size());
    formats.push_back({std::move(top), std::move(bottom), alignment, width});
  };
  using enum Column_alignment;
  add(transaction_number_column, u8"", u8"bilagsnr", right, 8);
  add(date_column, u8"", u8"dato", right, 10);
  // Printed, the text gives way before the posting time: with the debit and
  // credit columns the two share 40 characters of the line, and the time
  // ("2024-12-31T10:00:00Z") keeps whole ahead of the "..." that cuts who
  // posted it.
  add(text_column, u8"", u8"tekst", left, -17);
  if (context.signed_amounts) {
    add(signed_amount_column, u8"bevægelse", u8"", right, 14);
    add(signed_balance_column, u8"saldo", u8"", right, 14);
    if (context.use_compare_account)
      add(compare_account_column, u8"konto", context.compare_account.to_u8string(), right, 14);
  } else {
    add(amount_to_column, u8"til", u8"(debet)", right, 13);
    add(amount_from_column, u8"fra", u8"(kredit)", right, 13);
    add(balance_debit_column, u8"saldo", u8"debet", right, 13);
    add(balance_credit_column, u8"saldo", u8"kredit", right, 13);
  }
  add(sequence_number_column, u8"post-", u8"nummer", right, 6);
  add(posting_time_column, u8"post-", u8"dato", left, -23);
}

namespace {

// A row's cells from the journal.
class Sheet_cells {
public:
  Sheet_cells(Book const& book, Account_sheet_panel_context const& context, Account_sheet_columns const& columns)
      : journal_(book.cget_journal()),
        columns_(columns),
        account_(book.cget_layout().get_account_description(context.account)),
        date_from_(context.date_from),
        signed_amounts_(context.signed_amounts)
  {
  }

  void opening(Money before, Table_row& row) const
  {
    put_text(row, columns_.date_column, date_from_.iso_u8string());
    balance(before, row);
  }

  void entry(std::uint32_t position, Money after, std::uint32_t beside, Table_row& row) const
  {
    auto const entry = journal_.entry_at(position);
    put_identity(row, columns_, entry);
    if (signed_amounts_)
      put_text(row, columns_.signed_amount_column, entry.amount.to_u8string(true));
    else
      put_split(row, columns_.amount_to_column, columns_.amount_from_column, DK(account_, entry.amount));
    balance(after, row);
    if (beside != Line::none)
      put_text(row, columns_.compare_account_column, journal_.amount_at(beside).to_u8string(true));
  }

  void compare(std::uint32_t position, Table_row& row) const
  {
    auto const entry = journal_.entry_at(position);
    put_identity(row, columns_, entry);
    put_text(row, columns_.compare_account_column, entry.amount.to_u8string(true));
  }

private:
  void balance(Money amount, Table_row& row) const
  {
    if (signed_amounts_)
      put_text(row, columns_.signed_balance_column, amount.to_u8string(true));
    else
      put_split(row, columns_.balance_debit_column, columns_.balance_credit_column, DK(account_, amount));
  }

  Journal const& journal_;
  Account_sheet_columns columns_;
  Account_description account_;
  Simple_date date_from_;
  bool signed_amounts_;
};

// The rows of a sheet without a compare account: its entries' positions,
// each row's running balance summed when the row is shown, from the nearest
// balance kept above it. Showing the rows in view then sums the rows above
// them once, where the whole sheet was summed first: an account's entries
// may be a third of the book. Rows asked for in turn, as printing and
// copying ask, cost one sum each.
class Entry_rows final : public Table_row_source {
public:
  Entry_rows(Sheet_cells cells, Journal const& journal, std::vector<std::uint32_t> positions, Money before)
      : cells_(std::move(cells)),
        journal_(journal),
        positions_(std::move(positions)),
        opening_(before.is_valid() ? 1 : 0),
        kept_{before}
  {
  }

  long size() const override { return opening_ + static_cast<long>(positions_.size()); }

  void format_row(long row, Table_row& cells) const override
  {
    if (row < opening_) {
      cells_.opening(kept_.front(), cells);
      return;
    }
    auto const index = static_cast<std::size_t>(row - opening_);
    cells_.entry(positions_[index], balance_after(index), Line::none, cells);
  }

private:
  // A balance is kept before every step-th entry.
  static constexpr std::size_t step = 256;

  Money balance_after(std::size_t index) const
  {
    std::span<std::uint32_t const> const all(positions_);
    auto const sum = [this](std::span<std::uint32_t const> run, Money balance) {
      journal_.for_each_running_balance(run, balance, [&balance](std::uint32_t, Money after) { balance = after; });
      return balance;
    };
    if (last_ && last_->first + 1 == index) {
      last_ = {index, sum(all.subspan(index, 1), last_->second)};
      return last_->second;
    }
    while (kept_.size() <= index / step) {
      auto const from = (kept_.size() - 1) * step;
      kept_.push_back(sum(all.subspan(from, step), kept_.back()));
    }
    auto const from = index / step * step;
    last_ = {index, sum(all.subspan(from, index - from + 1), kept_[index / step])};
    return last_->second;
  }

  Sheet_cells cells_;
  Journal const& journal_;
  std::vector<std::uint32_t> positions_;
  long opening_;
  // kept_[k]: the balance before entry k * step; kept_[0] is the opening's.
  mutable std::vector<Money> kept_;
  // The row shown last and its balance.
  mutable std::optional<std::pair<std::size_t, Money>> last_;
};

// No running balance of the entries can leave 64 bits: the balance before
// them and as many of the journal's largest amount fit. Else the sheet is
// summed whole before it is shown, which refuses it as every sum does.
bool running_balances_fit(Journal const& journal, std::size_t entries, Money before)
{
  auto const [least, most] = journal.amount_range();
  auto const magnitude = [](Money amount) {
    return amount.hundredths() < 0 ? -static_cast<__int128>(amount.hundredths())
                                   : static_cast<__int128>(amount.hundredths());
  };
  auto const largest = std::max(magnitude(least), magnitude(most));
  return magnitude(before) + largest * static_cast<__int128>(entries) <= std::numeric_limits<std::int64_t>::max();
}

}  // namespace

Account_sheet_rows account_sheet_rows(Book const& book, Account_sheet_panel_context const& context,
                                      Account_sheet_columns const& columns)
{
  oops::precondition(context.signed_amounts ? columns.amount_to_column == -1 : columns.signed_amount_column == -1,
                     "account_sheet_rows",
                     "context.signed_amounts ? amount_to_column == -1 : signed_amount_column == -1");
  oops::precondition(context.use_compare_account || columns.compare_account_column == -1, "account_sheet_rows",
                     "context.use_compare_account || compare_account_column == -1");

  auto const& journal = book.cget_journal();
  Sheet_cells cells(book, context, columns);
  Widest_texts widest(columns.formats.size());
  auto const with_cursor = [&](std::unique_ptr<Table_row_source> rows) {
    auto const cursor = inside_or_home({static_cast<long>(context.row), static_cast<long>(context.column)},
                                       rows->size(), static_cast<long>(columns.formats.size()));
    return Account_sheet_rows{std::move(rows), cursor, std::move(widest)};
  };
  // The texts of the entries the sheet may show, kept for measuring them
  // again; an opening row has none. The journal's stamps hold the sheet's.
  auto const bound_texts = [&](std::span<std::uint32_t const> positions) {
    if (positions.empty()) return;
    auto const kept = std::make_shared<std::vector<std::uint32_t> const>(positions.begin(), positions.end());
    widest[static_cast<std::size_t>(columns.text_column)].longest.push_back(
        [&journal, kept](std::size_t n) { return journal.longest_texts(*kept, n); });
    auto& stamps = widest[static_cast<std::size_t>(columns.posting_time_column)].longest;
    if (stamps.empty()) stamps.push_back([&journal](std::size_t n) { return journal.longest_stamps(n); });
  };
  // The period's entries; the balance starts from those before it.
  Money balance;
  auto sheet = journal.account_positions(book, Account_or_invoice_number(context.account), context.date_from,
                                         context.date_to, &balance);
  if (sheet.empty() && !balance.is_valid()) {
    logging::Log_trace() << "no entries!";
    return with_cursor(counted_rows(0, [](long, Table_row&) {}));
  }
  bound_texts(sheet);

  if (!context.use_compare_account) {
    if (!running_balances_fit(journal, sheet.size(), balance))
      journal.for_each_running_balance(sheet, balance, [](std::uint32_t, Money) {});
    return with_cursor(std::make_unique<Entry_rows>(std::move(cells), journal, std::move(sheet), balance));
  }

  std::vector<Line> lines;
  if (balance.is_valid()) lines.push_back({Line::Kind::opening, Line::none, Line::none, balance});
  auto compare = journal.account_positions(book, Account_or_invoice_number(context.compare_account));
  bound_texts(compare);
  Compare_matcher matcher(journal, sheet, std::move(compare));
  lines.reserve(lines.size() + sheet.size() + matcher.compare_entries());
  journal.for_each_running_balance(sheet, balance, [&](std::uint32_t position, Money after) {
    auto const [beside, own_rows] = matcher.take(position);
    lines.push_back({Line::Kind::entry, position, beside, after});
    for (auto const match : own_rows) lines.push_back({Line::Kind::compare, match, Line::none, Money()});
  });
  return with_cursor(formatted_rows(std::move(lines), [cells = std::move(cells)](Line const& line, Table_row& row) {
    switch (line.kind) {
    case Line::Kind::opening: cells.opening(line.balance, row); break;
    case Line::Kind::entry: cells.entry(line.position, line.balance, line.beside, row); break;
    case Line::Kind::compare: cells.compare(line.position, row); break;
    }
  }));
}

std::set<Journal_entry> entries_for_date_and_transaction_number(std::set<Journal_entry> const& entries,
                                                                Simple_date date,
                                                                Transaction_or_invoice_number number)
{
  std::set<Journal_entry> found;
  for_each_on_day(entries, date, number, [&found](Journal_entry const& entry) { found.insert(found.end(), entry); });
  return found;
}

}  // namespace quorix
