/*
 * Times reading a journal of 100,000 postings from disk, writing it back, and computing balances
 * for the accounts of a chart. The input is a generated temporary file with a fingerprint beside
 * it, made once on first use. Reading parses that file anew each round, while the other benchmarks
 * share one book built from it before their loops start.
 */
#include "ravnbok_engine/journal.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "ravnbok_engine/book.hpp"
#include "bench/ravnbok_engine/bench_chart.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/layout.hpp"

using namespace quorix;

namespace {

using bench::account_count;
constexpr int entry_count = 100'000;
Simple_date const first_day(2024, 1, 1);
Simple_date const last_day(2024, 12, 31);

using bench::account_number;
using bench::chart;

// Removed when the program ends.
struct Temporary_file {
  // Deletes the files on destruction, so a copy of this object would take them away from the
  // original.
  ~Temporary_file()
  {
    std::filesystem::remove(path);
    std::filesystem::remove(file_fingerprint::fingerprint_path(path));
  }
  std::filesystem::path path;
};

// About 10 MB: 50,000 vouchers of two balanced postings each, in date order,
// one audit stamp per day. Written row by row, so that making it leaves no
// mark on the memory figures.
std::filesystem::path const& journal_file()
{
  // The process id in the name keeps simultaneous runs apart.
  static Temporary_file const temporary{[] {
    auto const file = std::filesystem::temp_directory_path() / ("journal_bench_" + std::to_string(::getpid()));
    std::ofstream out(file, std::ios::binary);
    out << "\"sekvensnummer\";\"tid\";\"bilagsnummer\";\"dato\";\"tekst\";\"konto\";\"beløb\"\n";
    Simple_date date = first_day;
    for (int n = 1; n <= entry_count; n += 2) {
      int const voucher = (n + 1) / 2;
      // 50,000 vouchers give 364 steps, so the last date is 30 December, just inside the period.
      if (voucher % 137 == 0) date += Simple_date::Days(1);
      std::string const stamp = date.iso() + "T16:42:07Z|bo|bo@ravn.dk|mac";
      std::string const text = "Salg, faktura " + std::to_string(voucher) + ", Ærø";
      // The decimals run from 10 to 99 and so always have two digits: voucher 1 gives 2,11.
      std::string const amount = std::to_string(voucher % 9000 + 1) + "," + std::to_string(voucher % 90 + 10);
      for (int half = 0; half < 2; ++half) {
        out << '"' << n + half << "\";\"" << stamp << "\";\"" << voucher << "\";\"" << date.iso() << "\";\"" << text
            << "\";\"" << account_number((voucher * 7 + half * 131) % account_count) << "\";\""
            << (half ? "-" : "") << amount << "\"\n";
      }
    }
    // Closing flushes the last rows, which the fingerprint must cover.
    out.close();
    file_fingerprint::update_fingerprint_file(file);
    return file;
  }()};
  return temporary.path;
}

// As a book is opened: checked against its sibling while it is parsed.
Journal read_journal()
{
  fingerprint_protected_ifile in(journal_file(), std::ios::binary, false,
                                 fingerprint_protected_ifile::Check::in_one_pass);
  Journal journal(in, chart(), first_day, last_day, 4);
  // Has to follow the parsing, since the check is made on the bytes as they are read.
  in.verify();
  return journal;
}

Book const& book()
{
  static Book const book(u8"Benchmark", first_day, last_day, chart(), {}, {}, read_journal());
  return book;
}

void JournalRead(benchmark::State& state)
{
  // The result is dropped: calling it here keeps any first-call work out of the timing, as the
  // file size below does for making the file.
  chart();
  auto const bytes = static_cast<std::int64_t>(std::filesystem::file_size(journal_file()));
  for (auto _ : state) benchmark::DoNotOptimize(read_journal());
  state.SetBytesProcessed(state.iterations() * bytes);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // Linux reports this in kilobytes. It is the peak of the whole process, so anything run earlier
  // counts too; here the shared book has not yet been built by this file's benchmarks.
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(JournalRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void JournalWrite(benchmark::State& state)
{
  auto const& journal = book().cget_journal();
  // The temporary file's destructor does not know this path, hence the removal after the loop.
  auto const file = journal_file().string() + ".out";
  for (auto _ : state) {
    // Opened anew each round, which empties the file; closing it at the end of the round is timed
    // as well.
    std::ofstream out(file, std::ios::binary);
    out << journal;
  }
  std::filesystem::remove(file);
}
BENCHMARK(JournalWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void JournalMovementAndBalanceOfEveryAccount(benchmark::State& state)
{
  auto const& b = book();
  for (auto _ : state) {
    for (auto const& [number, account] : chart().cget_account_descriptions()) {
      // Fresh for each account, so no figure carries over from the one before.
      Money movement, balance;
      b.cget_journal().get_account_movement_and_balance(b, Account_or_invoice_number(number), Simple_date(2024, 4, 1),
                                                        Simple_date(2024, 6, 30), &movement, &balance);
      benchmark::DoNotOptimize(balance);
    }
  }
}
BENCHMARK(JournalMovementAndBalanceOfEveryAccount)->Unit(benchmark::kMillisecond)->UseRealTime();

void JournalBalanceOfEveryAccount(benchmark::State& state)
{
  auto const& b = book();
  for (auto _ : state) {
    for (auto const& [number, account] : chart().cget_account_descriptions())
      benchmark::DoNotOptimize(b.get_balance(number));
  }
}
BENCHMARK(JournalBalanceOfEveryAccount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
