#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <FL/Fl_Menu_Bar.H>

#include "quorix/logging.hpp"
#include "ravnbok_engine/book_owner.hpp"
#include "ravnbok_engine/on_scope_exit.hpp"
#include "ravnbok_engine/internal/system_calls.hpp"
#include "ravnbok_engine/restore.hpp"
#include "ravnbok_gui/shell/start_up.hpp"
#include "ravnbok_gui_base/action_guard.hpp"
#include "ravnbok_gui_base/platform.hpp"
#include "tests/ravnbok_gui/shell/backup_window.hpp"
#include "tests/ravnbok_gui/shell/hung_share.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support_gui/file_chooser_driver.hpp"

namespace backup_window {
namespace {

void pick(Ravnbok_main_window& window, Menu_command command)
{
  auto* const bar = window.get_menu_bar();
  bar->picked(&bar->menu()[find_menu_index(*bar, window.handler_of(command))]);
}

void choose_when_shown(std::string const& title, fs::path const& file)
{
  test_support::Gui_test::when_shown(title,
                                     [file](Fl_Window& chooser) { test_support::choose_in_chooser(chooser, file); });
}

std::string const choose_backup = "Vælg sikkerhedskopi, der skal indlæses";
std::string const choose_system_backup = "Vælg systemsikkerhedskopi, der skal indlæses";

class Main_window_restores : public Backup_window_test {
protected:
  fs::path backup_of(std::u8string const& name)
  {
    auto const archive = files / (u8string_to_string(name) + ".ravbak");
    user_files.backup_book(user_files.get_book(name), archive, true);
    return archive;
  }
  // The book folders and the index; the settings change with every restore.
  std::map<std::string, std::string> books()
  {
    auto all = tree(user_dir);
    std::erase_if(all, [](auto const& file) { return file.first.starts_with("indstillinger.csv"); });
    return all;
  }
  fs::path folder_of(std::u8string const& name)
  {
    for (auto const& row : user_files.get_index())
      if (row.book_name == name) return user_dir / fs::path(row.folder_name());
    ADD_FAILURE() << "no book " << u8string_to_string(name);
    return {};
  }
};

// The restore puts in place what was backed up; what comes on top is its
// own record of the restore: the master data, the lineage and the journal's
// note of it.
TEST_F(Main_window_restores, BookBackupRestoredOverAChangedBookGivesTheBackedUpContent)
{
  make_book(u8"Ravn");
  auto const archive = backup_of(u8"Ravn");
  std::map<std::string, std::string> backed_up;
  {
    Unpacked_Ravnbok_backup const unpacked(archive);
    backed_up = tree(unpacked.get_book_folder());
  }
  {
    Book book(user_files, general_settings, temporary_settings, std::u8string(u8"Ravn"));
    book.add_journal_comment(u8"efter kopien", Transaction_or_invoice_number());
  }
  auto& window = open();
  choose_when_shown(choose_backup, archive);
  std::string question;
  std::string done;
  on_box("Ravnbok", &question, [&](Fl_Window& box) {
    screenshot(box, "overwrite-question");
    press_button(box, 2);
    answer("Ravnbok", &done);
  });
  pick(window, Menu_command::book_restore);

  EXPECT_EQ(question, "Regnskabet \"Ravn\" findes allerede\nSkal det eksisterende regnskab overskrives?");
  EXPECT_EQ(done, "Sikkerhedskopi af regnskabet\n\"Ravn\"\nindlæst");
  auto const restored = tree(folder_of(u8"Ravn"));
  std::set<std::string> differing;
  for (auto const& [name, bytes] : backed_up)
    if (!restored.contains(name) || restored.at(name) != bytes) differing.insert(name);
  EXPECT_EQ(differing, (std::set<std::string>{"posteringer.csv", "posteringer.csv.checksum", "slægtslinje.csv",
                                              "slægtslinje.csv.checksum", "stamdata.csv", "stamdata.csv.checksum"}));
  EXPECT_EQ(restored.at("posteringer.csv").find("efter kopien"), std::string::npos);
  EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn"});
  EXPECT_EQ(user_files.get_latest_restore_directory(), files);
  EXPECT_TRUE(window.shown());
}

// Whatever goes wrong, the book in place stays as it was, byte for byte.
TEST_F(Main_window_restores, ABackupThatCannotBeRestoredLeavesTheBookUntouchedAndSaysWhy)
{
  make_book(u8"Ravn");
  auto const archive = backup_of(u8"Ravn");
  auto damaged = test_support::read_file(archive);
  // One letter of the chart's data: the archive stays whole, the chart's
  // checksum fails.
  auto const at = damaged.find("Bank", damaged.find("kontoplan.csv"));
  ASSERT_NE(at, std::string::npos);
  damaged.replace(at, 4, "Bonk");
  test_support::write_file(files / "skadet.ravbak", damaged);
  test_support::write_file(files / "rod.ravbak", "ikke en sikkerhedskopi");
  auto& window = open();

  struct Case {
    char const* story;
    fs::path file;
    bool overwrite;
    bool book_in_use;
    std::string title;
    std::string text_start;
  };
  Case const cases[] = {
      // Once told with the archive reader's words and the file's first bytes.
      {"not a backup", files / "rod.ravbak", false, false, "Fejl ved indlæsning af sikkerhedskopi",
       "Filen \"" + (files / "rod.ravbak").string() + "\" er ikke en sikkerhedskopi fra Ravnbok og kan ikke indlæses"},
      {"a damaged chart", files / "skadet.ravbak", true, false, "Fejl ved indlæsning af sikkerhedskopi",
       "Indlæsning af sikkerhedskopi af regnskabet\n\"Ravn\"\nfra filen\n\"" + (files / "skadet.ravbak").string() +
           "\" mislykkedes:\nFejl ved læsning af fil med kontoplan, "},
      {"the book is open elsewhere", archive, true, true, "Fejl ved indlæsning af sikkerhedskopi",
       "Regnskabet \"Ravn\" kunne ikke indlæses\nRegnskabet er i brug"},
      {"the user keeps the book", archive, false, false, "", ""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.story);
    Book_owner in_use;
    if (c.book_in_use) in_use = user_files.get_book(u8"Ravn");
    auto const before = books();
    choose_when_shown(choose_backup, c.file);
    std::string text;
    if (c.file != files / "rod.ravbak")
      on_box("Ravnbok", nullptr, [&](Fl_Window& box) {
        if (c.overwrite) return press_button(box, 2);
        press_escape(box);
      });
    if (!c.title.empty()) answer(c.title, &text);
    window.book_restore_handler();
    EXPECT_TRUE(text.starts_with(c.text_start)) << text;
    EXPECT_EQ(books(), before);
    EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  }
}

// A close from outside that stops a wait of a restore (here the look at
// the chooser's start folder, on a share that has stopped answering) would
// have reached the restore handler as a failure: an error in the log and
// an alert, which the close had to close; and then the chooser opened all
// the same, for the close to cancel, where FLTK's own lists the home
// folder, which may hold the stopped share. It is the close's stop: no
// chooser opens, the restore is not begun, nothing is told, and the close
// follows.
TEST_F(Main_window_restores, AStopByTheCloseEndsTheRestoreWithoutAWord)
{
  make_book(u8"Ravn");
  auto const before = books();
  user_files.set_latest_restore_directory(files);
  auto& window = open();
  std::vector<std::pair<int, struct sigaction>> handlers;
  for (int const signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    handlers.emplace_back(signal, action);
  }
  On_scope_exit const as_before([&] {
    forget_termination_signals();
    close_on_termination_signals({});
    cancel_file_choosers_when({});
    forget_held_actions_when({});
    for (auto const& [signal, action] : handlers) ::sigaction(signal, &action, nullptr);
  });
  ASSERT_TRUE(catch_termination_signals());
  int closes = 0;
  close_on_termination_signals([&] {
    ++closes;
    return true;
  });
  test_support::Hung_share share;
  when_shown("Venter på folderen", [](Fl_Window&) { std::raise(SIGHUP); });
  test_support::Log_capture log;
  pick(window, Menu_command::book_restore);
  EXPECT_TRUE(run_until([&] { return carry_out_requested_close() || closes > 0; }));

  EXPECT_EQ(closes, 1);
  EXPECT_EQ(log.at(logging::severity_level::error), std::vector<std::string>{});
  EXPECT_TRUE(log.contains("the folder \"" + files.string() + "\" does not answer; the close stopped the wait"));
  EXPECT_TRUE(log.contains("file chooser \"" + choose_backup + "\" cancelled by the close before it showed"));
  EXPECT_EQ(books(), before);
  EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
}

// A disk that fails at any one call of the restore, the worker's included:
// the book in place is then either the old one or the restored one, never a
// mix, and the user is told which.
// The failing calls are shared out between parts, each a test of its own,
// so that none runs near a time-out on a slow or busy machine.
class Main_window_restore_faults : public Main_window_restores, public ::testing::WithParamInterface<int> {
public:
  static constexpr int parts = 4;
};

TEST_P(Main_window_restore_faults, AFileSystemFailureAnywhereInARestoreLeavesTheOldBookOrTheRestoredOne)
{
  make_book(u8"Ravn");
  auto const archive = backup_of(u8"Ravn");
  std::string backed_up_chart;
  {
    Unpacked_Ravnbok_backup const unpacked(archive);
    backed_up_chart = test_support::read_file(Book_paths(unpacked.get_book_folder()).layout());
  }
  auto& window = open();
  std::atomic<int> calls = 0;
  auto const restore = [&](int fail_at) {
    calls = 0;
    system_calls::scoped_fault_hook const hook([&, fail_at](system_calls::call) { return ++calls == fail_at ? EIO : 0; });
    choose_when_shown(choose_backup, archive);
    std::string outcome;
    on_boxes([&](Fl_Window& box) {
      auto const title = std::string(box.label());
      if (shell_test::shown_text(box).ends_with("Skal det eksisterende regnskab overskrives?")) {
        press_button(box, 2);
        return false;
      }
      outcome = title + ": " + shell_test::shown_text(box);
      press_return(box);
      return true;
    });
    window.book_restore_handler();
    // A restored book opens on its daybook; a failed restore leaves the
    // book selection. Either way the book is let go of for the next round.
    auto const expected = outcome.starts_with("Fejl") ? now_showing_type::book_select : now_showing_type::daybook;
    EXPECT_EQ(window.get_showing(), expected) << outcome;
    window.show_book_select();
    return outcome;
  };
  // Changed after the backup, so the old book and the restored one differ.
  auto const change = [&] {
    Book book(user_files, general_settings, temporary_settings, std::u8string(u8"Ravn"));
    book.add_journal_comment(u8"efter kopien", Transaction_or_invoice_number());
  };
  change();
  EXPECT_EQ(restore(0), "Ravnbok: Sikkerhedskopi af regnskabet\n\"Ravn\"\nindlæst");
  int const all = calls;
  ASSERT_GT(all, 10);
  int failed = 0;
  // Every call would take minutes through the chooser; a spread of them
  // reaches every stage: unpacking, copying, checking, replacing.
  int const step = std::max(1, all / 40);
  for (int n = 1 + GetParam() * step; n <= all; n += parts * step) {
    SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(all));
    change();
    auto const before = books();
    auto const outcome = restore(n);
    if (outcome.starts_with("Fejl ved indlæsning af sikkerhedskopi: ")) {
      ++failed;
      EXPECT_EQ(books(), before);
    } else {
      EXPECT_EQ(outcome, "Ravnbok: Sikkerhedskopi af regnskabet\n\"Ravn\"\nindlæst");
      EXPECT_EQ(user_files.get_book_names(), std::vector<std::u8string>{u8"Ravn"});
      EXPECT_EQ(test_support::read_file(Book_paths(folder_of(u8"Ravn")).layout()), backed_up_chart);
      EXPECT_EQ(test_support::read_file(Book_paths(folder_of(u8"Ravn")).journal()).find("efter kopien"),
                std::string::npos);
    }
    // The book, old or restored, opens as the next start opens it.
    EXPECT_NO_THROW(Book(user_files, general_settings, temporary_settings, std::u8string(u8"Ravn")));
  }
  EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Part, Main_window_restore_faults, ::testing::Range(0, Main_window_restore_faults::parts));

TEST_F(Main_window_restores, OneBookComesBackOutOfASystemBackup)
{
  make_book(u8"Andet");
  make_book(u8"Ravn");
  user_files.backup_system(files / "alt.ravsysbak", nullptr, [] {});
  user_files.remove_book_folder(u8"Ravn");
  auto& window = open();
  std::vector<std::u8string> offered;
  window.set_book_name_chooser([&](std::u8string const& title, std::vector<std::u8string> const& names) {
    EXPECT_EQ(title, u8"Vælg regnskab, der skal indlæses fra systemsikkerhedskopi");
    offered = names;
    return std::u8string(u8"Ravn");
  });
  choose_when_shown(choose_system_backup, files / "alt.ravsysbak");
  std::string done;
  answer("Ravnbok", &done);
  pick(window, Menu_command::book_restore_from_system_backup);
  EXPECT_EQ(offered, (std::vector<std::u8string>{u8"Andet", u8"Ravn"}));
  EXPECT_EQ(done, "Sikkerhedskopi af regnskabet\n\"Ravn\"\nindlæst");
  EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"Andet", u8"Ravn"}));
  EXPECT_EQ(tree(folder_of(u8"Ravn")).at("kontoplan.csv"), tree(folder_of(u8"Andet")).at("kontoplan.csv"));
}

TEST_F(Main_window_restores, FullRestoreAsksFirstAndReplacesEveryBookOrNone)
{
  make_book(u8"Andet");
  make_book(u8"Ravn");
  user_files.backup_system(files / "alt.ravsysbak", nullptr, [] {});
  user_files.remove_book_folder(u8"Andet");
  make_book(u8"Ny");
  test_support::write_file(files / "rod.ravsysbak", "ikke en sikkerhedskopi");
  auto& window = open();
  std::vector<std::u8string> const current{u8"Ny", u8"Ravn"};

  {
    SCOPED_TRACE("answered no: no file is asked for");
    std::string warning;
    on_box("Ravnbok", &warning, [](Fl_Window& box) { press_escape(box); });
    pick(window, Menu_command::system_restore);
    EXPECT_EQ(warning, "ALLE eksisterende regnskaber slettes!");
    EXPECT_EQ(user_files.get_book_names(), current);
  }
  {
    SCOPED_TRACE("a file that is no backup");
    choose_when_shown(choose_system_backup, files / "rod.ravsysbak");
    std::string text;
    answer("Fejl ved indlæsning af systemsikkerhedskopi", &text);
    on_box("Ravnbok", nullptr, [](Fl_Window& box) { press_button(box, 2); });
    pick(window, Menu_command::system_restore);
    EXPECT_EQ(text, "Filen \"" + (files / "rod.ravsysbak").string() +
                        "\" er ikke en systemsikkerhedskopi fra Ravnbok og kan ikke indlæses");
    EXPECT_EQ(user_files.get_book_names(), current);
  }
  {
    SCOPED_TRACE("the backup");
    choose_when_shown(choose_system_backup, files / "alt.ravsysbak");
    std::string done;
    on_box("Ravnbok", nullptr, [&](Fl_Window& box) {
      press_button(box, 2);
      answer("Ravnbok", &done);
    });
    pick(window, Menu_command::system_restore);
    EXPECT_EQ(done, "Indlæsning af systemsikkerhedskopi er udført");
    EXPECT_EQ(user_files.get_book_names(), (std::vector<std::u8string>{u8"Andet", u8"Ravn"}));
    EXPECT_EQ(window.get_showing(), now_showing_type::book_select);
  }
}

}  // namespace
}  // namespace backup_window
