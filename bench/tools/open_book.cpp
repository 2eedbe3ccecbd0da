// The whole-process measure of opening a book, for bench/open_book.sh, and
// the book of bench/view_switch.sh:
//   open_book make USER_FOLDER [VOUCHER_FILES [POSTINGS [NAME]]]   writes the book "Benchmark" (or NAME)
//   open_book make-debtor USER_FOLDER                         writes "Benchmark" with debtor accounting
//   open_book open USER_FOLDER                                opens it, prints balances
//   open_book ledger USER_FOLDER                              prints its postings as a ledger journal
// The plain book holds 100,000 postings unless told otherwise: vouchers of two
// lines over 300 accounts spread evenly over the year (137 a day for
// 100,000), and optionally posted voucher files of 95 KiB each listed with
// their fingerprints, so that opening checks every one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ravnbok_engine/bench_chart.hpp"
#include "quorix/csv.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

constexpr int default_posting_count = 100'000;
constexpr std::size_t voucher_file_bytes = 95 * 1024;
// The make command takes another name as its last argument, but make-debtor, open and ledger use
// this one, so a book made under another name is not the one they open.
std::u8string const book_name = u8"Benchmark";
std::u8string const version = u8"Ravnbok benchmark";

// Parsed from semicolon-separated text with one header line and one row: code S at 25 percent on
// account 1010 from 2020-01-01, before the first date either book uses.
Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;1010;2020-01-01;25;1;Salgsmoms\n");
  return Vat_codes(in);
}

// A small, fixed pseudo-random sequence, the same on every machine.
struct Sequence {
  // The state must not be zero: shifts and exclusive-ors of zero give zero, and the sequence would
  // stay there.
  unsigned long long state = 88172645463325252ULL;
  unsigned long long next()
  {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// Count must be above zero, since it is a divisor below; make calls this only then. The random
// bytes continue the sequence that made the postings, so asking for voucher files leaves the
// postings as they were.
void write_voucher_files(fs::path const& folder, int count, int posting_count, Sequence& random)
{
  auto const vouchers_folder = folder / "bilag";
  fs::create_directories(vouchers_folder);
  std::string bytes(voucher_file_bytes, '\0');
  fingerprint_protected_ofile list(folder / "bilag.csv", std::ios::binary | std::ios::trunc);
  csv::Writer writer(list, {u8"bilagsnummer", u8"filnavn", u8"check"}, csv::danish_traits());
  for (int n = 1; n <= count; ++n) {
    // Spreads the files evenly over the vouchers, of which there are half as many as postings.
    // With 100,000 postings and 500 files the step is 50,000 / 500 = 100, so the files belong to
    // vouchers 100, 200 and so on up to 50,000.
    Transaction_or_invoice_number const number(Journal::Transaction_number(n * (posting_count / 2 / count)));
    auto const name = Vouchers::doctored_filename(number, 1, "kvittering.pdf");
    // The buffer's 97,280 bytes are exactly 12,160 words of 8, so each round overwrites the whole
    // of it and no two files share their contents by reuse of the buffer. A size that is not a
    // multiple of 8 would leave the tail at zero.
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      auto const word = random.next();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    // Replaces nine bytes with nine characters, so the file begins like a PDF and keeps its size.
    bytes.replace(0, 9, "%PDF-1.4\n");
    auto const path = vouchers_folder / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement. The
    // fingerprint below reads the file back from disk, so a stream still open here could give it
    // an incomplete file.
    std::ofstream(path, std::ios::binary) << bytes;
    writer.put({number.to_u8string(), name.u8string(),
                string_to_u8string(file_fingerprint::get_fingerprint(path))});
  }
  // Comes after the last row, when every voucher file has been written and fingerprinted.
  list.commit();
}

int make(fs::path const& user_folder, int voucher_files, int posting_count, std::u8string const& name)
{
  fs::create_directories(user_folder);
  // The settings and user files are declared before the book and so outlive it.
  General_settings const general;
  Temporary_settings const temporary;
  Ravnbok_user_files user_files(user_folder, version, version);
  Book book(user_files, general, temporary, name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
            bench::chart(), vat_codes(), {}, {}, {}, {}, {}, {});
  // A separate journal object, not a reference into the book: the entries added below reach the
  // book only through save.
  auto journal = book.cget_journal();
  Sequence random;
  Simple_date date(2024, 1, 1);
  int const vouchers = posting_count / 2;
  // Rounded up, so that the date advances at most 365 times and stays within the leap year 2024.
  // For 50,000 vouchers this is 137, and the date advances 364 times, to 30 December. With no
  // vouchers it is 0, but then the loop that divides by it does not run.
  int const per_day = (vouchers + 364) / 365;
  journal.check_room_for(posting_count);
  for (int voucher = 1; voucher <= vouchers; ++voucher) {
    if (voucher % per_day == 0) date += Simple_date::Days(1);
    auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
    auto const text = string_to_u8string("Salg, faktura " + std::to_string(voucher) + ", Ærø");
    // From 1 to 1,000,000 hundredths, so no posting is zero.
    auto const ore = random.next() % 1'000'000 + 1;
    // Written with a decimal comma and always two decimals, the tens and units separately so that
    // a leading zero is kept: 1205 becomes 12,05.
    auto const amount = std::to_string(ore / 100) + "," + std::to_string(ore % 100 / 10) + std::to_string(ore % 10);
    auto const debit = static_cast<int>(random.next() % bench::account_count);
    // Steps 1 to account_count - 1 places on from the debit account, around the end, so the two
    // accounts always differ. With 300 accounts, debit 299 and a draw of 0 give credit 0.
    auto const credit = static_cast<int>((debit + 1 + random.next() % (bench::account_count - 1)) % bench::account_count);
    Transaction_or_invoice_number const number(Journal::Transaction_number{voucher});
    // The same amount with opposite signs, so each voucher sums to zero.
    for (auto const& [account, signed_amount] : {std::pair(debit, amount), std::pair(credit, "-" + amount)})
      journal.add(Accounting_entry{number, date, text,
                                   Account_or_invoice_number(Layout::Account_number(bench::account_number(account))),
                                   Money(std::string_view(signed_amount))},
                  stamp);
  }
  book.save(journal);
  if (voucher_files > 0) write_voucher_files(book.cget_owner().get_book_folder(), voucher_files, posting_count, random);
  return 0;
}

// 100,002 postings with debtor accounting: 3,000 invoices to 300 customers
// (the customer's account, sales and VAT), 2,000 of them paid into the
// bank, and 43,501 daybook vouchers of two postings, each also a posted
// daybook line, on the bank in 31,000 of them: the bank's sheet holds
// 33,000 entries.
int make_debtor(fs::path const& user_folder)
{
  fs::create_directories(user_folder);
  General_settings const general;
  Temporary_settings const temporary;
  Ravnbok_user_files user_files(user_folder, version, version);
  // The operating accounts before the balance sheet's, as a chart must have them.
  std::ostringstream chart_file;
  chart_file << "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  for (int i = 0; i < bench::account_count; ++i) {
    // Divides the accounts into four equal runs, one for each letter of "ioap". With 300 accounts,
    // index 74 gives 296 / 300 = 0 and index 75 gives 1.
    int const kind = i * 4 / bench::account_count;
    chart_file << bench::account_number(i) << ";Konto " << i << ";" << "ioap"[kind] << "\n";
    // True for the last account of each quarter, which is followed by a sum line numbered 5 above
    // it and summing from the quarter's first account: after index 74 the sum starts at index 75 -
    // 75 = 0.
    if ((i + 1) * 4 / bench::account_count != kind)
      chart_file << bench::account_number(i) + 5 << ";Sum " << i << ";s" << "ioap"[kind] << ";;;"
                 << bench::account_number(i + 1 - bench::account_count / 4) << "\n";
  }
  // These numbers must agree with the debtors, bank and vat constants below, which the postings
  // use.
  chart_file << "5600;Debitorer;a;&deb\n5820;Bank;a;b\n6000;Salgsmoms;p\n";
  std::istringstream chart(chart_file.str());
  Account_number const sales(bench::account_number(0));
  Account_number const debtors(5600);
  Account_number const bank(5820);
  Account_number const vat(6000);
  constexpr int customer_count = 300;
  constexpr int invoice_count = 3'000;
  constexpr int paid_invoices = 2'000;
  // Together with the invoices this fixes the journal's size: 3,000 invoices of three postings,
  // 2,000 payments of two and 43,501 vouchers of two make 9,000 + 4,000 + 87,002 = 100,002, the
  // figure given to check_room_for. Change one of the counts and that figure must follow.
  constexpr int vouchers = 43'501;
  constexpr int bank_vouchers = 31'000;

  Customers customers;
  std::vector<std::string> uuids;
  for (int n = 1; n <= customer_count; ++n) {
    Customer customer;
    customer.assign_uuid();
    customer.shortcut = string_to_u8string("k" + std::to_string(n));
    customer.name = string_to_u8string("Kunde " + std::to_string(n) + " ApS, Ærøskøbing");
    uuids.push_back(customer.internal_uuid);
    customers.add(customer);
  }
  Sequence random;
  // Draws from 1 to most hundredths, never zero. The sequence is captured by reference, so every
  // draw advances the one that also picks the accounts; reordering the draws changes the book.
  auto const money = [&random](unsigned long long most) {
    return Money::of_hundredths(static_cast<std::int64_t>(random.next() % most + 1));
  };
  std::map<Invoice_number, Invoice> invoices;
  struct Posting {
    Transaction_or_invoice_number voucher;
    std::u8string text;
    Account_or_invoice_number account;
    Money amount;
  };
  // Each day's postings, voucher by voucher.
  std::map<Simple_date, std::vector<Posting>> days;
  Simple_date const first_day(2024, 1, 2);
  for (int n = 1; n <= invoice_count; ++n) {
    Invoice_number const number(n);
    // Runs from 0 to 360 days after 2 January, so the last invoice falls on 27 December, inside
    // the accounting year.
    Simple_date const date = first_day + Simple_date::Days(n * 360 / invoice_count);
    Money const net = money(5'000'000);
    // A quarter of the net is the 25 percent VAT, with fractions of a hundredth dropped. The total
    // is added up from the two parts, so the three postings still cancel: net 1003 gives tax 250
    // and total 1253.
    Money const tax = Money::of_hundredths(net.hundredths() / 4);
    Money const total = net + tax;
    // Remainders 0 to 299 index the customers, ten invoices each. Customer k1 is at index 0, so
    // invoice 1 goes to k2 and invoice 300 to k1.
    add_invoice(invoices, Invoice(uuids[static_cast<std::size_t>(n % customer_count)], number, date,
                                  date + Simple_date::Days(14), total));
    auto const text = string_to_u8string("Faktura " + std::to_string(n));
    auto& day = days[date];
    // The total is posted on the invoice number itself instead of an account; a payment posts the
    // opposite amount on the same number and brings it to zero.
    day.push_back({number, text, number, total});
    day.push_back({number, text, Account_or_invoice_number(sales), -net});
    day.push_back({number, text, Account_or_invoice_number(vat), -tax});
    // Invoices 2,001 to 3,000 stay unpaid.
    if (n <= paid_invoices) {
      auto& paid = days[date + Simple_date::Days(5)];
      auto const paid_text = string_to_u8string("Betaling, faktura " + std::to_string(n));
      // Payments take numbers 43,502 to 45,501, above those of the daybook vouchers, so no two
      // share a transaction number.
      paid.push_back({Transaction_number(vouchers + n), paid_text, Account_or_invoice_number(bank), total});
      paid.push_back({Transaction_number(vouchers + n), paid_text, number, -total});
    }
  }
  std::vector<Journaled_daybook_entry> posted;
  posted.reserve(vouchers);
  for (int voucher = 1; voucher <= vouchers; ++voucher) {
    Simple_date const date = first_day + Simple_date::Days(voucher * 360 / vouchers);
    auto const text = string_to_u8string("Køb, bilag " + std::to_string(voucher) + ", Ærø");
    Money const amount = money(1'000'000);
    int const other = static_cast<int>(random.next() % bench::account_count);
    Account_number const debit(bench::account_number(other));
    Account_number const credit = voucher <= bank_vouchers
                                      ? bank
                                      : Account_number(bench::account_number((other + 1) % bench::account_count));
    auto& day = days[date];
    day.push_back({Transaction_number(voucher), text, Account_or_invoice_number(debit), amount});
    day.push_back({Transaction_number(voucher), text, Account_or_invoice_number(credit), -amount});
    // Repeats the two postings as one line of text fields, with the debit account, the amount and
    // the credit account. It must be built from the same values as the postings above.
    Daybook_entry line{Transaction_or_invoice_number(Transaction_number(voucher)).to_u8string(), date.iso_u8string(),
                       text, debit.to_u8string(), {}, amount.to_u8string(false), {}, credit.to_u8string()};
    // Built just as the journal loop builds its stamp for the same date, so the line and its
    // postings carry equal stamps.
    posted.emplace_back(line, string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac"));
  }

  // Takes the customers and invoices as finished collections, so it stands after the loops that
  // fill them. The invoice number passed here is one above the last invoice made.
  Book book(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
            Layout(chart), vat_codes(), {}, customers, {}, invoices,
            {true, debtors, Invoice_number(invoice_count + 1)}, {});
  auto journal = book.cget_journal();
  journal.check_room_for(100'002);
  for (auto const& [date, postings] : days) {
    auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
    for (auto const& posting : postings)
      journal.add(Accounting_entry{posting.voucher, date, posting.text, posting.account, posting.amount}, stamp);
  }
  book.save(journal);
  book.save(posted);
  std::cout << journal.size() << " postings, " << invoices.size() << " invoices\n";
  return 0;
}

int open(fs::path const& user_folder)
{
  General_settings const general;
  Temporary_settings const temporary;
  Ravnbok_user_files user_files(user_folder, version, version);
  Book const book(user_files, general, temporary, book_name);
  // All lines are gathered here and written with a single call, which keeps output a small part of
  // the measured run.
  std::string out;
  for (auto const& [number, account] : book.cget_layout().cget_account_descriptions()) {
    if (!account.is_proper_account()) continue;
    out += number.to_string();
    out += ' ';
    out += book.get_balance(number).to_string(true);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// Each voucher a transaction of its postings, amounts in plain decimals.
int ledger(fs::path const& user_folder)
{
  General_settings const general;
  Temporary_settings const temporary;
  Ravnbok_user_files user_files(user_folder, version, version);
  Book const book(user_files, general, temporary, book_name);
  std::string out;
  // A heading is written whenever the number differs from the previous entry's, so a voucher's
  // postings must lie next to each other in the journal, as both make commands add them.
  Transaction_or_invoice_number voucher;
  for (auto const& entry : book.cget_journal().get_all_entries()) {
    if (entry.is_comment()) continue;
    if (entry.transaction_number != voucher) {
      voucher = entry.transaction_number;
      auto const date = entry.date.iso();
      // Cuts year, month and day out of the ISO date: 2024-03-07 becomes 2024/03/07. The star
      // marks the transaction as cleared in the ledger format.
      out += '\n' + date.substr(0, 4) + '/' + date.substr(5, 2) + '/' + date.substr(8, 2) + " * ";
      out += u8string_to_string(entry.text) + '\n';
    }
    auto amount = entry.amount.to_string(true);
    // The thousands points must go before the comma becomes a point, or the decimal point would be
    // erased too: 1.234,56 becomes 1234,56 and then 1234.56.
    std::erase(amount, '.');
    std::replace(amount.begin(), amount.end(), ',', '.');
    // Ledger needs the indentation to see a posting, and at least two spaces to tell the account
    // from the amount.
    out += "    Konti:" + entry.account.to_string() + "    " + amount + '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  std::string const command = argc > 1 ? argv[1] : "";
  try {
    // The optional arguments are positional, so giving a name requires the two counts before it.
    // Text that is not a number counts as 0: no voucher files, or no postings.
    if (command == "make" && argc >= 3 && argc <= 6)
      return make(argv[2], argc >= 4 ? std::atoi(argv[3]) : 0, argc >= 5 ? std::atoi(argv[4]) : default_posting_count,
                  argc == 6 ? string_to_u8string(argv[5]) : book_name);
    if (command == "make-debtor" && argc == 3) return make_debtor(argv[2]);
    if (command == "open" && argc == 3) return open(argv[2]);
    if (command == "ledger" && argc == 3) return ledger(argv[2]);
  } catch (std::exception const& e) {
    std::cerr << "open_book: " << e.what() << '\n';
    return 1;
  }
  // Reached by an unknown command, and also by a known one with the wrong number of arguments.
  // Status 2 sets this apart from the 1 of a command that failed.
  std::cerr << "usage: open_book make USER_FOLDER [VOUCHER_FILES [POSTINGS [NAME]]] | open_book make-debtor|open|ledger "
               "USER_FOLDER\n";
  return 2;
}
