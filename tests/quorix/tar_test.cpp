/*
 * Tests the tar writer and reader against each other, against GNU tar and against archives built
 * by hand. Writing goes through tar::archive, which adds entries and keeps its file only after
 * commit, or through tar::pack, which handles a whole folder; tar::unpack restores one. The
 * helpers at the top build header blocks byte by byte, so that expected output and malformed input
 * do not depend on the writer under test. Failures are checked by message and by what is left on
 * disk. The cancel test changes the global logging control and has to put it back.
 */
#include "quorix/tar.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "quorix/logging.hpp"
#include "quorix/user_cancel.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

// These 31 bytes make the writer put a 128-byte preamble before the first header, so GNU tar can
// read the archive only after the preamble is cut off.
std::string const backup_text = "ravbak - Ravnbok sikkerhedskopi";
// One block of NUL bytes ends an archive from this writer, where GNU tar writes at least two.
std::string const end_block(512, '\0');

// Fills the digits from the right, three bits at a time, and keeps leading zeros: octal(8, 3)
// gives "010". Higher digits that do not fit are dropped.
std::string octal(unsigned long long value, int digits)
{
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 3) text[static_cast<std::size_t>(i)] = static_cast<char>('0' + (value & 7));
  return text;
}

// The fields a test may vary. The defaults describe an empty regular file, so a test names only
// what differs; type '5' is a folder, '1' a hard link and '2' a symbolic link.
struct Header {
  std::string name;
  char type = '0';
  unsigned long long size = 0;
  std::string prefix = {};
  std::string magic = "ustar";
  std::string linkname = {};
};

// A header block as our writer lays it out; the reader's fixtures vary it.
std::string header_block(Header const& h)
{
  std::string block(512, '\0');
  // copy writes at most 100 bytes and adds no terminator. The block is NUL from the start, so a
  // shorter name is still terminated.
  h.name.copy(&block[0], 100);
  std::string const mode = h.type == '5' ? "0040777" : "0100777";
  mode.copy(&block[100], 7);
  (octal(h.size, 11)).copy(&block[124], 11);
  // The checksum is defined over the header with its own field read as eight blanks, so they must
  // be in place before the sum is taken.
  block.replace(148, 8, 8, ' ');
  block[156] = h.type;
  h.linkname.copy(&block[157], 100);
  h.magic.copy(&block[257], 6);
  block.replace(263, 2, "00");
  h.prefix.copy(&block[345], 155);
  unsigned sum = 0;
  // The bytes must be added as unsigned: where char is signed, a non-ASCII name would lower the
  // sum.
  for (unsigned char c : block) sum += c;
  // Seven digits and a NUL fill the field's eight bytes exactly, so the block stays 512 bytes
  // long.
  block.replace(148, 8, octal(sum, 7) + '\0');
  return block;
}

// Rounds up to whole blocks: 1 byte becomes 512, while 0 and 512 stay as they are, so an empty
// file has no data blocks.
std::string padded(std::string data)
{
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return data;
}

// The header is followed directly by the data, filled up to a whole block; the end block is left
// to the caller.
std::string file_entry(std::string const& name, std::string const& data)
{
  return header_block({.name = name, .size = data.size()}) + padded(data);
}

// The reader puts the archive's path in front of errors found inside it, so tests need to state
// only the inner message.
std::string wrapped(fs::path const& archive, std::string const& inner)
{
  return "Fejl under behandling af filen \"" + archive.string() + "\": " + inner;
}

// Returns only the exit status. In a pipeline that is the status of the last command, and the
// redirection applies to that command too.
int run(std::string const& command)
{
  int status = -1;
  test_support::run_command(command + " 2>&1", &status);
  return status;
}

std::string run_output(std::string const& command)
{
  return test_support::run_command(command);
}

// Files of sizes around the block and copy-buffer boundaries, nested
// folders, an empty folder and non-ASCII names.
void make_tree(fs::path const& root)
{
  fs::create_directories(root / "bilag/2024");
  fs::create_directories(root / "tom");
  std::pair<char const*, std::size_t> const files[] = {
      {"kontoplan.csv", 1},        {"tom fil", 0},         {"bilag/kvittering æøå.pdf", 511},
      {"bilag/2024/blok", 512},    {"bilag/2024/x", 513},  {"bilag/2024/to blokke", 1024},
      {"stor", 300000},
  };
  for (auto const& [name, size] : files) {
    std::string data(size, '\0');
    // The letters depend on both position and size, so a mix-up of files shows. They repeat every
    // 26 bytes, which does not divide 512, so a lost or doubled block shifts the letters after it.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 7 + size) % 26);
    write_file(root / name, data);
  }
}

// Folders are walked in no fixed order, and sorting depends on the locale. Sorting by bytes makes
// the listing comparable with a fixed text.
std::string sorted_listing(std::string const& command) { return run_output(command + " | LC_ALL=C sort"); }

// ---- writing

TEST(Check_cancel, ThrowsOnlyWhenTheFlagIsSet)
{
  // A null pointer stands for work that cannot be cancelled and passes just like a flag that is
  // not set.
  std::atomic<bool> flag{false};
  EXPECT_NO_THROW(quorix::check_cancel(nullptr));
  EXPECT_NO_THROW(quorix::check_cancel(&flag));
  flag = true;
  EXPECT_THROW_MSG(quorix::check_cancel(&flag), quorix::user_cancel, "afbrudt af bruger");
}

TEST(Tar_archive, EmptyArchiveIsPreambleAndOneEndBlock)
{
  struct Case {
    std::string preamble;
    std::string expected_preamble;
  };
  // The fixed parts of a preamble are the 4 bytes of "128\n", this note of 51 bytes and a final
  // newline. That leaves 72 for the text; the 31 bytes of backup_text are followed by 41 blanks to
  // reach 128.
  std::string const note = "\nRemove first 128 bytes to get a standard tar file\n";
  Case const cases[] = {
      {"", ""},
      {backup_text, "128\n" + backup_text + note + std::string(41, ' ') + "\n"},
      {std::string(72, 'p'), "128\n" + std::string(72, 'p') + note + "\n"},
  };
  Temp_dir dir;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.preamble);
    {
      quorix::tar::archive archive(dir / "x.ravbak", dir.path(), nullptr, c.preamble);
      // Without commit the destructor would remove the file again, so it must come before the end
      // of the scope.
      archive.commit();
    }
    EXPECT_EQ(read_file(dir / "x.ravbak"), c.expected_preamble + end_block);
  }
  // The file from the last round must go first, or the check below could not tell whether the
  // refused constructor had created one.
  fs::remove(dir / "x.ravbak");
  EXPECT_THROW_MSG(quorix::tar::archive(dir / "x.ravbak", dir.path(), nullptr, std::string(73, 'p')),
                   std::runtime_error, "noise too long");
  EXPECT_FALSE(fs::exists(dir / "x.ravbak"));
}

// Compares the whole archive byte for byte with blocks built here. The file sizes are one byte,
// exactly one block and zero, the three cases of padding.
TEST(Tar_archive, EntriesAreHeadersAndPaddedBlocksInTheOrderAdded)
{
  Temp_dir dir;
  auto const base = dir / "book";
  fs::create_directories(base / "sub");
  write_file(base / "one", "x");
  write_file(base / "block", std::string(512, 'b'));
  write_file(base / "empty", "");
  {
    // Entry names are taken relative to the base, so base / "one" is stored as "one".
    quorix::tar::archive archive(dir / "x.tar", base, nullptr, "");
    archive.add_file(base / "one", nullptr);
    archive.add_file(base / "block", nullptr);
    archive.add_file(base / "empty", nullptr);
    archive.add_directory(base / "sub", false, nullptr);
    archive.commit();
  }
  // The full block gets no padding, the empty file is a header alone, and the folder's name gains
  // a closing slash.
  std::string const expected = header_block({.name = "one", .size = 1}) + "x" + std::string(511, '\0') +
                               header_block({.name = "block", .size = 512}) + std::string(512, 'b') +
                               header_block({.name = "empty"}) + header_block({.name = "sub/", .type = '5'}) +
                               end_block;
  // As hex, the many NUL bytes stay visible when the comparison fails.
  EXPECT_EQ(test_support::hex(read_file(dir / "x.tar")), test_support::hex(expected));
}

TEST(Tar_archive, GnuTarListsAndExtractsWhatPackWrites)
{
  Temp_dir dir;
  make_tree(dir / "src");
  quorix::tar::pack(dir / "src", dir / "x.ravbak", nullptr, backup_text, true);
  fs::create_directory(dir / "out");
  // tail counts from 1, so +129 skips exactly the 128 bytes of preamble.
  std::string const plain = "tail -c +129 " + (dir / "x.ravbak").string();
  // Asserted, since the comparisons below mean nothing if GNU tar could not extract the archive.
  ASSERT_EQ(run(plain + " | tar -xf - -C " + (dir / "out").string()), 0);
  EXPECT_EQ(run("diff -r " + (dir / "src").string() + " " + (dir / "out").string()), 0);
  EXPECT_EQ(sorted_listing(plain + " | tar -tf -"),
            "bilag/\nbilag/2024/\nbilag/2024/blok\nbilag/2024/to blokke\nbilag/2024/x\n"
            "bilag/kvittering æøå.pdf\nkontoplan.csv\nstor\ntom fil\ntom/\n");

  // With false as the last argument, only the files directly in the folder are packed. Subfolders
  // are left out entirely, without even an entry of their own.
  quorix::tar::pack(dir / "src", dir / "top.tar", nullptr, "", false);
  EXPECT_EQ(sorted_listing("tar -tf " + (dir / "top.tar").string()), "kontoplan.csv\nstor\ntom fil\n");
}

// A link in a book folder must not pull files from elsewhere into a backup,
// nor may the backup leave it out and still be made: restoring an archive
// that lacks a file of the book is refused. Before, such entries were
// skipped with a log line and the backup reported success.
TEST(Tar_archive, ALinkOrOtherSpecialEntryIsRefusedByName)
{
  auto const q = [](fs::path const& path) { return "\"" + path.string() + "\""; };
  std::string const link_text = " er en genvej (et symbolsk link) og ikke selv en fil eller en folder, så den kan ikke "
                                "komme med i sikkerhedskopien.\nLæg filen eller folderen, som genvejen peger på, i "
                                "stedet for genvejen, og prøv igen";
  struct Case {
    char const* what;
    std::function<void(fs::path const& src, fs::path const& outside)> make;
    std::string entry;
    std::string after;
  };
  // The entry is the path that the message must name, below src. Links are refused whether they
  // lead to a file, to a folder or nowhere, so the target plays no part.
  Case const cases[] = {
      {"link to a file", [](auto& src, auto& outside) { fs::create_symlink(outside / "secret", src / "sub/link"); },
       "sub/link", link_text},
      {"link to a folder",
       [](auto& src, auto& outside) { fs::create_directory_symlink(outside, src / "sub/link"); }, "sub/link",
       link_text},
      {"dangling link", [](auto& src, auto&) { fs::create_symlink("/nowhere", src / "link"); }, "link", link_text},
      {"named pipe", [](auto& src, auto&) { ASSERT_EQ(::mkfifo((src / "pipe").c_str(), 0600), 0); }, "pipe",
       " er hverken en almindelig fil eller en folder, så den kan ikke komme med i sikkerhedskopien.\nFjern den fra "
       "folderen, og prøv igen"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_dir dir;
    fs::create_directories(dir / "src/sub");
    fs::create_directories(dir / "outside");
    write_file(dir / "outside/secret", "secret");
    write_file(dir / "src/file", "data");
    c.make(dir / "src", dir / "outside");
    EXPECT_THROW_MSG(quorix::tar::pack(dir / "src", dir / "x.tar", nullptr, "", true), std::runtime_error,
                     q(dir / "src" / c.entry) + c.after);
    // src also holds an ordinary file that may already have been written when the refusal comes,
    // so the half-made archive must be removed.
    EXPECT_FALSE(fs::exists(dir / "x.tar"));
  }
}

// Calls add_file and add_directory directly, so the writer's own checks are tested and not those
// made while pack walks a folder.
TEST(Tar_archive, RefusedEntriesLeaveNoArchive)
{
  Temp_dir dir;
  auto const base = dir / "src";
  fs::create_directories(base);
  fs::create_directories(dir / "outside");
  write_file(dir / "outside/file", "x");
  std::string const name99(99, 'n');
  write_file(base / name99, "x");
  write_file(base / (name99 + "m"), "x");
  // The string has 98 letters. The folder is created with one more, which makes 99, and the slash
  // that ends a folder's entry makes it 100.
  std::string const folder99(98, 'f');
  fs::create_directory(base / (folder99 + "f"));
  fs::create_symlink(dir / "outside/file", base / "link");
  fs::create_directory_symlink(dir / "outside", base / "folder link");
  write_file(base / "huge", "");
  // The header's size field has 11 octal digits, whose largest value is 8589934591. This file is
  // one byte larger, made without writing any content.
  fs::resize_file(base / "huge", 8589934592);

  using Add = std::function<void(quorix::tar::archive&)>;
  // The path is captured by copy, since the argument may be a temporary that is gone when the
  // table row runs.
  auto const file = [](fs::path const& path) -> Add { return [=](auto& a) { a.add_file(path, nullptr); }; };
  struct Case {
    char const* what;
    fs::path base;
    Add add;
    std::string message;
  };
  auto const q = [](fs::path const& path) { return "\"" + path.string() + "\""; };
  std::string const too_long = " har et for langt navn til at komme med i sikkerhedskopien (højst 99 byte med de "
                               "foldere, den ligger i).\nGiv den et kortere navn, eller flyt den ud af folderen, og "
                               "prøv igen";
  Case const cases[] = {
      {"missing file", base, file(base / "missing"), "Kunne ikke åbne filen " + q(base / "missing")},
      {"link to a file", base, file(base / "link"), "Kunne ikke åbne filen " + q(base / "link")},
      {"link to a folder", base, [&](auto& a) { a.add_directory(base / "folder link", true, nullptr); },
       "Fejl under tilføjelse af folder " + q(base / "folder link") + " til arkiv"},
      {"file outside the base", base, file(dir / "outside/file"),
       "Intern fejl: " + q(dir / "outside/file") + " ligger uden for " + q(base)},
      // Put there by someone else: named, with what to do, and no talk of
      // a fault of the program.
      {"100-byte name", base, file(base / (name99 + "m")),
       "Filen " + q(base / (name99 + "m")) + too_long},
      {"99-byte folder name, which its \"/\" takes past the bound", base,
       [&](auto& a) { a.add_directory(base / (folder99 + "f"), true, nullptr); },
       "Folderen " + q(base / (folder99 + "f")) + too_long},
      {"over 8 GiB", base, file(base / "huge"), "Filen er for stor: " + q(base / "huge")},
      // Its size reads as 0 while it has content: it grows as it is read.
      {"file growing while copied", "/proc/self", file("/proc/self/status"),
       "Fejl under læsning af filen \"/proc/self/status\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // The exception may come from adding or from commit. In both cases the archive object is
    // destroyed without having been committed, and that must remove the file.
    auto const run_case = [&] {
      quorix::tar::archive archive(dir / "x.tar", c.base, nullptr, "");
      c.add(archive);
      archive.commit();
    };
    EXPECT_THROW_MSG(run_case(), std::runtime_error, c.message);
    EXPECT_FALSE(fs::exists(dir / "x.tar"));
  }

  // Checks the accepted side of the limit: 99 bytes pass, and name_tarable must agree with what
  // add_file does.
  quorix::tar::archive archive(dir / "x.tar", base, nullptr, "");
  EXPECT_NO_THROW(archive.add_file(base / name99, nullptr));
  EXPECT_TRUE(quorix::tar::name_tarable(name99));
  EXPECT_FALSE(quorix::tar::name_tarable(name99 + "m"));
  // The limit counts the whole path below the base: "bilag/" is 6 bytes, and with 93 more the name
  // is just within 99.
  EXPECT_TRUE(quorix::tar::name_tarable("bilag/" + std::string(93, 'n')));
}

TEST(Tar_archive, CancelledOrFailedWritingLeavesNoFile)
{
  Temp_dir dir;
  make_tree(dir / "src");
  std::atomic<bool> cancel{true};
  // The flag is set before the start, so pack must notice it and clean up after itself.
  EXPECT_THROW_MSG(quorix::tar::pack(dir / "src", dir / "x.tar", &cancel, "", true), quorix::user_cancel,
                   "afbrudt af bruger");
  EXPECT_FALSE(fs::exists(dir / "x.tar"));
  {
    quorix::tar::archive archive(dir / "x.tar", dir / "src", nullptr, "");
    // Everything is added without error here. The file disappears only because commit is not
    // called.
    archive.add_directory(dir / "src", true, nullptr);
  }
  EXPECT_FALSE(fs::exists(dir / "x.tar"));
  // The writer does not create a missing parent folder.
  EXPECT_THROW_MSG(quorix::tar::archive(dir / "missing/x.tar", dir.path(), nullptr, ""), std::runtime_error,
                   "Kunne ikke oprette filen \"" + (dir / "missing/x.tar").string() + "\"");
}


// ---- reading

TEST(Tar_unpack, RestoresWhatPackWroteWithAndWithoutPreamble)
{
  Temp_dir dir;
  make_tree(dir / "src");
  // unpack is not told whether there is a preamble and has to find the first header itself.
  for (std::string const& preamble : {backup_text, std::string()}) {
    SCOPED_TRACE(preamble);
    quorix::tar::pack(dir / "src", dir / "x.ravbak", nullptr, preamble, true);
    // Files left from the first round could hide something that the second failed to restore.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    quorix::tar::unpack(dir / "out", dir / "x.ravbak", nullptr);
    EXPECT_EQ(run("diff -r " + (dir / "src").string() + " " + (dir / "out").string()), 0);
  }
}

TEST(Tar_unpack, RestoresGnuTarUstarArchiveCutToOneEndBlock)
{
  Temp_dir dir;
  make_tree(dir / "src");
  // Over 100 bytes in all: GNU tar splits it into prefix and name.
  auto const deep = dir / "src" / std::string(60, 'd') / std::string(60, 'e');
  // The file's path comes to 60 + 1 + 60 + 1 + 9 = 131 bytes, too long for the name field alone.
  fs::create_directories(deep);
  write_file(deep / "bilag.pdf", "pdf");
  // One block per record, so the archive ends in exactly two end blocks.
  ASSERT_EQ(run("tar --format=ustar -b1 -C " + (dir / "src").string() + " -cf " + (dir / "gnu.tar").string() + " ."), 0);
  // Removes one of the two end blocks. The reader takes a second one for data after the end mark
  // unless a file of whole blocks came just before.
  fs::resize_file(dir / "gnu.tar", fs::file_size(dir / "gnu.tar") - 512);
  fs::create_directory(dir / "out");
  quorix::tar::unpack(dir / "out", dir / "gnu.tar", nullptr);
  EXPECT_EQ(run("diff -r " + (dir / "src").string() + " " + (dir / "out").string()), 0);
}

TEST(Tar_unpack, AcceptsPrefixesBackslashesAndStrayPadding)
{
  struct Case {
    char const* what;
    std::string archive;
    std::vector<std::pair<std::string, std::string>> files;  // path, content; content "/" for a folder
  };
  // After a file whose size is a multiple of 512, a single NUL block may be either stray padding
  // or the end, and what follows decides. If another header comes, reading goes on; if the archive
  // stops there or has one more NUL block, it has ended. The 300-byte preamble shows that the
  // first header need not start on a block boundary.
  Case const cases[] = {
      {"prefix and name", header_block({.name = "b.txt", .size = 2, .prefix = "a"}) + padded("hi") + end_block,
       {{"a", "/"}, {"a/b.txt", "hi"}}},
      {"backslash", file_entry("a\\b.txt", "hi") + end_block, {{"a", "/"}, {"a/b.txt", "hi"}}},
      {"base folder entry and a folder", header_block({.name = "./", .type = '5'}) +
                                             header_block({.name = "sub/", .type = '5'}) + end_block,
       {{"sub", "/"}}},
      {"stray NUL block after a whole-block file",
       file_entry("a", std::string(1024, 'a')) + end_block + file_entry("n", "next") + end_block,
       {{"a", std::string(1024, 'a')}, {"n", "next"}}},
      {"whole-block file last, two end blocks", file_entry("a", std::string(512, 'a')) + end_block + end_block,
       {{"a", std::string(512, 'a')}}},
      {"whole-block file last, one end block", file_entry("a", std::string(512, 'a')) + end_block,
       {{"a", std::string(512, 'a')}}},
      {"some other preamble", std::string(300, '#') + file_entry("a", "x") + end_block, {{"a", "x"}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_dir dir;
    write_file(dir / "x.tar", c.archive);
    fs::create_directory(dir / "out");
    quorix::tar::unpack(dir / "out", dir / "x.tar", nullptr);
    // All entries are counted, folders too, so anything extra that the reader creates fails the
    // test along with anything missing.
    std::size_t found = 0;
    for (auto const& entry : fs::recursive_directory_iterator(dir / "out")) {
      ++found;
      (void)entry;
    }
    EXPECT_EQ(found, c.files.size());
    for (auto const& [path, content] : c.files) {
      if (content == "/")
        EXPECT_TRUE(fs::is_directory(dir / "out" / path)) << path;
      else
        EXPECT_EQ(read_file(dir / "out" / path), content) << path;
    }
  }
}

TEST(Tar_unpack, RefusesMalformedArchivesWithTheWrappedError)
{
  std::string const hundred(100, 'h');
  std::string damaged = file_entry("a", "x") + end_block;
  // Changed after the checksum was computed: 'b' is one higher than 'a', so the sum no longer
  // matches.
  damaged[0] = 'b';
  struct Case {
    char const* what;
    std::string archive;
    std::string inner;
  };
  // Position 1536 is the header, one data block and the first end block, 512 bytes each. A file of
  // 600 bytes needs 1024 with padding: 100 bytes end inside the data, while 700 hold all the data
  // but only 100 of the 424 padding bytes.
  Case const cases[] = {
      {"no end block", file_entry("a", "x"), "Formatfejl"},
      {"second end block after a short file", file_entry("a", hundred) + end_block + end_block,
       "Formatfejl: data efter slutmarkør, position 1536"},
      {"changed name byte", damaged, "Checksumfejl"},
      {"other signature after the first entry", file_entry("a", "x") + header_block({.name = "b", .magic = "ustaX"}),
       "Ikke korrekt arkivformat, uventet ustar signatur"},
      {"empty name", header_block({.name = ""}) + end_block, "Tomt filnavn"},
      {"folder with a size", header_block({.name = "d/", .type = '5', .size = 5}) + end_block,
       "unexpected file size for directory: 5"},
      {"data cut short", header_block({.name = "a", .size = 600}) + std::string(100, 'a'), "Fil for kort"},
      {"padding cut short", header_block({.name = "a", .size = 600}) + std::string(700, 'a'),
       "Fil for kort - ukomplet padding"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_dir dir;
    write_file(dir / "x.tar", c.archive);
    EXPECT_THROW_MSG(quorix::tar::unpack(dir.path(), dir / "x.tar", nullptr), std::runtime_error,
                     wrapped(dir / "x.tar", c.inner));
  }
  Temp_dir dir;
  // An archive that cannot be opened gets its own message, without the wrapping used for errors
  // found inside one.
  EXPECT_THROW_MSG(quorix::tar::unpack(dir.path(), dir / "missing.tar", nullptr), std::runtime_error,
                   "Filen \"" + (dir / "missing.tar").string() + "\" kan ikke læses");
}

// A file that is no archive at all was reported with the first bytes of
// the file in the message; the restores tell it apart by its type.
TEST(Tar_unpack, AFileThatIsNoArchiveIsToldApartWithoutItsBytes)
{
  struct Case {
    char const* what;
    std::string content;
  };
  // A wrong signature in the first header means the file is no archive. The same signature after a
  // good entry counts as a damaged archive, as the test above expects.
  Case const cases[] = {
      {"empty file", ""},
      {"text", "Kære Bo\n" + std::string(600, 'x')},
      {"other signature", header_block({.name = "a", .magic = "ustaX"}) + end_block},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    Temp_dir dir;
    write_file(dir / "brev.txt", c.content);
    EXPECT_THROW_MSG(quorix::tar::unpack(dir / "out", dir / "brev.txt", nullptr), quorix::tar::not_an_archive,
                     "Filen \"" + (dir / "brev.txt").string() + "\" er ikke et arkiv");
  }
}

// Backups are restored from files the user picks: no entry may write
// outside the destination, make a link or write through one.
TEST(Tar_unpack, RefusesEntriesThatWouldLeaveTheDestination)
{
  Temp_dir dir;
  // Lies inside the temporary folder, so even a reader that followed the absolute name would write
  // only there.
  auto const absolute = dir / "abs";
  struct Case {
    char const* what;
    std::string archive;
    std::string inner;
  };
  // Names are judged after prefix and name are joined and backslashes turned into slashes, so
  // "..\evil" is reported as "../evil". The last two rows use links that already stand in the
  // destination: one as a folder on the way, the other as the file itself.
  Case const cases[] = {
      {"climbing name", file_entry("../evil", "x") + end_block,
       "Ugyldigt filnavn i arkivet: \"../evil\""},
      {"climbing after a folder", file_entry("a/../../evil", "x") + end_block,
       "Ugyldigt filnavn i arkivet: \"a/../../evil\""},
      {"climbing with backslashes", file_entry("..\\evil", "x") + end_block,
       "Ugyldigt filnavn i arkivet: \"../evil\""},
      {"climbing prefix", header_block({.name = "evil", .size = 1, .prefix = ".."}) + padded("x") + end_block,
       "Ugyldigt filnavn i arkivet: \"../evil\""},
      {"climbing folder", header_block({.name = "../evil/", .type = '5'}) + end_block,
       "Ugyldigt filnavn i arkivet: \"../evil\""},
      {"absolute name", file_entry(absolute.string(), "x") + end_block,
       "Ugyldigt filnavn i arkivet: \"" + absolute.string() + "\""},
      {"symbolic link", header_block({.name = "evil", .type = '2', .linkname = "../evil"}) + end_block,
       "Ikke understøttet indgang i arkivet: \"evil\""},
      {"hard link", header_block({.name = "evil", .type = '1', .linkname = "/etc/passwd"}) + end_block,
       "Ikke understøttet indgang i arkivet: \"evil\""},
      {"through a link already there", file_entry("link/evil", "x") + end_block,
       "Ugyldigt filnavn i arkivet: \"link/evil\""},
      {"onto a link already there", file_entry("file link", "x") + end_block,
       "Kunne ikke oprette filen \"" + (dir / "dest/file link").string() + "\""},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are rebuilt for each row, so nothing written by one can affect the next.
    // remove_all deletes a link itself and not what it points to.
    fs::remove_all(dir / "dest");
    fs::remove_all(dir / "outside");
    fs::create_directories(dir / "dest");
    fs::create_directories(dir / "outside");
    write_file(dir / "outside/file", "kept");
    fs::create_directory_symlink(dir / "outside", dir / "dest/link");
    fs::create_symlink(dir / "outside/file", dir / "dest/file link");
    write_file(dir / "x.tar", c.archive);
    EXPECT_THROW_MSG(quorix::tar::unpack(dir / "dest", dir / "x.tar", nullptr), std::runtime_error,
                     wrapped(dir / "x.tar", c.inner));
    // Looks in each place a row could have written to: beside the destination, inside it, at the
    // absolute path and behind the links.
    EXPECT_FALSE(fs::exists(dir / "evil"));
    EXPECT_FALSE(fs::exists(dir / "dest/evil"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(read_file(dir / "outside/file"), "kept");
    // Only the original file may be there, which also catches a new file of any other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()), 1);
  }
}

// The log function is a plain function without captured state, so it reaches the test's flag
// through this pointer. While the pointer is null, the function does nothing.
std::atomic<bool>* cancel_on_extract = nullptr;

// Depends on the wording of the reader's log line. If "now extracting" is changed there, the flag
// is not set and the cancel test fails for want of an exception.
void cancel_when_extracting(std::string const& line, quorix::logging::severity_level)
{
  if (cancel_on_extract && line.find("now extracting") != std::string::npos) *cancel_on_extract = true;
}

// A cancel that landed in a file came out as a plain error about the
// archive, and the close that had asked for it told the user of a failure.
TEST(Tar_unpack, ACancelBeforeOrDuringIsACancel)
{
  Temp_dir dir;
  // 4 MiB of content, so there is still a lot to copy when the flag is set at the start of the
  // file.
  write_file(dir / "x.tar", file_entry("big", std::string(4 << 20, 'b')) + end_block);
  fs::create_directory(dir / "out");
  std::atomic<bool> cancel{true};
  EXPECT_THROW_MSG(quorix::tar::unpack(dir / "out", dir / "x.tar", &cancel), quorix::user_cancel,
                   "afbrudt af bruger");

  // The user presses cancel while the file is being written: the log line
  // that announces it sets the flag, so the cancel always lands mid-file.
  cancel = false;
  // Set before the log function is added, so the first matching line already finds the flag.
  cancel_on_extract = &cancel;
  auto& control = quorix::logging::logging_control::control;
  control.set_level(quorix::logging::severity_level::debug);
  control.add_log_function(cancel_when_extracting);
  EXPECT_THROW_MSG(quorix::tar::unpack(dir / "out", dir / "x.tar", &cancel), quorix::user_cancel,
                   "afbrudt af bruger");
  // The logging control is global, so the function and the level are put back for later tests. The
  // pointer is cleared as well, because cancel is a local variable that ends with this test.
  control.remove_log_function(cancel_when_extracting);
  control.set_level(quorix::logging::severity_level::info);
  cancel_on_extract = nullptr;
}

}  // namespace
