/*
 * Sums the journal's invoice balances by customer uuid once, in the constructor; the other methods
 * read that map, so later postings need a new object.
 */
#include "ravnbok_gui/invoicing/customer_balances.hpp"

#include <algorithm>

#include "ravnbok_engine/book.hpp"

namespace quorix {

Customer_balances::Customer_balances(Book const& book)
{
  for (auto const& [number, invoice] : book.cget_invoices()) {
    // A sum already there is kept, so invoices of 100 and -30 give 70.
    auto [at, added] = balances.try_emplace(invoice.customer_uuid, Money::nullvalue());
    at->second += book.cget_journal().get_balance(book, number);
  }
}

Money Customer_balances::of(std::string const& customer_uuid) const
{
  auto const found = balances.find(customer_uuid);
  return found == balances.end() ? Money::nullvalue() : found->second;
}

std::pair<Money, Money> Customer_balances::range() const
{
  // Starting from zero, balances of 50 and 80 give 0 and 80.
  std::pair range{Money::nullvalue(), Money::nullvalue()};
  for (auto const& [uuid, balance] : balances) {
    range.first = std::min(range.first, balance);
    range.second = std::max(range.second, balance);
  }
  return range;
}

}  // namespace quorix
