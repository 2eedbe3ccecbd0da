// What each customer owes on all their invoices and credit notes, the sums
// Book::get_balance_for_customer gives, made in one pass over the invoices
// so that a list of thousands of customers asks the journal once an invoice.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "quorix/money.hpp"

namespace quorix {

class Book;

class Customer_balances {
public:
  explicit Customer_balances(Book const& book);

  // A valid zero for a customer without invoices.
  Money of(std::string const& customer_uuid) const;
  // The least and the most of the balances, the valid zero among them: the
  // amounts whose texts are the widest.
  std::pair<Money, Money> range() const;

private:
  std::unordered_map<std::string, Money> balances;
};

}  // namespace quorix
