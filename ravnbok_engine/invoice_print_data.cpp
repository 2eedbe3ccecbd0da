/*
 * Fills a table of named texts for one printed invoice or credit note, which get() then looks up.
 * The company's own entries go in first and the document's are assigned over them, so the
 * document's text wins where a key occurs in both. The constructor does all the formatting; get()
 * changes nothing.
 */
#include "ravnbok_engine/invoice_print_data.hpp"

#include "quorix/logging.hpp"
#include "quorix/luhn.hpp"
#include "quorix/oops.hpp"

namespace quorix {

using logging::Log_debug;

Invoice_print_data::Invoice_print_data(Company_information const& company, Invoice_number invoice_number,
                                       Simple_date invoice_date, Simple_date due_date, Customer const& customer,
                                       std::u8string const& attention, std::u8string const& reference,
                                       Figures const& figures, bool draft)
{
  Log_debug() << "enter Invoice_print_data ctor";
  // The number must be valid because its text is cut with substr(1) below: an invalid number has
  // an empty text, and substr(1) on that throws std::out_of_range.
  oops::precondition(invoice_number.is_valid(), "Invoice_print_data", "invoice_number.is_valid()");
  oops::precondition(invoice_date.is_valid(), "Invoice_print_data", "invoice_date.is_valid()");
  // Only a credit note may lack a due date.
  oops::precondition(due_date.is_valid() || figures.is_credit_note, "Invoice_print_data",
                     "due_date.is_valid() || invoice_calculation.is_credit_note");

  values.insert(company.begin(), company.end());

  Log_debug() << "Invoice_print_data ctor invoice number";
  // Drops the "F", so F117 is printed as 117.
  values[u8"fakturanummer"] = invoice_number.to_u8string().substr(1);
  Log_debug() << "Invoice_print_data ctor invoice date";
  values[u8"fakturadato-iso"] = invoice_date.to_u8string();
  Log_debug() << "Invoice_print_data ctor invoice date bank format";
  values[u8"fakturadato-bankformat"] = invoice_date.dabank_u8string();
  Log_debug() << "Invoice_print_data ctor invoice date text format";
  values[u8"fakturadato-tekst"] = invoice_date.textformat_u8string();
  // An empty due date gives three empty texts.
  Log_debug() << "Invoice_print_data ctor invoice due date";
  values[u8"forfaldsdato-iso"] = due_date.to_u8string();
  Log_debug() << "Invoice_print_data ctor invoice due date bank format";
  values[u8"forfaldsdato-bankformat"] = due_date.dabank_u8string();
  Log_debug() << "Invoice_print_data ctor invoice due date text";
  values[u8"forfaldsdato-tekst"] = due_date.textformat_u8string();

  Log_debug() << "Invoice_print_data ctor credit note?";
  values[u8"art"] = figures.is_credit_note ? u8"Kreditnota" : u8"Faktura";
  // Exactly one of these two keys has a text, the other is empty, while "art" names the kind in
  // either case.
  values[u8"faktura"] = figures.is_credit_note ? u8"" : u8"Faktura";
  values[u8"kreditnota"] = figures.is_credit_note ? u8"Kreditnota" : u8"";

  Log_debug() << "Invoice_print_data ctor set customer names and ref";
  values[u8"kundenavn"] = customer.name;
  // Attention and reference come from the arguments, not from the customer record, so they can
  // differ from one invoice to the next.
  values[u8"kundeatt"] = attention;
  values[u8"kunderef"] = reference;
  values[u8"kundeemail"] = customer.email;
  values[u8"kundetlf"] = customer.phone;
  values[u8"kundeadr1"] = customer.address1;
  values[u8"kundeadr2"] = customer.address2;
  values[u8"kundeadr3"] = customer.address3;
  values[u8"kundeadr4"] = customer.address4;
  values[u8"kundecvr"] = customer.cvr;

  // Stored even when empty, so the key exists for a final document too.
  values[u8"kladde"] = draft ? u8"KLADDE" : u8"";
  values[u8"fakturatotal"] = figures.invoice_total.to_u8string(true);
  // Made from the bare number, without the prefix.
  values[u8"fik-betalingsid"] = fik_id(invoice_number.get_value());

  // Reading the flag through the subscript leaves the key in the table, with
  // an empty value when the company has none.
  use_fik = !values[Company_information::use_fik_key].empty();
  Log_debug() << "exit Invoice_print_data ctor";
}

// An unknown key gives the same empty text as a key stored without one, so the caller cannot tell
// them apart. Looking up with find keeps the table from growing, which the subscript would make it
// do.
std::u8string Invoice_print_data::get(std::u8string const& key) const
{
  auto const found = values.find(key);
  return found == values.end() ? std::u8string() : found->second;
}

}  // namespace quorix
