/*
 * Adds up an invoice's valid lines per VAT rule and per income account, and turns the two tables
 * into sums and daybook entries. The income entries come from the account table, the VAT entries
 * and the printed sums from the rule table, and the invoice's own line closes the set. Both tables
 * receive the same amounts, so income plus VAT equals the total on the opposite side. A VAT code
 * that cannot be invoiced throws out of the constructor, so no half-filled calculation is left.
 */
#include "ravnbok_engine/invoice_calculation.hpp"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"

namespace quorix {
namespace {

// The rate in ten thousandths of a percent, so that 100 % is 1,000,000.
constexpr std::int64_t rate_scale = 10000;
constexpr std::int64_t whole_rate = 100 * rate_scale;

std::int64_t hundredths_of(Money amount) { return amount.whole() * 100 + amount.fraction(); }

// Division and remainder both cut toward zero, so the two parts share a sign: -833 splits into -8
// and -33, which add up to -8.33.
Money from_hundredths(std::int64_t hundredths)
{
  // The fraction is below one krone, which a double holds to the øre.
  return Money(static_cast<long long>(hundredths / 100)) + Money(static_cast<double>(hundredths % 100) / 100.0);
}

std::u8string amount_text(Money amount) { return amount.to_u8string(true); }

// What the document's texts begin with.
std::u8string kind_text(bool is_credit_note) { return is_credit_note ? u8"KREDITNOTA " : u8"Faktura "; }

struct Entry_frame {
  std::u8string voucher;
  std::u8string date;
  bool is_credit_note;

  // An invoice credits income and VAT and debits itself; a credit note the
  // other way round. A negative amount keeps its side and its sign.
  Daybook_entry entry(std::u8string const& text, std::u8string const& account, Money amount, bool debit) const
  {
    // Income asks for credit (debit is false): on an invoice false != false leaves it there, on a
    // credit note false != true moves it to debit. The total asks for debit and moves the opposite
    // way.
    bool const on_debit = debit != is_credit_note;
    return Daybook_entry{voucher, date, text, account, u8"-", on_debit ? amount_text(amount) : u8"",
                         on_debit ? u8"" : amount_text(amount), u8""};
  }
};

// A product without a code skips the lookup, and the code "-" may come back without a rule in
// force; other codes need one on the invoice date.
Vat_spec vat_spec_of(Vat_codes const& vat_codes, Product const& product, Simple_date invoice_date)
{
  if (product.vat_code.empty()) return Vat_spec{};
  auto spec = vat_codes.get_vat_spec(product.vat_code, invoice_date);
  // Before a code's first rule it has no rate at all: issuing the invoice
  // without VAT would be wrong, not merely VAT-free.
  if (product.vat_code != u8"-" && !spec.valid_from.is_valid())
    throw std::runtime_error(composer() << "Momskode \"" << product.vat_code
                                        << "\" har ingen momssats, der gælder på fakturadatoen "
                                        << invoice_date.iso());
  return spec;
}

// Reads the amounts back from the entries' texts, so the check covers the lines to be posted and
// not just the sums behind them.
void check_balance(std::vector<Daybook_entry> const& entries)
{
  Money balance(0.0);
  for (auto const& entry : entries) {
    balance.debit(Money(entry.debit));
    balance.credit(Money(entry.credit));
  }
  oops::postcondition(balance == Money{0.}, "Invoice_calculation", "balance == Money{0.}");
}

}  // namespace

Money vat_of(Money amount, float percentage)
{
  // As a float 7.7 lies slightly below 7.7; scaled it is about 76999.998, which rounds to the
  // intended 77000.
  auto const rate = std::llround(static_cast<double>(percentage) * rate_scale);
  // The product of two 64-bit numbers can exceed 64 bits but fits in 128.
  __int128 const product = static_cast<__int128>(hundredths_of(amount)) * rate;
  __int128 quotient = product / whole_rate;
  __int128 const remainder = product % whole_rate;
  // The division cut toward zero, so half or more moves the quotient one step outward. For 0.10 at
  // 25 %, 10 * 250000 gives quotient 2 and remainder 500000; doubled that reaches whole_rate, so
  // the VAT is 3 øre, and for -0.10 it is -3.
  if (2 * (remainder < 0 ? -remainder : remainder) >= whole_rate) quotient += product < 0 ? -1 : 1;
  if (quotient > INT64_MAX || quotient < INT64_MIN) throw std::range_error("Momsbeløbet er for stort");
  return from_hundredths(static_cast<std::int64_t>(quotient));
}

Invoice_calculation::Invoice_calculation(Book const& book, Invoice_number invoice_number, Simple_date invoice_date,
                                         std::vector<Invoice_item> const& items, bool is_credit_note)
    : is_credit_note(is_credit_note)
{
  // The credit note flag is already set here and is kept.
  if (!invoice_date.is_valid()) return;

  auto const& vat_codes = book.cget_vat_codes();
  auto const& chart = book.cget_layout();
  std::map<Account_number, Money> income_per_account;
  for (auto const& item : items) {
    if (!item.is_valid()) continue;
    auto const spec = vat_spec_of(vat_codes, item.product(), invoice_date);
    // VAT is later taken of the subtotal, so rounding happens once per rule: three lines of 0.10
    // at 25 % give 0.08, not three times 0.03.
    subtotals_less_vat_per_vat_code[spec] += item.amount_less_vat();
    income_per_account[item.product().account] += item.amount_less_vat();
  }

  auto const number_text = invoice_number.to_u8string();
  auto const kind = kind_text(is_credit_note);
  Entry_frame const frame{number_text, invoice_date.to_u8string(), is_credit_note};

  for (auto const& [account, income] : income_per_account)
    daybook_entries.push_back(frame.entry(kind + number_text, account.to_u8string(), income, false));

  for (auto const& [spec, subtotal] : subtotals_less_vat_per_vat_code) {
    logging::Log_debug() << "subtotals_less_vat_per_vat_code entry " << spec.vat_account << ", " << subtotal;
    // Decided before the account and deduction checks, so a rule without a rate needs no VAT
    // account.
    if (spec.percentage == 0) {
      vat_free_subtotal += subtotal;
      continue;
    }
    auto const vat_account = chart.get_account_description(spec.vat_account);
    if (!vat_account.is_valid())
      throw std::runtime_error(composer() << "Konto \"" << spec.vat_account << "\" hørende til momskode \""
                                          << spec.code << "\" findes ikke.");
    if (spec.deduction_factor != 1)
      throw std::runtime_error(composer() << "Ved fakturering kan momskode '" << spec.code << "' ikke benyttes,\n"
                                          << "da denne har en fradragsfaktor, der ikke er 1.\n"
                                          << "Momskoden kan derfor kun benyttes ved indkøb.");
    vat_liable_subtotal += subtotal;
    auto const vat = vat_of(subtotal, spec.percentage);
    vat_per_vat_code[spec] = vat;
    vat_total += vat;
    std::u8string const text = composer() << kind << number_text << ": moms, kode " << spec.code << ", "
                                          << spec.percentage << "% af " << amount_text(subtotal);
    daybook_entries.push_back(frame.entry(text, vat_account.get_account_number().to_u8string(), vat, false));
  }

  // Uses the rounded VAT that was posted. A credit note with positive lines has a positive total
  // here; the swapped sides carry the reversal.
  invoice_total = (vat_liable_subtotal + vat_total) + vat_free_subtotal;
  std::u8string const text = composer() << kind << number_text << " total, heraf momsfri "
                                        << amount_text(vat_free_subtotal);
  // The invoice number serves as both voucher and account, so what is owed stands on an account of
  // the invoice's own.
  daybook_entries.push_back(frame.entry(text, number_text, invoice_total, true));

  for (auto const& entry : daybook_entries) logging::Log_debug() << "invoice daybook entry: " << entry;
  check_balance(daybook_entries);
}

}  // namespace quorix
