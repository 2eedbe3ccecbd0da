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

void save(std::filesystem::path const& path, std::string const& content)
{
  fingerprint_protected_ofile out(path, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) throw std::runtime_error("not open");
  out << content;
  out.commit();
}

std::string load(std::filesystem::path const& path, bool accept_missing = false)
{
  fingerprint_protected_ifile in(path, std::ios::binary, accept_missing);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  for (int i = 0; i < 9000; ++i) text += std::string("\"æøå\";") + letter + std::to_string(i) + "\n";
  return text;
}

}  // namespace

TEST(Fingerprint_protected_file, sibling_is_md5_of_salt_and_data_without_line_end)
{
  Temp_dir dir;
  auto const data = dir / "index.csv";
  for (std::string const content : {"abc", "", "\"Søren\";\"a;b\"\n"}) {
    SCOPED_TRACE(content);
    save(data, content);
    EXPECT_EQ(read_file(data), content);
    auto const sibling = read_file(dir / "index.csv.checksum");
    EXPECT_EQ(sibling, md5sum_of_salted(data));
    EXPECT_EQ(sibling.size(), 32u);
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
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string sibling;
    bool valid;
  };
  Case const cases[] = {{right, true}, {right + "\n", true}, {"  " + right, true},
                        {upper, false}, {"", false},         {right.substr(1), false}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.sibling);
    write_file(dir / "a.csv.checksum", c.sibling);
    EXPECT_EQ(file_fingerprint::validate_fingerprint(data, false), c.valid);
  }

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
  write_file(data, "\"1\";\"2019-01-01\";\"900,00\"\n");
  EXPECT_THROW_MSG(load(data), std::runtime_error, "Konsistenscheck fejlede for filen \"" + data.string() + "\"");

  file_fingerprint::update_fingerprint_file(data);
  EXPECT_EQ(load(data), "\"1\";\"2019-01-01\";\"900,00\"\n");
}

TEST(Fingerprint_protected_file, a_folder_that_does_not_exist)
{
  Temp_dir dir;
  auto const data = dir / "missing" / "a.csv";
  {
    fingerprint_protected_ofile out(data, std::ios::binary | std::ios::trunc);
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
        system_calls::scoped_fault_hook count([&](system_calls::call) { return ++calls, 0; });
        save(data, new_text);
      }
      auto const new_sibling = read_file(sibling);
      ASSERT_GT(calls, 10);

      for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        if (first_save) {
          std::filesystem::remove(data);
          std::filesystem::remove(sibling);
        } else {
          save(data, old_text);
        }
        int seen = 0;
        bool failed = false;
        try {
          system_calls::scoped_fault_hook fail_nth([&](system_calls::call) { return ++seen == n ? error : 0; });
          save(data, new_text);
        } catch (std::runtime_error const&) {
          failed = true;
        }
        auto const names = names_in(dir.path());
        if (failed) {
          EXPECT_EQ(names, old_names);
          if (!first_save) {
            EXPECT_EQ(read_file(data), old_text);
            EXPECT_EQ(read_file(sibling), old_sibling);
          }
        } else {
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

  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      save(data, large_text('n'));
    } catch (std::runtime_error const& e) {
      std::string const expected = "Fejl ved skrivning af filen \"" + data.string() + "\": filen er blevet for stor";
      ::_exit(e.what() == expected ? 0 : 2);
    }
    ::_exit(3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(load(data), "old");
  EXPECT_EQ(read_file(dir / "posteringer.csv.checksum"), old_sibling);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"posteringer.csv", "posteringer.csv.checksum"}));
}
