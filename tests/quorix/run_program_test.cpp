/*
 * Checks that a program gets its arguments unchanged, with no shell in between, and that the
 * result tells a normal exit, an end by signal and a failed start apart. A nonzero status, a
 * signal and a failed start must each deny success.
 */
#include "quorix/run_program.hpp"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;

TEST(Run_program, ArgumentsReachTheProgramAsTheyAreAndRunNothing)
{
  test_support::Temp_dir const home;
  // HOME points to the temporary folder, so a shell that expanded one of the words would leave the
  // file owned where the last check looks for it.
  test_support::Scoped_env const env("HOME", home.path().string());
  std::vector<std::string> const words = {"a\"$(touch $HOME/owned)\"b", "`touch $HOME/owned`", "; touch x", "'", " ",
                                          "æøå", "--", "-d"};
  // printf repeats its format until the arguments are used up, so each word comes out on its own
  // line. The backslash and n reach it as two characters, and it makes the newline itself.
  std::vector<std::string> argv = {"printf", "%s\\n"};
  argv.insert(argv.end(), words.begin(), words.end());
  auto const run = run_program(argv);
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.succeeded());
  std::string expected;
  for (auto const& word : words) expected += word + "\n";
  EXPECT_EQ(run.output, expected);
  EXPECT_FALSE(std::filesystem::exists(home / "owned"));
}

TEST(Run_program, OutputAndErrorComeThroughOnePipeInOrderWithTheStatus)
{
  // With a pipe for each stream, the order between "ud" and "fejl" would be lost.
  auto const run = run_program({"sh", "-c", "echo ud; echo fejl >&2; echo ud igen; exit 3"});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.output, "ud\nfejl\nud igen\n");
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_FALSE(run.succeeded());
}

TEST(Run_program, ProgramEndedBySignalIsNoSuccess)
{
  // $$ is the shell's own process id, so it ends itself; with no exit status to report, the field
  // holds -1.
  auto const run = run_program({"sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, -1);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_FALSE(run.succeeded());
}

TEST(Run_program, MissingProgramIsNotStarted)
{
  test_support::Temp_dir const empty;
  // An empty folder as PATH gives ENOENT even where lp is installed.
  test_support::Scoped_env const path("PATH", empty.path().string());
  auto const run = run_program({"lp", "-d", "kontor"});
  EXPECT_FALSE(run.started);
  EXPECT_EQ(run.start_error, ENOENT);
  EXPECT_FALSE(run.succeeded());
}

TEST(Run_program, ProgramReadsNothingAndInheritsNoFileOfOurs)
{
  // Standard input is empty; only the three standard descriptors are open.
  auto const run = run_program({"sh", "-c", "cat; ls /proc/self/fd | wc -l"});
  // An inherited standard input could make cat wait or add text, and each further inherited
  // descriptor would raise the count above 4.
  ASSERT_TRUE(run.succeeded());
  // 0, 1, 2 and the folder ls lists.
  EXPECT_EQ(run.output, "4\n");
}
