/*
 * Decides whether an invoice or credit note being written may go into the book, and turns the
 * draft into the record the book keeps. A check returns when all is well and throws with a text
 * for the user when it is not. Where a warning may be overridden, it puts a question through the
 * function the caller passes in, so no window is touched here. The form check ends by running the
 * number check, while the double record check and the daybook check are called on their own. The
 * remaining functions tell the dialogue whether it may close and which line a command acts on.
 */
#include "ravnbok_gui/invoicing/invoice_rules.hpp"

#include <stdexcept>
#include <string>

#include "quorix/composer.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_check.hpp"

namespace quorix {
namespace {

std::u8string const mistake_button = u8"Nej hov, det er en fejl! (Esc)";
std::u8string const on_purpose_button = u8"Det er med &vilje";

[[noreturn]] void refuse(char const* message) { throw std::runtime_error(message); }

bool goes_on(User_question const& ask, std::u8string const& text)
{
  // Only 2, the second button, goes on. Any other answer counts as stopping, so the button marked
  // Esc stands first.
  return ask(text, mistake_button, on_purpose_button, u8"") == 2;
}

// The word follows from the sign of the total, so it can be used for recorded invoices as well as
// for the draft.
std::u8string kind_of(Money signed_total) { return signed_total.is_debit() ? u8"faktura" : u8"kreditnota"; }

}  // namespace

bool Invoice_draft::is_clean() const { return !customer.is_valid() && items.empty(); }

Money Invoice_draft::signed_total() const
{
  // A calculated total of 1,250 is recorded as -1,250 when is_credit_note is set. The double
  // record check compares this same signed figure.
  return is_credit_note ? -calculation.invoice_total : calculation.invoice_total;
}

Invoice Invoice_draft::record() const
{
  return Invoice(customer.internal_uuid, invoice_number, invoice_date, due_date, signed_total());
}

void sanity_check(Book const& book, Invoice_draft const& draft, User_question const& ask)
{
  if (!draft.customer.is_valid()) refuse("Kunde ikke valgt");
  // Validity is tested before the comparisons below, which need a real date to mean anything.
  if (!draft.invoice_date.is_valid()) refuse("Ugyldig fakturadato");
  // Both ends of the period pass here. The first and last day of the year may still be refused by
  // check_invoice_posting.
  if (draft.invoice_date < book.get_date_from() || draft.invoice_date > book.get_date_to())
    refuse("Fakturadato er udenfor regnskabsåret");
  if (!draft.due_date.is_valid() && !draft.is_credit_note) refuse("Ugyldig forfaldsdato");
  // A credit note may lack a due date, but one that is given must hold. A due date equal to the
  // invoice date is accepted.
  if (draft.due_date.is_valid() && draft.due_date < draft.invoice_date)
    refuse("Forfaldsdato kan ikke være før fakturadato");
  if (draft.items.empty()) refuse("Fakturalinjer mangler");
  // Comes last, so the user is not asked about the number while the form itself is still faulty.
  check_invoice_number(book, draft.invoice_number, ask);
}

void check_invoice_number(Book const& book, Invoice_number number, User_question const& ask)
{
  auto const& journal = book.cget_journal();
  if (journal.transaction_number_used(number))
    refuse("Fakturanummer er allerede anvendt!\nKontrollér opsætning af 'Næste fakturanummer' i regnskabets Stamdata");
  auto const used = journal.get_used_invoice_numbers();
  // The first invoice in a book may carry any unused number, as there is none to follow. The test
  // must also stay ahead of the next line, which needs a last element.
  if (used.empty()) return;
  auto const& highest = *used.rbegin();
  // If 1041 is the highest and its next() is 1042, then 1042 passes in silence, while 1044 and an
  // unused 1030 both lead to the question.
  if (number == highest.next()) return;
  std::u8string const question = composer() << "Foregående fakturanummer var " << highest.to_u8string() << "\n"
                                            << "Dette fakturanummer er ikke næstfølgende nummer\n";
  if (!goes_on(ask, question))
    refuse("Afbrudt - forkert fakturanummer\nRet opsætning i regnskabets Stamdata");
}

void check_double_invoice_record(Book const& book, Invoice_draft const& draft, User_question const& ask)
{
  auto const amount = draft.signed_total();
  for (auto const& [number, invoice] : book.cget_invoices()) {
    // Customer, date and signed total must all agree. An invoice of 1,250 and a credit note of the
    // same amount differ in sign and do not match. After a confirmed match the loop goes on, so a
    // second match asks again.
    if (invoice.customer_uuid != draft.customer.internal_uuid || invoice.invoice_date != draft.invoice_date ||
        !(invoice.total == amount))
      continue;
    std::u8string const question = composer()
                                   << "Der er allerede registreret en " << kind_of(invoice.total) << " med nummer "
                                   << number.to_u8string() << " til\n"
                                   << draft.customer.name << "\n"
                                   << "på beløbet " << amount.to_u8string(true) << ", udstedt "
                                   << invoice.invoice_date.iso() << "\n"
                                   << "- altså samme dato og beløb som indeværende " << kind_of(amount)
                                   << ". Dobbeltpostering??";
    if (!goes_on(ask, question)) refuse("Afbrudt - mulig dobbeltpostering");
  }
}

std::vector<Accounting_entry> check_invoice_posting(Book const& book, std::vector<Daybook_entry> const& entries,
                                                    Daybook_vouchers const& vouchers, Invoice_number number)
{
  // Three refusals are reworded below. Any other exception reaches the caller as it was thrown.
  try {
    return book.check(entries, vouchers, number, nullptr);
  } catch (Journal::transaction_number_reused const&) {
    internal_error("Der benyttes et allerede eksisterende bilagsnummer!");
  } catch (Journal::first_day_last_day_error const& e) {
    throw std::runtime_error(composer()
                             << e.what() << "\n"
                             << "Posteringer på regnskabsårets første og sidste dag bør forbeholdes\n"
                             << "revisor til brug for primo- og ultimoposteringer.\n"
                             << "Hvis du vil postere på en af disse dage, kan du åbne for dette\n"
                             << "under menupunktet \"Indstillinger\" -> \"Midlertidige indstillinger\"");
  } catch (Journal::late_entry const& e) {
    throw std::runtime_error(composer() << e.what() << "\n"
                                        << "\n"
                                        << "Bogføring af et bilag skal ske snarest muligt!\n"
                                        << "Du kan åbne for bogføring af \"ældre\" bilag under\n"
                                        << "\"Indstillinger\" -> \"Midlertidige indstillinger\"");
  }
}

bool may_close_invoice(Invoice_draft const& draft, User_question const& ask)
{
  if (draft.is_clean()) return true;
  // Dropping the invoice takes the second button. Any other answer keeps the dialogue open with
  // the draft intact.
  return ask(u8"Fakturaen er ikke bogført!", u8"Tilbage til fakturaen (Esc)", u8"&Slet fakturaen", u8"") == 2;
}

std::optional<std::size_t> selected_invoice_line(bool selection_valid, int row_top, int row_bottom,
                                                 std::size_t line_count, bool move_up)
{
  if (!selection_valid || row_top != row_bottom) return std::nullopt;
  // With three lines, rows 0 to 2 pass and row 3 is refused. Moving up accepts rows 1 and 2, since
  // row 0 has no line above it. A negative row stops at the first test, before the cast to an
  // unsigned type.
  if (row_top < (move_up ? 1 : 0) || static_cast<std::size_t>(row_top) >= line_count) return std::nullopt;
  return static_cast<std::size_t>(row_top);
}

}  // namespace quorix
