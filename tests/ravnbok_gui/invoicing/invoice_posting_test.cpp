#include "ravnbok_gui/invoicing/invoice_posting.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ravnbok_engine/process_tempdir.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

class Invoice_posting_test : public testing::Test {
protected:
  Invoice_posting_test()
  {
    test_support::write_file(files.path() / "Faktura 17.pdf", "%PDF-1.4\nfaktura\n");
    test_support::write_file(files.path() / "seddel.pdf", "%PDF-1.4\nseddel\n");
  }

  Process_tempdir tempdir{u8"ravnbok-temp-"};
  test_support::Temp_dir files;
};

}  // namespace

// Each attempt gets a folder of its own: the files an earlier, refused
// attempt left there never meet the next one. The PDF comes first.
TEST_F(Invoice_posting_test, EveryAttemptFilesThePdfFirstInAFolderOfItsOwn)
{
  auto const attached_folder = Process_tempdir::make_subdir();
  Daybook_vouchers attached(attached_folder / "liste", attached_folder, 0);
  Transaction_or_invoice_number const number(Invoice_number(17));
  attached.add(number, files.path() / "seddel.pdf");

  auto const first = new_invoice_posting_store(Invoice_number(17), files.path() / "Faktura 17.pdf", attached);
  auto const second = new_invoice_posting_store(Invoice_number(17), files.path() / "Faktura 17.pdf", attached);
  for (auto const* store : {&first, &second}) {
    ASSERT_EQ(store->get_list().size(), 2u);
    auto const& pdf = *store->get_list().begin();
    EXPECT_EQ(pdf.transaction_number, number);
    EXPECT_EQ(pdf.sequence, 1);
    EXPECT_EQ(pdf.original_filename, fs::path("Faktura 17.pdf"));
    EXPECT_EQ(test_support::read_file(store->stored_file(pdf)), "%PDF-1.4\nfaktura\n");
  }
  auto const folder_of = [](Daybook_vouchers const& store) {
    return store.stored_file(*store.get_list().begin()).parent_path();
  };
  EXPECT_NE(folder_of(first), folder_of(second));
  EXPECT_NE(folder_of(first), attached_folder);
  // The attached store keeps its own files.
  EXPECT_EQ(attached.get_list().size(), 1u);
}

TEST_F(Invoice_posting_test, TheCopyNeverOverwrites)
{
  test_support::Temp_dir folder;
  auto const pdf = files.path() / "Faktura 17.pdf";
  EXPECT_EQ(copy_invoice_pdf(pdf, folder.path()), folder.path() / "Faktura 17.pdf");
  EXPECT_EQ(test_support::read_file(folder.path() / "Faktura 17.pdf"), "%PDF-1.4\nfaktura\n");

  test_support::write_file(files.path() / "Faktura 17.pdf", "%PDF-1.4\nny\n");
  EXPECT_THROW_MSG(copy_invoice_pdf(pdf, folder.path()), std::runtime_error,
                   "Filen \"" + (folder.path() / "Faktura 17.pdf").string() + "\" findes allerede");
  EXPECT_EQ(test_support::read_file(folder.path() / "Faktura 17.pdf"), "%PDF-1.4\nfaktura\n");
  // A folder of the PDF's name was called a file.
  fs::create_directories(folder / "med folder" / "Faktura 17.pdf");
  EXPECT_THROW_MSG(copy_invoice_pdf(pdf, folder / "med folder"), std::runtime_error,
                   "Kunne ikke oprette filen \"" + (folder / "med folder" / "Faktura 17.pdf").string() +
                       "\": der findes en folder med det navn");

  // A folder gone since it was chosen, or a file in its place: the system's
  // English ("No such file or directory") named neither the folder nor the
  // file.
  test_support::write_file(folder / "fil", "x");
  struct Case {
    fs::path folder;
    std::string reason;
  };
  Case const cases[] = {
      {folder / "væk", "folderen findes ikke"},
      {folder / "fil", "\"" + (folder / "fil").string() + "\" er en fil, ikke en folder"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_THROW_MSG(copy_invoice_pdf(pdf, c.folder), std::runtime_error,
                     "Kunne ikke oprette filen \"" + (c.folder / "Faktura 17.pdf").string() + "\": " + c.reason);
  }
}

// A folder chosen for the copy is checked before the posting: one whose
// path ran through a file was said not to exist, naming nothing at fault.
TEST(Invoice_copy_folder, IsRefusedUnlessAFolderNamingAFileInItsPath)
{
  test_support::Temp_dir dir;
  test_support::write_file(dir / "enfil.txt", "x");
  fs::create_directory(dir / "ud");
  EXPECT_NO_THROW(require_copy_folder(dir / "ud"));
  EXPECT_NO_THROW(require_copy_folder(dir.path().string() + "/ud/"));
  std::string const a_file = "\"" + (dir / "enfil.txt").string() + "\" er en fil, ikke en folder";
  struct Case {
    std::string folder;
    std::string message;
  };
  Case const cases[] = {
      {(dir / "væk").string() + "/", "Folderen \"" + (dir / "væk").string() + "/\" findes ikke"},
      {(dir / "enfil.txt/ud").string() + "/",
       "Folderen \"" + (dir / "enfil.txt/ud").string() + "/\" kan ikke anvendes: " + a_file},
      {(dir / "enfil.txt").string(), "Folderen \"" + (dir / "enfil.txt").string() + "\" kan ikke anvendes: " + a_file},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_THROW_MSG(require_copy_folder(c.folder), std::runtime_error, c.message);
  }
}
