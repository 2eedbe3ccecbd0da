/*
 * Checks get_filetype() on short byte strings written to a temporary file, on real files made by
 * command-line tools and on a file that does not exist. The extension belonging to each type is
 * tested apart from that, through filetype_and_extension. The generated files need convert, qpdf
 * and file to be installed.
 */
#include "quorix/filetype.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::run_command;
using test_support::Temp_dir;
using test_support::write_file;

TEST(Filetype, TellsTheTypeFromTheFirstBytes)
{
  struct Case {
    std::string_view what;
    std::string bytes;
    filetype type;
  };
  std::string const pad(32, 'x');
  // Some cases sit on either side of a limit: four bytes of a PDF are too few and five suffice,
  // and for a JPEG seven are too few and eight suffice. In a TIFF the byte order mark and the
  // number behind it must agree: II goes with 2A 00 and MM with 00 2A, so MM with 2A 00 is
  // refused.
  Case const cases[] = {
      {"empty", "", filetype::unrecognised},
      {"four bytes of a pdf", "%PDF", filetype::unrecognised},
      {"five bytes of a pdf", "%PDF-", filetype::pdf},
      {"pdf tested before jpeg", "%PDF-\xFF\xD8" + pad, filetype::pdf},
      {"seven bytes of a jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10J", 7), filetype::unrecognised},
      {"eight bytes of a jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JF", 8), filetype::jpg},
      {"little-endian tiff", std::string("II*\0\x08\0\0\0", 8), filetype::tiff},
      {"big-endian tiff", std::string("MM\0*\0\0\0\x08", 8), filetype::tiff},
      {"tiff with the magic number swapped", std::string("MM*\0\0\0\0\x08", 8), filetype::unrecognised},
      {"png", "\x89PNG\r\n\x1A\n", filetype::png},
      {"png in lower case", "\x89png\r\n\x1A\n", filetype::unrecognised},
      {"19 bytes of a webp", "RIFF\x10\0\0\0WEBPVP8 abc", filetype::unrecognised},
      {"20 bytes of a webp", std::string("RIFF\x10\0\0\0WEBPVP8 abcd", 20), filetype::webp},
      {"webp in lower case", std::string("riff\x10\0\0\0webpVP8 abcd", 20), filetype::unrecognised},
      {"riff that is no webp", std::string("RIFF\x10\0\0\0WAVEfmt abcd", 20), filetype::unrecognised},
      {"text", "Kære revisor, her er bilaget.", filetype::unrecognised},
  };
  Temp_dir dir;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // One name without an extension serves all cases, so the answer has to come from the contents.
    write_file(dir / "f", c.bytes);
    auto const found = get_filetype(dir / "f");
    EXPECT_EQ(found.type, c.type);
    // Both sides come from the tested code; the next test ties the extensions to literals.
    EXPECT_EQ(found.extension, filetype_and_extension(c.type).extension);
  }
}

TEST(Filetype, ExtensionsOfTheTypes)
{
  EXPECT_EQ(filetype_and_extension(filetype::unrecognised).extension, u8"");
  EXPECT_EQ(filetype_and_extension(filetype::pdf).extension, u8"pdf");
  EXPECT_EQ(filetype_and_extension(filetype::jpg).extension, u8"jpg");
  EXPECT_EQ(filetype_and_extension(filetype::tiff).extension, u8"tiff");
  EXPECT_EQ(filetype_and_extension(filetype::png).extension, u8"png");
  EXPECT_EQ(filetype_and_extension(filetype::webp).extension, u8"webp");
  // The cast lets a bare number through; the result must still be an empty extension.
  EXPECT_EQ(filetype_and_extension(filetype(7)).extension, u8"");
}

TEST(Filetype, AMissingFileIsAnErrorNotUnrecognised)
{
  Temp_dir dir;
  // An empty file is unrecognised, as the first test shows, while a missing one throws with its
  // path in the message.
  EXPECT_THROW_MSG(get_filetype(dir / "væk.pdf"), std::runtime_error,
                   "failed to open file\"" + (dir / "væk.pdf").string() + "\" for reading");
}

// Real files made by an image tool (the PDF by qpdf: the image tool's policy
// refuses to write PDF), judged by the system's own type guesser.
TEST(Filetype, AgreesWithFileOnGeneratedImages)
{
  struct Case {
    std::string name;
    // Run with the quoted output path appended, so the output file must be the tool's last
    // argument.
    std::string command;
    std::string mime;
    filetype type;
  };
  Case const cases[] = {
      {"a.pdf", "qpdf --empty", "application/pdf", filetype::pdf},
      {"a.jpg", "convert -size 16x12 gradient:red-blue", "image/jpeg", filetype::jpg},
      {"le.tiff", "convert -size 16x12 gradient:red-blue -define tiff:endian=lsb", "image/tiff", filetype::tiff},
      {"be.tiff", "convert -size 16x12 gradient:red-blue -define tiff:endian=msb", "image/tiff", filetype::tiff},
      {"a.png", "convert -size 16x12 gradient:red-blue", "image/png", filetype::png},
      {"a.webp", "convert -size 16x12 gradient:red-blue", "image/webp", filetype::webp},
  };
  Temp_dir dir;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    auto const path = dir / c.name;
    int status = -1;
    run_command(c.command + " '" + path.string() + "' 2>&1", &status);
    // Stops here if the tool failed, as the checks below need the file.
    ASSERT_EQ(status, 0);
    // The newline is the one that file prints after its answer.
    EXPECT_EQ(run_command("file -b --mime-type '" + path.string() + "'"), c.mime + "\n");
    EXPECT_EQ(get_filetype(path).type, c.type);
  }
  write_file(dir / "notes.txt", "ikke et billede\n");
  EXPECT_EQ(run_command("file -b --mime-type '" + (dir / "notes.txt").string() + "'"), "text/plain\n");
  EXPECT_EQ(get_filetype(dir / "notes.txt").type, filetype::unrecognised);
}
