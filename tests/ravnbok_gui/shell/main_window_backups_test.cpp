#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <FL/Fl_Menu_Bar.H>

#include "quorix/logging.hpp"
#include "quorix/u8string.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_gui/shell/backup_texts.hpp"
#include "ravnbok_gui_base/text_printer.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/ravnbok_gui/shell/backup_window.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

namespace backup_window {
namespace {

using namespace std::chrono_literals;

// The window's menu entry as the user picks it.
void pick(Ravnbok_main_window& window, Menu_command command)
{
  auto* const bar = window.get_menu_bar();
  bar->picked(&bar->menu()[find_menu_index(*bar, window.handler_of(command))]);
}

bool contains(std::vector<std::string> const& names, std::string const& name)
{
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::regex const stamp_prefix("\\d{8}T\\d{6} - ");

class Main_window_backups : public Backup_window_test {};

// A printout saved as PDF in the run, into a folder of its own, which the
// close stores; the window's folder as before once this goes.
struct Pdf_folder_of_the_run {
  explicit Pdf_folder_of_the_run(fs::path folder_) : folder(std::move(folder_))
  {
    fs::create_directory(folder);
    Text_printer::pdf_output_directory = folder;
  }
  ~Pdf_folder_of_the_run() { Text_printer::pdf_output_directory = before; }
  Pdf_folder_of_the_run(Pdf_folder_of_the_run const&) = delete;
  Pdf_folder_of_the_run& operator=(Pdf_folder_of_the_run const&) = delete;

  fs::path const before = Text_printer::pdf_output_directory;
  fs::path const folder;
};

TEST_F(Main_window_backups, BookBackupWritesTheChosenBookUnderTheProposedName)
{
  make_book(u8"Andet");
  make_book(u8"Ravn");
  auto& window = open();
  std::vector<std::u8string> offered;
  window.set_book_name_chooser([&](std::u8string const& title, std::vector<std::u8string> const& names) {
    EXPECT_EQ(title, u8"Vælg regnskab, der skal sikkerhedskopieres");
    offered = names;
    return std::u8string(u8"Ravn");
  });
  std::string proposed;
  when_shown("Vælg filnavn og placering for sikkerhedskopi", [&](Fl_Window& chooser) {
    proposed = test_support::chooser_file_name(chooser);
    // Typed without an extension.
    test_support::choose_in_chooser(chooser, files / "kopi");
  });
  std::string done;
  answer("Ravnbok", &done);
  pick(window, Menu_command::book_backup);

  EXPECT_EQ(offered, (std::vector<std::u8string>{u8"Andet", u8"Ravn"}));
  EXPECT_TRUE(std::regex_match(fs::path(proposed).filename().string(), std::regex("\\d{8}T\\d{6} - Ravn\\.ravbak")))
      << proposed;
  EXPECT_EQ(done, "Sikkerhedskopiering er udført");
  auto const listed = tar_listing(files / "kopi.ravbak");
  EXPECT_TRUE(contains(listed, "stamdata.csv")) << testing::PrintToString(listed);
  EXPECT_TRUE(contains(listed, "kontoplan.csv"));
  EXPECT_EQ(user_files.get_latest_backup_directory(), files);
  // The restore chooser used to start elsewhere than where the backup just went.
  EXPECT_EQ(user_files.get_latest_restore_directory(), files);
  EXPECT_FALSE(get_fingerprint_protected_metadata(Book_paths(user_dir / "2").metadata())
                   .get_last_backup_time_string()
                   .empty());
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  EXPECT_TRUE(window.shown());
}

// Each failure comes under the backup's own title and writes nothing; the
// window stays and shows the book selection. A failing file chooser once
// ended the program.
TEST_F(Main_window_backups, BookBackupFailuresAreToldUnderItsTitle)
{
  make_book(u8"Ravn");
  auto& window = open();
  window.set_book_name_chooser([](auto&, auto&) { return std::u8string(u8"Ravn"); });
  struct Case {
    char const* story;
    bool chooser_fails;
    bool book_in_use;
    std::string text;
  };
  Case const cases[] = {
      {"the chooser fails", true, false,
       "Backup af regnskabet \"Ravn\" mislykkedes:\nFejl ved valg af fil: kan ikke åbne vinduet"},
      {"the book is open elsewhere", false, true, "Regnskabet \"Ravn\" kunne ikke indlæses\nRegnskabet er i brug"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.story);
    window.set_backup_file_chooser([&](auto&, auto&, auto&, auto&, auto&) -> fs::path {
      if (c.chooser_fails) throw std::runtime_error("Fejl ved valg af fil: kan ikke åbne vinduet");
      return files / "kopi.ravbak";
    });
    Book_owner in_use;
    if (c.book_in_use) in_use = user_files.get_book(u8"Ravn");
    std::string text;
    answer("Fejl ved backup af regnskab", &text);
    window.backup_book(u8"");
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(files_in(files).empty());
    EXPECT_TRUE(window.shown());
    EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  }
}

TEST_F(Main_window_backups, SystemBackupHoldsTheIndexAndEveryBookOrTellsWhyNot)
{
  make_book(u8"Andet");
  make_book(u8"Ravn");
  auto& window = open();
  std::u8string proposed;
  window.set_backup_file_chooser([&](std::u8string const& title, std::u8string const& filter,
                                     std::u8string const& preset, std::u8string const& extension,
                                     fs::path const&) {
    EXPECT_EQ(title, u8"Vælg filnavn og placering for systemsikkerhedskopi");
    EXPECT_EQ(filter, u8"Ravnbok systemsikkerhedskopi\t*.ravsysbak");
    EXPECT_EQ(extension, u8".ravsysbak");
    proposed = preset;
    return files / "alt.ravsysbak";
  });
  std::string done;
  answer("Ravnbok", &done);
  pick(window, Menu_command::system_backup);
  EXPECT_EQ(done, "Systemsikkehedskopiering er udført");
  EXPECT_TRUE(std::regex_match(u8string_to_string(proposed), std::regex("\\d{8}T\\d{6} - system\\.ravsysbak")));
  auto const listed = tar_listing(files / "alt.ravsysbak");
  for (auto const* name : {"index.csv", "1/stamdata.csv", "2/kontoplan.csv"})
    EXPECT_TRUE(contains(listed, name)) << name << " in " << testing::PrintToString(listed);

  fs::remove(files / "alt.ravsysbak");
  auto const in_use = user_files.get_book(u8"Ravn");
  std::string text;
  answer("Fejl ved systemsikkerhedskopiering", &text);
  window.system_backup_handler();
  EXPECT_EQ(text, "Regnskabet \"Ravn\"\nkunne ikke låses - regnskabet er i brug");
  EXPECT_TRUE(files_in(files).empty());
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
}

// Books never backed up count as changed; one backed up since its last
// change does not.
TEST_F(Main_window_backups, ClosingBacksUpEachChangedBookIntoTheAutomaticBackupFolder)
{
  make_book(u8"Ravn A/S: 2024");
  make_book(u8"Bog");
  make_book(u8"Gemt");
  user_files.backup_book(user_files.get_book(u8"Gemt"), home / "gemt.ravbak", true);
  user_files.set_autoback_directory(files);
  auto& window = open();
  std::string report;
  on_box("Ravnbok", &report, [](Fl_Window& box) {
    screenshot(box, "report");
    press_return(box);
  });
  pick(window, Menu_command::file_close);

  EXPECT_FALSE(window.shown());
  EXPECT_EQ(report, "Følgende regnskaber blev automatisk sikkerhedskopierede:\n\nBog\nRavn A/S: 2024\n\ntil folderen:\n" +
                        files.string());
  auto const written = files_in(files);
  ASSERT_EQ(written.size(), 2u) << testing::PrintToString(written);
  std::vector<std::string> const names{" - Bog.ravbak", " - Ravn AS 2024.ravbak"};
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].substr(15), names[i]);
    EXPECT_TRUE(std::regex_match(written[i].substr(0, 18), stamp_prefix)) << written[i];
    EXPECT_TRUE(contains(tar_listing(files / written[i]), "stamdata.csv"));
  }
}

// A signal's close past its bound ends the program from inside the
// automatic backup's wait, and the log never told that the backup had then
// ended whole. The backup tells it from its own work as it ends, whatever
// the window's thread waits for then.
TEST_F(Main_window_backups, TheAutomaticBackupTellsItsWholeEndFromItsOwnWork)
{
  static std::optional<std::thread::id> told_by;
  told_by.reset();
  logging::Log_sink const sink([](std::string const& line, logging::severity_level) {
    if (line.find("automatic backup ended whole, books backed up into") != std::string::npos)
      told_by = std::this_thread::get_id();
  });
  make_book(u8"Bog");
  user_files.set_autoback_directory(files);
  auto& window = open();
  answer("Ravnbok", nullptr);
  window.hide();
  ASSERT_TRUE(told_by);
  EXPECT_NE(*told_by, std::this_thread::get_id()) << "told by the window's thread, once the wait had returned";
}

// Said without a look at the folder: on a share that has stopped
// answering the look cost every close its wait, a signal's its 20 seconds,
// though nothing was to be written there. Whether a book changed is told
// by the books' own files.
TEST_F(Main_window_backups, ClosingWithNothingChangedSaysSo)
{
  make_book(u8"Gemt");
  user_files.backup_book(user_files.get_book(u8"Gemt"), home / "gemt.ravbak", true);
  user_files.set_autoback_directory(files);
  auto& window = open();
  test_support::Hung_share share;
  std::string report;
  answer("Ravnbok", &report);
  window.hide();
  EXPECT_EQ(report, "Ingen regnskaber blev sikkerhedskopierede");
  EXPECT_TRUE(files_in(files).empty());
  EXPECT_EQ(share.looks(), 0);
}

// A folder set for the automatic backup and gone since (a stick pulled
// out) means no automatic backup, with nothing shown at the close; the log
// said nothing of it either. It tells why now.
TEST_F(Main_window_backups, ClosingWithTheAutomaticBackupsFolderGoneShowsNothingAndLogsWhy)
{
  make_book(u8"Ravn");
  auto const gone = home / "stik";
  fs::create_directory(gone);
  user_files.set_autoback_directory(gone);
  fs::remove(gone);
  auto& window = open();
  logging::set_log_level(logging::severity_level::debug);
  test_support::Log_capture log;
  pick(window, Menu_command::file_close);
  logging::set_log_level(logging::severity_level::info);

  EXPECT_FALSE(window.shown());
  for (auto const& line : log.at(logging::severity_level::debug))
    EXPECT_EQ(line.find("Modal window open"), std::string::npos) << line;
  auto const warnings = log.at(logging::severity_level::warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].ends_with("] automatic backup folder \"" + gone.string() +
                                    "\" is missing: no automatic backup[$]"))
      << warnings[0];
  EXPECT_FALSE(fs::exists(gone));
}

// The close's automatic backup looked at its folder on the window's
// thread: with the folder on a share that has stopped answering, the close
// hung there for good, without a box, before any bound of the close. So
// did the PDF folder stored at the close. The automatic backup's look waits
// behind its box with "Afbryd", which ends it, told as stopped, and the
// window closes; the PDF folder, chosen when the PDF was written, is
// stored as it is, without a look.
TEST_F(Main_window_backups, ACloseOverAShareThatStoppedAnsweringGoesOnAtAfbryd)
{
  make_book(u8"Ravn");
  user_files.set_autoback_directory(files);
  auto& window = open();
  Pdf_folder_of_the_run const pdf_folder(home / "pdf");
  test_support::Hung_share share;
  test_support::Log_capture log;
  std::string told;
  on_box("Sikkerhedskopiering af ændrede regnskaber", nullptr, [&](Fl_Window& backup) {
    screenshot(backup, "waiting-for-the-automatic-backups-folder");
    press_escape(backup);
    answer("Ravnbok", &told);
  });
  pick(window, Menu_command::file_close);

  EXPECT_FALSE(window.shown());
  EXPECT_EQ(told, "Automatisk sikkerhedskopiering afbrudt");
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_pdf_print_key), pdf_folder.folder);
  EXPECT_TRUE(files_in(files).empty());
  EXPECT_TRUE(log.contains("the folder \"" + files.string() + "\" does not answer; the user stopped the wait"));
  EXPECT_EQ(share.looks(), 1);
}

// A lost display asked the PDF folder again, without a display, and over a
// share that has stopped answering waited the close's whole bound for it,
// where the rest of such a close ends at once. The folder is stored as it
// was chosen, without a look.
TEST_F(Main_window_backups, ACloseWithoutADisplayStoresThePdfFolderWithoutALook)
{
  auto& window = open();
  Pdf_folder_of_the_run const pdf_folder(home / "pdf");
  test_support::Hung_share share;
  window.close_without_display(std::chrono::steady_clock::now() + 3s);
  EXPECT_EQ(share.looks(), 0);
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_pdf_print_key), pdf_folder.folder);
}

// A backup whose last folders lie on a share that has stopped answering:
// the chooser's start folder was looked at on the window's thread, which
// hung there, and again by the chooser itself once the window had asked on
// a worker. It is asked once, behind a box; at "Afbryd" the chooser starts
// in the home folder, and the backup, into a folder that answers, is made.
// The folders remembered after it are stored without a look.
TEST_F(Main_window_backups, TheBackupsFoldersOnAShareThatStoppedAnsweringAreLeftAtAfbryd)
{
  make_book(u8"Ravn");
  auto const shared = home / "deling";
  fs::create_directory(shared);
  user_files.set_latest_backup_directory(shared);
  user_files.set_latest_restore_directory(shared);
  auto& window = open();
  window.set_book_name_chooser([](auto&, auto&) { return std::u8string(u8"Ravn"); });
  test_support::Hung_share share;
  test_support::Log_capture log;
  std::string started_in;
  std::string done;
  on_box("Venter på folderen", nullptr, [&](Fl_Window& box) {
    screenshot(box, "waiting-for-the-start-folder");
    press_escape(box);
    when_shown("Vælg filnavn og placering for sikkerhedskopi", [&](Fl_Window& chooser) {
      started_in = fs::path(test_support::chooser_file_name(chooser)).parent_path().string();
      test_support::choose_in_chooser(chooser, files / "kopi.ravbak");
    });
    answer("Ravnbok", &done);
  });
  window.backup_book(u8"");

  // Not in the folder that did not answer: FLTK's own save chooser starts
  // where its proposed name takes it.
  EXPECT_NE(started_in, shared.string());
  EXPECT_TRUE(log.contains("the folder \"" + shared.string() + "\" does not answer; the user stopped the wait"));
  EXPECT_EQ(done, "Sikkerhedskopiering er udført");
  EXPECT_EQ(files_in(files), std::vector<std::string>{"kopi.ravbak"});
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_backup_dir_key), files);
  EXPECT_EQ(user_files.stored_dir(Ravnbok_user_files::latest_restore_dir_key), files);
  EXPECT_EQ(share.looks(), 1);
}

// A TCP port that takes connections and never says a word.
class Silent_listener {
public:
  Silent_listener()
  {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(socket_, 8), 0);
    EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  ~Silent_listener() { ::close(socket_); }
  Silent_listener(Silent_listener const&) = delete;
  Silent_listener& operator=(Silent_listener const&) = delete;

  std::string port() const { return std::to_string(port_); }
  // A connection waits to be taken.
  bool called() const
  {
    pollfd waiting{socket_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

private:
  int socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int port_ = 0;
};

// The uploader waits on a server that never answers; "Afbryd (Esc)" on its
// wait box stops it, and the program closes at once.
TEST_F(Main_window_backups, AfbrydStopsTheUploaderThatWaitsOnASilentServer)
{
  make_book(u8"Ravn");
  Silent_listener server;
  parameters.configured = true;
  parameters.shared_text = "hemmelig";
  parameters.target_override = "127.0.0.1";
  parameters.port_override = server.port();
  auto& window = make_window<Ravnbok_main_window>(installation, user_files, general_settings, temporary_settings,
                                                  uploader, u8"");
  ASSERT_TRUE(run_until([&] { return server.called(); }, 10));

  std::chrono::steady_clock::time_point pressed;
  when_shown("Fjernsikkerhedskopiering afsluttes", [&](Fl_Window& box) {
    EXPECT_TRUE(shell_test::shown_text(box).starts_with("Vent et øjeblik\n"));
    screenshot(box, "closing-wait");
    pressed = std::chrono::steady_clock::now();
    press_escape(box);
  });
  pick(window, Menu_command::file_close);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s);
  EXPECT_FALSE(window.shown());
  EXPECT_FALSE(uploader.is_started());
}

}  // namespace
}  // namespace backup_window
