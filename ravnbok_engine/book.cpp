#include "ravnbok_engine/book.hpp"

#include <stdexcept>

#include "quorix/oops.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"

namespace quorix {

Book::Book(std::u8string const& name, Simple_date date_from, Simple_date date_to, Layout layout,
           std::map<Invoice_number, Invoice> invoices, Debtor_accounting_info debtor_accounting_info, Journal journal,
           Company_information company_information)
    : book_name(internal::stored_text(name)),
      date_from(date_from),
      date_to(date_to),
      debtor_accounting_info(debtor_accounting_info),
      layout(std::move(layout)),
      journal(std::move(journal)),
      invoices(std::move(invoices)),
      company_information(std::move(company_information))
{
  if (book_name.empty()) throw std::runtime_error("Regnskabets navn er tomt");
  if (date_from.empty() || date_to.empty()) throw std::runtime_error("Regnskabets start- eller slutdato er ugyldig");
}

Account_description Book::get_debtor_account() const
{
  oops::precondition(is_valid(), "get_debtor_account", "is_valid()");
  return layout.get_account_description(debtor_accounting_info.debtor_account);
}

bool Book::is_debtor_account(Account_or_invoice_number number) const
{
  return number.is_valid() && number.is_regular() && debtor_accounting_info.used &&
         number == debtor_accounting_info.debtor_account;
}

bool Book::is_debtor_account(Account_number number) const
{
  return is_debtor_account(Account_or_invoice_number(number));
}

Account_or_invoice_number Book::get_account_or_invoice_number(std::u8string const& text) const
{
  return layout.get_account_or_invoice_number(text, debtor_accounting_info.used);
}

Money Book::get_balance(Account_number account) const { return journal.get_balance(*this, account); }

Money Book::get_balance(Invoice_number invoice) const { return journal.get_balance(*this, invoice); }

Money Book::get_balance(Account_or_invoice_number number) const { return journal.get_balance(*this, number); }

std::u8string Book::get_user_email() const
{
  auto const email = company_information.find(Company_information::email_key);
  return email == company_information.end() ? std::u8string() : email->second;
}

}  // namespace quorix
