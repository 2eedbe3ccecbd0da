// From "Bogfør (F10)" with the folder chosen to the invoice posted, its PDF
// in the book's voucher store and copied out, in a book of 100,000 postings:
// the checks, the final PDF, the posting store, the posting and the copy.
// Beside it a posting of a daybook of as many lines into the same book, and
// the invoice's commit alone. Each reports the syncs the engine makes; the
// book is made once per process, and a run may be repeated.
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/ravnbok_gui/invoicing/invoice_bench_book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

fs::path made(fs::path const& folder)
{
  fs::create_directories(folder);
  return folder;
}

// The user folder with the book; removed when the program ends.
struct Bench_book {
  Bench_book()
  {
    temporary.allow_late_entries = true;
    invoice_bench::make_book(user_files, general, temporary);
  }

  ~Bench_book()
  {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }

  fs::path const home = made(fs::temp_directory_path() / ("new_invoice_bench_" + std::to_string(::getpid())));
  fs::path const copies = made(home / "kopier");
  General_settings const general;
  Temporary_settings temporary;
  Ravnbok_user_files user_files{made(home / "bruger"), u8"Ravnbok benchmark", u8"Ravnbok benchmark"};
};

Bench_book& bench_book()
{
  static Process_tempdir const tempdir{u8"ravnbok-bench-"};
  static Bench_book b;
  return b;
}

// Counts the syncs the engine makes through its calls while it lives.
class Sync_counter {
public:
  Sync_counter()
      : hook_([this](system_calls::call call) {
          if (call == system_calls::call::fsync) ++syncs_;
          return 0;
        })
  {
  }
  std::int64_t syncs() const { return syncs_; }

private:
  std::int64_t syncs_ = 0;
  system_calls::scoped_fault_hook hook_;
};

void report_syncs(benchmark::State& state, std::int64_t syncs)
{
  state.counters["syncs"] = static_cast<double>(syncs) / static_cast<double>(state.iterations());
}

void BM_post_new_invoice(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const attached_folder = Process_tempdir::make_subdir();
  Daybook_vouchers const attached(attached_folder / "liste", attached_folder, 0);
  std::int64_t syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto const draft = invoice_bench::next_draft(book);
    state.ResumeTiming();
    Sync_counter const counter;
    invoice_bench::post_invoice_as_the_dialogue_does(book, draft, attached, b.copies);
    state.PauseTiming();
    syncs += counter.syncs();
    state.ResumeTiming();
  }
  report_syncs(state, syncs);
}
BENCHMARK(BM_post_new_invoice)->Unit(benchmark::kMillisecond)->Iterations(20);

// The book's part of the invoice alone: the lines, the invoice, its PDF
// filed among the vouchers.
void BM_commit_new_invoice(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const templates = fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon";
  std::int64_t syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto const draft = invoice_bench::next_draft(book);
    auto const pdf = generate_invoice(book.cget_company_information(), templates, draft, u8"Hanne Ravn",
                                      u8"Ordre 4411", false, Process_tempdir::make_subdir());
    Daybook_vouchers const none(pdf.parent_path() / "ingen", pdf.parent_path(), 0);
    auto posting = new_invoice_posting_store(draft.invoice_number, pdf, none);
    state.ResumeTiming();
    Sync_counter const counter;
    post_invoice(book, draft, posting, true);
    state.PauseTiming();
    syncs += counter.syncs();
    state.ResumeTiming();
  }
  report_syncs(state, syncs);
}
BENCHMARK(BM_commit_new_invoice)->Unit(benchmark::kMillisecond)->Iterations(20);

// A daybook of as many lines as an invoice's, typed and then posted: what
// an invoice is measured against.
void BM_post_daybook_of_an_invoices_lines(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const lines = invoice_bench::next_draft(book).calculation.daybook_entries.size();
  std::int64_t syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto const daybook = invoice_bench::typed_daybook(book, lines);
    state.ResumeTiming();
    Sync_counter const counter;
    invoice_bench::post_daybook(book, daybook);
    state.PauseTiming();
    syncs += counter.syncs();
    state.ResumeTiming();
  }
  report_syncs(state, syncs);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_post_daybook_of_an_invoices_lines)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
