/*
 * Checks a daybook against the book before anything is posted and turns it into accounting
 * entries. Journal::check feeds the lines in order to a Daybook_run, then has it compare the
 * voucher files with the voucher numbers it gathered, then takes the entries. Neighbouring lines
 * with the same voucher text form a group, whose postings are released when it closes with a
 * balance of zero. Journal::add runs the same check without warnings and then writes the entries
 * to the journal. Errors are thrown and end the run, while doubtful but permitted cases go to an
 * optional stream.
 */
#include "ravnbok_engine/daybook_check.hpp"

#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "quorix/composer.hpp"
#include "quorix/logging.hpp"
#include "quorix/oops.hpp"
#include "ravnbok_engine/audit_stamp.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/daybook_entry.hpp"
#include "ravnbok_engine/daybook_vouchers.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/stored_text.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/temporary_settings.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "ravnbok_engine/vat_split.hpp"

namespace quorix {

namespace {

std::string with_line(std::string const& message, std::uint32_t line_number)
{
  if (line_number == 0) return message;
  return composer() << "Kassekladde linje " << line_number << ": " << message;
}

// One run of the check over one daybook: the open voucher group, the
// running balance and what the voucher-file phase needs to know.
class Daybook_run {
public:
  using Error = Journal::daybook_error;

  // Most arguments are kept by reference and must outlive the run. The limit for late entries is
  // worked out once, so the whole daybook is judged from the same day.
  Daybook_run(Journal const& journal, Book const& book, std::vector<Daybook_entry> const& daybook,
              std::map<Invoice_number, Invoice> const& invoices, Invoice_number new_invoice, Vat_codes const& vat_codes,
              Simple_date first_day, Simple_date last_day, General_settings const& settings,
              Temporary_settings const& permissions, std::ostream* warnings)
      : journal(journal),
        book(book),
        layout(book.cget_layout()),
        daybook(daybook),
        invoices(invoices),
        new_invoice(new_invoice),
        vat_codes(vat_codes),
        first_day(first_day),
        last_day(last_day),
        settings(settings),
        permissions(permissions),
        warnings(warnings),
        earliest_timely_date(earliest_timely(settings.late_entry_days))
  {
  }

  void check_line(std::uint32_t line)
  {
    // Lines count from 1, as in the messages, and the vector from 0. The closing test below runs
    // for empty lines too, since a group can end after one.
    auto const& entry = daybook[line - 1];
    if (!entry.empty()) check_posting(entry, line);
    if (group_closes_after(line)) close_group(line);
  }

  // Must run after the last line, when daybook_numbers is complete. A file has to belong to a
  // voucher of this daybook or to one posted earlier, while a file without a number is passed
  // over. The errors thrown here are plain runtime errors, as a file has no daybook line to name.
  void check_voucher_files(Daybook_vouchers const& vouchers)
  {
    std::set<Transaction_or_invoice_number> with_file;
    for (auto const& record : vouchers.get_list()) {
      auto const& number = record.transaction_number;
      // Invalid numbers land here too but match nothing later, because daybook_numbers holds valid
      // ones only.
      with_file.insert(number);
      auto const name = record.original_filename.u8string();
      if (!number.is_valid()) {
        if (warnings)
          *warnings << "Der er ikke angivet bilags- eller fakturanummer for filen \"" << name
                    << "\"; den vil derfor blive oversprunget\n\n";
        continue;
      }
      if (daybook_numbers.contains(number)) continue;
      bool const posted = journal.transaction_number_used(number);
      // With its number neither in the daybook nor in the journal, the file has no voucher to
      // belong to. That stops the run even when no warnings are wanted.
      if (!posted) {
        if (number.is_invoice())
          throw std::runtime_error(composer() << "Bilagsfilen \"" << name << "\" hører til faktura " << number
                                              << ", som ikke er bogført\n");
        throw std::runtime_error(composer() << "Bilagsfilen \"" << name << "\" hører til bilag " << number
                                            << ", som ikke findes i kassekladden og ikke tidligere er bogført\n");
      }
      if (!warnings) continue;
      if (number.is_invoice())
        *warnings << "Bilagsfilen \"" << name << "\" hører til faktura " << number << ", som er bogført tidligere\n\n";
      else
        *warnings << "Bilagsfilen \"" << name << "\" hører til bilag " << number
                  << ", som ikke findes i kassekladden men er bogført tidligere\n\n";
    }
    // A missing file is never an error, so without a stream there is nothing left to do.
    if (!warnings) return;
    for (auto const& number : daybook_numbers)
      if (!with_file.contains(number)) *warnings << "Der er ingen bilagsfil for bilag " << number << "\n\n";
  }

  // Moves the entries out, so it is to be called once, after the last line has closed its group.
  std::vector<Accounting_entry> take_result() { return std::move(result); }

private:
  struct Group {
    // As typed: "5" and "05" are two groups.
    std::u8string voucher_text;
    // Invalid while no group is open.
    Transaction_or_invoice_number number;
    Simple_date date;
    std::vector<Accounting_entry> postings;
  };

  // Dates before it are late. Taking the days from today, not adding them
  // to each date, cannot fail for dates at the end of the calendar; when
  // today lies too early for it, no date is late.
  static Simple_date earliest_timely(int days)
  {
    try {
      // With 30 days and today the 31st of March this gives the 1st of March. That day is itself
      // still timely, since check_posting asks for dates before the limit.
      return Simple_date::today() - Simple_date::Days(days);
    } catch (Simple_date::bad_date const&) {
      return {};
    }
  }

  bool group_open() const { return group.number.is_valid(); }

  void check_posting(Daybook_entry const& entry, std::uint32_t line)
  {
    Transaction_or_invoice_number const number(entry.voucher);
    // An invalid number also marks a closed group, so letting one through would make the group
    // look closed while it holds postings.
    if (!number.is_valid()) throw Error(composer() << "Ugyldigt bilagsnummer \"" << entry.voucher << '"', line);
    Simple_date const date(entry.date);
    if (!group_open()) open_group(entry, number, date, line);
    // Reached with two dates in one group only where reuse of numbers is not permitted; with the
    // permission, group_closes_after has already ended the group at the change of date.
    if (date != group.date)
      throw Error(composer() << "Datoen " << date << " stemmer ikke med øvrige poster for bilag " << entry.voucher,
                  line);
    // With the permission given, these two days also pass the next test, whose bounds are
    // inclusive.
    if ((date == first_day || date == last_day) && !permissions.allow_first_and_last_day)
      throw Journal::first_day_last_day_error(line);
    if (date < first_day || date > last_day)
      throw Error(composer() << "Datoen \"" << entry.date << "\" er udenfor regnskabsåret", line);
    if (date < earliest_timely_date && !permissions.allow_late_entries)
      throw Journal::late_entry(
          composer() << "Bilagets dato ligger mere end " << settings.late_entry_days << " dage tilbage", line);
    if (entry.text.empty()) throw Error("Tekst mangler", line);
    if (entry.account.empty()) throw Error("Kontonummer mangler", line);

    auto const account = book.get_account_or_invoice_number(entry.account);
    if (book.is_debtor_account(account))
      throw Error(composer() << "Der kan ikke konteres på konto \"" << entry.account
                             << "\", da denne er debitorsamlekonto - kontér på fakturanummer i stedet",
                  line);
    // Stays at its default for an invoice. The later steps allow for that: they read it after
    // testing for a regular account or after refusing invoices.
    Account_description description;
    if (account.is_regular()) {
      description = layout.get_account_description(account);
      check_regular_account(description, entry.account, line);
    } else {
      check_invoice_account(static_cast<Invoice_number>(account), entry, number, date);
    }
    post(entry, line, number, date, account, description);
  }

  void open_group(Daybook_entry const& entry, Transaction_or_invoice_number number, Simple_date date,
                  std::uint32_t line)
  {
    group.voucher_text = entry.voucher;
    group.number = number;
    group.date = date;
    // A number the journal holds is not the daybook's own: its files were
    // posted with it, so none is asked for.
    bool const taken = journal.transaction_number_used(number) || !daybook_numbers.insert(number).second;
    // The number is taken if the journal holds it or an earlier group of this daybook used it.
    // With vouchers 5, 6 and 5 again, the third group fails to insert 5 and is refused, or merely
    // warned about when reuse is permitted.
    if (!taken) return;
    if (!permissions.allow_transaction_number_reuse) throw Journal::transaction_number_reused(number, line);
    if (warnings) *warnings << "kassekladde linje " << line << ": bilag " << number << " findes allerede\n\n";
  }

  static void check_regular_account(Account_description const& description, std::u8string const& typed,
                                    std::uint32_t line)
  {
    // The tests run from the particular to the general, so that text and sum accounts get a
    // message of their own and the last one catches whatever remains.
    if (!description.is_valid()) throw Error(composer() << "Konto \"" << typed << "\" er ikke gyldig", line);
    if (description.is_text_account())
      throw Error(composer() << "Der kan ikke posteres på konto \"" << typed << "\" - det er en tekstkonto", line);
    if (description.is_sum_account())
      throw Error(composer() << "Der kan ikke posteres på konto \"" << typed << "\" - det er en sumkonto", line);
    if (!description.is_proper_account())
      throw Error(composer() << "Intern fejl - konto \"" << typed << "\" - ikke regulær", line);
  }

  void check_invoice_account(Invoice_number invoice, Daybook_entry const& entry, Transaction_or_invoice_number number,
                             Simple_date date)
  {
    // A new invoice is not in invoices yet, which Journal::check has made sure of, so the lookup
    // below would fail for it. No other invoice may be posted to in the same daybook.
    if (new_invoice.is_valid()) {
      oops::consistency_check(invoice == new_invoice, "check", "ain == new_invoice");
      return;
    }
    if (!invoice_number_exists(invoices, invoice))
      throw Error(composer() << "Faktura eller kreditnota \"" << shown(invoice, entry.account) << "\" findes ikke", 0);
    // A posting dated before the invoice gives just a warning here, whereas check_contra_account
    // refuses it.
    if (warnings && date < get_invoice(invoices, invoice).invoice_date)
      *warnings << "bilag " << number << ": " << invoice << " var ikke udstedt på transaktionsdatoen " << entry.date
                << "\n\n";
  }

  // An invoice number too large to hold has no text of its own.
  static std::u8string shown(Invoice_number invoice, std::u8string const& typed)
  {
    return invoice.is_valid() ? invoice.to_u8string() : typed;
  }

  void post(Daybook_entry const& entry, std::uint32_t line, Transaction_or_invoice_number number, Simple_date date,
            Account_or_invoice_number account, Account_description const& description)
  {
    if (!entry.debit.empty() && !entry.credit.empty())
      throw Error("Der er angivet beløb i både Debet- og Kreditfelt", line);
    Money const debit(std::u8string_view{entry.debit});
    Money const credit(std::u8string_view{entry.credit});
    if (debit.empty() && credit.empty()) throw Error("Beløb mangler", line);
    // Exactly one side is filled at this point, so gross is the debit or the negated credit: 100
    // in debit gives 100, 100 in credit gives -100.
    Money gross = Money::nullvalue();
    gross -= credit;
    gross += debit;

    // Without a VAT code, left empty or typed as "-", the whole amount is net, and the default
    // Money in the VAT part leads to no VAT posting.
    Vat_split split{gross, Money()};
    Account_or_invoice_number vat_account;
    if (!entry.vat_code.empty() && entry.vat_code != u8"-")
      split = compute_vat(entry, line, date, account, description, gross, vat_account);
    Money const net = split.net;
    Money const vat = split.vat;

    auto const plain_voucher = static_cast<Journal::Transaction_number>(number);
    // A debit counts as a cost and a credit as an income. The side that is unusual for the kind of
    // account is reported, but the posting stands.
    if (warnings && !net.is_null() && account.is_regular()) {
      if (net.is_debit() && description.is_income_account())
        *warnings << "kassekladde linje " << line << ", bilag " << number << ": Der er posteret en omkostning på konto "
                  << account << ", der normalt anvendes til indtægter\n\n";
      if (net.is_credit() && description.is_expense_account())
        *warnings << "kassekladde linje " << line << ", bilag " << number << ": Der er posteret en indtægt på konto "
                  << account << ", der normalt anvendes til omkostninger\n\n";
    }
    // A new invoice has no record yet to compare the amount with. VAT codes are refused for
    // invoices, so net is the full amount here.
    if (warnings && account.is_invoice() && !new_invoice.is_valid())
      journal.warn_if_dubious_settling_of_invoice(book, invoices, plain_voucher, static_cast<Invoice_number>(account),
                                                  net, settled, static_cast<int>(line), warnings);

    add_posting(entry, number, date, account, net);
    if (vat.is_valid()) add_posting(entry, number, date, vat_account, vat);

    // Without a contra account the other lines of the voucher must bring the balance to zero. With
    // one, the line balances by itself: if 125 is split into net 100 and VAT 25, the contra
    // account gets -125.
    if (entry.contra_account.empty()) return;
    auto const contra = check_contra_account(entry, line, number, date, account, gross);
    add_posting(entry, number, date, contra, -gross);
  }

  Vat_split compute_vat(Daybook_entry const& entry, std::uint32_t line, Simple_date date,
                        Account_or_invoice_number account, Account_description const& description, Money gross,
                        Account_or_invoice_number& vat_account) const
  {
    if (account.is_invoice()) throw Error("Momskode kan ikke anvendes for fakturakonti", 0);
    if (!description.is_operating_account()) throw Error("Momskode kan kun angives for driftkonti", line);
    if (description.get_vat_code() == u8"-")
      throw Error(composer() << "Der kan ikke anvendes momskode for konto " << account, line);
    // An entry cannot choose a code other than its account's. Typing the code asks for the VAT to
    // be split off; leaving it out posts the gross amount.
    if (entry.vat_code != description.get_vat_code())
      throw Error(composer() << "Momskode " << entry.vat_code << " kan ikke anvendes for konto " << account, line);
    // The rule is the one for the voucher's date, not for the day of posting.
    auto const rule = vat_codes.get_vat_spec(entry.vat_code, date);
    auto const split = split_vat(gross, rule);
    // When the split yields no VAT, the VAT account is neither looked up nor checked, and
    // vat_account stays unset.
    if (split.vat.empty()) return split;
    // Only an account that takes postings, and not the debtor control
    // account, whose entries must all name an invoice: the journal file
    // holding anything else could not be read again.
    auto const target = layout.get_account_description(rule.vat_account);
    if (!target.is_proper_account() || book.is_debtor_account(target.get_account_number()))
      throw Error(composer() << "Momskonto \"" << rule.vat_account << "\" for momskode \"" << entry.vat_code
                             << "\" findes ikke",
                  line);
    vat_account = target.get_account_number();
    return split;
  }

  Account_or_invoice_number check_contra_account(Daybook_entry const& entry, std::uint32_t line,
                                                 Transaction_or_invoice_number number, Simple_date date,
                                                 Account_or_invoice_number account, Money gross)
  {
    auto const contra = book.get_account_or_invoice_number(entry.contra_account);
    if (book.is_debtor_account(contra))
      throw Error(composer() << "Der kan ikke konteres direkte på konto \"" << entry.contra_account
                             << "\", da denne er debitorsamlekonto - kontér på fakturanummer i stedet",
                  line);
    if (contra.is_regular()) {
      auto const description = layout.get_account_description(contra);
      // One message covers the kinds of unfit account that check_regular_account tells apart.
      if (!description.is_proper_account())
        throw Error(composer() << "Konto \"" << entry.contra_account << "\"\ner ikke en gyldig bank/kasse konto", line);
      if (contra == account) throw Error("Posteringskonto og modregningskonto er den samme", line);
      if (warnings) warn_about_contra_account(description, line, number, contra, gross);
      return contra;
    }
    // While a new invoice is being posted, no invoice may stand as contra account.
    oops::consistency_check(!new_invoice.is_valid(), "check", "!new_invoice.is_valid()");
    if (contra == account) throw Error("Posteringskonto og modregningskonto er den samme", line);
    auto const invoice = static_cast<Invoice_number>(contra);
    if (!invoice_number_exists(invoices, invoice))
      throw Error(composer() << "Faktura/Kreditnota \"" << shown(invoice, entry.contra_account) << "\" findes ikke",
                  line);
    auto const record = get_invoice(invoices, invoice);
    if (date < record.invoice_date)
      throw Error(
          composer() << record.kind() << " " << invoice << " var ikke udstedt på transaktionsdatoen " << entry.date, 0);
    // The invoice receives the amount with its sign turned. The balance after it is kept in
    // settled, so a second payment to the same invoice further down is judged by what the first
    // one left.
    if (warnings)
      journal.warn_if_dubious_settling_of_invoice(book, invoices, static_cast<Journal::Transaction_number>(number),
                                                  invoice, -gross, settled, static_cast<int>(line), warnings);
    return contra;
  }

  void warn_about_contra_account(Account_description const& description, std::uint32_t line,
                                 Transaction_or_invoice_number number, Account_or_invoice_number contra,
                                 Money gross) const
  {
    if (description.is_operating_account())
      *warnings << "kassekladde linje " << line << ", bilag " << number << ": Konto " << contra
                << ",der er angivet som bank/kasse,\ner en driftkonto og ikke en statuskonto.\n"
                << "Vær opmærksom på at momskode for bank/kasse IKKE tages i betragtning\n\n";
    if (gross.is_null()) return;
    // The contra posting has the opposite sign of gross, so a debit here credits the contra
    // account. The two tests are therefore the mirror image of those in post.
    if (gross.is_debit() && description.is_expense_account())
      *warnings << "kassekladde linje " << line << ", bilag " << number << ": Der er posteret en indtægt på konto "
                << contra << ", der normalt anvendes til omkostninger\n\n";
    if (gross.is_credit() && description.is_income_account())
      *warnings << "kassekladde linje " << line << ", bilag " << number << ": Der er posteret en omkostning på konto "
                << contra << ", der normalt anvendes til indtægter\n\n";
  }

  void add_posting(Daybook_entry const& entry, Transaction_or_invoice_number number, Simple_date date,
                   Account_or_invoice_number account, Money amount)
  {
    // Postings enter a group here and nowhere else, which keeps balance equal to the sum of its
    // amounts. One added elsewhere would escape the test in close_group.
    group.postings.push_back({number, date, entry.text, account, amount});
    balance += amount;
  }

  // Empty lines never end a group, so empty lines inside a voucher do not
  // split it. With reuse allowed, a new date on the same voucher text starts
  // a new group.
  bool group_closes_after(std::uint32_t line) const
  {
    // The last line closes even when it is empty or no group is open; closing then moves nothing.
    if (line == daybook.size()) return true;
    auto const& next = daybook[line];
    if (next.empty()) return false;
    if (next.voucher != group.voucher_text) return true;
    // Closing no group would move nothing; the next line reports its own
    // date then.
    return group_open() && permissions.allow_transaction_number_reuse && Simple_date(next.date) != group.date;
  }

  void close_group(std::uint32_t line)
  {
    logging::Log_debug() << "daybook line " << line << " finishing transation " << group.voucher_text << " for date "
                         << group.date;
    // The balance is not reset between groups: a group only closes at zero.
    if (!balance.is_null())
      throw Error(composer() << "Bilagsnummer " << group.number << " balancerer ikke for datoen " << group.date
                             << " - ubalancen er " << balance << " kr",
                  line);
    // Entries reach the result here alone, so it holds balanced groups only, in daybook order.
    result.insert(result.end(), group.postings.begin(), group.postings.end());
    group.postings.clear();
    group.voucher_text.clear();
    // The invalid number is what group_open reads as closed. The next posting then opens a group
    // of its own, even with the same voucher text.
    group.number = Transaction_or_invoice_number();
    group.date = Simple_date();
  }

  Journal const& journal;
  Book const& book;
  Layout const& layout;
  std::vector<Daybook_entry> const& daybook;
  std::map<Invoice_number, Invoice> const& invoices;
  Invoice_number const new_invoice;
  Vat_codes const& vat_codes;
  Simple_date const first_day;
  Simple_date const last_day;
  General_settings const& settings;
  Temporary_settings const& permissions;
  // Null when no warnings are wanted; errors are thrown either way.
  std::ostream* const warnings;
  Simple_date const earliest_timely_date;

  Group group;
  Money balance;
  // The voucher numbers of this daybook that the journal did not hold.
  std::set<Transaction_or_invoice_number> daybook_numbers;
  // The balance of each invoice after the postings met so far. It is filled while warning about
  // settlements, so it stays empty when there is no stream.
  std::map<Invoice_number, Money> settled;
  std::vector<Accounting_entry> result;
};

}  // namespace

// The line is worked into the message and also kept as a number, where 0 means that no line is
// named.
Journal::daybook_error::daybook_error(std::string const& message, std::uint32_t line_number)
    : std::runtime_error(with_line(message, line_number)), line_number(line_number)
{
}

// Late entries, reused numbers and the first or last day have error types of their own. Each is
// lifted by its own flag in Temporary_settings, so a caller can tell them from plain mistakes in
// the daybook.
Journal::late_entry::late_entry(std::string const& message, std::uint32_t line_number)
    : daybook_error(message, line_number)
{
}

Journal::transaction_number_reused::transaction_number_reused(Transaction_or_invoice_number number,
                                                              std::uint32_t line_number)
    : daybook_error(composer() << "Bilagsnummer " << number << " er allerede benyttet.", line_number)
{
}

Journal::first_day_last_day_error::first_day_last_day_error(std::uint32_t line_number)
    : daybook_error("Postering på første eller sidste dag i regnskabsåret bør forbeholdes revisor", line_number)
{
}

bool invoice_number_exists(std::map<Invoice_number, Invoice> const& invoices, Invoice_number number)
{
  return invoices.contains(number);
}

std::vector<Accounting_entry> Journal::check(Book const& book, std::vector<Daybook_entry> const& daybook,
                                             Daybook_vouchers const& vouchers,
                                             std::map<Invoice_number, Invoice> const& invoices,
                                             Invoice_number new_invoice, Vat_codes const& vat_codes,
                                             Simple_date first_day, Simple_date last_day,
                                             General_settings const& settings, Temporary_settings const& permissions,
                                             std::ostream* warnings) const
{
  // Files without any daybook lines are accepted, as they can belong to vouchers posted earlier.
  if (daybook.empty() && vouchers.empty()) throw daybook_error("Ingen kladdeposter eller bilagsfiler fundet", 0);
  if (new_invoice.is_valid() && invoice_number_exists(invoices, new_invoice))
    throw daybook_error(composer() << "Faktura eller kreditnota \"" << new_invoice << "\" findes allerede", 0);

  Daybook_run run(*this, book, daybook, invoices, new_invoice, vat_codes, first_day, last_day, settings, permissions,
                  warnings);
  for (std::uint32_t line = 1; line <= daybook.size(); ++line) {
    try {
      run.check_line(line);
    } catch (daybook_error const&) {
      // Rethrown as it is, which keeps a derived type such as late_entry and the line it was
      // given. The handler below would turn it into a plain daybook_error.
      throw;
    } catch (std::exception const& e) {
      // The date and amount parsers and the VAT table know nothing of lines.
      throw daybook_error(e.what(), line);
    }
  }
  run.check_voucher_files(vouchers);
  return run.take_result();
}

void Journal::add(Book const& book, std::vector<Daybook_entry> const& daybook, Daybook_vouchers const& vouchers,
                  std::vector<Journaled_daybook_entry>& posted, std::map<Invoice_number, Invoice> const& invoices,
                  Invoice_number new_invoice, Vat_codes const& vat_codes, Simple_date first_day, Simple_date last_day,
                  General_settings const& settings, Temporary_settings const& permissions)
{
  // An error ends the call here, before the journal or the posted list has been touched.
  auto const postings = check(book, daybook, vouchers, invoices, new_invoice, vat_codes, first_day, last_day, settings,
                              permissions, nullptr);
  // A posting is taken whole or not at all.
  check_room_for(static_cast<long>(postings.size()));
  // In stored form once: every row carries the same stamp, and a line's
  // rows its text.
  auto const stamp = internal::stored_text(timestamp_and_user_string(book));
  // Points into postings, which the loop leaves unchanged. The net, VAT and contra rows of one
  // line follow each other, so up to three rows share one conversion.
  std::u8string const* text = nullptr;
  std::u8string stored;
  for (auto const& posting : postings) {
    if (text == nullptr || *text != posting.text) {
      text = &posting.text;
      stored = internal::stored_text(posting.text);
    }
    add_stored(posting, stamp, stored);
  }
  // Empty lines are recorded here as well, though they gave no postings.
  for (auto const& line : daybook) posted.emplace_back(line, stamp);
  // Holds because each group closed at zero, provided the book was in balance before the call.
  oops::postcondition(book_balance.is_null(), "add", "book_balance.is_null()");
}

void Journal::warn_if_dubious_settling_of_invoice(Book const& book, std::map<Invoice_number, Invoice> const& invoices,
                                                  Transaction_number voucher, Invoice_number invoice, Money amount,
                                                  std::map<Invoice_number, Money>& settled, int line,
                                                  gsl::not_null<std::ostream*> warnings) const
{
  // Both callers in the check have made sure that the invoice exists.
  auto const record = get_invoice(invoices, invoice);
  // An invoice whose account has no transactions has no balance to judge, so it gets neither a
  // warning nor an entry in settled.
  if (!account_has_transactions(book, Account_or_invoice_number(invoice))) return;
  auto const known = settled.find(invoice);
  // Take an invoice with a balance of 1000 and three lines that each credit it. The first pays 400
  // and leaves 600, which warns that it is not settled. The second starts from that 600, pays 600
  // and is silent. The third finds 0 and warns that the invoice is already settled.
  Money const before = known != settled.end() ? known->second : book.get_balance(invoice);
  Money const after = before + amount;

  // The warning's text around the invoice number; none when empty.
  std::string_view lead;
  std::string_view tail;
  if (record.total.is_debit()) {
    if (before.is_null()) {
      lead = ": Faktura ";
      tail = " er allerede udlignet";
    } else if (!after.is_null()) {
      // With a balance of 1000, paying 1100 leaves -100, a credit, so the amount is higher than
      // the balance.
      lead = after.is_debit() ? ": Posteringen udligner ikke faktura " : ": Beløbet er højere end saldoen for faktura ";
    }
  } else if (!after.is_null()) {
    // A credit note has the signs reversed: from -500, a posting of 300 leaves -200 and does not
    // settle it, while 600 leaves 100 and is too much. A posting to one already at zero gets one
    // of these two warnings as well.
    lead =
        after.is_credit() ? ": Posteringen udligner ikke kreditnota " : ": Beløbet er højere end saldo for kreditnota ";
  }
  if (!lead.empty())
    *warnings << "kassekladde linje " << line << ", bilag " << voucher << lead << invoice << tail << "\n\n";
  // Stored whether or not a warning was written, since the next posting to this invoice starts
  // from here.
  settled[invoice] = after;
}

}  // namespace quorix
