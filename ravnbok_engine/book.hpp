// One company's accounts for one period, held in memory: the chart of
// accounts, the journal, the invoices and the debtor settings, with the
// questions the accounting core asks of them. A default Book is the empty
// book, the one the program holds while no book is open.
#pragma once

#include <map>
#include <string>

#include "quorix/bounded_int.hpp"
#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/account_description.hpp"
#include "ravnbok_engine/company_information.hpp"
#include "ravnbok_engine/invoice.hpp"
#include "ravnbok_engine/invoice_number.hpp"
#include "ravnbok_engine/journal.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/number_or_invoice.hpp"

namespace quorix {

class Book {
public:
  using Account_number = bounded_int<1, 99999, 0>;

  struct Debtor_accounting_info {
    bool used = false;
    // The chart's collective account for customers.
    Account_number debtor_account;
    Invoice_number next_invoice_number;
  };

  Book() = default;
  // A book in memory only, with no folder behind it. The name is cleaned as
  // a stored text; an empty name or date is refused with a Danish message.
  Book(std::u8string const& name, Simple_date date_from, Simple_date date_to, Layout layout,
       std::map<Invoice_number, Invoice> invoices, Debtor_accounting_info debtor_accounting_info, Journal journal,
       Company_information company_information = {});

  Book(Book const&) = delete;
  Book& operator=(Book const&) = delete;
  Book(Book&&) = default;
  Book& operator=(Book&&) = default;
  ~Book() = default;

  bool is_empty() const { return book_name.empty(); }
  bool is_valid() const { return !is_empty(); }

  std::u8string const& get_book_name() const { return book_name; }
  Simple_date get_date_from() const { return date_from; }
  Simple_date get_date_to() const { return date_to; }
  Layout const& cget_layout() const { return layout; }
  Journal const& cget_journal() const { return journal; }
  std::map<Invoice_number, Invoice> const& cget_invoices() const { return invoices; }
  Company_information const& cget_company_information() const { return company_information; }

  bool debtor_accounting_is_used() const { return debtor_accounting_info.used; }
  Account_number get_debtor_account_number() const { return debtor_accounting_info.debtor_account; }
  Invoice_number get_next_invoice_number() const { return debtor_accounting_info.next_invoice_number; }
  Debtor_accounting_info get_debtor_accounting_info() const { return debtor_accounting_info; }
  Account_description get_debtor_account() const;
  bool is_debtor_account(Account_or_invoice_number number) const;
  bool is_debtor_account(Account_number number) const;

  // A typed account: an invoice number ("F17") while debtor accounting is
  // used, otherwise the number of the account found by number, name or
  // shortcut; invalid when there is none.
  Account_or_invoice_number get_account_or_invoice_number(std::u8string const& text) const;

  Money get_balance(Account_number account) const;
  Money get_balance(Invoice_number invoice) const;
  Money get_balance(Account_or_invoice_number number) const;

  // The address that the journal's audit stamp names: the company's own.
  std::u8string get_user_email() const;

private:
  std::u8string book_name;
  Simple_date date_from;
  Simple_date date_to;
  Debtor_accounting_info debtor_accounting_info;
  Layout layout;
  Journal journal;
  std::map<Invoice_number, Invoice> invoices;
  Company_information company_information;
};

}  // namespace quorix
