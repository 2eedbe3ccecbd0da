/*
 * Checks an MD5 digest, fed whole or in pieces, and the checksum of a file, which digests a salt
 * followed by the file's bytes. Text may be added until the digest is finalized; after that it can
 * be read but no longer extended. Known digests serve as the measure for short texts, and the
 * md5sum program, run through a shell, for files in a temporary folder.
 */
#include "quorix/md5sum.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/not_a_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::Temp_dir;

namespace {

struct Vector {
  std::string_view text;
  std::string_view digest;
};

// RFC 1321, appendix A.5, and the sentence every MD5 tool is tried on.
constexpr Vector vectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
    {"The quick brown fox jumps over the lazy dog.", "e4d909c290d0fb1ca068ffaddf22cbd0"},
};

// Bytes with no period that lines up with the 64-byte block or the 32768-byte read.
std::string pattern(std::size_t size)
{
  std::string bytes(size, '\0');
  // Takes bits 13 to 20 of the product, since its lowest bits repeat after a short run: bit 0
  // merely alternates with the index.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

std::string md5sum_tool(std::string const& command)
{
  // Starts at -1, so a status that is never filled in fails the check below.
  int status = -1;
  auto const out = test_support::run_command(command + " | md5sum", &status);
  EXPECT_EQ(status, 0);
  // The tool prints the 32 hexadecimal digits first and a name after them.
  return out.substr(0, 32);
}

}  // namespace

TEST(MD5Sum, PublishedVectorsWholeAndInPieces)
{
  for (auto const& v : vectors) {
    SCOPED_TRACE(v.text);
    EXPECT_EQ(MD5Sum(v.text).fingerprint(), v.digest);
    // The sizes lie around the 64-byte block and around 56, where the eight-byte length no longer
    // fits into the last block. The text of 80 digits in pieces of 63 completes its first block
    // with one byte of the second piece and leaves 16. The empty text gets no update at all.
    for (std::size_t piece : {1, 3, 55, 56, 63, 64, 65}) {
      MD5Sum sum;
      for (std::size_t at = 0; at < v.text.size(); at += piece) sum.update(v.text.substr(at, piece));
      EXPECT_EQ(sum.finalize(), v.digest) << "pieces of " << piece;
    }
  }
}

TEST(MD5Sum, MillionLetters)
{
  MD5Sum sum;
  // 1000 is 15 blocks and 40 bytes, so the pieces keep starting at different places within a
  // block.
  std::string const thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) sum.update(thousand);
  EXPECT_EQ(sum.finalize(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5Sum, FinishesOnce)
{
  MD5Sum open;
  EXPECT_THROW_MSG(open.fingerprint(), std::runtime_error, "MD5Sum: not finalized");
  open.update("abc");
  EXPECT_EQ(open.finalize(), "900150983cd24fb0d6963f7d28e17f72");
  // Finalizing again must return the same digest rather than pad and digest once more.
  EXPECT_EQ(open.finalize(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(open.fingerprint(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_THROW_MSG(open.update("d"), std::runtime_error, "MD5Sum: already finalized");

  // Constructing from a text finalizes at once, so even an empty update is refused.
  MD5Sum done(std::string("abc"));
  EXPECT_THROW_MSG(done.update(""), std::runtime_error, "MD5Sum: already finalized");
}

TEST(FileChecksum, EqualsMd5sumOfSaltAndFile)
{
  Temp_dir dir;
  test_support::write_file(dir / "salt", file_checksum_salt);
  // One byte to either side of a full read, and two full reads with 5 bytes over.
  for (std::size_t size : {0, 1, 32767, 32768, 32769, 65536 + 5}) {
    SCOPED_TRACE(size);
    auto const file = dir / "data";
    test_support::write_file(file, pattern(size));
    // The order of the files given to cat matters, as the salt is digested first. With an empty
    // salt the result is the plain sum of the file.
    EXPECT_EQ(file_checksum(file, file_checksum_salt),
              md5sum_tool("cat '" + (dir / "salt").string() + "' '" + file.string() + "'"));
    EXPECT_EQ(file_checksum(file, ""), md5sum_tool("cat '" + file.string() + "'"));
  }
}

TEST(FileChecksum, HundredMegabytes)
{
  Temp_dir dir;
  auto const file = dir / "big";
  {
    std::string const chunk = pattern(1'000'003);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t left = 100'000'000; left > 0;) {
      // The last write is shorter: 99 whole chunks make 99,000,297 bytes and leave 999,703.
      auto const n = std::min(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  test_support::write_file(dir / "salt", file_checksum_salt);
  EXPECT_EQ(file_checksum(file, file_checksum_salt),
            md5sum_tool("cat '" + (dir / "salt").string() + "' '" + file.string() + "'"));
}

// A pipe held the digest for good, waiting for a writer, and a link to
// /dev/zero was read without end: each is refused unread, by name, as a
// folder is. Each runs in a child ended after 10 seconds, so that one that
// waits fails rather than hangs.
TEST(FileChecksum, RefusesWhatCannotBeRead)
{
  Temp_dir dir;
  EXPECT_THROW_MSG(file_checksum(dir / "mangler æ", ""), std::runtime_error,
                   "Kunne ikke åbne filen " + (dir / "mangler æ").string());
  auto const file = dir / "valgt";
  // Puts one kind of non-file after another at the same path and runs the check on it with the
  // reason expected in the message.
  test_support::with_each_kind_at(file, dir.path(), [&](test_support::Not_a_file const& kind) {
    EXPECT_EQ(test_support::refusal_of([&] { file_checksum(file, file_checksum_salt); }),
              "Filen \"" + file.string() + "\" " + kind.why);
  });
}
