#include "ravnbok_gui/reports/account_sheet_model.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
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
using Line = Account_sheet_line;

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

// Into the cell, which comes empty.
void put(Table_row& row, long column, std::u8string_view text)
{
  if (column >= 0) row[static_cast<std::size_t>(column)].text.assign(text);
}

void put_split(Table_row& row, long debit_column, long credit_column, DK const& split)
{
  put(row, debit_column, split.debit);
  put(row, credit_column, split.credit);
}

void put_identity(Table_row& row, Account_sheet_columns const& columns, Journal_entry const& entry)
{
  put(row, columns.transaction_number_column, entry.transaction_number.to_u8string());
  put(row, columns.date_column, entry.date.iso_u8string());
  put(row, columns.text_column, entry.text);
  put(row, columns.sequence_number_column, entry.sequence_number.to_u8string());
  put(row, columns.posting_time_column, entry.timestamp);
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

Account_sheet_lines account_sheet_lines(Book const& book, Account_sheet_panel_context const& context,
                                        Account_sheet_columns const& columns)
{
  oops::precondition(context.signed_amounts ? columns.amount_to_column == -1 : columns.signed_amount_column == -1,
                     "account_sheet_rows",
                     "context.signed_amounts ? amount_to_column == -1 : signed_amount_column == -1");
  oops::precondition(context.use_compare_account || columns.compare_account_column == -1, "account_sheet_rows",
                     "context.use_compare_account || compare_account_column == -1");

  auto const& journal = book.cget_journal();
  // The period's entries; the balance starts from those before it.
  Money balance;
  auto const sheet = journal.account_positions(book, Account_or_invoice_number(context.account), context.date_from,
                                               context.date_to, &balance);
  Account_sheet_lines result;
  if (sheet.empty() && !balance.is_valid()) {
    logging::Log_trace() << "no entries!";
    return result;
  }

  auto& lines = result.lines;
  if (balance.is_valid()) lines.push_back({Line::Kind::opening, Line::none, Line::none, balance});

  std::optional<Compare_matcher> matcher;
  if (context.use_compare_account)
    matcher.emplace(journal, sheet, journal.account_positions(book, Account_or_invoice_number(context.compare_account)));
  lines.reserve(lines.size() + sheet.size() + (matcher ? matcher->compare_entries() : 0));
  // A sheet without a compare account is one short loop: its entries may be
  // a third of the book.
  if (!matcher) {
    journal.for_each_running_balance(sheet, balance, [&lines](std::uint32_t position, Money after) {
      lines.push_back({Line::Kind::entry, position, Line::none, after});
    });
  } else {
    journal.for_each_running_balance(sheet, balance, [&](std::uint32_t position, Money after) {
      auto const [beside, own_rows] = matcher->take(position);
      lines.push_back({Line::Kind::entry, position, beside, after});
      for (auto const match : own_rows) lines.push_back({Line::Kind::compare, match, Line::none, Money()});
    });
  }

  result.cursor = inside_or_home({static_cast<long>(context.row), static_cast<long>(context.column)},
                                 static_cast<long>(lines.size()), static_cast<long>(columns.formats.size()));
  return result;
}

std::unique_ptr<Table_row_source> account_sheet_row_source(Book const& book,
                                                           Account_sheet_panel_context const& context,
                                                           Account_sheet_columns const& columns,
                                                           std::vector<Account_sheet_line> lines)
{
  auto const& journal = book.cget_journal();
  auto format = [&journal, columns, account = book.cget_layout().get_account_description(context.account),
                 date_from = context.date_from, signed_amounts = context.signed_amounts](Line const& line,
                                                                                         Table_row& row) {
    auto const amounts = [&](Money amount) {
      if (signed_amounts) {
        put(row, columns.signed_amount_column, amount.to_u8string(true));
        put(row, columns.signed_balance_column, line.balance.to_u8string(true));
      } else {
        put_split(row, columns.amount_to_column, columns.amount_from_column, DK(account, amount));
        put_split(row, columns.balance_debit_column, columns.balance_credit_column, DK(account, line.balance));
      }
    };
    switch (line.kind) {
    case Line::Kind::opening:
      put(row, columns.date_column, date_from.iso_u8string());
      if (signed_amounts)
        put(row, columns.signed_balance_column, line.balance.to_u8string(true));
      else
        put_split(row, columns.balance_debit_column, columns.balance_credit_column, DK(account, line.balance));
      break;
    case Line::Kind::entry: {
      auto const entry = journal.entry_at(line.position);
      put_identity(row, columns, entry);
      amounts(entry.amount);
      if (line.beside != Line::none)
        put(row, columns.compare_account_column, journal.amount_at(line.beside).to_u8string(true));
      break;
    }
    case Line::Kind::compare: {
      auto const entry = journal.entry_at(line.position);
      put_identity(row, columns, entry);
      put(row, columns.compare_account_column, entry.amount.to_u8string(true));
      break;
    }
    }
  };
  return formatted_rows(std::move(lines), std::move(format));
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
