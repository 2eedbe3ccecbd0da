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
  bool exists = false;
  Vat_spec rule;
  Account_number vat_account;
};

class Vat_lookup {
public:
  Vat_lookup(Layout const& layout, Vat_codes const& codes) : layout(layout), codes(codes) {}

  Vat_in_force const& operator()(std::u8string const& code, Simple_date date)
  {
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

Running_balances::Running_balances(Book const& book) : book(book) { rebuild(); }

void Running_balances::rebuild()
{
  records.clear();
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions())
    if (account.get_display_balance_in_daybook())
      records.emplace(number, Balance_record{account, book.get_balance(number), Money::nullvalue()});
  reset_current_account_balances();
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

std::vector<Cell_write> Running_balances::update(std::vector<Daybook_entry> const& rows)
{
  reset_current_account_balances();
  daybook_balance = Money::nullvalue();

  auto const& layout = book.cget_layout();
  auto const& accounts = layout.cget_account_descriptions();
  Account_description const* debtor_account = nullptr;
  if (book.debtor_accounting_is_used())
    if (auto const debtor = accounts.find(book.get_debtor_account_number()); debtor != accounts.end())
      debtor_account = &debtor->second;
  Vat_lookup vat_in_force(layout, book.cget_vat_codes());
  std::optional<Simple_date> today;

  std::vector<Cell_write> writes;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    auto const& entry = rows[row];
    Money amount = Money::nullvalue();
    amount.credit(amount_in_cell(entry.credit));
    amount.debit(amount_in_cell(entry.debit));
    daybook_balance += amount;

    auto const* posting_account =
        has_invoice_number_prefix(entry.account) ? debtor_account : find_account_in_cell(layout, entry.account);
    auto const* contra_account = find_account_in_cell(layout, entry.contra_account);

    // Kept in step before the split reads it, so a code filled in counts now.
    std::u8string vat_code = entry.vat_code;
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
        if (!today) today = Simple_date::today();
        date = *today;
      }
      if (auto const& vat = vat_in_force(vat_code, date); vat.exists) {
        auto const split = split_vat(amount, vat.rule);
        net = split.net;
        if (split.vat.is_valid()) add(vat.vat_account, split.vat);
      }
    }

    if (!posting_account) continue;
    add(posting_account->get_account_number(), net);
    if (!contra_account) continue;
    // The bank or cash side takes the gross amount; VAT only moves between
    // the posting account and the VAT account.
    daybook_balance -= amount;
    add(contra_account->get_account_number(), -amount);
  }
  return writes;
}

}  // namespace quorix
