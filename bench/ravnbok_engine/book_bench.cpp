#include "ravnbok_engine/book.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/ravnbok_engine/bench_chart.hpp"
#include "quorix/csv.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

using bench::account_count;
constexpr int posting_count = 100'000;
constexpr int voucher_file_count = 1'000;
// About the size of a scanned receipt.
constexpr std::size_t voucher_file_bytes = 100 * 1024;
std::u8string const book_name = u8"Benchmark";

using bench::account_number;
using bench::chart;

Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;1010;2020-01-01;25;1;Salgsmoms\n");
  return Vat_codes(in);
}

// A user folder holding one book: a journal of 100,000 postings (50,000
// vouchers of two lines, 137 a day) and 1,000 posted voucher files listed
// with their fingerprints. Removed when the program ends.
struct Bench_book {
  Bench_book()
  {
    write_book();
    // Opened once and saved, so that the list holds every file's fingerprint
    // for the openings to check.
    Book(user_files, general, temporary, book_name).save_all();
  }

  void write_book()
  {
    Book book(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(),
              vat_codes(), {}, {}, {}, {}, {}, {});
    folder = book.cget_owner().get_book_folder();

    auto journal = book.cget_journal();
    Simple_date date(2024, 1, 1);
    for (int voucher = 1; voucher <= posting_count / 2; ++voucher) {
      if (voucher % 137 == 0) date += Simple_date::Days(1);
      auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
      auto const text = string_to_u8string("Salg, faktura " + std::to_string(voucher) + ", Ærø");
      Money const amount(voucher % 9000 + 1);
      for (int half = 0; half < 2; ++half) {
        Account_or_invoice_number const account(
            Layout::Account_number(account_number((voucher * 7 + half * 131) % account_count)));
        journal.add(Accounting_entry{Transaction_or_invoice_number(Journal::Transaction_number(voucher)), date, text,
                                     account, half ? Money(-(voucher % 9000 + 1)) : amount},
                    stamp);
      }
    }
    book.save(journal);

    auto const vouchers_folder = folder / "bilag";
    std::string bytes(voucher_file_bytes, '\0');
    bytes.replace(0, 9, "%PDF-1.4\n");
    fingerprint_protected_ofile list(folder / "bilag.csv", std::ios::binary | std::ios::trunc);
    csv::Writer writer(list, {u8"bilagsnummer", u8"filnavn", u8"check"}, csv::danish_traits());
    for (int n = 1; n <= voucher_file_count; ++n) {
      Transaction_or_invoice_number const number(Journal::Transaction_number(n * 50));
      auto const name = Vouchers::doctored_filename(number, 1, "kvittering.pdf");
      for (std::size_t i = 9; i < bytes.size(); i += 61) bytes[i] = static_cast<char>(n + i);
      std::ofstream(vouchers_folder / name, std::ios::binary) << bytes;
      writer.put({number.to_u8string(), name.u8string(), u8""});
    }
    list.commit();
  }

  ~Bench_book()
  {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // The data files and the voucher files, as the shell names them.
  // Built by appending: a literal added to a temporary string draws a false
  // -Wrestrict warning from g++ 12 in optimised builds.
  std::string files() const
  {
    std::string text;
    return text.append("'").append(folder.string()).append("'/*.csv '").append(folder.string()).append("'/bilag/*");
  }

  static fs::path made(fs::path const& folder)
  {
    fs::create_directory(folder);
    return folder;
  }

  fs::path const home = made(fs::temp_directory_path() / ("book_bench_" + std::to_string(::getpid())));
  General_settings const general;
  Temporary_settings const temporary;
  Ravnbok_user_files user_files{home, u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
  fs::path folder;
};

Bench_book& bench_book()
{
  static Bench_book book;
  return book;
}

std::int64_t bytes_read(fs::path const& folder)
{
  std::int64_t total = 0;
  for (auto const& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != ".checksum")
      total += static_cast<std::int64_t>(entry.file_size());
  return total;
}

// Every file is read once: a data file is checked and parsed from memory, a
// voucher file only fingerprinted.
void BookOpen(benchmark::State& state)
{
  auto& b = bench_book();
  for (auto _ : state) {
    Book const book(b.user_files, b.general, b.temporary, book_name);
    benchmark::DoNotOptimize(book.cget_journal().get_all_entries().size());
  }
  state.SetBytesProcessed(state.iterations() * bytes_read(b.folder));
}
BENCHMARK(BookOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void run_over_the_files(benchmark::State& state, std::string const& tool)
{
  auto& b = bench_book();
  auto const command = tool + " " + b.files() + " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  state.SetBytesProcessed(state.iterations() * bytes_read(b.folder));
}

void CatSameFiles(benchmark::State& state) { run_over_the_files(state, "cat"); }
BENCHMARK(CatSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void Md5sumSameFiles(benchmark::State& state) { run_over_the_files(state, "md5sum"); }
BENCHMARK(Md5sumSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
