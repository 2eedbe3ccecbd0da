/*
 * Checks deflate against Python's zlib, byte for byte and by letting Python expand our output, and
 * then inflate against deflate. The two differ in reach: deflate is given up to a MiB, while
 * inflate takes texts of at most 131072 bytes and throws on longer ones as it does on damaged
 * streams.
 */
#include "quorix/deflate.hpp"

#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.hpp"

namespace {

std::string random_bytes(std::size_t count, unsigned seed)
{
  // A fixed seed makes the bytes the same in every run.
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xff);
  return bytes;
}

// Repetitive text with some variation, so compression has work to do.
std::string ledger_text(std::size_t count)
{
  std::string text;
  for (int line = 0; text.size() < count; ++line)
    text += "Bilag " + std::to_string(line) + ";2024-01-" + std::to_string(1 + line % 28) + ";Husleje æøå;" +
            std::to_string(line * 37 % 10007) + ",00\n";
  // The loop overshoots by part of a line. The cut gives the exact size that the tests at 131072
  // and 131073 bytes rely on, though it may split a letter.
  text.resize(count);
  return text;
}

TEST(Deflate, MatchesZlibCompressAtDefaultLevelAndExpandsAgain)
{
  struct Case {
    char const* what;
    std::string text;
  };
  Case const cases[] = {
      {"empty", ""},
      {"one byte", "a"},
      {"with NUL bytes", std::string("a\0b\0\0c", 6)},
      {"ledger text, several windows of input", ledger_text(600000)},
      {"random MiB, compressed form over several windows", random_bytes(1 << 20, 7)},
  };
  // One interpreter judges every case: it compresses each input itself and
  // expands each of our outputs.
  test_support::Temp_dir dir;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    test_support::write_file(dir / ("in" + std::to_string(i)), cases[i].text);
    test_support::write_file(dir / ("ours" + std::to_string(i)), quorix::deflate(cases[i].text));
  }
  int status = -1;
  // The script stands in single quotes for the shell, so it must hold none itself.
  test_support::run_command("cd " + dir.path().string() + " && python3 -c '" +
                                "import zlib\n"
                                "for i in range(" + std::to_string(std::size(cases)) + "):\n"
                                "  open(f\"zlib{i}\", \"wb\").write(zlib.compress(open(f\"in{i}\", \"rb\").read()))\n"
                                "  open(f\"back{i}\", \"wb\").write(zlib.decompress(open(f\"ours{i}\", \"rb\").read()))\n"
                                "'",
                            &status);
  // Without this stop a failed script would leave the zlib and back files missing for the
  // comparisons below.
  ASSERT_EQ(status, 0);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    auto const n = std::to_string(i);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to a MiB of binary.
    EXPECT_TRUE(test_support::read_file(dir / ("ours" + n)) == test_support::read_file(dir / ("zlib" + n)));
    EXPECT_TRUE(test_support::read_file(dir / ("back" + n)) == cases[i].text);
  }
}

TEST(Inflate, ExpandsTextsThatFitOneWindow)
{
  // 131072 is the largest size accepted, and one byte less is tried beside it.
  std::string const cases[] = {"", "x", ledger_text(131071), ledger_text(131072), random_bytes(131072, 3)};
  for (auto const& text : cases) {
    SCOPED_TRACE(text.size());
    EXPECT_TRUE(quorix::inflate(quorix::deflate(text)) == text);
  }
}

TEST(Inflate, RefusesDamagedAndOversizedStreams)
{
  std::string const valid = quorix::deflate(ledger_text(5000));
  std::string flipped = valid;
  // XOR with a nonzero value is sure to change the byte.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
  // Cutting five bytes removes the four-byte checksum that ends a zlib stream and one byte before
  // it. The last case is a sound stream whose text is one byte too long.
  std::string const cases[] = {
      "",
      "no zlib stream here",
      valid.substr(0, valid.size() - 5),
      flipped,
      quorix::deflate(ledger_text(131073)),
  };
  for (auto const& compressed : cases) {
    SCOPED_TRACE(compressed.size());
    EXPECT_THROW_MSG(quorix::inflate(compressed), std::runtime_error, "inflate failed");
  }
}

}  // namespace
