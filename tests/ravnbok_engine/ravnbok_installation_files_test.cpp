/*
 * Checks how the program finds its installed resources and prepares the user's folder, and then
 * the resources themselves. The first tests build an installation of empty files in a temporary
 * folder and break it one piece at a time; others use the real one beside the test program.
 * Construction looks for the resources first and makes the user folder only when they are all
 * there. The fixture at the end loads the shipped charts, VAT codes and texts, and checks that
 * they fit together and are in the form the program itself writes.
 */
#include "ravnbok_engine/ravnbok_installation_files.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "quorix/simple_date.hpp"
#include "quorix/u8string.hpp"
#include "quorix/utf_convert.hpp"
#include "quorix/version_information.hpp"
#include "ravnbok_engine/erst_layout.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/invoice_templates.hpp"
#include "ravnbok_engine/layout.hpp"
#include "ravnbok_engine/must_exist.hpp"
#include "ravnbok_engine/vat_codes.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

std::u8string const version = u8"Ravnbok version 1.0";

// Takes the place of the search for the running program: the given path is only made absolute, so
// a test can put the installation in a folder of its choice.
fs::path as_given(std::u8string_view program_path) { return fs::absolute(fs::path(program_path)); }

// Every resource, empty, in `folder`.
void fake_installation(fs::path const& folder)
{
  // The constructor asks only whether the resources are there, so empty files and folders are
  // enough.
  for (auto const* sub : {"help", "kontoplaner", "fakturaskabelon"}) fs::create_directories(folder / sub);
  for (auto const* file : {"help/Ravnbok.html", "momskoder.csv", "betingelser.txt", "tredjepartslicenser.txt",
                           "versionshistorik.txt", "ERST_kontoplan.csv", "fakturaskabelon/toptekst.txt",
                           "fakturaskabelon/adresse.txt", "fakturaskabelon/udsteder.txt",
                           "fakturaskabelon/betaling_overf.txt", "fakturaskabelon/betaling_fik.txt",
                           "fakturaskabelon/bundtekst.txt"})
    write_file(folder / file, "");
}

// `program` need not exist as a file; the resources are looked for from the folder it would lie
// in.
Ravnbok_installation_files install_from(fs::path const& program, fs::path const& user_folder)
{
  return Ravnbok_installation_files(program.u8string(), user_folder, version, u8"1.0", as_given);
}

// The installation beside this test program, as the build puts it.
Ravnbok_installation_files real_installation(fs::path const& user_folder)
{
  // A start through PATH gives no folder: the program's own link must find it.
  return Ravnbok_installation_files(u8"ravnbok", user_folder, version, u8"1.0");
}

TEST(Ravnbok_installation_files, FindsTheInstallationBesideTheRunningProgramAndMakesTheUserFolder)
{
  Temp_dir home;
  auto const files = real_installation(home / ".ravnbok");
  // On Linux this link names the running program's file, so the expected folder does not depend on
  // how the test was started.
  auto const folder = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(files.erst_layout_path(), folder / "ERST_kontoplan.csv");
  EXPECT_EQ(files.help_file_path(), folder / "help" / "Ravnbok.html");
  EXPECT_EQ(files.third_party_licences_path(), folder / "tredjepartslicenser.txt");
  EXPECT_EQ(files.ravnbok_user_files_path(), home / ".ravnbok");
  EXPECT_TRUE(fs::is_directory(home / ".ravnbok"));
  EXPECT_EQ(files.get_version_information_string(), version);
}

TEST(Ravnbok_installation_files, ProgramFolderOrTheBundlesResourcesFolder)
{
  Temp_dir dir;
  fake_installation(dir / "plain");
  EXPECT_EQ(install_from(dir / "plain" / "ravnbok", dir / "u").default_vat_codes_path(),
            dir / "plain" / "momskoder.csv");

  // The program's own folder holds no resources here, so the search must go on to the sibling
  // folder "Resources".
  fs::create_directories(dir / "bundle" / "MacOS");
  fake_installation(dir / "bundle" / "Resources");
  // Two paths are equal only when their parts are, so the ".." must be in the expected path as
  // well: the result is not shortened.
  EXPECT_EQ(install_from(dir / "bundle" / "MacOS" / "ravnbok", dir / "u").version_history_path(),
            dir / "bundle" / "MacOS" / ".." / "Resources" / "versionshistorik.txt");
}

TEST(Ravnbok_installation_files, MissingResourceRefusesTheStart)
{
  Temp_dir dir;
  auto const program = dir / "ravnbok";
  // Builds the whole expected message; `kind` tells whether a file or a folder was looked for.
  auto const refused = [&](fs::path const& missing, char const* kind) {
    return std::string("Ravnbok er ikke korrekt installeret:\n") + kind + " '" + missing.string() +
           "' blev ikke fundet";
  };
  fake_installation(dir.path());
  // Each step mends the damage of the step before, so only one resource is wrong at a time and the
  // message must name that one.
  fs::remove(dir / "fakturaskabelon" / "bundtekst.txt");
  EXPECT_THROW_MSG(install_from(program, dir / "u"), std::runtime_error,
                   refused(dir / "fakturaskabelon" / "bundtekst.txt", "Filen"));

  write_file(dir / "fakturaskabelon" / "bundtekst.txt", "");
  fs::remove(dir / "momskoder.csv");
  // A folder with the file's name is not enough: it is reported as a file that was not found.
  fs::create_directory(dir / "momskoder.csv");
  EXPECT_THROW_MSG(install_from(program, dir / "u"), std::runtime_error, refused(dir / "momskoder.csv", "Filen"));

  fs::remove(dir / "momskoder.csv");
  write_file(dir / "momskoder.csv", "");
  fs::remove_all(dir / "kontoplaner");
  EXPECT_THROW_MSG(install_from(program, dir / "u"), std::runtime_error, refused(dir / "kontoplaner", "Folderen"));
  EXPECT_FALSE(fs::exists(dir / "u")) << "the user folder is made only for a sound installation";
}

// A HOME that names a plain file was told in the library's English
// ("filesystem error: cannot create directory: Not a directory"), then in
// Danish that called the folder "mappe" on one line and "folder" on the
// next: the reason now uses the box's own word.
TEST(Ravnbok_installation_files, AUserFolderThatCannotBeMadeIsToldWhyInDanish)
{
  Temp_dir dir;
  fake_installation(dir.path());
  write_file(dir / "hjem", "x");
  // Here the parent is a proper folder and the wanted name itself is taken by a file, unlike
  // "hjem", where the parent is the file.
  fs::create_directory(dir / "fil");
  write_file(dir / "fil" / ".ravnbok", "x");
  struct Case {
    fs::path user_folder;
    std::string reason;
  };
  // Only the last part of the path is ever made, so a missing parent is an error. The first two
  // reasons name the parent folder, the third the name itself.
  Case const cases[] = {
      {dir / "mangler" / ".ravnbok", "mappen \"" + (dir / "mangler").string() + "\" findes ikke"},
      {dir / "hjem" / ".ravnbok", "\"" + (dir / "hjem").string() + "\" er en fil, ikke en mappe"},
      {dir / "fil" / ".ravnbok", "der findes allerede en fil med det navn"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.user_folder);
    EXPECT_THROW_MSG(install_from(dir / "ravnbok", c.user_folder), std::runtime_error,
                     "Ravnbok kunne ikke oprette mappe til regnskabsfiler\nMappenavn: \"" + c.user_folder.string() +
                         "\"\nFejlbeskrivelse: " + c.reason);
  }
  // A user folder that exists already is taken as it is, with its contents untouched.
  fs::create_directory(dir / "u");
  write_file(dir / "u" / "index.csv", "behold");
  EXPECT_NO_THROW(install_from(dir / "ravnbok", dir / "u"));
  EXPECT_EQ(read_file(dir / "u" / "index.csv"), "behold");
}

// The user folder's name is synced in its parent before any book is made in
// it. Synced later, it is synced whether made now or found: a start closed
// before its sync may have left a folder whose name never was.
TEST(Ravnbok_installation_files, TheUserFoldersNameIsSyncedOnceNowOrWhenAsked)
{
  Temp_dir dir;
  fake_installation(dir.path());
  int syncs = 0;
  // Sees the system calls as they are made and counts the fsyncs; it returns 0 so that the calls
  // go on as usual.
  system_calls::scoped_fault_hook const count([&](system_calls::call c) {
    if (c == system_calls::call::fsync) ++syncs;
    return 0;
  });
  // Both the installation and the user folder stay the same from call to call, so only `when` and
  // whether the folder is there already can change the count.
  auto const make = [&](Ravnbok_installation_files::New_folder_sync when) {
    return Ravnbok_installation_files((dir / "ravnbok").u8string(), dir / "u", version, u8"1.0", as_given, when);
  };
  make(Ravnbok_installation_files::New_folder_sync::now);
  EXPECT_EQ(syncs, 1) << "made and synced";
  make(Ravnbok_installation_files::New_folder_sync::now);
  EXPECT_EQ(syncs, 1) << "found: its name was synced when it was made";

  // The second round finds the folder that the first one made. Both expect no sync at construction
  // and exactly one after two requests, so asking again costs nothing.
  for (bool const found : {false, true}) {
    if (!found) fs::remove_all(dir / "u");
    syncs = 0;
    // Kept in a variable that can be changed, since the object must remember whether its sync is
    // still owed.
    auto files = make(Ravnbok_installation_files::New_folder_sync::later);
    EXPECT_EQ(syncs, 0) << found;
    files.sync_user_folder_name();
    files.sync_user_folder_name();
    EXPECT_EQ(syncs, 1) << found;
  }
}

TEST(Ravnbok_installation_files, MustExistNamesWhatIsMissing)
{
  Temp_dir dir;
  // The given label opens the message, so the caller decides how the missing thing is named.
  EXPECT_THROW_MSG(misc::must_exist(dir / "x.csv", u8"Kontoplanen", false), std::runtime_error,
                   "Kontoplanen '" + (dir / "x.csv").string() + "' blev ikke fundet");
  // When the folder is there its path is handed back, so the check can stand inside an expression.
  EXPECT_EQ(misc::folder_must_exist(dir.path(), {}), dir.path());
}

TEST(Ravnbok_installation_files, VoucherFileNamesFitABackupArchive)
{
  // The limit is in bytes and includes the extension.
  EXPECT_EQ(Ravnbok_installation_files::max_voucher_filename_bytes(), 89);
  struct Case {
    std::string name;
    bool safe;
  };
  // 85 letters and ".pdf" make 89 bytes and fit, 86 make 90 and do not. With an æ, which takes two
  // bytes, 83 + 2 + 4 is 89 and 84 + 2 + 4 is 90. The last path is 110 bytes long, but only its
  // file name of 14 bytes counts.
  Case const cases[] = {
      {std::string(85, 'a') + ".pdf", true},
      {std::string(86, 'a') + ".pdf", false},
      {std::string(83, 'a') + "æ.pdf", true},
      {std::string(84, 'a') + "æ.pdf", false},
      {"/et/langt/sted/" + std::string(80, 'b') + "/kvittering.pdf", true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ravnbok_installation_files::voucher_filename_is_safe_for_backup(c.name), c.safe);
  }
}

// What the program ships must pass its own start-up checks and be usable
// for a small Danish business from the first day.
class Shipped_resources : public testing::Test {
protected:
  // Must come before `files_`, which makes its user folder inside it.
  Temp_dir home_;
  Ravnbok_installation_files files_ = real_installation(home_ / ".ravnbok");
};

TEST_F(Shipped_resources, EveryChartPassesTheStartUpCheckAgainstTheStandardChart)
{
  ERST_layout const erst(files_.erst_layout_path());
  // Counted because a loop over an empty folder would pass without checking anything.
  int charts = 0;
  for (auto const& entry : fs::directory_iterator(files_.layout_dir_path())) {
    SCOPED_TRACE(entry.path().filename().string());
    ++charts;
    Layout const layout(entry.path());
    EXPECT_NO_THROW(erst.check_ERST_mappings(layout));
    // The check answers with text, and empty text means that it found nothing to complain of.
    EXPECT_EQ(layout.layout_sanity_check(), "");
    for (auto const& [number, account] : layout.cget_account_descriptions()) {
      // Other lines of the chart are passed over; only proper accounts must point to an account in
      // the standard chart.
      if (account.is_proper_account()) {
        EXPECT_TRUE(account.erst_account_number_mapping().is_valid()) << number.to_string() << " has no mapping";
      }
    }

    std::ostringstream written;
    written << layout;
    // Compared byte for byte, so a chart read and written back by the program is unchanged.
    EXPECT_EQ(written.str(), read_file(entry.path())) << "not in the form the program writes";
  }
  EXPECT_GE(charts, 1);
}

TEST_F(Shipped_resources, ChartsHoldWhatDaybookDebtorsAndYearEndNeed)
{
  for (auto const& entry : fs::directory_iterator(files_.layout_dir_path())) {
    SCOPED_TRACE(entry.path().filename().string());
    Layout const layout(entry.path());
    // Looks an account up by text, which may be a shortcut such as "&pr" or a name such as
    // "Debitorer".
    auto const find = [&](std::u8string const& text) { return layout.get_account_description(text); };
    EXPECT_TRUE(find(u8"&pr").is_sum_income_account());
    EXPECT_TRUE(find(u8"&or").is_liability_account());
    EXPECT_TRUE(find(u8"Debitorer").is_asset_account());
    int shown_in_daybook = 0;
    for (auto const& [number, account] : layout.cget_account_descriptions()) {
      if (account.get_display_balance_in_daybook()) ++shown_in_daybook;
      // No line of a shipped chart may have this as its first shortcut, or the user's choice would
      // be made in advance.
      EXPECT_NE(account.first_shortcut(), u8"&deb") << "chosen by the user when debtors are switched on";
    }
    EXPECT_GE(shown_in_daybook, 2) << "bank and cash";
  }
}

TEST_F(Shipped_resources, DefaultVatCodesHaveTheDanishRatesAndAccountsInEveryChart)
{
  Vat_codes const codes(files_.default_vat_codes_path());
  // A rate is looked up for a date, so the shipped rules must cover the day the test is run and
  // not only some fixed day.
  Simple_date const today = Simple_date::today();
  EXPECT_EQ(codes.get_vat_spec(u8"S", today).percentage, 25.0f);
  EXPECT_EQ(codes.get_vat_spec(u8"K", today).percentage, 25.0f);
  EXPECT_EQ(codes.get_vat_spec(u8"K", today).deduction_factor, 1.0f);
  // The percentage is a whole figure and the factor a fraction: 25.0 is the rate, and 0.25 lets a
  // quarter be deducted. The expected values have exact float forms, so plain equality works.
  EXPECT_EQ(codes.get_vat_spec(u8"REP", today).deduction_factor, 0.25f);
  // These codes must exist and give a rate of zero.
  for (auto const* zero : {u8"S0", u8"EUVS", u8"EUYS", u8"EKS", u8"EUV", u8"EUY", u8"IMP"})
    EXPECT_EQ(codes.get_vat_spec(zero, today).percentage, 0.0f) << as_charptr(zero);
  std::ostringstream written;
  written << codes;
  EXPECT_EQ(written.str(), read_file(files_.default_vat_codes_path())) << "not in the form the program writes";

  for (auto const& entry : fs::directory_iterator(files_.layout_dir_path())) {
    SCOPED_TRACE(entry.path().filename().string());
    Layout const layout(entry.path());
    // Charts and codes must fit both ways: every rule's VAT account must be a liability account in
    // every chart, and below every code used in a chart must exist among the codes.
    for (auto const& [code, specs] : codes.all_specs())
      for (auto const& rule : specs)
        EXPECT_TRUE(layout.get_account_description(rule.vat_account).is_liability_account())
            << as_charptr(code.c_str()) << ": " << as_charptr(rule.vat_account.c_str());
    for (auto const& [number, account] : layout.cget_account_descriptions()) {
      // An empty code means that the account has none, so there is nothing to look up.
      if (!account.get_vat_code().empty()) {
        EXPECT_TRUE(codes.code_exists(account.get_vat_code())) << number.to_string();
      }
    }
  }
}

TEST_F(Shipped_resources, TextsAreUtf8AndTheLicencesNameEveryLinkedLibrary)
{
  for (auto const& path : {files_.help_file_path(), files_.Ravnbok_licence_path(), files_.version_history_path(),
                           files_.third_party_licences_path()}) {
    auto const text = read_file(path);
    EXPECT_TRUE(utf_convert::is_valid_utf8(as_u8string_view(text))) << path;
  }
  for (auto const name : {Invoice_templates::header_file, Invoice_templates::address_file,
                          Invoice_templates::issuer_file, Invoice_templates::pay_transfer_file,
                          Invoice_templates::pay_fik_file, Invoice_templates::footer_file}) {
    auto const text = read_file(files_.invoice_template_dir_path() / fs::path(name));
    EXPECT_TRUE(utf_convert::is_valid_utf8(as_u8string_view(text))) << as_charptr(name.data());
  }
  auto const licences = read_file(files_.third_party_licences_path());
  // This looks only for the name somewhere in the text, not for the licence itself. A newly linked
  // library must be added to this list as well as to the file.
  for (auto const* library : {"FLTK", "Boost", "ICU", "OpenSSL", "zlib", "GSL", "CUPS"})
    EXPECT_NE(licences.find(library), std::string::npos) << library;
}

// The history's newest entry read "Version 0.1.0 (under udvikling)" while
// the about box named the program's own version.
TEST_F(Shipped_resources, TheVersionHistoryOpensWithTheProgramsOwnVersion)
{
  auto const history = read_file(files_.version_history_path());
  // The first match is taken as the newest entry, so new entries must be added at the top of the
  // history.
  auto const newest = history.find("Version ");
  // Must stop the test here: substr would throw if it were given a position past the end.
  ASSERT_NE(newest, std::string::npos);
  // Cuts out the line without its newline. The comparison is exact, so any words after the version
  // number make it fail.
  auto const line = history.substr(newest, history.find('\n', newest) - newest);
  EXPECT_EQ(line, "Version " + u8string_to_string(Version_information::file_version()));
}

}  // namespace
}  // namespace quorix
