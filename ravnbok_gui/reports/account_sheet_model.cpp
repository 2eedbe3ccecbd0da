#include "ravnbok_gui/reports/account_sheet_model.hpp"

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
using Voucher_day = std::pair<Simple_date, Transaction_or_invoice_number>;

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

bool in_period(Journal_entry const& entry, Account_sheet_panel_context const& context)
{
  return !(context.date_from.is_valid() && entry.date < context.date_from) &&
         !(context.date_to.is_valid() && entry.date > context.date_to);
}

// Hands each row to the sink as soon as it is made, in one row buffer that
// is reused: a long sheet costs no allocation per row here.
class Sheet_builder {
public:
  Sheet_builder(Account_sheet_columns const& columns, Account_description const& account, Row_sink const& add_row)
      : columns_(columns), account_(account), add_row_(add_row), row_(columns.formats.size())
  {
  }

  void opening_row(Simple_date date_from, Money balance, bool signed_amounts)
  {
    auto& row = new_row();
    put(row, columns_.date_column, date_from.iso_u8string());
    if (signed_amounts) {
      put(row, columns_.signed_balance_column, balance.to_u8string(true));
    } else {
      put_split(row, columns_.balance_debit_column, columns_.balance_credit_column, DK(account_, balance));
    }
    emit();
  }

  void entry_row(Journal_entry const& entry, Money balance, bool signed_amounts, Journal_entry const* match)
  {
    auto& row = new_row();
    put_identity(row, entry);
    if (signed_amounts) {
      put(row, columns_.signed_amount_column, entry.amount.to_u8string(true));
      put(row, columns_.signed_balance_column, balance.to_u8string(true));
      if (match != nullptr) put(row, columns_.compare_account_column, match->amount.to_u8string(true));
    } else {
      put_split(row, columns_.amount_to_column, columns_.amount_from_column, DK(account_, entry.amount));
      put_split(row, columns_.balance_debit_column, columns_.balance_credit_column, DK(account_, balance));
    }
    emit();
  }

  void compare_row(Journal_entry const& match)
  {
    auto& row = new_row();
    put_identity(row, match);
    put(row, columns_.compare_account_column, match.amount.to_u8string(true));
    emit();
  }

  long rows() const { return rows_; }

private:
  Table_row& new_row()
  {
    for (auto& cell : row_) cell.text.clear();
    return row_;
  }

  void emit()
  {
    add_row_(row_);
    ++rows_;
  }

  // Into the cell's own buffer, which the rows before left big enough.
  static void put(Table_row& row, long column, std::u8string_view text)
  {
    if (column >= 0) row[static_cast<std::size_t>(column)].text.assign(text);
  }

  static void put_split(Table_row& row, long debit_column, long credit_column, DK const& split)
  {
    put(row, debit_column, split.debit);
    put(row, credit_column, split.credit);
  }

  void put_identity(Table_row& row, Journal_entry const& entry) const
  {
    put(row, columns_.transaction_number_column, entry.transaction_number.to_u8string());
    put(row, columns_.date_column, entry.date.iso_u8string());
    put(row, columns_.text_column, entry.text);
    put(row, columns_.sequence_number_column, entry.sequence_number.to_u8string());
    put(row, columns_.posting_time_column, entry.timestamp);
  }

  Account_sheet_columns const& columns_;
  Account_description const& account_;
  Row_sink const& add_row_;
  Table_row row_;
  long rows_ = 0;
};

// Pairs each shown posting with the compare entries of its date and voucher
// so that no compare entry is shown twice, however many postings of the
// sheet share that date and voucher.
class Compare_matcher {
public:
  Compare_matcher(Entries const& sheet, Entries compare, Account_sheet_panel_context const& context)
      : compare_(std::move(compare))
  {
    // Only the days and vouchers the compare account has are counted.
    for (auto const& entry : compare_) postings_left_.emplace(Voucher_day{entry.date, entry.transaction_number}, 0);
    for (auto const& entry : sheet) {
      if (!in_period(entry, context)) continue;
      auto const day = postings_left_.find({entry.date, entry.transaction_number});
      if (day != postings_left_.end()) ++day->second;
    }
  }

  // The compare entry beside the posting, if any, then those to show in
  // rows of their own after it.
  std::pair<Journal_entry const*, std::vector<Journal_entry const*>> take(Journal_entry const& posting)
  {
    auto const day = postings_left_.find({posting.date, posting.transaction_number});
    if (day == postings_left_.end()) return {};
    std::vector<Journal_entry const*> open;
    for_each_on_day(compare_, posting.date, posting.transaction_number, [&](Journal_entry const& match) {
      if (!used_.contains(&match)) open.push_back(&match);
    });
    // Later postings of the day and voucher get the rest, one each.
    bool const last = --day->second == 0;
    Journal_entry const* beside = nullptr;
    std::vector<Journal_entry const*> own_rows;
    for (auto const* match : open) {
      if (beside == nullptr) {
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
  Entries compare_;
  std::map<Voucher_day, int> postings_left_;
  std::set<Journal_entry const*> used_;
};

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

Cell_position account_sheet_rows(Book const& book, Account_sheet_panel_context const& context,
                                 Account_sheet_columns const& columns, Row_sink const& add_row,
                                 std::function<void(long)> const& expect_rows)
{
  oops::precondition(context.signed_amounts ? columns.amount_to_column == -1 : columns.signed_amount_column == -1,
                     "account_sheet_rows",
                     "context.signed_amounts ? amount_to_column == -1 : signed_amount_column == -1");
  oops::precondition(context.use_compare_account || columns.compare_account_column == -1, "account_sheet_rows",
                     "context.use_compare_account || compare_account_column == -1");

  auto const& journal = book.cget_journal();
  auto const sheet = journal.get_account_entries(book, context.account);
  if (sheet.empty()) {
    logging::Log_trace() << "no entries!";
    return {};
  }

  auto const account = book.cget_layout().get_account_description(context.account);
  Sheet_builder builder(columns, account, add_row);
  Money balance;
  if (context.date_from.is_valid()) {
    for (auto const& entry : sheet) {
      if (entry.date >= context.date_from) break;
      balance += entry.amount;
    }
    if (balance.is_valid()) builder.opening_row(context.date_from, balance, context.signed_amounts);
  }

  std::optional<Compare_matcher> matcher;
  if (context.use_compare_account)
    matcher.emplace(sheet, journal.get_account_entries(book, context.compare_account), context);
  if (expect_rows)
    expect_rows(static_cast<long>(sheet.size() + (matcher ? matcher->compare_entries() : 0)) + builder.rows());
  for (auto const& entry : sheet) {
    if (context.date_to.is_valid() && entry.date > context.date_to) break;
    if (context.date_from.is_valid() && entry.date < context.date_from) continue;
    balance += entry.amount;
    if (!matcher) {
      builder.entry_row(entry, balance, context.signed_amounts, nullptr);
      continue;
    }
    auto const [beside, own_rows] = matcher->take(entry);
    builder.entry_row(entry, balance, context.signed_amounts, beside);
    for (auto const* match : own_rows) builder.compare_row(*match);
  }

  return inside_or_home({static_cast<long>(context.row), static_cast<long>(context.column)}, builder.rows(),
                        static_cast<long>(columns.formats.size()));
}

Account_sheet_fill account_sheet_rows(Book const& book, Account_sheet_panel_context const& context,
                                      Account_sheet_columns const& columns)
{
  Account_sheet_fill fill;
  fill.cursor = account_sheet_rows(book, context, columns, [&fill](Table_row const& row) { fill.rows.push_back(row); });
  return fill;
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
