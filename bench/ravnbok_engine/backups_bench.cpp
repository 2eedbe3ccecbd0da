/*
 * Times the backup of a whole book against GNU tar on the same folder. One book is built on disk
 * on first use and shared by both benchmarks, which write their archives beside the user folder,
 * and the whole tree is removed when the program ends. Both rates use the nominal 200 MB, not the
 * measured size of the files.
 */
#include "ravnbok_engine/backups.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/book_paths.hpp"
#include "ravnbok_engine/metadata.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

constexpr int file_count = 2000;
// Comes to 100,000 bytes a file.
constexpr std::size_t file_bytes = 200 * 1000 * 1000 / file_count;

// A user folder with one book of 200 MB in 2,000 files, made once: the
// master data and the rest in its voucher folder.
struct Bench_book {
  Bench_book()
  {
    fs::create_directories(user_dir);
    // Created here and not in a member initializer, because the folder it is given must first be
    // made by the line above.
    user_files = std::make_unique<Ravnbok_user_files>(user_dir, u8"Ravnbok version 1.0", u8"Ravnbok 1.0");
    auto owner = user_files->new_book_folder(u8"Stor bog");
    folder = owner.get_book_folder();
    Metadata metadata(u8"Stor bog", Simple_date_time(2024, 1, 2, 3, 4, 5), Simple_date(2024, 1, 1),
                      Simple_date(2024, 12, 31), 4, u8"Ravnbok version 1.0", false, false, false, Invoice_number(1));
    save_fingerprint_protected_metadata_no_uuid_update(metadata, Book_paths(folder).metadata());
    fs::create_directory(Book_paths(folder).vouchers_folder());
    std::string bytes(file_bytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 1; i <= file_count - 2; ++i) {
      std::ofstream out(Book_paths(folder).vouchers_folder() / (std::to_string(i) + "-bilag.pdf"), std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Comes last, once the master data and the voucher files are in place.
    owner.commit();
  }
  ~Bench_book() { fs::remove_all(base); }

  // Must stay declared before user_dir, which is built from it: members are initialized in order
  // of declaration. The process number keeps simultaneous runs apart.
  fs::path base = fs::temp_directory_path() / ("ravnbok-bench-" + std::to_string(::getpid()));
  fs::path user_dir = base / "user";
  fs::path folder;
  std::unique_ptr<Ravnbok_user_files> user_files;
};

Bench_book& book()
{
  static Bench_book made;
  return made;
}

void BM_backup_book(benchmark::State& state)
{
  auto& b = book();
  auto const owner = b.user_files->get_book(u8"Stor bog");
  // Each iteration writes to the same path, so later ones meet the archive of the one before.
  for (auto _ : state) b.user_files->backup_book(owner, b.base / "stor.ravbak", true);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes * file_count));
}
BENCHMARK(BM_backup_book)->Unit(benchmark::kMillisecond)->UseRealTime();

// GNU tar on the same folder, for comparison.
void BM_tar_cf(benchmark::State& state)
{
  auto& b = book();
  // The archive lies outside the folder being packed, so tar does not take in its own output.
  std::string const command = "tar -cf '" + (b.base / "stor.tar").string() + "' -C '" + b.folder.string() + "' .";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tar failed");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file_bytes * file_count));
}
// Wall-clock time is needed here, since tar works in a child process whose processor time is not
// counted as the benchmark's own.
BENCHMARK(BM_tar_cf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
