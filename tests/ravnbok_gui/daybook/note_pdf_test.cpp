/*
 * Checks that a note's text becomes a PDF that can be read again, and that a failed writing leaves
 * nothing behind. The notes are written to a temporary folder and read back with the outside tools
 * pdftotext and qpdf, so both must be installed. The failure test brings about a write error in a
 * child process by limiting the file size there.
 */
#include "ravnbok_gui/daybook/note_pdf.hpp"

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "quorix/u8string.hpp"
#include "tests/ravnbok_gui_base/pdf_check.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
namespace fs = std::filesystem;

namespace {

// What pdftotext reads from the file, line by line as printed.
std::string read_back(fs::path const& file)
{
  // The last "-" sends the text to standard output. The path stands in single quotes, so it must
  // not hold one itself.
  return test_support::run_command("pdftotext -layout -enc UTF-8 '" + file.string() + "' -");
}

// Trailing blanks and the closing form feed are pdftotext's, not the note's.
std::string lines_of(std::string text)
{
  std::string result;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    auto line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    // A last line without a line break gets one here; the loop below then reduces line breaks at
    // the end to a single one.
    result += line + "\n";
    start = end + 1;
  }
  while (result.ends_with("\n\n")) result.pop_back();
  return result;
}

class Note_pdf_test : public ::testing::Test {
protected:
  test_support::Temp_dir dir;
  // Declared after dir because members are initialised in that order and the path is built from
  // it.
  fs::path const file = dir / "notat.pdf";
};

TEST_F(Note_pdf_test, TheNoteReadsBackWordForWordFoldedAtEightyColumns)
{
  // 60 + 1 + 40 is 101 characters, so the line is broken at its space. The 81 c's have no space
  // within reach and are cut at 80, which leaves "c slut" for the next line.
  std::string const sixty(60, 'a');
  std::string const forty(40, 'b');
  std::string const eighty_one(81, 'c');
  std::string const note = "Kvittering for kaffe og wienerbrød mangler.\n"
                           "Beløbet blev betalt kontant på Ærø; se også bilag 17.\n"
                           "\n" +
                           sixty + " " + forty + "\n" + eighty_one + " slut\n";
  write_note_pdf(string_to_u8string(note), file);
  print_test::expect_sound_pdf(file);
  EXPECT_EQ(lines_of(read_back(file)), "Kvittering for kaffe og wienerbrød mangler.\n"
                                       "Beløbet blev betalt kontant på Ærø; se også bilag 17.\n"
                                       "\n" +
                                           sixty + "\n" + forty + "\n" + std::string(80, 'c') + "\n" + "c slut\n");
}

TEST_F(Note_pdf_test, ANoteOfLineBreaksOnlyIsAPdfOfEmptyLines)
{
  write_note_pdf(u8"\n\n\n", file);
  print_test::expect_sound_pdf(file);
  EXPECT_EQ(test_support::run_command("qpdf --show-npages '" + file.string() + "'"), "1\n");
  EXPECT_EQ(read_back(file).find_first_not_of(" \n\f"), std::string::npos);
}

// A full disk met while the note is written: the half-written file must not
// stay where the voucher files dialogue would take it as the note.
TEST_F(Note_pdf_test, ANoteThatCannotBeWrittenWholeLeavesNoFile)
{
  // Written whole once to learn its size, so that half of it is sure to be too little.
  std::string const long_note(20000, 'x');
  write_note_pdf(string_to_u8string(long_note), file);
  auto const size = static_cast<rlim_t>(fs::file_size(file));
  fs::remove(file);

  // The limit holds for the whole process, and a lowered hard limit cannot normally be raised
  // again, so it is set in a child.
  pid_t const child = ::fork();
  if (child == 0) {
    // The signal would by default end the child at the limit. When it is ignored, the write fails
    // with an error that write_note_pdf can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit const most{size / 2, size / 2};
    ::setrlimit(RLIMIT_FSIZE, &most);
    try {
      write_note_pdf(string_to_u8string(long_note), file);
    } catch (std::runtime_error const& e) {
      // Exit code 4 means the right message and no file, 5 a file left behind, 6 another message
      // and 0 no error at all. _exit leaves without running destructors or the parent's exit
      // handlers.
      bool const told = std::string(e.what()) == "Filen '" + file.string() + "' kunne ikke skrives";
      ::_exit(told ? (fs::exists(file) ? 5 : 4) : 6);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code has a meaning only when the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST_F(Note_pdf_test, AFileThatCannotBeMadeIsRefused)
{
  EXPECT_THROW(write_note_pdf(u8"tekst", dir / "mangler" / "notat.pdf"), std::runtime_error);
  // The missing folder must not be made on the way.
  EXPECT_FALSE(fs::exists(dir / "mangler"));
}

}  // namespace
