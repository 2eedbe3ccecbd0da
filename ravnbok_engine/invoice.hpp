// The book's record of each invoice and credit note it has issued: customer,
// number, dates and total, keyed by invoice number. What is still owed is not
// stored: the journal holds it, and Invoice_balance carries it into the
// invoice lists with their five orders.
#pragma once

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "quorix/money.hpp"
#include "quorix/simple_date.hpp"
#include "ravnbok_engine/invoice_number.hpp"

namespace quorix {

struct Invoice {
  Invoice() = default;
  Invoice(std::string const& customer_uuid, Invoice_number invoice_number, Simple_date invoice_date,
          Simple_date due_date, Money total);
  // A "fakturaer.csv" row. The invoice date must read as a date
  // (Simple_date::bad_date) and the total as an amount (std::invalid_argument);
  // an unreadable due date is empty.
  explicit Invoice(std::vector<std::u8string> const& fields);

  // "Faktura" for a total of zero or more, else "Kreditnota".
  std::u8string kind() const;

  static std::vector<std::u8string> heading();
  std::vector<std::u8string> to_fields() const;

  std::string customer_uuid;
  Invoice_number invoice_number;
  Simple_date invoice_date;
  Simple_date due_date;  // empty for a credit note
  Money total;           // including VAT; negative for a credit note
};

// Stores the invoice under its number; a number already stored is refused
// with std::runtime_error and the map is left as it was.
Invoice add_invoice(std::map<Invoice_number, Invoice>& invoices, Invoice const& invoice);
// A default record when the number is not stored.
Invoice get_invoice(std::map<Invoice_number, Invoice> const& invoices, Invoice_number const& number);

std::ostream& operator<<(std::ostream& out, std::map<Invoice_number, Invoice> const& invoices);
// The rows from `from` on as operator<< writes them, the heading only when
// `from` is the first: what follows the rows before it in the file.
void write_invoices(std::ostream& out, std::map<Invoice_number, Invoice> const& invoices,
                    std::map<Invoice_number, Invoice>::const_iterator from);
// as_written, when given, tells whether the file holds exactly the bytes
// that operator<< writes for the invoices read.
std::map<Invoice_number, Invoice> read_invoices(std::istream& in, int file_version, bool* as_written = nullptr);

// One row of an invoice list: the record, its customer's current name and
// the balance the journal holds for its number.
struct Invoice_balance {
  bool is_settled() const { return settled(balance); }
  static bool settled(Money balance) { return balance.is_null(); }
  // On or after the due date; a row without one is always due.
  bool is_due() const;

  std::string customer_uuid;
  std::u8string customer_name;
  Invoice_number invoice_number;
  Simple_date invoice_date;
  Simple_date due_date;
  Money total;
  Money balance;
};

void sort_by_invoice_number(std::vector<Invoice_balance>& rows);
// Earliest due date first; on equal dates the larger balance first.
void sort_by_due_date(std::vector<Invoice_balance>& rows);
// Largest balance first.
void sort_by_balance(std::vector<Invoice_balance>& rows);
// Danish order of the customer names; on equal names the larger balance first.
void sort_by_customer_name(std::vector<Invoice_balance>& rows);
// Open before settled, then due before not due, then earliest due date, then
// larger balance.
void sort_by_priority(std::vector<Invoice_balance>& rows);

// The customer's first open invoice in list order, else the customer's first
// invoice, else the invalid number.
Invoice_number first_open_invoice_for_customer(std::vector<Invoice_balance> const& rows,
                                               std::string const& customer_uuid);

}  // namespace quorix
