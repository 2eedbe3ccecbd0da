#include "ravnbok_engine/archive_file.hpp"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/test_support.hpp"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Root reads a file of mode 000 all the same: for the scope, this thread
// does without the capabilities that pass over a file's mode, as any other
// user would.
class Bound_by_file_modes {
public:
  Bound_by_file_modes()
  {
    if (::geteuid() != 0) return;
    EXPECT_EQ(::syscall(SYS_capget, &header_, saved_), 0) << std::strerror(errno);
    __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
    bound[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
    EXPECT_EQ(::syscall(SYS_capset, &header_, bound), 0) << std::strerror(errno);
  }
  ~Bound_by_file_modes()
  {
    if (::geteuid() == 0) ::syscall(SYS_capset, &header_, saved_);
  }
  Bound_by_file_modes(Bound_by_file_modes const&) = delete;
  Bound_by_file_modes& operator=(Bound_by_file_modes const&) = delete;

private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

std::set<std::string> names_in(fs::path const& folder)
{
  std::set<std::string> names;
  for (auto const& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A user folder holding stopped backups' notes, and a folder beside it
// for their archives.
struct Stopped_backups {
  explicit Stopped_backups(char const* archives_folder)
      : notes(dir / "brugerfolder"), archives(dir / archives_folder)
  {
    fs::create_directory(notes);
    fs::create_directory(archives);
  }
  std::string named(int n, std::string const& suffix) const
  {
    return "~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-" + std::to_string(n) + suffix;
  }
  fs::path note_of(int n) const { return notes / named(n, ".note"); }
  fs::path archive_of(int n) const { return archives / named(n, ".tmp"); }

  test_support::Temp_dir dir;
  fs::path const notes;
  fs::path const archives;
  pid_t const gone = test_support::a_process_that_has_ended();
};

// A folder named like a stopped backup's note kept the program from
// starting: the note was read with a stream, whose failure on a folder
// escaped as the library's English text from every start and every backup.
// What cannot be a note is now left where it is, with a warning, and the
// notes beside it are still swept.
TEST(Archive_file_sweep, LeavesWhatCannotBeReadAsANoteAndSweepsTheRest)
{
  Stopped_backups const backups("kopier");
  auto const& dir = backups.dir;
  auto const& notes = backups.notes;
  auto const& archives = backups.archives;
  auto const named = [&](int n, std::string const& suffix) { return backups.named(n, suffix); };
  auto const note_of = [&](int n) { return backups.note_of(n); };
  auto const archive_of = [&](int n) { return backups.archive_of(n); };

  // 1: a note as a stopped backup leaves it, with its archive.
  write_file(archive_of(1), "half an archive");
  write_file(note_of(1), archive_of(1).string());
  // 2: a folder of a note's name.
  fs::create_directory(note_of(2));
  // 3: a note that cannot be read, naming an archive that is there.
  write_file(archive_of(3), "half an archive");
  write_file(note_of(3), archive_of(3).string());
  fs::permissions(note_of(3), fs::perms::none);
  // 4: a note naming a folder of an archive's name.
  fs::create_directory(archive_of(4));
  write_file(note_of(4), archive_of(4).string());
  // 5: a pipe of a note's name, which a plain open would wait on for ever.
  ASSERT_EQ(::mkfifo(note_of(5).c_str(), 0600), 0);
  // 6: a link of a note's name to nothing, which was left without a word.
  fs::create_symlink(notes / "intet", note_of(6));
  // 7: a link of a note's name to a note as a backup leaves it: the program
  // writes no links there.
  write_file(archive_of(7), "half an archive");
  write_file(dir / "note", archive_of(7).string());
  fs::create_symlink(dir / "note", note_of(7));

  test_support::Log_capture log;
  int removed = -1;
  {
    Bound_by_file_modes const bound;
    ASSERT_LT(::open(note_of(3).c_str(), O_RDONLY | O_CLOEXEC), 0) << "the unreadable note could be read";
    EXPECT_NO_THROW(removed = Archive_file::sweep_noted(notes));
  }
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(names_in(notes), (std::set<std::string>{named(2, ".note"), named(3, ".note"), named(4, ".note"),
                                                     named(5, ".note"), named(6, ".note"), named(7, ".note")}));
  EXPECT_EQ(names_in(archives), (std::set<std::string>{named(3, ".tmp"), named(4, ".tmp"), named(7, ".tmp")}));
  EXPECT_EQ(read_file(archive_of(3)), "half an archive");

  auto const warnings = log.at(logging::severity_level::warning);
  std::string const all = testing::PrintToString(warnings);
  EXPECT_EQ(warnings.size(), 6u) << all;
  for (auto const& path : {note_of(2), note_of(3), archive_of(4), note_of(5), note_of(6), note_of(7)})
    EXPECT_NE(all.find(path.string()), std::string::npos) << path << " not named in " << all;
}

// A note whose text held a NUL made the sweep delete the file named before
// it: the whole path was checked, its last part a proper archive's name,
// but unlink was given the C string, which ends at the NUL. A start then
// refused the book whose master data had gone. A note is now taken only
// when its text is what a backup writes there, the absolute name of an
// archive of its own from the note's process; any other goes, with its
// text in the log, and nothing else does.
TEST(Archive_file_sweep, ANoteThatNamesNoArchiveOfItsOwnDeletesNothingButItself)
{
  test_support::Temp_dir dir;
  auto const notes = dir / "brugerfolder";
  fs::create_directories(notes / "1");
  fs::create_directory(dir / "andet");
  fs::create_directory(dir / "kopier");
  pid_t const gone = test_support::a_process_that_has_ended();
  std::string const archive_name = "~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-1.tmp";
  auto const book_file = notes / "1" / "stamdata.csv";
  auto const outside = dir / "andet" / "fil.txt";
  auto const link = dir / "kopier-link";
  write_file(book_file, "stamdata");
  write_file(outside, "andet");
  fs::create_directory_symlink(dir / "kopier", link);
  // Named like an archive of the process, but no backup writes such a name.
  auto const look_alike = dir / "kopier" / ("~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-kopi.tmp");
  write_file(look_alike, "brugerens fil");

  struct Case {
    char const* what;
    std::string text;
    std::string shown;
  };
  using namespace std::string_literals;
  Case const cases[] = {
      {"a file of a book", book_file.string() + "\0/"s + archive_name, book_file.string() + "\\x00/" + archive_name},
      {"a file outside the user folder", outside.string() + "\0/"s + archive_name,
       outside.string() + "\\x00/" + archive_name},
      {"a link to a folder", link.string() + "\0/"s + archive_name, link.string() + "\\x00/" + archive_name},
      {"a relative name", "kopier/" + archive_name, "kopier/" + archive_name},
      {"a name no backup gives", look_alike.string(), look_alike.string()},
      {"a name with a line end", (dir / "kopier" / archive_name).string() + "\n",
       (dir / "kopier" / archive_name).string() + "\\x0a"},
  };
  int n = 0;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    auto const note = notes / ("~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-" + std::to_string(++n) + ".note");
    write_file(note, c.text);
    test_support::Log_capture log;
    EXPECT_EQ(Archive_file::sweep_noted(notes), 0);
    EXPECT_EQ(read_file(book_file), "stamdata");
    EXPECT_EQ(read_file(outside), "andet");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(look_alike), "brugerens fil");
    EXPECT_EQ(names_in(notes), std::set<std::string>{"1"});
    auto const warnings = log.at(logging::severity_level::warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with("] removing \"" + note.string() + "\", which names no archive of a stopped backup: \"" +
                                      c.shown + "\"[$]"))
        << warnings[0];
  }
}

// "~ravnbok-sikkerhedskopi.tmp" starts like an archive of a backup and ends
// like one, the two sharing its one dot: cutting both off left a length
// below zero, and the search for the process's number read the heap until
// it met a '-' or faulted. Every start of the engine over a user folder
// holding "~ravnbok-sikkerhedskopi.note", and every backup into a folder
// holding the ".tmp", ended so. Names about as long are no archive either.
TEST(Archive_file_sweep, ANameNoLongerThanAnArchivesPrefixAndSuffixIsNoArchive)
{
  test_support::Temp_dir dir;
  std::vector<std::string> names;
  for (std::string const suffix : {"tmp", "note"}) {
    for (std::string const middle : {"", ".", "..", ".-.", ".1.", ".-1.", ".1-."})
      names.push_back("~ravnbok-sikkerhedskopi" + middle + suffix);
    // One byte shorter in the prefix.
    names.push_back("~ravnbok-sikkerhedskop." + suffix);
  }
  for (auto const& name : names) write_file(dir / name, "brugerens fil");
  // A note that names such a file, as a backup's note names its archive.
  pid_t const gone = test_support::a_process_that_has_ended();
  write_file(dir / ("~ravnbok-sikkerhedskopi." + std::to_string(gone) + "-1.note"),
             (dir / "~ravnbok-sikkerhedskopi.tmp").string());

  EXPECT_EQ(Archive_file::sweep(dir.path()), 0);
  EXPECT_EQ(Archive_file::sweep_noted(dir.path()), 0);
  // The note goes, as one that names no archive of its own.
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>(names.begin(), names.end()));
  for (auto const& name : names) EXPECT_EQ(read_file(dir / name), "brugerens fil") << name;
}


// A start whose sweep met a stopped backup's note naming its archive on a
// share that had stopped answering waited in the archive's removal for
// good: no window, and no signal acted on. The removal is now given a
// bound, past which the archive and its note are left, with a warning, for
// a later start. Here the share is the seam held: released after ten
// seconds at the latest, so that a sweep that waits for it fails rather
// than hangs.
TEST(Archive_file_sweep, AnArchiveThatDoesNotAnswerIsLeftWithItsNoteForALaterStart)
{
  Stopped_backups const backups("share");
  auto const& notes = backups.notes;
  auto const archive = backups.archive_of(1);
  auto const note = backups.note_of(1);
  write_file(archive, "half an archive");
  write_file(note, archive.string());

  std::mutex mutex;
  std::condition_variable changed;
  bool answering = false;
  auto const answer = [&] {
    std::lock_guard const lock(mutex);
    answering = true;
    changed.notify_all();
  };
  system_calls::scoped_fault_hook const share([&](system_calls::call call) {
    if (call != system_calls::call::unlink) return 0;
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return answering; });
    return 0;
  });
  test_support::Log_capture log;
  auto const began = std::chrono::steady_clock::now();
  EXPECT_EQ(Archive_file::sweep_noted(notes), 0);
  auto const took = std::chrono::steady_clock::now() - began;
  EXPECT_GE(took, Archive_file::archive_answer_bound);
  EXPECT_LT(took, Archive_file::archive_answer_bound + std::chrono::seconds(2));
  EXPECT_EQ(read_file(archive), "half an archive");
  EXPECT_EQ(read_file(note), archive.string());
  EXPECT_EQ(log.at(logging::severity_level::warning).size(), 1u);
  EXPECT_TRUE(log.contains("] left \"" + note.string() + "\": its archive \"" + archive.string() +
                           "\" did not answer within 2000 ms, and goes at a later start[$]"))
      << testing::PrintToString(log.at(logging::severity_level::warning));

  // Once the share answers, the removal left running ends, and nothing
  // else: the next sweep finds the archive gone and takes the note.
  answer();
  EXPECT_TRUE(test_support::eventually([&] { return !fs::exists(archive); }));
  EXPECT_TRUE(fs::exists(note));
  EXPECT_EQ(Archive_file::sweep_noted(notes), 0);
  EXPECT_FALSE(fs::exists(note));
}

}  // namespace
}  // namespace quorix
