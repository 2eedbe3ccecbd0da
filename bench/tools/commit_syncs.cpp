// One change of a book per process, for bench/commit_syncs.sh to count its
// syncs from outside (strace):
//   commit_syncs make USER_FOLDER      writes the debtor book "Benchmark" of 100,000 postings
//   commit_syncs invoice USER_FOLDER   posts its next invoice as "Bogfør (F10)" does, the copy
//                                      of the PDF into USER_FOLDER/../kopier
//   commit_syncs typing USER_FOLDER    types a daybook of as many lines as an invoice's
//   commit_syncs posting USER_FOLDER   posts the daybook typed
// The opening of the book makes no sync.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "bench/ravnbok_gui/invoicing/invoice_bench_book.hpp"
#include "ravnbok_engine/general_settings.hpp"
#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "ravnbok_engine/temporary_settings.hpp"

using namespace quorix;
namespace fs = std::filesystem;

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::cerr << "usage: commit_syncs make|invoice|posting|typing USER_FOLDER\n";
    return 2;
  }
  std::string const what = argv[1];
  fs::path const folder = argv[2];
  try {
    Process_tempdir const tempdir{u8"ravnbok-commit-syncs-"};
    General_settings const general;
    Temporary_settings temporary;
    temporary.allow_late_entries = true;
    fs::create_directories(folder);
    Ravnbok_user_files user_files(folder, u8"Ravnbok benchmark", u8"Ravnbok benchmark");
    if (what == "make") {
      invoice_bench::make_book(user_files, general, temporary);
      return 0;
    }
    Book book(user_files, general, temporary, invoice_bench::book_name);
    auto const draft = invoice_bench::next_draft(book);
    if (what == "invoice") {
      auto const copies = folder.parent_path() / "kopier";
      fs::create_directories(copies);
      auto const attached_folder = Process_tempdir::make_subdir();
      Daybook_vouchers const attached(attached_folder / "liste", attached_folder, 0);
      invoice_bench::post_invoice_as_the_dialogue_does(book, draft, attached, copies);
    } else if (what == "typing") {
      invoice_bench::typed_daybook(book, draft.calculation.daybook_entries.size());
    } else if (what == "posting") {
      invoice_bench::post_daybook(book, book.cget_daybook());
    } else {
      std::cerr << "commit_syncs: unknown change " << what << '\n';
      return 2;
    }
  } catch (std::exception const& e) {
    std::cerr << "commit_syncs: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
