/*
 * Checks the export of voucher files to a folder, with scripted answers in place of a question
 * box. The fixture builds a book folder with three files and their list, and a target folder where
 * the second file's name is already taken. Each test runs the export over the whole list, then
 * compares the outcome, the questions asked and what the target holds.
 */
#include "ravnbok_gui/registers/voucher_files_rules.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/ravnbok_gui/scripted_questions.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;

namespace {

namespace fs = std::filesystem;
using Kind = Voucher_export_outcome::Kind;

// Three posted files, the first two of voucher 7.
class Voucher_export : public ::testing::Test {
protected:
  Voucher_export()
  {
    // Each file's content holds its own name, so a text read back from the target tells which file
    // was copied there.
    fs::create_directory(book / "bilag");
    for (auto const* name : {"bilag 0007-1 a.pdf", "bilag 0007-2 b.pdf", "bilag 0008-1 c.pdf"})
      test_support::write_file(book / "bilag" / name, std::string("indhold af ") + name);
    fingerprint_protected_ofile list(book / "bilag.csv", std::ios::binary | std::ios::trunc);
    list << "bilagsnummer;filnavn;check\n7;bilag 0007-1 a.pdf;\n7;bilag 0007-2 b.pdf;\n8;bilag 0008-1 c.pdf;\n";
    // The list must be complete on disk before Vouchers reads it on the next line.
    list.commit();
    vouchers = Vouchers(book / "bilag.csv", book / "bilag", 3);
    fs::create_directory(target);
    // The name taken is the second of three, so a stop shows both a file copied before it and one
    // never reached.
    test_support::write_file(target / "bilag 0007-2 b.pdf", "brugerens egen");
  }

  // A missing file reads as "(ingen)", which lets one text comparison cover both presence and
  // content.
  std::string in_target(char const* name) const
  {
    return fs::exists(target / name) ? test_support::read_file(target / name) : "(ingen)";
  }

  test_support::Temp_dir book;
  test_support::Temp_dir out;
  // Built from out, so it must stay declared after it.
  fs::path const target = out / "ud";
  Vouchers vouchers;
};

}  // namespace

TEST_F(Voucher_export, AFileThereAlreadyIsSkippedReplacedOrStopsTheExport)
{
  struct Case {
    int answer;
    Kind kind;
    char const* first;
    char const* second;
    char const* third;
  };
  Case const cases[] = {
      {2, Kind::finished, "indhold af bilag 0007-1 a.pdf", "brugerens egen", "indhold af bilag 0008-1 c.pdf"},
      {3, Kind::finished, "indhold af bilag 0007-1 a.pdf", "indhold af bilag 0007-2 b.pdf",
       "indhold af bilag 0008-1 c.pdf"},
      // The first button, and the box closed without one: the copied file stays.
      {1, Kind::stopped, "indhold af bilag 0007-1 a.pdf", "brugerens egen", "(ingen)"},
      {0, Kind::stopped, "indhold af bilag 0007-1 a.pdf", "brugerens egen", "(ingen)"},
  };
  // The cases share one fixture, so the target is put back before each. Without that, the copies
  // left by answer 2 would raise further questions under answer 3.
  for (auto const& c : cases) {
    SCOPED_TRACE(c.answer);
    fs::remove(target / "bilag 0007-1 a.pdf");
    fs::remove(target / "bilag 0008-1 c.pdf");
    test_support::write_file(target / "bilag 0007-2 b.pdf", "brugerens egen");
    test::Scripted_questions questions({c.answer});
    EXPECT_EQ(export_voucher_files(vouchers, vouchers.get_list(), target, questions.function()).kind, c.kind);
    // Only the second file is in the way, so one question is due; the check also guards the index
    // below.
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0],
              (test::Asked{u8"Filen \"" + (target / "bilag 0007-2 b.pdf").u8string() + u8"\" findes allerede",
                           {u8"Afbryd (Esc)", u8"S&pring over", u8"Overs&kriv"}}));
    EXPECT_EQ(in_target("bilag 0007-1 a.pdf"), c.first);
    EXPECT_EQ(in_target("bilag 0007-2 b.pdf"), c.second);
    EXPECT_EQ(in_target("bilag 0008-1 c.pdf"), c.third);
  }
}

TEST_F(Voucher_export, AFailedCopyStopsTheExportAndNamesTheFile)
{
  // The list still names this file, so the export finds it missing only when it comes to copy it.
  fs::remove(book / "bilag" / "bilag 0008-1 c.pdf");
  // With the name free again no question is due, and the script needs no answers.
  fs::remove(target / "bilag 0007-2 b.pdf");
  test::Scripted_questions questions;
  auto const outcome = export_voucher_files(vouchers, vouchers.get_list(), target, questions.function());
  EXPECT_EQ(outcome.kind, Kind::failed);
  EXPECT_EQ(outcome.file, u8"bilag 0008-1 c.pdf");
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_TRUE(questions.asked.empty());
  // Files copied before the failure stay in the target.
  EXPECT_EQ(in_target("bilag 0007-2 b.pdf"), "indhold af bilag 0007-2 b.pdf");
}
