/*
 * Exercises a book's master-data record, a map from label to text kept as one semicolon-separated
 * line per label. Records are built from arguments, a stream or a path, changed by setters and
 * saves, then read back through getters and the raw map. The first tests stay in memory, where
 * small helpers build, parse and render records; the last two write real files in temporary
 * folders. A save with a real time renews the current uuid and the update stamp, while one with a
 * default-constructed time renews neither, so the tests use the latter when they only want the
 * text.
 */
#include "ravnbok_engine/metadata.hpp"

#include <sstream>

#include "ravnbok_engine/fingerprint_protected_file.hpp"
#include "tests/support/test_support.hpp"

using namespace quorix;
using test_support::read_file;
using test_support::Temp_dir;
using test_support::write_file;

namespace {

Simple_date_time const birth(2024, 1, 2, 3, 4, 5);

Metadata new_book(std::u8string const& name = u8"Ravn & Søn ApS")
{
  // The only true flag is the one read back as debtor accounting usage, so a mix-up with the
  // closed flag would show in the first test.
  return Metadata(name, birth, Simple_date(2024, 1, 1), Simple_date(2024, 12, 31), 4, u8"Ravnbok version 1.0", false,
                  false, true, Invoice_number(17));
}

Metadata from_text(std::string const& text)
{
  std::istringstream in(text);
  return Metadata(in);
}

// Takes the record by value because a save with a real time changes the object it is called on,
// and the caller's record must stay as it was.
std::string text_of(Metadata metadata, Simple_date_time save_time)
{
  std::ostringstream out;
  metadata.save(out, save_time);
  return out.str();
}

}  // namespace

TEST(Metadata, a_new_book_and_its_saves)
{
  auto book = new_book();
  // Both identities start out equal; the first dated save is what parts them.
  EXPECT_EQ(book.get(Metadata::birth_uuid_label), book.get(Metadata::current_uuid_label));
  // The usual text form of a uuid is 32 hex digits and 4 hyphens, 36 characters.
  EXPECT_EQ(book.get_birth_uuid().size(), 36u);
  EXPECT_EQ(book.get(Metadata::birth_timestamp_label), u8"2024-01-02T03:04:05");
  EXPECT_EQ(book.get_last_update_time_string(), u8"2024-01-02T03:04:05");
  EXPECT_EQ(book.get_next_invoice_number(), Invoice_number(17));
  EXPECT_TRUE(book.get_debtor_accounting_usage());
  EXPECT_FALSE(book.get_closed_flag());

  // A copy taken before the saves, so that the birth uuid can be compared with itself across them.
  auto const uuid1 = book.get_birth_uuid();
  std::ostringstream ignored;
  book.save(ignored, Simple_date_time(2024, 2, 1, 0, 0, 0));
  auto const first_uuid2 = book.get_current_uuid();
  book.save(ignored, Simple_date_time(2024, 2, 2, 0, 0, 0));
  // Two dated saves give two new current uuids, both different from the birth uuid, which stays
  // put along with the birth time.
  EXPECT_NE(book.get_current_uuid(), first_uuid2);
  EXPECT_NE(book.get_current_uuid(), uuid1);
  EXPECT_EQ(book.get_birth_uuid(), uuid1);
  EXPECT_EQ(book.get_birth(), birth);
  EXPECT_EQ(book.last_update(), Simple_date_time(2024, 2, 2, 0, 0, 0));

  // A save without a time changes neither identity nor update time.
  auto const before = book.metadata_map;
  book.save(ignored, Simple_date_time());
  EXPECT_EQ(book.metadata_map, before);
}

TEST(Metadata, file_format_and_round_trip)
{
  // The name holds what the format must carry: quotes, a separator, Danish letters and great
  // length. Its 23 leading characters and the 233 filler letters make 256 characters, or 260
  // bytes, since the four Danish letters take two bytes each.
  auto book = new_book(u8"\"Ærø\"; Smørrebrød & Co " + std::u8string(233, u8'x'));
  book.set_upload_uuid(u8"u3");
  book.set_filename(u8"a;b \"c\".ravbak");
  // A label the program does not know must survive both writing and reading.
  book.metadata_map[u8"ukendt nøgle"] = u8"bevares";
  auto const text = text_of(book, Simple_date_time());
  // The two ends of the text fit the byte order of the labels: "Afsluttet" opens with a capital,
  // and "uuid3" comes after "ukendt nøgle" because u follows k.
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "\"Afsluttet\";\"nej\"\n");
  // The search starts before the final newline, so it finds the one that ends the line before the
  // last.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), "\"uuid3\";\"u3\"\n");
  // A quote inside a field is doubled, while a semicolon needs nothing more than the quotes around
  // the field.
  EXPECT_NE(text.find("\"filnavn\";\"a;b \"\"c\"\".ravbak\"\n"), std::string::npos);

  auto const read = from_text(text);
  EXPECT_EQ(read.metadata_map, book.metadata_map);
  // Writing what was read gives the same bytes, so a file does not drift through repeated reads
  // and writes.
  EXPECT_EQ(text_of(read, Simple_date_time()), text);

  auto cleared = read;
  cleared.clear_upload_uuid();
  // The two clears differ: a cleared upload uuid takes its whole line away, but a cleared
  // timestamp leaves its label with an empty, unquoted value that reads back as empty text.
  cleared.set_upload_timestamp(birth);
  cleared.clear_upload_timestamp();
  auto const cleared_text = text_of(cleared, Simple_date_time());
  EXPECT_EQ(cleared_text.find("uuid3"), std::string::npos);
  EXPECT_NE(cleared_text.find("\n\"Fjernkopieret\";\n"), std::string::npos);
  EXPECT_EQ(from_text(cleared_text).get_upload_timestamp(), u8"");
}

TEST(Metadata, what_an_older_file_lacks_is_filled_in)
{
  // md5("abc") is the birth uuid of a book named abc without "uuid1".
  auto old = from_text("Regnskabsnavn;abc\nSenest opdateret;2019-05-06T07:08:09\n");
  EXPECT_EQ(old.get_birth_uuid(), u8"900150983cd24fb0d6963f7d28e17f72");
  // With no uuid lines at all the current uuid falls back on the birth uuid, and below the birth
  // time falls back on the update stamp.
  EXPECT_EQ(old.get_current_uuid(), old.get_birth_uuid());
  EXPECT_EQ(old.get_birth(), Simple_date_time(2019, 5, 6, 7, 8, 9));

  std::ostringstream ignored;
  // Even a save without a time puts the derived birth uuid and birth stamp into the map, where the
  // labels can then be looked up directly.
  old.save(ignored, Simple_date_time());
  EXPECT_EQ(old.get(Metadata::birth_uuid_label), u8"900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(old.get(Metadata::birth_timestamp_label), u8"2019-05-06T07:08:09");
  EXPECT_EQ(old.get_last_update_time_string(), u8"2019-05-06T07:08:09");

  struct Case {
    std::string version;
    int expected;
  };
  // Text that gives no usable number means version 1. "99999999999" has digits only but is above
  // 2147483647, the top of a 32-bit int, so it falls back as well.
  for (auto const& c : {Case{"", 1}, Case{"fire", 1}, Case{"4", 4}, Case{"99999999999", 1}}) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(from_text("Regnskabsnavn;a\nOprettet;2019-05-06T07:08:09\nFilversion;" + c.version + "\n")
                  .get_file_layout_version(),
              c.expected);
  }
  // "Ja" with a capital J does not count as closed. Fields without quotes are read like quoted
  // ones.
  auto const odd = from_text("Regnskabsnavn;a\nOprettet;2019-05-06T07:08:09\nAfsluttet;Ja\nNæste fakturanummer;12\n");
  EXPECT_FALSE(odd.get_closed_flag());
  EXPECT_EQ(odd.get_next_invoice_number(), Invoice_number(12));
  // A missing date does not stop the file from loading; the getter is what throws.
  EXPECT_THROW_MSG(odd.get_date_from(), Simple_date::bad_date, "Datoen er ikke valid");
}

TEST(Metadata, stamps_in_utc_form_read_as_local_time)
{
  // Copenhagen is two hours ahead of UTC in July and one in January, so 10:00Z becomes 12:00 and
  // 11:00 below. The zone is fixed so that the results do not follow the machine's own.
  test_support::Scoped_env zone("TZ", "Europe/Copenhagen");
  auto book = from_text("Regnskabsnavn;a\nSenest opdateret;2024-07-01T10:00:00Z\n");
  EXPECT_EQ(book.last_update(), Simple_date_time(2024, 7, 1, 12, 0, 0));
  EXPECT_EQ(book.get_birth(), Simple_date_time(2024, 7, 1, 12, 0, 0));
  EXPECT_EQ(local_from_possibly_zulu_string(u8"2024-01-15T10:00:00Z"), Simple_date_time(2024, 1, 15, 11, 0, 0));
  std::ostringstream ignored;
  book.save(ignored, Simple_date_time());
  // The birth stamp filled in from the update stamp is stored as local time, without the Z.
  EXPECT_EQ(book.get(Metadata::birth_timestamp_label), u8"2024-07-01T12:00:00");

  struct Refused {
    std::string stamp;
    std::string message;
  };
  // In turn: a blank where the T belongs, a moment one hour before the Unix epoch, and no stamp at
  // all. Each has its own message.
  Refused const refused[] = {
      {"2024-07-01 10:00:00", "metadata: 'Senest opdateret': Datoen er ikke valid"},
      {"1969-12-31T23:00:00Z", "metadata: 'Senest opdateret': '1969-12-31T23:00:00Z' kunne ikke konverteres til lokal tid"},
      {"", "metadata: 'Senest opdateret': intet tidsstempel"},
  };
  for (auto const& r : refused) {
    SCOPED_TRACE(r.stamp);
    // "Oprettet" holds a usable stamp, so the file is accepted and the error comes from asking for
    // the update time.
    auto const m = from_text("Regnskabsnavn;a\nOprettet;2024-07-01T10:00:00\nSenest opdateret;" + r.stamp + "\n");
    EXPECT_THROW_MSG(m.last_update(), std::runtime_error, r.message);
  }
  // The seconds are required: a stamp that stops at the minutes is refused.
  EXPECT_THROW_MSG(from_text("Regnskabsnavn;a\nOprettet;2024-07-01T10:00\n").get_birth(), std::runtime_error,
                   "Metadata 'Oprettet': Datoen er ikke valid");
}

TEST(Metadata, unusable_files_are_refused)
{
  EXPECT_THROW_MSG(from_text("Oprettet;2024-07-01T10:00:00\n"), std::runtime_error, "metadata: intet regnskabsnavn");
  // An empty update stamp cannot serve for the missing birth stamp, so nothing is left to date the
  // book by.
  EXPECT_THROW_MSG(from_text("Regnskabsnavn;a\nSenest opdateret;\n"), std::runtime_error,
                   "metadata: intet anvendeligt tidsstempel");
  EXPECT_THROW_MSG(Metadata(std::filesystem::path("/nonexistent/stamdata.csv")), std::runtime_error,
                   "Kunne ikke åbne filen med stamdata for regnskabet");
  // With neither a stored uuid nor a name to hash there is nothing to make an identity from.
  EXPECT_THROW_MSG(Metadata().get_birth_uuid(), std::runtime_error, "metadata: Regnskabsnavn mangler");
}

TEST(Metadata, guarded_file)
{
  Temp_dir dir;
  auto const path = dir / "stamdata.csv";
  auto const book = new_book();
  // The dated save leaves its argument alone and returns the renewed record. A caller must go on
  // with the returned one, or its uuid will not match the file.
  auto const saved = save_fingerprint_protected_metadata(book, path, Simple_date_time(2024, 3, 1, 12, 0, 0));
  EXPECT_EQ(saved.get_last_update_time_string(), u8"2024-03-01T12:00:00");
  EXPECT_NE(saved.get_current_uuid(), book.get_current_uuid());
  EXPECT_EQ(get_fingerprint_protected_metadata(path).metadata_map, saved.metadata_map);

  auto const stamped = save_fingerprint_protected_metadata_no_uuid_update(saved, path);
  EXPECT_EQ(stamped.metadata_map, saved.metadata_map);

  // The added line is well formed, so the parser would take it; the fingerprint is what gives the
  // change away.
  write_file(path, read_file(path) + "\"x\";\"y\"\n");
  EXPECT_THROW_MSG(get_fingerprint_protected_metadata(path), std::runtime_error,
                   "Fejl ved læsning af metadata fil \"" + path.string() + "\": Konsistenscheck fejlede for filen \"" +
                       path.string() + "\"");

  // The save does not make missing parent folders, and the error names the file both as target and
  // in the reason.
  auto const nowhere = dir / "mangler" / "stamdata.csv";
  EXPECT_THROW_MSG(save_fingerprint_protected_metadata(book, nowhere, birth), std::runtime_error,
                   "Fejl ved skrivning af metadata til filen \"" + nowhere.string() + "\": metadata: filen '" +
                       nowhere.string() + "' kunne ikke oprettes: folderen findes ikke");
}

// The plain copy for an upload job used to be written without any check, so
// a job could go out with an empty or missing master-data file.
TEST(Metadata, a_plain_copy_that_cannot_be_written_is_reported)
{
  Temp_dir dir;
  auto book = new_book();
  book.save_no_uuid_update(dir / "m");
  EXPECT_EQ(Metadata(dir / "m").metadata_map, book.metadata_map);
  auto const nowhere = dir / "mangler" / "m";
  EXPECT_THROW_MSG(book.save_no_uuid_update(nowhere), std::runtime_error,
                   "Kunne ikke oprette filen \"" + nowhere.string() + "\"");
  // Linux lets /dev/full be opened but fails the writes with "no space left", so this reaches the
  // write error and not the open error above.
  EXPECT_THROW_MSG(book.save("/dev/full", Simple_date_time()), std::runtime_error,
                   "Fejl ved skrivning af filen \"/dev/full\"");
}
