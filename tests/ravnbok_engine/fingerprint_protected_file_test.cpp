/*
 * Tests a file stream pair that keeps an MD5 digest, salted, in a ".checksum" sibling next to each
 * data file. The helpers save and load drive the normal path: write, commit, then read back with
 * the check on. Other tests go round the streams with write_file or remove, so that data and
 * sibling disagree or one is missing, and expect a std::runtime_error with a Danish message. The
 * rest read in one pass, where verify() gives the verdict, or break a save midway and compare the
 * folder with its earlier state. Each test works in its own Temp_dir.
 */
#include "ravnbok_engine/fingerprint_protected_file.hpp"

#include <cctype>
#include <csignal>
#include <iterator>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>

#include "ravnbok_engine/internal/system_calls.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::md5sum_of_salted;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

// Writes a whole file through the protected stream and commits it. Each failure must surface as
// std::runtime_error, because the fault tests below catch that type to learn that the save did not
// succeed.
void save(std::filesystem::path const& path, std::string const& content)
{
  fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) throw std::runtime_error("not open");
  out << content;
  // Without this call the data is dropped when the stream is destroyed, and the file and its
  // sibling stay as they were.
  out.commit();
}

std::string load(std::filesystem::path const& path, bool accept_missing = false)
{
  fingerprint_protected_ifile in(path, std::ios::binary, accept_missing);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lists every entry, so a temporary file left behind by a save shows up as an extra name when a
// test compares the set.
std::set<std::string> names_in(std::filesystem::path const& folder)
{
  std::set<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Text long enough to take several writes of the stream's buffer.
std::string large_text(char letter)
{
  std::string text;
  // In UTF-8 a line is 11 bytes plus the digits of i, which makes 133,890 bytes in all, far above
  // the 4096 byte limit set in the last test.
  for (int i = 0; i < 9000; ++i) text += std::string("\"æøå\";") + letter + std::to_string(i) + "\n";
  return text;
}

}  // namespace

TEST(Fingerprint_protected_file, sibling_is_md5_of_salt_and_data_without_line_end)
{
  Temp_dir dir;
  auto const data = dir / "index.csv";
  // All three rounds save to the same path, so the second and third also replace an existing pair.
  // The empty content shrinks the file to nothing, and its sibling is then the digest of the salt
  // alone.
  for (std::string const content : {"abc", "", "\"Søren\";\"a;b\"\n"}) {
    SCOPED_TRACE(content);
    save(data, content);
    EXPECT_EQ(read_file(data), content);
    auto const sibling = read_file(dir / "index.csv.checksum");
    EXPECT_EQ(sibling, md5sum_of_salted(data));
    EXPECT_EQ(sibling.size(), 32u);
    // Together with the size of 32 this rules out a line end, a file name or upper case letters in
    // the sibling.
    EXPECT_EQ(sibling.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(load(data), content);
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"index.csv", "index.csv.checksum"}));
}

TEST(Fingerprint_protected_file, validation_of_the_sibling)
{
  Temp_dir dir;
  auto const data = dir / "a.csv";
  write_file(data, "abc");
  auto const right = file_fingerprint::get_fingerprint(data);
  std::string upper = right;
  // The cast to unsigned char is needed because toupper is undefined for negative values. The
  // upper case row below only tests something because the digest contains at least one letter.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string sibling;
    bool valid;
  };
  // White space around the digest is tolerated, but the digits must match exactly: upper case, an
  // empty sibling and a digest one character short are all refused.
  Case const cases[] = {{right, true}, {right + "\n", true}, {"  " + right, true},
                        {upper, false}, {"", false},         {right.substr(1), false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sibling);
    write_file(dir / "a.csv.checksum", c.sibling);
    EXPECT_EQ(file_fingerprint::validate_fingerprint(data, false), c.valid);
  }

  // With the sibling gone, accept_missing decides whether the data can be read. It excuses a
  // missing sibling only, so a missing data file still fails, with a different message.
  std::filesystem::remove(dir / "a.csv.checksum");
  EXPECT_THROW_MSG(load(data), std::runtime_error, "Konsistenscheck fejlede for filen \"" + data.string() + "\"");
  EXPECT_EQ(load(data, true), "abc");
  EXPECT_THROW_MSG(load(dir / "none.csv", true), std::runtime_error, "filen kunne ikke åbnes");

  // A sibling without its data file.
  write_file(dir / "gone.csv.checksum", right);
  EXPECT_FALSE(file_fingerprint::validate_fingerprint(dir / "gone.csv", true));
}

TEST(Fingerprint_protected_file, a_file_changed_outside_the_program_is_refused)
{
  Temp_dir dir;
  auto const data = dir / "posteringer.csv";
  save(data, "\"1\";\"2019-01-01\";\"100,00\"\n");
  // Only one digit differs and the length is the same, so the change can be found by the digest
  // but not by the size. write_file leaves the sibling alone, which still describes the saved
  // text.
  write_file(data, "\"1\";\"2019-01-01\";\"900,00\"\n");
  EXPECT_THROW_MSG(load(data), std::runtime_error, "Konsistenscheck fejlede for filen \"" + data.string() + "\"");

  // Computes the sibling anew from the bytes now on disk, which accepts the outside change as the
  // new content.
  file_fingerprint::update_fingerprint_file(data);
  EXPECT_EQ(load(data), "\"1\";\"2019-01-01\";\"900,00\"\n");
}

namespace {

using Check = fingerprint_protected_ifile::Check;

// Lines of every length up to one longer than the blocks the file is read
// in, so that lines are cut at the blocks' ends and carried over.
std::string lines_across_blocks()
{
  std::string text;
  for (int i = 0; text.size() < 3'000'000; ++i) text += std::string(static_cast<std::size_t>(i % 977), 'a' + i % 26) + "\n";
  // One line of 1.5 million letters forces the reader to extend repeatedly before it finds a line
  // end.
  text += std::string(1'500'000, 'z') + "\n";
  return text + "sidste linje uden linjeskift";
}

// As the CSV reader takes the bytes: line by line straight from the buffer,
// asking for more where a line is not whole.
std::string read_by_lines(fingerprint_protected_ifile& in)
{
  // The cast to a reference throws std::bad_cast if the stream uses another kind of buffer, so the
  // test fails instead of reading wrongly.
  auto& bytes = dynamic_cast<Memory_streambuf&>(*in.rdbuf());
  std::string read;
  for (;;) {
    // Fetched again in each round, since consume() and extend() change what is unread. After
    // extend() the search starts over from the beginning of the unfinished line.
    auto const rest = bytes.unread();
    auto const end = rest.find('\n');
    if (end != rest.npos) {
      read += rest.substr(0, end + 1);
      bytes.consume(end + 1);
    } else if (!bytes.extend()) {
      // Nothing more can be fetched, so what remains is a last line without a line end, or nothing
      // at all.
      read += bytes.unread();
      return read;
    }
  }
}

}  // namespace

TEST(Fingerprint_protected_file, read_in_one_pass_gives_every_byte_and_the_digest_of_all)
{
  Temp_dir dir;
  auto const data = dir / "posteringer.csv";
  auto const text = lines_across_blocks();
  save(data, text);
  {
    fingerprint_protected_ifile in(data, std::ios::binary, false, Check::in_one_pass);
    EXPECT_EQ(read_by_lines(in), text);
    in.verify();
    EXPECT_EQ(in.known().size, text.size());
    // The digest is finalized on a separate MD5Sum built from the known one. It equals the
    // sibling, so the state kept by the stream already includes the salt.
    EXPECT_EQ(MD5Sum(in.known().digest).finalize(), read_file(dir / "posteringer.csv.checksum"));
    EXPECT_TRUE(in.known().is_at(data));
  }
  {
    // The same bytes must come out through the ordinary stream interface, which does not call
    // extend() itself.
    fingerprint_protected_ifile in(data, std::ios::binary, false, Check::in_one_pass);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  }
  for (auto const* content : {"", "én linje"}) {
    save(data, content);
    fingerprint_protected_ifile in(data, std::ios::binary, false, Check::in_one_pass);
    EXPECT_EQ(read_by_lines(in), content);
    in.verify();
    // The size counts bytes, not letters: "én linje" has 8 letters but takes 9 bytes in UTF-8.
    EXPECT_EQ(in.known().size, std::string_view(content).size());
  }
}

// Whether the reader reached the end or stopped at a row it could not read,
// a changed file is told as changed, and told again at every verify().
TEST(Fingerprint_protected_file, a_file_changed_outside_the_program_is_refused_in_one_pass)
{
  Temp_dir dir;
  auto const data = dir / "posteringer.csv";
  auto const text = lines_across_blocks();
  auto const refused = "Konsistenscheck fejlede for filen \"" + data.string() + "\"";
  for (auto const at : {std::size_t{10}, text.size() / 2, text.size() - 1}) {
    SCOPED_TRACE(at);
    save(data, text);
    auto changed = text;
    // Flips one bit and keeps the size. At the last position, for example, 't' becomes 'u', which
    // is found only if the digest covers the final byte.
    changed[at] ^= 0x01;
    write_file(data, changed);
    {
      fingerprint_protected_ifile in(data, std::ios::binary, false, Check::in_one_pass);
      EXPECT_THROW_MSG(read_by_lines(in), std::runtime_error, refused);
      EXPECT_THROW_MSG(in.verify(), std::runtime_error, refused);
    }
    fingerprint_protected_ifile in(data, std::ios::binary, false, Check::in_one_pass);
    std::string first_line;
    // Takes just the first line, which is empty, so verify() has to account for the changed byte
    // even when it lies far beyond what the caller read.
    std::getline(in, first_line);
    EXPECT_THROW_MSG(in.verify(), std::runtime_error, refused);
    EXPECT_THROW_MSG(in.verify(), std::runtime_error, refused);
  }

  std::filesystem::remove(data);
  // A sibling without data counts as a failed check, already in the constructor. Once the sibling
  // is removed too, the file merely cannot be opened, even with accept_missing.
  EXPECT_THROW_MSG(fingerprint_protected_ifile(data, std::ios::binary, false, Check::in_one_pass), std::runtime_error,
                   refused);
  std::filesystem::remove(dir / "posteringer.csv.checksum");
  EXPECT_THROW_MSG(fingerprint_protected_ifile(data, std::ios::binary, true, Check::in_one_pass), std::runtime_error,
                   "filen kunne ikke åbnes");
  write_file(data, "uden kontrolsum");
  fingerprint_protected_ifile in(data, std::ios::binary, true, Check::in_one_pass);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "uden kontrolsum");
  EXPECT_NO_THROW(in.verify());
}

TEST(Fingerprint_protected_file, a_folder_that_does_not_exist)
{
  Temp_dir dir;
  auto const data = dir / "missing" / "a.csv";
  {
    fingerprint_protected_ofile out(data, std::ios::binary | std::ios::trunc);
    // The constructor does not throw for a missing folder. The output is accepted without
    // complaint, and commit() is what reports the reason.
    EXPECT_FALSE(out.is_open());
    out << "abc";
    EXPECT_THROW_MSG(out.commit(), std::runtime_error,
                     "Kunne ikke oprette filen \"" + data.string() + "\": folderen findes ikke");
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// A writer that stops halfway, by an exception or by simply not committing,
// must leave the earlier file and its sibling exactly as they were.
TEST(Fingerprint_protected_file, an_uncommitted_write_changes_nothing)
{
  Temp_dir dir;
  auto const data = dir / "kunder.csv";
  save(data, "old");
  auto const old_sibling = read_file(dir / "kunder.csv.checksum");
  try {
    fingerprint_protected_ofile out(data, std::ios::binary | std::ios::trunc);
    out << large_text('x');
    // Unwinding destroys the stream before commit() is reached, after more text than its buffer
    // holds has been sent to it.
    throw std::runtime_error("caller failed");
  } catch (std::runtime_error const&) {
  }
  {
    fingerprint_protected_ofile out(data, std::ios::binary | std::ios::trunc);
    out << "new";
  }
  EXPECT_EQ(load(data), "old");
  EXPECT_EQ(read_file(dir / "kunder.csv.checksum"), old_sibling);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"kunder.csv", "kunder.csv.checksum"}));
}

// Fails every system call of a save in turn, once with a full disk and once
// with an I/O error: the pair on disk is always the old pair or the new one,
// the old one whenever the caller was told of a failure.
TEST(Fingerprint_protected_file, a_failing_call_at_any_step_leaves_the_old_pair_or_the_new)
{
  for (bool first_save : {false, true}) {
    for (int error : {ENOSPC, EIO}) {
      SCOPED_TRACE(first_save ? "no earlier file" : "earlier file");
      SCOPED_TRACE(error);
      Temp_dir dir;
      auto const data = dir / "varer.csv";
      auto const sibling = dir / "varer.csv.checksum";
      auto const old_text = large_text('o');
      auto const new_text = large_text('n');
      if (!first_save) save(data, old_text);
      auto const old_names = names_in(dir.path());
      auto const old_sibling = first_save ? std::string() : read_file(sibling);

      int calls = 0;
      {
        // Returning 0 lets the call proceed, so this save succeeds and merely counts the calls. It
        // starts from the same state as the rounds below, so that the count fits them.
        system_calls::scoped_fault_hook count([&](system_calls::call) { return ++calls, 0; });
        save(data, new_text);
      }
      auto const new_sibling = read_file(sibling);
      // Guards against a hook that is never reached: with no calls counted, the loop below would
      // not run and the test would pass without testing anything.
      ASSERT_GT(calls, 10);

      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        // Restores the starting state, since the previous round may have left the new pair.
        // Removing a file that is not there is no error, and this happens outside the hook, so it
        // does not shift the numbering.
        if (first_save) {
          std::filesystem::remove(data);
          std::filesystem::remove(sibling);
        } else {
          save(data, old_text);
        }
        int seen = 0;
        bool failed = false;
        try {
          // Fails the nth call alone. Later calls succeed, including those made while the stream
          // is destroyed, because the hook outlives the stream inside save.
          system_calls::scoped_fault_hook fail_nth([&](system_calls::call) { return ++seen == n ? error : 0; });
          save(data, new_text);
        } catch (std::runtime_error const&) {
          failed = true;
        }
        auto const names = names_in(dir.path());
        if (failed) {
          // For a first save the old names are the empty set, so a failure must leave neither file
          // nor sibling.
          EXPECT_EQ(names, old_names);
          if (!first_save) {
            EXPECT_EQ(read_file(data), old_text);
            EXPECT_EQ(read_file(sibling), old_sibling);
          }
        } else {
          // A failed call that the save did not report must still have given a complete new pair.
          EXPECT_EQ(names, (std::set<std::string>{"varer.csv", "varer.csv.checksum"}));
          EXPECT_EQ(read_file(data), new_text);
          EXPECT_EQ(read_file(sibling), new_sibling);
        }
      }
    }
  }
}

// The same under a real limit on file size, as a full disk gives it: the
// child's write fails with EFBIG, and the parent finds the old pair.
TEST(Fingerprint_protected_file, a_file_size_limit_leaves_the_old_pair)
{
  Temp_dir dir;
  auto const data = dir / "posteringer.csv";
  save(data, "old");
  auto const old_sibling = read_file(dir / "posteringer.csv.checksum");

  // The limit is set in a child because it applies to the whole process and would otherwise hit
  // the tests that follow.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write return an error that the
    // stream can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers only the soft limit. The text of 133,890 bytes exceeds it, while "old" was written
    // before the fork.
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save(data, large_text('n'));
    } catch (std::runtime_error const& e) {
      // The exit code tells the parent what happened: 0 for the expected message, 2 for another
      // one, 3 if the save succeeded. Leaving by _exit keeps the child from running the Temp_dir
      // destructor and the parent's checks.
      std::string const expected = "Fejl ved skrivning af filen \"" + data.string() + "\": filen er blevet for stor";
      ::_exit(e.what() == expected ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Rules out a child killed by a signal, for which the exit status would have no meaning.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(load(data), "old");
  EXPECT_EQ(read_file(dir / "posteringer.csv.checksum"), old_sibling);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"posteringer.csv", "posteringer.csv.checksum"}));
}
