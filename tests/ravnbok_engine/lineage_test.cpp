/*
 * Checks the line of descent of a set of books: rows of time and uuid, where the first row is the
 * root and each update adds one. Lineages are built in memory, from text or from metadata, and
 * compared to see whether one continues the other or they have parted. The last tests use files,
 * where an update returns the new lineage and writes it to disk, and a later read refuses a file
 * changed by other means. The caller must keep the returned lineage, since the one passed in is
 * not changed.
 */
#include "ravnbok_engine/lineage.hpp"

#include <sstream>
#include <sys/stat.h>

#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

Simple_date_time const t1(2024, 1, 2, 3, 4, 5);
Simple_date_time const t2(2024, 2, 3, 4, 5, 6);

Lineage from_text(std::string const& text)
{
  std::istringstream in(text);
  return Lineage(in);
}

std::string text_of(Lineage const& lineage)
{
  std::ostringstream out;
  lineage.save(out);
  return out.str();
}

}  // namespace

TEST(Lineage, file_format_and_round_trip)
{
  Lineage lineage(t1, u8"rod-æ");
  EXPECT_EQ(text_of(lineage), "\"tid\";\"uuid\"\n\"2024-01-02T03:04:05\";\"rod-æ\"\n");

  std::ostringstream out;
  std::u8string long_uuid = u8"a;\"b\"";
  // The uuid holds the separator and quotes, and its 256 characters take 507 bytes in UTF-8, as
  // each ø takes two.
  for (int i = 0; i < 251; ++i) long_uuid += u8"ø";  // 256 characters in all
  lineage.update(t2, long_uuid, out);
  // The first line is skipped whatever it says, and so is a blank line. The stream given to update
  // holds the whole lineage with its header, not just the new row.
  auto const read = from_text("hvad som helst\n\n" + out.str().substr(out.str().find('\n') + 1));
  EXPECT_EQ(read.compare(lineage), 0);
  EXPECT_EQ(text_of(read), out.str());
  EXPECT_EQ(read.root(), (Lineage::Ancestor{t1, u8"rod-æ"}));
}

TEST(Lineage, bad_files_are_refused)
{
  struct Case {
    std::string text;
    std::string message;
  };
  Case const cases[] = {
      {"tid;uuid\n2024-01-02T03:04:05Z;a\n", "Ugyldigt tidsstempel i slægtslinje linje 2"},
      {"tid;uuid\n2024-01-02T03:04:05;a\n\n2024-01-02;b\n", "Ugyldigt tidsstempel i slægtslinje linje 4"},
      {"tid;uuid\n2024-01-02T03:04:05;\n", "Slægtslinje: fejl i linje 2: dt: '2024-01-02T03:04:05', uuid ''"},
      {"tid;uuid\n", "Tom slægtslinjefil"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THROW_MSG(from_text(c.text), std::runtime_error, c.message);
  }
  EXPECT_THROW_MSG(text_of(Lineage()), std::runtime_error, "Intern fejl: slægtslinje uden stamfader");
  std::ostringstream out;
  Lineage empty;
  EXPECT_THROW_MSG(empty.update(t1, u8"a", out), std::runtime_error,
                   "Intern fejl: opdatering af slægtslinje uden stamfader");
  // Asking an empty lineage for its birth uuid gives empty text, while saving or updating it
  // throws.
  EXPECT_EQ(empty.birth_uuid(), u8"");
}

// The result is 0 for equal lineages and 1 when the other one continues this. When this one has a
// row more, it is the number of that row: 2 for longer against shorter, 3 for twice against
// longer. A branch gives -1.
TEST(Lineage, compare_tells_same_earlier_and_branched)
{
  Lineage const shorter(t1, u8"a");
  std::ostringstream ignored;
  auto longer = shorter;
  longer.update(t2, u8"b", ignored);
  auto twice = longer;
  twice.update(t2, u8"b", ignored);
  auto branched = shorter;
  branched.update(t2, u8"c", ignored);

  EXPECT_EQ(shorter.compare(shorter), 0);
  EXPECT_EQ(shorter.compare(longer), 1);
  EXPECT_EQ(longer.compare(shorter), 2);
  EXPECT_EQ(twice.compare(longer), 3);
  EXPECT_EQ(branched.compare(longer), -1);
  // The uuid is the same and only the time differs, so both count when rows are compared.
  EXPECT_EQ(Lineage(t2, u8"a").compare(shorter), -1);
}

TEST(Lineage, from_metadata_of_an_older_book)
{
  std::istringstream in("Regnskabsnavn;abc\nSenest opdateret;2019-05-06T07:08:09\n");
  Lineage const lineage{Metadata(in)};
  // The root takes its time from "Senest opdateret". The metadata has no uuid, so one is made, and
  // it must come out the same each time.
  EXPECT_EQ(lineage.root(), (Lineage::Ancestor{Simple_date_time(2019, 5, 6, 7, 8, 9), u8"900150983cd24fb0d6963f7d28e17f72"}));
}

TEST(Lineage, guarded_file_and_plain_copy)
{
  Temp_dir dir;
  auto const path = dir / "slægtslinje.csv";
  Lineage const lineage(t1, u8"a");
  auto const updated = update_fingerprint_protected_lineage(lineage, t2, u8"b", path);
  EXPECT_EQ(updated.compare(lineage), 2);
  EXPECT_EQ(get_fingerprint_protected_lineage(path).compare(updated), 0);

  // The added row is well formed, so it is the consistency check and not the parsing that refuses
  // the file.
  write_file(path, read_file(path) + "\"2024-03-03T00:00:00\";\"x\"\n");
  EXPECT_THROW_MSG(get_fingerprint_protected_lineage(path), std::runtime_error,
                   "Fejl ved læsning af slægtslinjefil \"" + path.string() + "\": Konsistenscheck fejlede for filen \"" +
                       path.string() + "\"");
  auto const nowhere = dir / "mangler" / "slægtslinje.csv";
  EXPECT_THROW_MSG(update_fingerprint_protected_lineage(lineage, t2, u8"b", nowhere), std::runtime_error,
                   "Fejl ved skrivning af slægtslinje til filen \"" + nowhere.string() +
                       "\": filen kunne ikke oprettes: folderen findes ikke");

  updated.save_as(dir / "l");
  EXPECT_EQ(Lineage(dir / "l").compare(updated), 0);
  EXPECT_THROW_MSG(updated.save_as(nowhere), std::runtime_error, "Kunne ikke oprette filen \"" + nowhere.string() + "\"");
  // Unlike the other file errors here, this message does not name the path.
  EXPECT_THROW_MSG(Lineage{nowhere}, std::runtime_error, "Kunne ikke åbne filen med slægtslinjen for regnskabet");
}

// A lineage past the size of a small file grows in place: the file keeps
// its identity and gets the new row. A file that does not begin with the
// rows in memory is written whole instead, never appended to.
TEST(Lineage, a_long_guarded_lineage_grows_in_place)
{
  Temp_dir dir;
  auto const path = dir / "slægtslinje.csv";
  Lineage lineage(t1, u8"a");
  // The header and root take 39 bytes and each added row 60, so the loop ends after 68 updates, at
  // 4119 bytes.
  while (text_of(lineage).size() <= 4096)
    lineage = update_fingerprint_protected_lineage(lineage, t2, u8"uuid-" + std::u8string(30, u8'x'), path);
  // A file that is replaced by a new one gets another inode, so an unchanged number shows that it
  // was written in place.
  auto const inode = [&] {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_ino;
  };
  auto const before = inode();
  for (int i = 0; i < 2; ++i) {
    lineage = update_fingerprint_protected_lineage(lineage, t2, u8"ny", path);
    EXPECT_EQ(inode(), before);
    // The file holds exactly the plain text of the lineage, so what guards it is not stored among
    // the rows.
    EXPECT_EQ(read_file(path), text_of(lineage));
    EXPECT_EQ(get_fingerprint_protected_lineage(path).compare(lineage), 0);
  }

  // A row added in memory only is written with the next one.
  std::ostringstream ignored;
  // This row goes to a string stream and not to the file, so the next update has two rows to
  // append.
  lineage.update(t2, u8"kun i hukommelsen", ignored);
  lineage = update_fingerprint_protected_lineage(lineage, t2, u8"ny", path);
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(read_file(path), text_of(lineage));

  // Another book's lineage, read afresh, is not the start of this one.
  auto other = from_text(text_of(lineage));
  // Now the file ends with a row that is not in the first lineage.
  other = update_fingerprint_protected_lineage(other, t1, u8"gren", path);
  // The rows "gren" and "egen" are equally long, so the file and the new text have the same size,
  // and only the content tells that the file must be written anew. The "gren" row has to be gone
  // afterwards.
  lineage = update_fingerprint_protected_lineage(lineage, t2, u8"egen", path);
  EXPECT_EQ(read_file(path), text_of(lineage));
  EXPECT_EQ(get_fingerprint_protected_lineage(path).compare(lineage), 0);
}
