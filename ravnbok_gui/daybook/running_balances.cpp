/*
 * Keeps the daybook's balance and those of the shown accounts current by storing what each row
 * adds and taking it out before a changed row is counted again. Row_reader turns a row's cells
 * into a Row_share, with VAT rules fetched through Vat_lookup, and apply adds or subtracts that
 * share. The update methods also return the VAT cells that the caller has to write. The balances
 * are then put into text, either from scratch or with the lines of unchanged accounts reused.
 */
#include "ravnbok_gui/daybook/running_balances.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "quorix/simple_date.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_engine/vat_split.hpp"

namespace quorix {

namespace {

// A VAT code as it stands on one date, looked up once per run: codes and
// their accounts are found by name, which costs a locale's case folding.
struct Vat_in_force {
  // When false, rule and vat_account have not been filled in and must not be read.
  bool exists = false;
  Vat_spec rule;
  Account_number vat_account;
};

// Keyed by code and date together, since the rule is asked for by both. It lives in a Row_reader
// and is therefore dropped after one update.
class Vat_lookup {
public:
  Vat_lookup(Layout const& layout, Vat_codes const& codes) : layout(layout), codes(codes) {}

  // The returned reference stays valid while further codes are looked up, as a std::map does not
  // move its entries.
  Vat_in_force const& operator()(std::u8string const& code, Simple_date date)
  {
    // A blank entry goes in at first sight, so an unknown code is remembered too and not searched
    // for again.
    auto [found, added] = known.try_emplace({code, date});
    if (!added) return found->second;
    auto& in_force = found->second;
    in_force.exists = codes.code_exists(code);
    if (!in_force.exists) return in_force;
    in_force.rule = codes.get_vat_spec(code, date);
    in_force.vat_account = layout.get_account_description(in_force.rule.vat_account).get_account_number();
    return in_force;
  }

private:
  Layout const& layout;
  Vat_codes const& codes;
  std::map<std::pair<std::u8string, Simple_date>, Vat_in_force> known;
};

}  // namespace

// One run's look-ups, shared by the rows it reads.
class Running_balances::Row_reader {
public:
  // debtor_account stays null when debtor accounting is not in use or its account is not in the
  // chart; a row with an invoice number then has no posting account.
  explicit Row_reader(Book const& book) : layout(book.cget_layout()), vat_in_force(layout, book.cget_vat_codes())
  {
    auto const& accounts = layout.cget_account_descriptions();
    if (book.debtor_accounting_is_used())
      if (auto const debtor = accounts.find(book.get_debtor_account_number()); debtor != accounts.end())
        debtor_account = &debtor->second;
  }

  // The row's share, and the write of its VAT cell when that must change.
  Row_share read(std::size_t row, Daybook_entry const& entry, std::vector<Cell_write>& writes)
  {
    Row_share share;
    Money amount = Money::nullvalue();
    amount.credit(amount_in_cell(entry.credit));
    amount.debit(amount_in_cell(entry.debit));
    // The whole amount counts until a contra account is found as well; then it is taken off again
    // below, and the row adds nothing to the daybook balance.
    share.daybook = amount;

    auto const* posting_account =
        has_invoice_number_prefix(entry.account) ? debtor_account : find_account_in_cell(layout, entry.account);
    auto const* contra_account = find_account_in_cell(layout, entry.contra_account);

    // Kept in step before the split reads it, so a code filled in counts now.
    std::u8string vat_code = entry.vat_code;
    // A code already in the cell is kept when the account is valid, even if it differs from the
    // account's own. If both are empty, nothing is written.
    if (posting_account && vat_code.empty() && !posting_account->get_vat_code().empty()) {
      vat_code = posting_account->get_vat_code();
      writes.push_back({row, Daybook_column::vat_code, vat_code});
    } else if (!posting_account && !vat_code.empty()) {
      vat_code.clear();
      writes.push_back({row, Daybook_column::vat_code, vat_code});
    }

    Money net = amount;
    if (!vat_code.empty()) {
      Simple_date date(entry.date, Simple_date::nothrow);
      if (!date.is_valid()) {
        // A missing or unreadable date counts as today, so the VAT is split while the row is still
        // being typed. Today is fetched at most once per run, which gives such rows the same date.
        if (!today) today = Simple_date::today();
        date = *today;
      }
      if (auto const& vat = vat_in_force(vat_code, date); vat.exists) {
        auto const split = split_vat(amount, vat.rule);
        net = split.net;
        // A move left unset here is passed over by apply, which skips account numbers that are not
        // valid.
        if (split.vat.is_valid()) share.moves[1] = {vat.vat_account, split.vat};
      }
    }

    // Such a row moves no account, even with a valid contra account, and has no VAT move since its
    // code was cleared above. Its amount stays in the daybook balance.
    if (!posting_account) return share;
    // If the split makes 125 into net 100 and VAT 25, the moves are 100 here, 25 on the VAT
    // account and -125 on the contra account, which sum to zero.
    share.moves[0] = {posting_account->get_account_number(), net};
    if (!contra_account) return share;
    // The bank or cash side takes the gross amount; VAT only moves between
    // the posting account and the VAT account.
    share.daybook -= amount;
    share.moves[2] = {contra_account->get_account_number(), -amount};
    return share;
  }

private:
  Layout const& layout;
  Vat_lookup vat_in_force;
  Account_description const* debtor_account = nullptr;
  std::optional<Simple_date> today;
};

Running_balances::Running_balances(Book const& book) : book(book) { rebuild(); }

void Running_balances::rebuild()
{
  records.clear();
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions())
    if (account.get_display_balance_in_daybook())
      records.emplace(number, Balance_record{account, book.get_balance(number), Money::nullvalue()});
  // The journal balances are new: every row is counted again on top of them.
  reset_current_account_balances();
  daybook_balance = Money::nullvalue();
  // With no shares kept, the next update_rows for a grid with rows sees a different row count and
  // reads them all.
  shares.clear();
}

void Running_balances::reset_current_account_balances()
{
  for (auto& [number, record] : records)
    record.current_balance = record.journal_balance.is_valid() ? record.journal_balance : Money::nullvalue();
}

void Running_balances::update_account_balance(Account_description const& account, Money amount)
{
  add(account.get_account_number(), amount);
}

void Running_balances::add(Account_number number, Money amount)
{
  if (auto const record = records.find(number); record != records.end()) record->second.current_balance += amount;
}

// A sign of 1 counts the share and -1 takes the same share out again, so the two must stay exact
// opposites.
void Running_balances::apply(Row_share const& share, int sign)
{
  daybook_balance += sign > 0 ? share.daybook : -share.daybook;
  for (auto const& [number, amount] : share.moves)
    if (number.is_valid()) add(number, sign > 0 ? amount : -amount);
}

std::vector<Cell_write> Running_balances::update(std::vector<Daybook_entry> const& rows)
{
  return update_all(rows.size(), [&rows](std::size_t row) { return rows[row]; });
}

std::vector<Cell_write> Running_balances::update_all(std::size_t row_count,
                                                     std::function<Daybook_entry(std::size_t)> const& row_at)
{
  Row_reader reader(book);
  std::vector<Cell_write> writes;
  // Balances and shares start afresh together; a balance kept from before would count its rows
  // twice.
  reset_current_account_balances();
  daybook_balance = Money::nullvalue();
  shares.assign(row_count, Row_share());
  for (std::size_t row = 0; row < row_count; ++row) {
    shares[row] = reader.read(row, row_at(row), writes);
    apply(shares[row], 1);
  }
  return writes;
}

std::vector<Cell_write> Running_balances::update_rows(std::size_t row_count, std::vector<std::size_t> const& changed,
                                                      std::function<Daybook_entry(std::size_t)> const& row_at)
{
  if (shares.size() != row_count) return update_all(row_count, row_at);
  Row_reader reader(book);
  std::vector<Cell_write> writes;
  // A row listed twice leaves the balances right, because the second pass takes out what the first
  // put in.
  for (auto const row : changed) {
    if (row >= row_count) continue;
    // The old share has to leave before it is overwritten. A row going from 100 to 150 lowers the
    // balance by 100 and then raises it by 150, a change of 50.
    apply(shares[row], -1);
    shares[row] = reader.read(row, row_at(row), writes);
    apply(shares[row], 1);
  }
  return writes;
}

namespace {

void append_head_line(std::u8string& text, Money daybook_balance)
{
  if (daybook_balance.is_null()) {
    text += u8"Kladden er i balance\n";
  } else {
    text += u8"Kladden er ikke i balance; ubalancen er ";
    text += daybook_balance.to_DK_u8string();
    text += u8'\n';
  }
}

void append_account_line(std::u8string& text, Account_number number, Balance_record const& record)
{
  text += number.to_u8string();
  text += u8", ";
  text += record.account.get_account_name();
  text += u8": ";
  text += record.current_balance.to_DK_u8string();
  text += u8'\n';
}

}  // namespace

std::u8string balance_line_text(Money daybook_balance, Running_balances::Records const& records)
{
  std::u8string text;
  append_head_line(text, daybook_balance);
  for (auto const& [number, record] : records) append_account_line(text, number, record);
  return text;
}

// The returned reference is to a member that the next call overwrites.
std::u8string const& Balance_line::text(Money daybook_balance, Running_balances::Records const& records)
{
  // Kept lines are matched to accounts by position, and added ones have an empty text, which
  // forces formatting. A new account in the middle shifts those after it, so they are formatted
  // again as well.
  lines.resize(records.size());
  whole.clear();
  append_head_line(whole, daybook_balance);
  auto line = lines.begin();
  for (auto const& [number, record] : records) {
    if (line->text.empty() || line->number != number || line->balance != record.current_balance ||
        line->name != record.account.get_account_name()) {
      line->number = number;
      line->name = record.account.get_account_name();
      line->balance = record.current_balance;
      line->text.clear();
      append_account_line(line->text, number, record);
    }
    whole += line->text;
    ++line;
  }
  return whole;
}

}  // namespace quorix
