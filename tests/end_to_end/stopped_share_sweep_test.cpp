// A start whose sweep meets a stopped backup's note naming its archive on a
// share that has stopped answering (a FUSE mount whose daemon is stopped):
// the archive's removal held the start in the kernel for good, before any
// window, deaf to signals. The sweep now leaves an archive that does not
// answer within its bound, with its note, for a later start.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ravnbok_engine/ravnbok_user_files.hpp"
#include "tests/end_to_end/book_files.hpp"
#include "tests/end_to_end/ravnbok_session.hpp"
#include "tests/end_to_end/stopped_share.hpp"

namespace {

using namespace test_support;
using end_to_end::Stopped_share;
namespace fs = std::filesystem;

TEST(Sweeping_over_a_stopped_share, AStartShowsTheBookListAndOneSignalEndsIt)
{
  if (auto const why = Stopped_share::unavailable()) GTEST_SKIP() << *why << ": no share can be stopped";
  Temp_dir home;
  auto const user_folder = home / ".ravnbok";
  fs::create_directory(user_folder);
  quorix::Ravnbok_user_files(user_folder, u8"Ravnbok", u8"Ravnbok");
  // A backup's note as the program writes it, its process gone, naming
  // its archive on the share.
  pid_t const gone = test_support::a_process_that_has_ended();
  std::string const name = "~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-1";
  Stopped_share share;
  write_file(share.underneath() / (name + ".tmp"), "half an archive");
  auto const archive = share.folder() / (name + ".tmp");
  auto const note = user_folder / (name + ".note");
  write_file(note, archive.string());

  share.stop();
  std::optional<Ravnbok_session> session;
  end_to_end::Share_answers_at_the_end const answers(share);
  end_to_end::start_beside_a_share(session, {.arguments = {}, .shared_home = home.path()});
  auto const book_list = session->wait_for_window("Ravnbok - Vælg regnskab", 30s);
  ASSERT_TRUE(book_list) << session->visible_windows() << session->log();
  ASSERT_EQ(::kill(session->program().pid(), SIGTERM), 0);
  EXPECT_EQ(session->wait_for_exit(60s), 0) << session->visible_windows() << session->log();
  auto const log = session->log();
  EXPECT_NE(log.find("] left \"" + note.string() + "\": its archive \"" + archive.string() +
                     "\" did not answer within 2000 ms, and goes at a later start[$]"),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::exists(note));
  EXPECT_EQ(end_to_end::lock_files(home.path()), std::vector<std::string>{});
}

}  // namespace
