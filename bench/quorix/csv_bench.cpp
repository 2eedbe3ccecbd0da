/*
 * Measures how fast the CSV reader gets through one generated text, once straight from memory and
 * once from a temporary file, so that the gap between the two shows the cost of the file stream.
 * Both benchmarks share the text, built on first use and before the timed loop, and both drain it
 * through the same row loop.
 */
#include "quorix/csv.hpp"

#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

// About 50 MB of rows shaped like the journal: sequence number, audit stamp,
// voucher, date, text, account, amount.
std::string const& journal_text()
{
  static std::string const text = [] {
    std::string t = "\"sekvensnummer\";\"tid\";\"bilagsnummer\";\"dato\";\"tekst\";\"konto\";\"beløb\"\n";
    // The size is tested before each row, so the text ends with a whole row. Row 1 gets voucher 1,
    // day 2, account 1001 and amount -1,50.
    for (long n = 1; t.size() < 50'000'000; ++n) {
      auto const voucher = std::to_string(n / 3 + 1);
      auto const day = std::to_string(n % 28 + 1);
      t.append("\"").append(std::to_string(n)).append("\";\"2024-03-").append(day);
      t.append("T10:11:12Z|bogholder|kontor-mac|bh@ravn.dk\";\"").append(voucher);
      t.append("\";\"2024-03-").append(day).append("\";\"Salg af varer, faktura ").append(voucher);
      t.append(" - Ærø Købmandsgård\";\"").append(std::to_string(1000 + n % 700)).append("\";\"");
      t.append(n % 2 ? "-" : "").append(std::to_string(n % 9000)).append(",50\"\n");
    }
    return t;
  }();
  return text;
}

// Serves the string's own bytes as the get area, without a copy, so the string must outlive the
// buffer. At the end the inherited underflow reports end of file.
struct Memory_buffer : std::streambuf {
  explicit Memory_buffer(std::string const& text)
  {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

long read_rows(std::istream& in)
{
  quorix::csv::Reader reader(in, true, quorix::csv::auto_traits());
  long rows = 0;
  // Adds up the fields of each row, seven for a generated one, so the result depends on every row
  // read.
  for (std::vector<std::u8string> row; reader.get(row);) rows += static_cast<long>(row.size());
  return rows;
}

void CsvRead_50MB_memory(benchmark::State& state)
{
  auto const& text = journal_text();
  for (auto _ : state) {
    Memory_buffer buffer(text);
    std::istream in(&buffer);
    benchmark::DoNotOptimize(read_rows(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(CsvRead_50MB_memory)->Unit(benchmark::kMillisecond)->UseRealTime();

void CsvRead_50MB_file(benchmark::State& state)
{
  auto const& text = journal_text();
  auto const file = std::filesystem::temp_directory_path() / ("csv_bench_" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // loop opens it.
  std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  for (auto _ : state) {
    std::ifstream in(file, std::ios::binary);
    benchmark::DoNotOptimize(read_rows(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  std::filesystem::remove(file);
}
BENCHMARK(CsvRead_50MB_file)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
