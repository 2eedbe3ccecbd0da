// A book for the daybook's benchmarks, in a user folder of its own: a
// hundred expense accounts with VAT, a hundred income accounts, bank, cash
// and the VAT accounts, every proper account shown in the daybook, and a
// journal of 100,000 postings; and the daybook of 2,000 lines a busy month
// would type. The folder is removed at the end.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

namespace bench::daybook {

using namespace quorix;
namespace fs = std::filesystem;

inline constexpr int journal_entries = 100'000;
inline constexpr int daybook_lines = 2'000;
inline constexpr int expense_accounts = 100;
inline std::u8string const book_name = u8"Benchmark";

inline int expense(int i) { return 2000 + 10 * (i % expense_accounts); }

// A hundred expense accounts with VAT, a hundred income accounts, bank,
// cash and the VAT accounts; every proper account shown in the daybook.
inline Layout chart()
{
  std::ostringstream file;
  file << "Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n";
  for (int i = 0; i < 100; ++i) file << 1000 + i << ";Salg " << i << ";i;;U;;ja\n";
  for (int i = 0; i < expense_accounts; ++i) file << expense(i) << ";Omkostning " << i << ";o;;" << "IR"[i % 2] << ";;ja\n";
  file << "5800;Kasse;a;;;;ja\n5820;Bank;a;b;;;ja\n6000;Salgsmoms;p;;;;ja\n6010;Købsmoms;p;kmoms;;;ja\n";
  std::istringstream in(file.str());
  return Layout(in);
}

inline Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "U;6000;2020-01-01;25;1;salgsmoms\n"
                        "I;kmoms;2020-01-01;25;1;købsmoms\n"
                        "R;kmoms;2020-01-01;25;0,25;repræsentation\n");
  return Vat_codes(in);
}

inline Account_or_invoice_number account(int number) { return Account_or_invoice_number(Layout::Account_number(number)); }

// A user folder holding one book whose journal holds 100,000 postings, two
// a voucher, spread over the expense accounts. Removed at the end.
struct Bench_book {
  Bench_book()
  {
    // The period lies in the past: its vouchers would all be late.
    temporary.allow_late_entries = true;
    {
      Book created(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31),
                   chart(), vat_codes(), {}, {}, {}, {}, {}, {});
      auto journal = created.cget_journal();
      Simple_date date(2024, 1, 2);
      for (int voucher = 1; voucher <= journal_entries / 2; ++voucher) {
        if (voucher % 200 == 0) date += Simple_date::Days(1);
        Transaction_or_invoice_number const number{Journal::Transaction_number(voucher)};
        Money const amount(voucher % 9000 + 1);
        journal.add(Accounting_entry{number, date, u8"Køb", account(expense(voucher)), amount}, u8"stempel");
        journal.add(Accounting_entry{number, date, u8"Køb", account(5820), -amount}, u8"stempel");
      }
      created.save(journal);
    }
    book = Book(user_files, general, temporary, book_name);
  }

  ~Bench_book()
  {
    book = Book();
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // Purchases with VAT paid from the bank, and every tenth voucher a sale
  // of two rows on cash, the bank named by its shortcut; two rows a voucher
  // from the first number on, and an empty row at the end.
  std::vector<Daybook_entry> daybook(int lines = daybook_lines, int first_voucher = 60'000) const
  {
    std::vector<Daybook_entry> rows;
    for (int i = 0; i < lines; ++i) {
      auto const voucher = string_to_u8string(std::to_string(first_voucher + i / 2));
      auto const amount = string_to_u8string(std::to_string(100 + i / 2) + ",50");
      if (i % 20 < 2)
        rows.push_back({voucher, u8"2024-12-15", u8"Kontantsalg", i % 2 ? u8"5800" : u8"1007", u8"",
                        i % 2 ? amount : u8"", i % 2 ? u8"" : amount, u8""});
      else
        rows.push_back({voucher, u8"2024-12-15", u8"Kvittering", string_to_u8string(std::to_string(expense(i))),
                        u8"", amount, u8"", u8"b"});
    }
    rows.emplace_back();
    return rows;
  }

  static fs::path made(fs::path const& folder)
  {
    fs::create_directories(folder);
    return folder;
  }

  fs::path const home = made(fs::temp_directory_path() / ("daybook_bench_" + std::to_string(::getpid())));
  General_settings const general;
  Temporary_settings temporary;
  Ravnbok_user_files user_files{made(home / "bruger"), u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
  Book book;
};

inline Bench_book& bench_book()
{
  static Bench_book b;
  return b;
}

}  // namespace bench::daybook
