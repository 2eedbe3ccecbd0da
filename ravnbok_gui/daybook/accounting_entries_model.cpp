/*
 * Carries checked postings to the text cells of the simulated posting: balances are counted first,
 * in the order of the postings, and each posting then travels with its own balance, so a row can
 * be made alone and in any order.
 */
#include "ravnbok_gui/daybook/accounting_entries_model.hpp"

#include <map>

#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/layout.hpp"

namespace quorix {

std::vector<std::u8string> Accounting_entries_row::texts() const
{
  return {voucher, date, text, account, account_name, debit, credit, balance};
}

std::vector<Simulated_posting> simulated_postings(Book const& book, std::vector<Accounting_entry> const& postings)
{
  std::map<Account_or_invoice_number, Money> balances;
  std::vector<Simulated_posting> result;
  result.reserve(postings.size());
  for (auto const& posting : postings) {
    // The book is asked only when an account first turns up; later postings build on the balance
    // kept in the map. With 100,00 in the book, debits of 50,00 and 20,00 give 150,00 and 170,00.
    auto [balance, first] = balances.try_emplace(posting.account);
    if (first) balance->second = book.get_balance(posting.account);
    // An invalid amount counts as zero: the posting keeps its row and repeats the balance before
    // it.
    balance->second += posting.amount.is_valid() ? posting.amount : Money::nullvalue();
    result.push_back({posting, balance->second});
  }
  return result;
}

Accounting_entries_row simulated_posting_row(Book const& book, Simulated_posting const& simulated)
{
  auto const& posting = simulated.posting;
  auto const& target = posting.account;
  // Invalid for an invoice.
  auto const account = book.cget_layout().get_account_description(target);

  // One of the two is assigned below; the other stays as made, which leaves its cell without an
  // amount.
  Money debit;
  Money credit;
  Money const change = posting.amount.is_valid() ? posting.amount : Money::nullvalue();
  // Zero has no side of its own. The invoice test comes first because account is invalid for an
  // invoice.
  if (change.is_null()) {
    (target.is_invoice() || account.is_debit_account() ? debit : credit) = Money::nullvalue();
  } else if (change.is_debit()) {
    debit = change.abs();
  } else {
    credit = change.abs();
  }
  return {posting.transaction_number.to_u8string(), posting.date.iso_u8string(), posting.text,
          target.to_u8string(),
          target.is_invoice() ? u8"Faktura " + target.to_u8string() : account.get_account_name(),
          debit.to_u8string(true), credit.to_u8string(true), simulated.balance.to_DK_u8string()};
}

std::vector<Accounting_entries_row> simulated_posting_rows(Book const& book,
                                                           std::vector<Accounting_entry> const& postings)
{
  std::vector<Accounting_entries_row> rows;
  rows.reserve(postings.size());
  for (auto const& simulated : simulated_postings(book, postings)) rows.push_back(simulated_posting_row(book, simulated));
  return rows;
}

}  // namespace quorix
