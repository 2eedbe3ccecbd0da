// A termination signal while a file chooser is up, the desktop's (GTK's,
// which runs its own loop meanwhile) or the program's own: the chooser is
// cancelled, nothing chosen, and the program closes as its close box does.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/typed_sale.hpp"

namespace {

using namespace test_support;
using end_to_end::lock_files;
using end_to_end::Period;
using end_to_end::type_a_sale_and_the_next_text;
namespace fs = std::filesystem;

std::string const book_name = "Ravn ApS";

// Something to choose where the choosers open.
std::string const receipt = "kvittering.pdf";

// The files under the home that a chooser's answer would have made.
std::vector<std::string> files_made_from_a_choice(fs::path const& home)
{
  std::vector<std::string> found;
  for (auto const& entry : fs::recursive_directory_iterator(home)) {
    auto const extension = entry.path().extension();
    if ((extension == ".pdf" && entry.path() != home / receipt) || extension == ".ravbak")
      found.push_back(entry.path().string());
  }
  auto const attached = end_to_end::book_folder_named(home, book_name) / "kladdebilag";
  if (fs::exists(attached))
    for (auto const& entry : fs::directory_iterator(attached)) found.push_back(entry.path().string());
  return found;
}

}  // namespace

// The desktop's chooser runs GTK's loop, where the program's close never
// began: a SIGTERM, a hang-up or Ctrl+C did nothing while it was up, and
// the kill that followed at a session's end took the typed rows and left
// the lock. The program's own chooser, closed by the close, chose the
// folder it showed and the program tried to attach it ("Fejl ved
// tilføjelse af bilag"). Now either chooser is cancelled and the program
// ends at once with status 0, the rows stored, nothing chosen.
TEST(Chooser_close_end_to_end, ATerminationSignalCancelsTheChooserAndTheProgramClosesAsItsCloseBoxDoes)
{
  struct Case {
    std::string trace;
    bool desktop_chooser;
    // From the daybook: the keys, and the window that comes and the keys
    // that go on from there to the chooser.
    std::vector<std::string> keys;
    std::string between;
    std::vector<std::string> to_chooser;
    std::string chooser;
    int signal;
  };
  std::string const voucher_files = "Ravnbok - Ravn ApS - Bilagsfiler hørende til kassekladden";
  std::string const voucher_chooser = "Vælg fil(er), der skal tilføjes som bilag";
  Case const cases[] = {
      {"the desktop's voucher chooser", true, {"F4"}, voucher_files, {"F4"}, voucher_chooser, SIGTERM},
      {"the desktop's PDF chooser", true, {"ctrl+p"}, "Ravnbok - udskrift", {"Return"}, "Vælg destinationsfil",
       SIGINT},
      {"the desktop's backup chooser",
       true,
       {"alt+f", "i", "r"},
       "Vælg regnskab, der skal sikkerhedskopieres",
       {"Return"},
       "Vælg filnavn og placering for sikkerhedskopi",
       SIGHUP},
      {"the program's own voucher chooser", false, {"F4"}, voucher_files, {"F4"}, voucher_chooser, SIGTERM},
  };
  // Ctrl+C reaches the program even where the tests run as a job in the
  // background, which ignores it.
  std::signal(SIGINT, SIG_DFL);
  Period const period;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.trace + ", " + strsignal(c.signal));
    Ravnbok_session::Options options;
    options.fltk_file_chooser = !c.desktop_chooser;
    Ravnbok_session session(options);
    write_file(session.home() / receipt, "%PDF-1.4\n");
    auto const main_window = session.wait_until_ready();
    ASSERT_FALSE(main_window.empty()) << session.visible_windows();
    ASSERT_TRUE(session.create_book(main_window, book_name, period.first_day, period.last_day))
        << session.visible_windows();
    type_a_sale_and_the_next_text(session, main_window, period);
    session.press_keys(main_window, c.keys);
    auto const between = session.wait_for_window(c.between);
    ASSERT_TRUE(between) << session.visible_windows();
    session.press_keys(*between, c.to_chooser);
    auto const chooser = session.wait_for_window(c.chooser);
    ASSERT_TRUE(chooser) << session.visible_windows();
    // GTK gives its chooser's window a role of its own.
    auto const role = window_property(*chooser, "WM_WINDOW_ROLE");
    EXPECT_EQ(role.find("\"GtkFileChooserDialog\"") != std::string::npos, c.desktop_chooser) << role;
    session.screenshot("chooser");

    auto const sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(session.program().pid(), c.signal), 0);
    ASSERT_EQ(session.wait_for_exit(30s), 0) << session.program().error_output() << session.log();
    auto const took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    // About a second is what it takes even under the sanitizers on a busy
    // machine; one that waited for a user would take the 30 s above.
    EXPECT_LT(took, 10s) << took.count() << " ms";
    auto const log = session.log();
    EXPECT_NE(log.find("cancelled by the close"), std::string::npos) << log;
    EXPECT_EQ(log.find("Fejl ved tilføjelse af bilag"), std::string::npos) << log;
    end_to_end::expect_the_sale_and_the_next_text_stored(end_to_end::book_folder_named(session.home(), book_name),
                                                         period);
    EXPECT_EQ(lock_files(session.home()), std::vector<std::string>{});
    EXPECT_EQ(files_made_from_a_choice(session.home()), std::vector<std::string>{});
  }
}
