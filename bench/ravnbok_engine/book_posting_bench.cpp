#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/book.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

constexpr int journal_entries = 100'000;
constexpr int daybook_lines = 100;
constexpr int voucher_files = 10;
// A small business's first months: the syncs, not the bytes, set the cost
// of a posting, and so any cost of making it crash-proof shows most.
constexpr int small_journal_entries = 400;
constexpr int small_daybook_lines = 10;
constexpr int small_voucher_files = 2;
// About the size of a scanned receipt.
constexpr std::size_t voucher_file_bytes = 100 * 1024;
std::u8string const book_name = u8"Benchmark";

Layout chart()
{
  std::istringstream in("Kontonummer;Tekst;Kontotype;Genvej;Momskode;Sum fra;Saldo i kladdevindue;ERST kontonummer\n"
                        "1000;Salg;i;;S\n"
                        "2000;Varekøb;o;;K\n"
                        "5820;Bank;a;b\n"
                        "6000;Salgsmoms;p\n"
                        "6010;Købsmoms;a\n");
  return Layout(in);
}

Vat_codes vat_codes()
{
  std::istringstream in("momskode;momskonto;gyldig fra;procentsats;fradragsfaktor;kommentar\n"
                        "S;6000;2020-01-01;25;1;Salgsmoms\n"
                        "K;6010;2020-01-01;25;1;Købsmoms\n");
  return Vat_codes(in);
}

Account_or_invoice_number account(int number) { return Account_or_invoice_number(Layout::Account_number(number)); }

// What the process has handed to write() and read() so far, and what of it
// was bound for the storage device (none on a file system in memory).
struct Io_counters {
  std::int64_t written = 0;
  std::int64_t read = 0;
  std::int64_t to_device = 0;

  static Io_counters now()
  {
    Io_counters counters;
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
      if (key == "wchar:") counters.written = value;
      if (key == "rchar:") counters.read = value;
      if (key == "write_bytes:") counters.to_device = value;
    }
    return counters;
  }
};

// A user folder holding one book whose journal holds the given number of
// postings (two lines a voucher). Removed when the program ends.
struct Bench_book {
  explicit Bench_book(int entries = journal_entries, int lines = daybook_lines, int files = voucher_files)
      : lines_per_daybook(lines), files_per_daybook(files)
  {
    temporary.allow_late_entries = true;
    fs::create_directory(inbox);
    {
      Book book(user_files, general, temporary, book_name, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), chart(),
                vat_codes(), {}, {}, {}, {}, {}, {});
      folder = book.cget_owner().get_book_folder();
      auto journal = book.cget_journal();
      Simple_date date(2024, 1, 2);
      for (int voucher = 1; voucher <= entries / 2; ++voucher) {
        if (voucher % 200 == 0) date += Simple_date::Days(1);
        auto const stamp = string_to_u8string(date.iso() + "T16:42:07|bo|bo@ravn.dk|mac");
        Transaction_or_invoice_number const number{Journal::Transaction_number(voucher)};
        Money const amount(voucher % 9000 + 1);
        journal.add(Accounting_entry{number, date, u8"Salg, Ærø", account(5820), amount}, stamp);
        journal.add(Accounting_entry{number, date, u8"Salg, Ærø", account(1000), -amount}, stamp);
      }
      book.save(journal);
      // A book in use has been stamped at every change: its lineage is
      // longer than a small file.
      auto const lineage = Book_paths(folder).lineage();
      while (fs::file_size(lineage) <= 8192) book.save_metadata_and_update_lineage();
    }
    next_voucher = entries / 2 + 1;
  }

  ~Bench_book()
  {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  // The next daybook: a purchase with VAT paid from the bank on every line,
  // each its own voucher, the first ones with a scanned receipt attached.
  std::vector<Daybook_entry> next_daybook(Book& book)
  {
    std::vector<Daybook_entry> lines;
    std::string bytes(voucher_file_bytes, 'x');
    bytes.replace(0, 9, "%PDF-1.4\n");
    for (int i = 0; i < lines_per_daybook; ++i, ++next_voucher) {
      auto const voucher = string_to_u8string(std::to_string(next_voucher));
      lines.push_back({voucher, u8"2024-12-15", u8"Kvittering fra leverandør", u8"2000", u8"K",
                       string_to_u8string(std::to_string(100 + i) + ",50"), u8"", u8"b"});
      if (i >= files_per_daybook) continue;
      auto const file = inbox / ("kvittering " + std::to_string(next_voucher) + ".pdf");
      bytes.replace(9, 8, std::to_string(10'000'000 + next_voucher));
      std::ofstream(file, std::ios::binary) << bytes;
      book.add_daybook_voucher(Transaction_or_invoice_number(Journal::Transaction_number(next_voucher)), file);
    }
    return lines;
  }

  // The files a posting rewrites or adds, as they are after it.
  std::int64_t changed_file_bytes(std::set<Daybook_voucher_record> const& moved, Book const& book) const
  {
    Book_paths const paths(folder);
    std::int64_t total = 0;
    for (auto const& path : {paths.journal(), paths.journaled_daybook_entries(), paths.daybook(), paths.vouchers(),
                             paths.daybook_vouchers(), paths.metadata(), paths.lineage()}) {
      total += static_cast<std::int64_t>(fs::file_size(path));
      total += static_cast<std::int64_t>(fs::file_size(file_fingerprint::fingerprint_path(path)));
    }
    for (auto const& record : book.cget_vouchers().get_list())
      for (auto const& posted : moved)
        if (record.transaction_number == posted.transaction_number)
          total += static_cast<std::int64_t>(fs::file_size(paths.vouchers_folder() / std::u8string_view(record.filename)));
    return total;
  }

  static fs::path made(fs::path const& folder)
  {
    fs::create_directory(folder);
    return folder;
  }

  int const lines_per_daybook;
  int const files_per_daybook;
  fs::path const home = made(fs::temp_directory_path() / ("book_posting_bench_" + std::to_string(::getpid()) + "_" +
                                                          std::to_string(lines_per_daybook) + "_" +
                                                          std::to_string(files_per_daybook)));
  fs::path const inbox = home / "ind";
  General_settings const general;
  Temporary_settings temporary;
  Ravnbok_user_files user_files{made(home / "bruger"), u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
  fs::path folder;
  int next_voucher = 0;
};

// A posting appends its rows to the journal in place and writes the small
// files over, so the posting's size, not the journal's, sets the bytes it
// writes.
void PostDaybookWithVoucherFiles(benchmark::State& state)
{
  static Bench_book b;
  Book book(b.user_files, b.general, b.temporary, book_name);
  std::int64_t written = 0;
  std::int64_t read = 0;
  std::int64_t to_device = 0;
  std::int64_t changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto const daybook = b.next_daybook(book);
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    auto const before = Io_counters::now();
    state.ResumeTiming();
    book.commit_daybook_and_vouchers(daybook, posted, moved);
    state.PauseTiming();
    auto const after = Io_counters::now();
    if (!posted || moved.size() != voucher_files) state.SkipWithError("the posting did not take every file");
    written += after.written - before.written;
    read += after.read - before.read;
    to_device += after.to_device - before.to_device;
    changed += b.changed_file_bytes(moved, book);
    state.ResumeTiming();
  }
  auto const per_posting = [&](std::int64_t total) {
    return benchmark::Counter(static_cast<double>(total) / static_cast<double>(state.iterations()),
                              benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
  };
  state.counters["written"] = per_posting(written);
  state.counters["changed_files"] = per_posting(changed);
  state.counters["read"] = per_posting(read);
  state.counters["to_device"] = per_posting(to_device);
  state.counters["journal_entries"] = static_cast<double>(book.cget_journal().get_all_entries().size());
}
BENCHMARK(PostDaybookWithVoucherFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void PostDaybookInASmallBook(benchmark::State& state)
{
  static Bench_book b(small_journal_entries, small_daybook_lines, small_voucher_files);
  Book book(b.user_files, b.general, b.temporary, book_name);
  for (auto _ : state) {
    state.PauseTiming();
    auto const daybook = b.next_daybook(book);
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    state.ResumeTiming();
    book.commit_daybook_and_vouchers(daybook, posted, moved);
    if (!posted || moved.size() != small_voucher_files) state.SkipWithError("the posting did not take every file");
  }
}
BENCHMARK(PostDaybookInASmallBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// 100 lines without voucher files into 100,000 postings: what a posting
// costs beside the floor below, on the same file system. Its syncs are
// the intent record, kept in place, the data of each of the eight files it
// changes (journal, posted lines, master data and lineage, each with its
// checksum sibling), and the record once marked done.
Bench_book& plain_book()
{
  static Bench_book b(journal_entries, daybook_lines, 0);
  return b;
}

void PostHundredLines(benchmark::State& state)
{
  auto& b = plain_book();
  Book book(b.user_files, b.general, b.temporary, book_name);
  std::int64_t written = 0;
  // The calls that make a posting outlast a crash, as the engine makes them.
  std::map<system_calls::call, std::int64_t> calls;
  for (auto _ : state) {
    state.PauseTiming();
    auto const daybook = b.next_daybook(book);
    bool posted = false;
    std::set<Daybook_voucher_record> moved;
    auto const before = Io_counters::now();
    {
      system_calls::scoped_fault_hook const count([&calls](system_calls::call call) { return ++calls[call], 0; });
      state.ResumeTiming();
      book.commit_daybook_and_vouchers(daybook, posted, moved);
      state.PauseTiming();
    }
    written += Io_counters::now().written - before.written;
    if (!posted) state.SkipWithError("the posting was refused");
    state.ResumeTiming();
  }
  auto const per_posting = [&](std::int64_t total) {
    return static_cast<double>(total) / static_cast<double>(state.iterations());
  };
  state.counters["written"] = benchmark::Counter(per_posting(written), benchmark::Counter::kDefaults,
                                                 benchmark::Counter::kIs1024);
  state.counters["syncs"] = per_posting(calls[system_calls::call::fsync]);
  state.counters["renames"] = per_posting(calls[system_calls::call::rename]);
  state.counters["opens"] = per_posting(calls[system_calls::call::open]);
  state.counters["unlinks"] = per_posting(calls[system_calls::call::unlink]);
}
BENCHMARK(PostHundredLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// The least any commit of those 100 lines can cost: the journal's new rows
// appended to a file of its size and synced, a 32-byte checksum file
// written and synced, and one sync of the folder.
void AppendOnlyFloor(benchmark::State& state)
{
  auto const& b = plain_book();
  auto const folder = b.home / "gulv";
  fs::create_directories(folder);
  auto const journal = folder / "posteringer.csv";
  fs::copy_file(Book_paths(b.folder).journal(), journal, fs::copy_options::overwrite_existing);
  // Two rows a line, as long as the journal's rows.
  auto const row_bytes = fs::file_size(journal) / static_cast<std::uintmax_t>(journal_entries);
  std::string const rows(static_cast<std::size_t>(row_bytes) * 2 * daybook_lines, 'x');
  std::string const checksum(32, '0');
  int const data = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  int const sum = ::open((folder / "posteringer.csv.checksum").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  int const dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (data < 0 || sum < 0 || dir < 0) state.SkipWithError("the floor's files did not open");
  for (auto _ : state) {
    bool const ok = ::write(data, rows.data(), rows.size()) == static_cast<ssize_t>(rows.size()) && ::fsync(data) == 0 &&
                    ::pwrite(sum, checksum.data(), checksum.size(), 0) == 32 && ::fsync(sum) == 0 && ::fsync(dir) == 0;
    if (!ok) state.SkipWithError("a write or sync failed");
  }
  ::close(data);
  ::close(sum);
  ::close(dir);
}
BENCHMARK(AppendOnlyFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace
