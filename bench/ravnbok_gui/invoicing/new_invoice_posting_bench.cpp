// From "Bogfør (F10)" with the folder chosen to the invoice posted, its PDF
// in the book's voucher store and copied out, in a book of 100,000 postings:
// the checks, the final PDF, the posting store, the posting and the copy.
// Beside it a posting of a daybook of as many lines into the same book, and
// the invoice's commit alone. Each reports the syncs the engine makes; the
// book is made once per process, and a run may be repeated.
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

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

// Times `post(prepare())` at each iteration, the preparation untimed, and
// reports the syncs the engine made in the posting.
template <typename Prepare, typename Post>
void measure(benchmark::State& state, Prepare&& prepare, Post&& post)
{
  std::int64_t syncs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto prepared = prepare();
    state.ResumeTiming();
    Sync_counter const counter;
    post(prepared);
    state.PauseTiming();
    syncs += counter.syncs();
    state.ResumeTiming();
  }
  state.counters["syncs"] = static_cast<double>(syncs) / static_cast<double>(state.iterations());
}

void BM_post_new_invoice(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const attached_folder = Process_tempdir::make_subdir();
  Daybook_vouchers const attached(attached_folder / "liste", attached_folder, 0);
  measure(
      state, [&] { return invoice_bench::next_draft(book); },
      [&](Invoice_draft const& draft) {
        invoice_bench::post_invoice_as_the_dialogue_does(book, draft, attached, b.copies);
      });
}
BENCHMARK(BM_post_new_invoice)->Unit(benchmark::kMillisecond)->Iterations(20);

// The book's part of the invoice alone: the lines, the invoice, its PDF
// filed among the vouchers.
void BM_commit_new_invoice(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const templates = fs::path(RAVNBOK_RESOURCES) / "fakturaskabelon";
  struct Prepared {
    Invoice_draft draft;
    Daybook_vouchers posting;
  };
  measure(
      state,
      [&] {
        auto draft = invoice_bench::next_draft(book);
        auto const pdf = generate_invoice(book.cget_company_information(), templates, draft, u8"Hanne Ravn",
                                          u8"Ordre 4411", false, Process_tempdir::make_subdir());
        Daybook_vouchers const none(pdf.parent_path() / "ingen", pdf.parent_path(), 0);
        return Prepared{draft, new_invoice_posting_store(draft.invoice_number, pdf, none)};
      },
      [&](Prepared& prepared) { post_invoice(book, prepared.draft, prepared.posting, true); });
}
BENCHMARK(BM_commit_new_invoice)->Unit(benchmark::kMillisecond)->Iterations(20);

// A daybook of as many lines as an invoice's, typed and then posted: what
// an invoice is measured against.
void BM_post_daybook_of_an_invoices_lines(benchmark::State& state)
{
  auto& b = bench_book();
  Book book(b.user_files, b.general, b.temporary, invoice_bench::book_name);
  auto const lines = invoice_bench::next_draft(book).calculation.daybook_entries.size();
  measure(
      state, [&] { return invoice_bench::typed_daybook(book, lines); },
      [&](std::vector<Daybook_entry> const& daybook) { invoice_bench::post_daybook(book, daybook); });
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_post_daybook_of_an_invoices_lines)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
